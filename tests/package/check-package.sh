#!/usr/bin/env bash
# Builds the Debian package from the build folder as a packager would (`cpack -G DEB`) and checks
# what a user installs: the declared dependencies, the files it puts in place, its desktop entry,
# and, where apt knows Debian's packages, that apt can resolve every dependency.
set -euo pipefail
build_dir=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

(cd "$build_dir" && cpack -G DEB -B "$scratch/out" >"$scratch/cpack.log" 2>&1) ||
    { cat "$scratch/cpack.log" >&2; fail "cpack -G DEB failed"; }
deb=$(ls "$scratch"/out/kiv_*.deb)
[ -f "$deb" ] || fail "no kiv_*.deb made"

# The control fields as dpkg-deb -I shows them (one leading blank before each).
info=$(dpkg-deb -I "$deb")
field() { sed -n "s/^ $1: //p" <<<"$info"; }
[ "$(field Package)" = kiv ] || fail "package name is '$(field Package)'"
depends=$(field Depends)
echo "Depends: $depends"
# The libraries the program and its sound module link, found by dpkg-shlibdeps, and a font.
for needed in libqt6core6 libqt6gui6 libqt6widgets6 libqt6network6 libqt6svg6 libqt6multimedia6 libqt6printsupport6 \
    libsqlite3-0 libx11-6 fonts-dejavu-core; do
    grep -qE "(^|[ ,|])$needed( |,|$)" <<<"$depends" || fail "Depends lacks $needed"
done

dpkg -x "$deb" "$scratch/root"
listing=$(cd "$scratch/root" && find . -type f | sort)
echo "$listing"
for file in ./usr/bin/kiv ./usr/lib/kiv/libkiv_wavplayback.so ./usr/share/applications/kiv.desktop \
    ./usr/share/icons/hicolor/scalable/apps/kiv.svg \
    ./usr/share/icons/hicolor/scalable/mimetypes/application-x-kiv-document.svg \
    ./usr/share/mime/packages/kiv.xml; do
    grep -qxF "$file" <<<"$listing" || fail "the package lacks $file"
done
[ -x "$scratch/root/usr/bin/kiv" ] || fail "usr/bin/kiv is not executable"
# The program finds its sound module beside it once installed.
readelf -d "$scratch/root/usr/bin/kiv" | grep -qF '$ORIGIN/../lib/kiv' || fail "kiv's run path"

validation=$(desktop-file-validate "$scratch/root/usr/share/applications/kiv.desktop" 2>&1) ||
    { echo "$validation" >&2; fail "desktop-file-validate"; }
[ -z "$validation" ] || { echo "$validation" >&2; fail "desktop-file-validate has remarks"; }
grep -qx 'Exec=kiv %f' "$scratch/root/usr/share/applications/kiv.desktop" || fail "Exec line"

# apt can resolve every declared dependency (only where apt has Debian's package lists).
if apt-cache policy libqt6widgets6 2>/dev/null | grep -q 'Candidate: [0-9]'; then
    apt-get install --simulate "$deb" >"$scratch/apt.log" 2>&1 ||
        { cat "$scratch/apt.log" >&2; fail "apt cannot install the package"; }
    grep -q '^Inst kiv ' "$scratch/apt.log" || { cat "$scratch/apt.log" >&2; fail "apt plan"; }
fi
echo "PASS"
