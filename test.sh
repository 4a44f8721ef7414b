#!/usr/bin/env bash
# Set up, build and run every test: unit, GL (under Xvfb), score service, end to
# end; the same suite once more in the AddressSanitizer + UndefinedBehavior-
# Sanitizer build, and a five-minute monkey soak of that build. Ends with how
# long each stage took and the release suite's summary line.
#   Env BUILD, SANITIZE_BUILD: the build directories; SOAK_SECONDS: the soak's
#   length (default 300).
set -euo pipefail
cd "$(dirname "$0")"
. tools/packages.sh
. tools/lib/harness.sh
# shellcheck disable=SC2086
install_packages $GAME_PACKAGES $TEST_PACKAGES

BUILD=${BUILD:-build}
SANITIZE_BUILD=${SANITIZE_BUILD:-build-sanitize}
# the cores this process may run on (taskset and cgroup limits included)
cores=$(nproc)
# Every test that renders holds its own llvmpipe context, which by default
# starts a rasteriser thread per core: with one test per core that is cores
# squared threads. One thread each (tests/CMakeLists.txt sets the same for
# ctest), and as many tests at once as cores.
export LP_NUM_THREADS=1

# ---- stage times, printed at the end whatever happens ----
stage_names=() stage_times=() stage="" stage_start=0 run_start=$SECONDS
begin_stage() {
    end_stage
    stage=$1 stage_start=$SECONDS
    echo "=== $stage ==="
}
end_stage() {
    [ -n "$stage" ] || return 0
    stage_names+=("$stage")
    stage_times+=($((SECONDS - stage_start)))
    stage=""
}
print_times() {
    local i
    [ -z "$stage" ] || { stage="$stage (failed)"; end_stage; }
    echo "--- stage times ($cores cores, LP_NUM_THREADS=$LP_NUM_THREADS)"
    for i in "${!stage_names[@]}"; do
        printf '%-28s %4d s\n' "${stage_names[$i]}" "${stage_times[$i]}"
    done
    printf '%-28s %4d s\n' "total" $((SECONDS - run_start))
    # CI reads the closing line of the last suite run: it stays last
    [ -n "$summary" ] && [ -s "$summary" ] && cat "$summary"
}
at_exit print_times

build() {
    local dir=$1
    shift
    cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZINDREL_WERROR=ON "$@" >/dev/null
    cmake --build "$dir" -j "$cores"
    [ -x "$dir/tests/unit_tests" ] || { echo "GoogleTest was not found: no tests built" >&2; exit 1; }
}

# ctest in build $1 with the options after it; its summary line is kept for the end
summary=""
run_tests() {
    local status=0
    summary="$1/ctest-summary.txt"
    ctest --test-dir "$1" --output-on-failure -j "$cores" "${@:2}" | tee "$1/ctest.log" || status=$?
    grep -E '^[0-9]+% tests passed' "$1/ctest.log" >"$summary" || true
    return "$status"
}

begin_stage "release build"
build "$BUILD"
begin_stage "sanitizer build"
build "$SANITIZE_BUILD" -DZINDREL_SANITIZE=ON
# every reader of outside bytes, over its corpus with a few thousand mutations
begin_stage "fuzz corpus check"
tools/fuzz.sh check

# One virtual display for the whole run. The GL tests open their windows, at
# most 1024 x 768, in the top-left corner, side by side: the screen is larger
# and the pointer waits in its far corner, outside all of them.
start_display 1280x1024
park_pointer
begin_stage "sanitizer suite"
# stdbuf preloads itself ahead of the ASan runtime in the scripts, which is harmless.
# LeakSanitizer's tracer now and then crashes on its own ("Tracer caught signal
# 11") while stopping a GL test's threads at exit, after the test has passed: a
# test that fails gets one more run there; a real fault fails both
ASAN_OPTIONS=verify_asan_link_order=0 \
LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp:print_suppressions=0 \
UBSAN_OPTIONS=print_stacktrace=1 \
    run_tests "$SANITIZE_BUILD" --repeat until-pass:2

begin_stage "soak of the sanitizer build"
BUILD=$SANITIZE_BUILD tests/soak/monkey.sh "${SOAK_SECONDS:-300}"

begin_stage "release suite"
run_tests "$BUILD"
end_stage
