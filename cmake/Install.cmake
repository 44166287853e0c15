# SPDX-License-Identifier: GPL-3.0-or-later

# `cmake --install` lays the product out as a Linux user expects it under the prefix:
#   lib/vst3/NUVEL37.vst3, lib/lv2/NUVEL37.lv2 (with its presets), share/vst3/presets/kestrova/NUVEL37,
#   bin/nuvel37-render and bin/nuvel37 (the standalone) with a desktop entry, an icon and manual pages,
#   share/doc/nuvel37 with the user's manual and its pictures, the copyright and the changelog.
# Included after Presets.cmake, whose VST3 preset folder it installs.

set(dist_dir "${PROJECT_SOURCE_DIR}/dist")
set(dist_out "${CMAKE_BINARY_DIR}/dist")

# Manual pages and the changelog carry the version; Debian wants them compressed, and reproducibly
# (-n: no name or time stamp inside).
set(compressed_dist_files)
foreach(name nuvel37-render.1 nuvel37.1 changelog)
    configure_file("${dist_dir}/${name}.in" "${dist_out}/${name}" @ONLY)
    add_custom_command(OUTPUT "${dist_out}/${name}.gz"
        COMMAND gzip -9nkf "${dist_out}/${name}"
        DEPENDS "${dist_out}/${name}"
        VERBATIM)
    list(APPEND compressed_dist_files "${dist_out}/${name}.gz")
endforeach()
add_custom_target(nuvel37_dist_files ALL DEPENDS ${compressed_dist_files})

# Plug-in bundles. Plug-ins are loaded, never run: their files install without the execute bit.
foreach(format VST3 LV2)
    string(TOLOWER "${format}" folder)
    install(DIRECTORY "$<TARGET_GENEX_EVAL:NUVEL37_${format},$<TARGET_PROPERTY:NUVEL37_${format},JUCE_PLUGIN_ARTEFACT_FILE>>"
        DESTINATION "lib/${folder}")
endforeach()
install(DIRECTORY "${vst3_preset_dir}/" DESTINATION "share/vst3/presets/kestrova/NUVEL37")

install(TARGETS nuvel37-render RUNTIME DESTINATION bin)
install(PROGRAMS "$<TARGET_FILE:NUVEL37_Standalone>" DESTINATION bin RENAME nuvel37)

install(FILES "${dist_dir}/nuvel37.desktop" DESTINATION share/applications)
install(FILES "${dist_dir}/nuvel37.svg" DESTINATION share/icons/hicolor/scalable/apps)
install(FILES "${dist_out}/nuvel37-render.1.gz" "${dist_out}/nuvel37.1.gz" DESTINATION share/man/man1)
# The user's manual with the pictures it links, side by side as in docs/; the developers' README
# (building, tests, timings) stays with the sources.
set(manual_pictures editor-1.0.png editor-solo.png demo-input.png demo-up2.png demo-down2.png)
list(TRANSFORM manual_pictures PREPEND "${PROJECT_SOURCE_DIR}/docs/")
install(FILES "${PROJECT_SOURCE_DIR}/docs/manual.md" ${manual_pictures}
              "${dist_dir}/copyright" "${dist_out}/changelog.gz"
    DESTINATION share/doc/nuvel37)

# `cmake --install --strip` strips only what install(TARGETS) installed, and leaves the sections
# that Debian's checker calls unneeded: strip every program and plug-in here.
install(CODE "set(nuvel37_strip \"${CMAKE_STRIP}\")")
install(CODE [[
    if(CMAKE_INSTALL_DO_STRIP)
        set(root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
        foreach(binary lib/vst3/NUVEL37.vst3/Contents/x86_64-linux/NUVEL37.so lib/lv2/NUVEL37.lv2/libNUVEL37.so
                       bin/nuvel37 bin/nuvel37-render)
            execute_process(COMMAND "${nuvel37_strip}" --strip-unneeded --remove-section=.comment --remove-section=.note
                "${root}/${binary}" COMMAND_ERROR_IS_FATAL ANY)
        endforeach()
    endif()
]])
