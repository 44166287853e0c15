# SPDX-License-Identifier: GPL-3.0-or-later

# The standalone program as a user runs it: against a JACK server (jackd's dummy backend, under a
# server name of its own) with a signal played through it and read back, with no audio device, and
# asked for its options.
pkg_check_modules(NUVEL37_JACK REQUIRED IMPORTED_TARGET jack)

# A plain JACK client; it never links JUCE or the plug-in.
add_executable(nuvel37_jack_probe JackProbe.cpp)
target_link_libraries(nuvel37_jack_probe PRIVATE PkgConfig::NUVEL37_JACK)

foreach(case plays-through-jack says-no-device answers-options)
    add_test(NAME Standalone.${case}
        COMMAND Python3::Interpreter "${CMAKE_CURRENT_SOURCE_DIR}/standalone_jack_test.py" ${case}
            --standalone "$<TARGET_FILE:NUVEL37_Standalone>"
            --probe "$<TARGET_FILE:nuvel37_jack_probe>"
            --render "$<TARGET_FILE:nuvel37-render>"
            --work "${CMAKE_CURRENT_BINARY_DIR}/work")
    # A JACK server and a program with a window each: never two cases at once.
    set_tests_properties(Standalone.${case} PROPERTIES
        TIMEOUT 300 SKIP_RETURN_CODE 77 RESOURCE_LOCK nuvel37_standalone)
endforeach()
