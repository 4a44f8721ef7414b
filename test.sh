#!/usr/bin/env bash
# Set up, build and run every test: unit, GL (under Xvfb), score service, end to
# end; the same suite once more in the AddressSanitizer + UndefinedBehavior-
# Sanitizer build, and a five-minute monkey soak of that build.
set -euo pipefail
cd "$(dirname "$0")"
. tools/packages.sh
# shellcheck disable=SC2086
install_packages $GAME_PACKAGES $TEST_PACKAGES

BUILD=${BUILD:-build}
SANITIZE_BUILD=${SANITIZE_BUILD:-build-sanitize}
jobs=$(nproc)

build() {
    local dir=$1
    shift
    cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZINDREL_WERROR=ON "$@" >/dev/null
    cmake --build "$dir" -j "$jobs"
    [ -x "$dir/tests/unit_tests" ] || { echo "GoogleTest was not found: no tests built" >&2; exit 1; }
}

# one virtual display for the whole run; -noreset keeps it up between clients
run_tests() {
    xvfb-run -a -s "-screen 0 1024x768x24 -noreset" \
        ctest --test-dir "$1" --output-on-failure -j "$jobs" "${@:2}"
}

build "$BUILD"
build "$SANITIZE_BUILD" -DZINDREL_SANITIZE=ON

echo "=== sanitizer build ==="
# stdbuf preloads itself ahead of the ASan runtime in the scripts, which is harmless;
# the compatibility-library check is about SDL, not memory, and LeakSanitizer
# cannot trace SDL 2's threads, so it runs in the plain build only
ASAN_OPTIONS=verify_asan_link_order=0 \
LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp:print_suppressions=0 \
UBSAN_OPTIONS=print_stacktrace=1 \
    run_tests "$SANITIZE_BUILD" -E '^script\.sdl_compat$'

echo "=== soak of the sanitizer build ==="
BUILD=$SANITIZE_BUILD tests/soak/monkey.sh "${SOAK_SECONDS:-300}"

echo "=== release build ==="
run_tests "$BUILD"
