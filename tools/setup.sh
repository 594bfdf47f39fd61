#!/bin/sh
# Installs, idempotently, everything the build and the tests need on Debian 12.
set -eu
packages="g++-mingw-w64-i686 mingw-w64-tools wine wine32:i386 libwine-dev googletest xvfb xauth cmake ninja-build binutils-mingw-w64-i686 locales imagemagick clang lld llvm python3 python3-jsonschema clang-format"
# The 64-bit twin (the presets gcc-64 and clang-64): its compiler, binutils and the 64-bit loader.
packages="$packages g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 wine64"
# quenzel.dll links the runtime of gcc's win32 thread model (both pointer sizes).
packages="$packages g++-mingw-w64-i686-win32 g++-mingw-w64-x86-64-win32"
# Wine's own fonts, a recommendation of wine that --no-install-recommends
# leaves out: without its Marlett the title bars' buttons draw as "0 1 r".
packages="$packages fonts-wine"
wine_marlett=/usr/share/wine/fonts/marlett.ttf
sudo_cmd=""
[ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
missing=""
for p in $packages; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
# Wine reads its fonts from its own folder, where fonts-wine puts them.
found_fonts() {
    [ -f "$wine_marlett" ] && return 0
    echo "setup.sh: Wine's Marlett font is not at $wine_marlett (apt-get install --reinstall fonts-wine)" >&2
    return 1
}
[ -z "$missing" ] && { found_fonts; exit $?; }
if ! dpkg --print-foreign-architectures | grep -qx i386; then
    $sudo_cmd dpkg --add-architecture i386
fi
$sudo_cmd apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends $missing
found_fonts
