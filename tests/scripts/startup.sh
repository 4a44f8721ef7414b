#!/usr/bin/env bash
# The program started outside its data directory gets as far as the font and
# ends with the fatal-error line; options are matched exactly and silently.
set -euo pipefail
game="$ZINDREL_BUILD/zindrel"
# shellcheck source=../../tools/lib/harness.sh
. "$(dirname "${BASH_SOURCE[0]}")/../../tools/lib/harness.sh"
make_work
cd "$work"

status=0
HOME="$work" SDL_AUDIODRIVER=dummy "$game" -window --window -WINDOW foo >out.txt 2>err.txt || status=$?

fail() { echo "FAIL: $*"; echo "--- stdout"; cat out.txt; echo "--- stderr"; cat err.txt; exit 1; }
[ "$status" -eq 1 ] || fail "exit status $status, expected 1"
for line in "Zindrel (version $ZINDREL_VERSION)" "verify_data()" "load_settings()" \
            "  settings file: $work/.vrondel.cfg" "init_sound()" "init_gl()"; do
    grep -qxF "$line" out.txt || fail "missing progress line '$line'"
done
grep -qxF "WARNING: OpenGL 2.0 not found - shaders not available!" err.txt || fail "no shader warning"
[ "$(tail -n 1 err.txt)" = "ERROR: Unable to load Vera.ttf" ] || fail "last error line"
# the fatal path does not save the settings
[ ! -e "$work/.vrondel.cfg" ] || fail "settings were written on a fatal error"
# unknown options print nothing about themselves
! grep -qi -e "foo" -e "--window" out.txt err.txt || fail "an unknown option was reported"
echo "startup failure path ok"
