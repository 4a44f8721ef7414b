#!/usr/bin/env bash
# The game under Debian's SDL 1.2 compatibility library (SDL 1.2 over SDL 2),
# taken from its package without replacing the installed SDL 1.2. The library
# is left in $ZINDREL_BUILD/sdl12-compat, where CTest runs every GL test once
# more with it (the sdl_compat.* tests, which wait for this one).
set -euo pipefail
game="$ZINDREL_BUILD/zindrel"
gl_tests="$ZINDREL_BUILD/tests/gl_tests"
package=libsdl1.2-compat
library="$ZINDREL_BUILD/sdl12-compat"
gl_limit=300  # seconds for one run of the GL tests
# shellcheck source=../../tools/lib/harness.sh
. "$(dirname "${BASH_SOURCE[0]}")/../../tools/lib/harness.sh"
make_work

fail() { echo "FAIL: $*"; exit 1; }
[ -n "${DISPLAY:-}" ] || fail "no DISPLAY: run this under xvfb-run"

# ---- the library, from the Debian package ----
if ! (cd "$work" && apt-get download "$package") >"$work/apt.txt" 2>&1; then
    cat "$work/apt.txt"
    fail "apt-get download $package failed (no package lists? run apt-get update)"
fi
dpkg-deb -x "$work"/"$package"_*.deb "$work/root"
found=$(find "$work/root" -name 'libSDL-1.2.so.0' -printf '%h\n' | head -n 1)
[ -n "$found" ] || fail "$package holds no libSDL-1.2.so.0"
rm -rf "$library"
mkdir -p "$library"
cp -a "$found"/libSDL-1.2.so* "$library/"
compat() { LD_LIBRARY_PATH="$library" "$@"; }
for program in "$game" "$gl_tests"; do
    grep -qF "$library/libSDL-1.2.so.0" <<<"$(compat ldd "$program")" ||
        fail "$program does not pick up $library"
done

# SDL 2 would present through GL if asked to; the GL layer must still keep its context
compat env SDL_RENDER_DRIVER=opengl SDL_FRAMEBUFFER_ACCELERATION=1 timeout "$gl_limit" "$gl_tests" \
    --gtest_filter='Window.*' >"$work/gl.txt" 2>&1 ||
    { tail -n 30 "$work/gl.txt"; fail "window test with SDL 2 asked for GL presentation"; }

# ---- start-up from an empty directory, under both libraries ----
# the program ends with status 1 and a last stderr line matching `pattern`
expect() {
    local which=$1 extra=$2 pattern=$3 path="" status=0 last
    [ "$which" = compat ] && path="$library"
    rm -rf "$work/run" && mkdir "$work/run"
    # shellcheck disable=SC2086
    (cd "$work/run" && HOME="$work/run" LD_LIBRARY_PATH="$path" SDL12COMPAT_DEBUG_LOGGING=1 \
        env $extra "$game" -window >out.txt 2>err.txt) || status=$?
    last=$(tail -n 1 "$work/run/err.txt")
    if [ "$status" -ne 1 ] || ! [[ $last =~ $pattern ]]; then
        echo "--- stdout"; cat "$work/run/out.txt"; echo "--- stderr"; cat "$work/run/err.txt"
        fail "$which ${extra:-(no extra environment)}: status $status, last line '$last'"
    fi
    if [ "$which" = compat ] && ! grep -q "sdl12-compat" "$work/run/err.txt"; then
        fail "$which ${extra:-(no extra environment)}: not run by $package"
    fi
}
no_vendor="__EGL_VENDOR_LIBRARY_FILENAMES=$work/no-such-vendor.json"
for which in classic compat; do
    expect "$which" "" '^ERROR: Unable to load Vera\.ttf$'
    expect "$which" "SDL_VIDEODRIVER=dummy" \
        '^ERROR: Unable to initialize GLES: No X11 window to draw in \(SDL video driver: dummy\)$'
    expect "$which" "$no_vendor" \
        '^ERROR: Unable to initialize GLES: eglGetPlatformDisplay failed \(EGL error 0x[0-9a-f]{4}\)$'
done
echo "$package: start-up ok, the library for the GL tests in $library"
