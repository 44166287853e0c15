# SPDX-License-Identifier: GPL-3.0-or-later

# Factory presets as VST3 .vstpreset files, made by nuvel37-presets from the preset table. (The LV2
# bundle's presets are written with the rest of its Turtle: cmake/Lv2.cmake.)

# VST3: one .vstpreset per preset, beside the bundle rather than inside it, where hosts look.
set(vst3_preset_dir "${CMAKE_BINARY_DIR}/presets/vst3")
set(vst3_preset_stamp "${CMAKE_BINARY_DIR}/presets/vst3.stamp")
add_custom_command(OUTPUT "${vst3_preset_stamp}"
    COMMAND "${CMAKE_COMMAND}" -E rm -rf "${vst3_preset_dir}"
    COMMAND nuvel37-presets vst3 "${vst3_preset_dir}"
    COMMAND "${CMAKE_COMMAND}" -E touch "${vst3_preset_stamp}"
    DEPENDS nuvel37-presets
    COMMENT "Writing the VST3 factory presets"
    VERBATIM)
add_custom_target(nuvel37_vst3_presets ALL DEPENDS "${vst3_preset_stamp}")
set_target_properties(nuvel37_vst3_presets PROPERTIES NUVEL37_PRESET_DIR "${vst3_preset_dir}")
