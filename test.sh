#!/usr/bin/env bash
# Set up, build and run every test: unit, GL (under Xvfb), score service, end to end.
set -euo pipefail
cd "$(dirname "$0")"
. tools/packages.sh
# shellcheck disable=SC2086
install_packages $GAME_PACKAGES $TEST_PACKAGES

BUILD=${BUILD:-build}
cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZINDREL_WERROR=ON >/dev/null
cmake --build "$BUILD" -j "$(nproc)"
[ -x "$BUILD/tests/unit_tests" ] || { echo "GoogleTest was not found: no tests built" >&2; exit 1; }

# one virtual display for the whole run; -noreset keeps it up between clients
xvfb-run -a -s "-screen 0 1024x768x24 -noreset" \
    ctest --test-dir "$BUILD" --output-on-failure -j "$(nproc)"
