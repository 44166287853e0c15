# SPDX-License-Identifier: GPL-3.0-or-later

# Factory presets in the plug-in formats' own files, made by nuvel37-presets from the preset table.
#
# Included at the end of the top-level file: the LV2 step below must come after every other
# POST_BUILD step of NUVEL37_LV2 (JUCE's TTL writer and any rewrite of its TTL), because it adds
# its section to the manifest that those steps leave behind.

# LV2: preset files inside the bundle, listed in its manifest. The step replaces its own earlier
# section, so running it again leaves the bundle as one run does.
add_dependencies(NUVEL37_LV2 nuvel37-presets)
add_custom_command(TARGET NUVEL37_LV2 POST_BUILD
    COMMAND nuvel37-presets lv2 "$<TARGET_FILE_DIR:NUVEL37_LV2>"
    VERBATIM)
# A new generator must rewrite the presets even when the plug-in itself did not change.
set_property(TARGET NUVEL37_LV2 APPEND PROPERTY LINK_DEPENDS "$<TARGET_FILE:nuvel37-presets>")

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
