# SPDX-License-Identifier: GPL-3.0-or-later

# The Debian package: CPack's DEB generator over the install rules, installing under /usr.
# scripts/package.sh builds it and runs lintian; tests/package checks its contents.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME nuvel37)
set(CPACK_PACKAGE_VENDOR kestrova)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "two-band spectral formant shifter (VST3, LV2, standalone)")
set(CPACK_PACKAGE_DESCRIPTION
"NUVEL37 moves the formants of a voice, the resonances that tell one vowel
and one speaker from another, up or down by up to two semitones inside two
frequency bands, while the pitch stays where it is.
.
This package holds the VST3 and LV2 plug-ins with their factory presets, a
standalone program that plays through ALSA or JACK, and nuvel37-render, which
runs the same processing over audio files from the command line. The user's
manual is in /usr/share/doc/nuvel37/manual.md.")

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT) # nuvel37_<version>_<architecture>.deb
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "kestrova <packages@kestrova.audio>")
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "http://kestrova.audio")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The standalone opens libjack when it starts, if there is one: JACK itself, or PipeWire's.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "jackd2 | pipewire-jack")
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
# Debian's permissions whatever the builder's umask.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

include(CPack)
