# SPDX-License-Identifier: GPL-3.0-or-later

# The LV2 plug-in: entry points of our own for the plug-in and its UI (src/formats/lv2), linked to
# the plug-in's shared library like JUCE's formats. JUCE's LV2 client is not built: it cannot give
# parameters control ports. The bundle's Turtle comes from nuvel37-lv2-bundle, which reads the
# processor's own parameters and the preset table.

set(NUVEL37_LV2_BUNDLE_DIR "${CMAKE_BINARY_DIR}/NUVEL37_artefacts/${CMAKE_BUILD_TYPE}/LV2/NUVEL37.lv2")

# Everything but the exported entry points, so that tests can drive the plug-in and its UI in
# process.
add_library(nuvel37_lv2 STATIC
    src/formats/lv2/Lv2Plugin.cpp
    src/formats/lv2/Lv2State.cpp
    src/formats/lv2/Lv2Ui.cpp)
target_link_libraries(nuvel37_lv2 PUBLIC nuvel37::core)

add_library(NUVEL37_LV2 MODULE src/formats/lv2/Lv2Entry.cpp)
target_link_libraries(NUVEL37_LV2 PRIVATE nuvel37_lv2)

# Two installed copies are two libraries in one host: neither may resolve the other's symbols, so
# only the two entry points are exported.
set_target_properties(nuvel37_lv2 NUVEL37_LV2 PROPERTIES
    POSITION_INDEPENDENT_CODE ON
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
set_target_properties(NUVEL37_LV2 PROPERTIES
    OUTPUT_NAME NUVEL37
    PREFIX lib
    LIBRARY_OUTPUT_DIRECTORY "${NUVEL37_LV2_BUNDLE_DIR}"
    # Where every consumer (tests, install rules, scripts) finds the bundle, as for JUCE's formats.
    JUCE_PLUGIN_ARTEFACT_FILE "${NUVEL37_LV2_BUNDLE_DIR}")
target_link_options(NUVEL37_LV2 PRIVATE -Wl,--no-undefined -Wl,--exclude-libs,ALL)

add_dependencies(NUVEL37_LV2 nuvel37-lv2-bundle)
add_custom_command(TARGET NUVEL37_LV2 POST_BUILD
    COMMAND nuvel37-lv2-bundle "${NUVEL37_LV2_BUNDLE_DIR}"
    VERBATIM)
# A new Turtle writer must rewrite the bundle even when the library itself did not change.
set_property(TARGET NUVEL37_LV2 APPEND PROPERTY LINK_DEPENDS "$<TARGET_FILE:nuvel37-lv2-bundle>")
