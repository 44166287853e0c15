#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks of the Debian package, without installing it: CTest runs "build" once as a fixture, then
# each other check on its own. Every failure names what is wrong.
#
#   package_checks.sh <check> <work dir> [cpack command, build dir]
#   checks: build, contents, lv2, render, docs
set -euo pipefail

check="$1"
work="$2"
deb_glob="$work/nuvel37_*_amd64.deb"
root="$work/root"
uri="http://kestrova.audio/plugins/nuvel37"
vendor_presets="usr/share/vst3/presets/kestrova/NUVEL37"

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

the_package() {
    local found=($deb_glob)
    [ ${#found[@]} -eq 1 ] && [ -f "${found[0]}" ] || fail "expected one package in $work, found: ${found[*]}"
    echo "${found[0]}"
}

# The factory preset names, from the unpacked renderer (one per line).
preset_names() {
    "$root/usr/bin/nuvel37-render" --list-presets | sed -E 's/ {2,}.*//'
}

build_package() {
    local cpack="$3" build_dir="$4"
    rm -rf "$work"
    mkdir -p "$work"
    # The tree is already built: CPack only installs it into its staging folder and packs that.
    (cd "$build_dir" && "$cpack" -B "$work" >"$work/cpack.log") || { cat "$work/cpack.log"; fail "cpack"; }
    dpkg-deb -x "$(the_package)" "$root"
}

check_contents() {
    local listing
    # Mode, owner, size, date and time, then the name, which may hold spaces.
    listing="$(dpkg-deb -c "$(the_package)" | sed -E 's/^(\S+\s+){5}//')"

    local outside
    outside="$(grep -v -E '^\./(usr/.*)?$' <<<"$listing" || true)"
    [ -z "$outside" ] || fail "files outside /usr: $outside"

    local expected=(
        ./usr/bin/nuvel37
        ./usr/bin/nuvel37-render
        ./usr/lib/vst3/NUVEL37.vst3/Contents/x86_64-linux/NUVEL37.so
        ./usr/lib/lv2/NUVEL37.lv2/libNUVEL37.so
        ./usr/lib/lv2/NUVEL37.lv2/manifest.ttl
        ./usr/lib/lv2/NUVEL37.lv2/NUVEL37.ttl
        ./usr/share/applications/nuvel37.desktop
        ./usr/share/icons/hicolor/scalable/apps/nuvel37.svg
        ./usr/share/man/man1/nuvel37-render.1.gz
        ./usr/share/man/man1/nuvel37.1.gz
        ./usr/share/doc/nuvel37/manual.md
        ./usr/share/doc/nuvel37/copyright
        ./usr/share/doc/nuvel37/changelog.gz
    )
    while IFS= read -r name; do
        local slug
        slug="$(tr 'A-Z ' 'a-z-' <<<"$name")"
        expected+=("./usr/lib/lv2/NUVEL37.lv2/presets/$slug.ttl" "./$vendor_presets/$name.vstpreset")
    done < <(preset_names)

    for path in "${expected[@]}"; do
        grep -q -x -F -- "$path" <<<"$listing" || fail "$path is not in the package"
    done

    local depends
    depends="$(dpkg-deb -f "$(the_package)" Depends)"
    for library in libc6 libstdc++6 libasound2 libfreetype6 libsndfile1; do
        grep -q "$library" <<<"$depends" || fail "Depends lacks $library: $depends"
    done
}

check_lv2() {
    local listed
    listed="$(LV2_PATH="$root/usr/lib/lv2" lv2ls)"
    grep -q -x -F "$uri" <<<"$listed" || fail "lv2ls does not list $uri: $listed"

    local info presets
    # With the system's LV2 folder, where LV2's core bundle defines the plug-in classes.
    info="$(LV2_PATH="$root/usr/lib/lv2:/usr/lib/lv2" lv2info "$uri")"
    presets="$(sed -n '/^\tPresets:/,/^$/p' <<<"$info" | sed -E 's/^\s*(Presets:)?\s*//' | sed '/^$/d')"
    local count=0
    while IFS= read -r name; do
        grep -q -x -F -- "$name" <<<"$presets" || fail "lv2info does not list the preset '$name': $presets"
        count=$((count + 1))
    done < <(preset_names)
    [ "$count" -ge 8 ] || fail "only $count factory presets"

    # Hosts that browse by category file it with the spectral tools.
    grep -q -E '^\s*Class:\s*Spectral' <<<"$info" || fail "lv2info shows no spectral class: $info"
}

check_render() {
    local renderer="$root/usr/bin/nuvel37-render"
    sox -n -r 44100 -c 2 -b 16 "$work/in.wav" synth 0.5 sawtooth 110 gain -6
    "$renderer" "$work/in.wav" -o "$work/out.wav" --preset "Smaller Voice" --quiet || fail "the renderer failed"
    [ "$(soxi -s "$work/out.wav")" = "$(soxi -s "$work/in.wav")" ] || fail "the render's length differs from its input's"
    [ "$(soxi -c "$work/out.wav")" = 2 ] || fail "the render is not stereo"
    local difference
    difference="$(sox -m "$work/in.wav" -v -1 "$work/out.wav" -n stat 2>&1 | awk '/^RMS +amplitude/ { print $3 }')"
    awk -v d="$difference" 'BEGIN { exit !(d > 0.001) }' || fail "the preset left the sound unchanged (difference $difference)"
}

check_docs() {
    for page in nuvel37-render nuvel37; do
        local file="$root/usr/share/man/man1/$page.1.gz" text
        text="$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$file" 2>"$work/man-$page.err")" || fail "man -l $page"
        ! grep -q "warning" "$work/man-$page.err" || fail "troff warns about $page: $(cat "$work/man-$page.err")"
        grep -q "^NAME" <<<"$text" && grep -q "$page" <<<"$text" || fail "$page.1 does not format to a manual page"
    done
    man -l "$root/usr/share/man/man1/nuvel37-render.1.gz" | grep -q -- "--list-presets" || fail "the man page lacks --list-presets"
    man -l "$root/usr/share/man/man1/nuvel37.1.gz" | grep -q -- "--version" || fail "the standalone's man page lacks its options"
    desktop-file-validate "$root/usr/share/applications/nuvel37.desktop" || fail "desktop entry"

    # The manual's pictures lie beside it, and the developers' README is not what a user gets.
    local doc="$root/usr/share/doc/nuvel37" picture pictures=0
    while IFS= read -r picture; do
        [ -f "$doc/$picture" ] || fail "the manual shows $picture, which is not beside it in the package"
        pictures=$((pictures + 1))
    done < <(grep -o -E '\]\([^)]+\.png\)' "$doc/manual.md" | sed -E 's/^\]\((.*)\)$/\1/')
    [ "$pictures" -ge 2 ] || fail "the manual shows only $pictures pictures"
    [ ! -e "$doc/README.md" ] || fail "the package holds the developers' README"
    zcat "$root/usr/share/doc/nuvel37/changelog.gz" | head -1 | grep -q "^nuvel37 (" || fail "changelog"
}

case "$check" in
    build) build_package "$@" ;;
    contents) check_contents ;;
    lv2) check_lv2 ;;
    render) check_render ;;
    docs) check_docs ;;
    *) fail "unknown check $check" ;;
esac
