#!/usr/bin/env bash
# fuzz.sh: build the libFuzzer targets of fuzz/ with clang in their own build
# directory and run them over the committed seed corpora in fuzz/corpus/.
#
#   tools/fuzz.sh check               every target over its corpus for a fixed
#                                     number of inputs (a regression check, about
#                                     a minute with the build), after checking that
#                                     its corpus alone reaches the functions it is
#                                     for; status 1 on any finding or miss
#   tools/fuzz.sh run TARGET SECONDS [LIBFUZZER OPTIONS...]
#                                     fuzz one target for that long; inputs that
#                                     reach new code are kept in BUILD/corpus/TARGET
#   tools/fuzz.sh targets             the target names: settings http_reply ...
#
# A finding (the input that crashed, aborted, leaked or ran too long) is saved
# under BUILD/findings/TARGET/; replay it with BUILD/fuzz/fuzz_TARGET FILE. Once
# fixed, copy it into fuzz/corpus/TARGET/ so that check replays it for good.
# BUILD is build-fuzz unless ZINDREL_FUZZ_BUILD says otherwise. Needs clang and
# libclang-rt-14-dev; installs nothing itself.
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD=${ZINDREL_FUZZ_BUILD:-build-fuzz}
CHECK_RUNS=5000  # inputs per target in check mode, the corpus included
# fewer for the slow targets, whose inputs take milliseconds (a label is rendered
# glyph by glyph, music decoded frame by frame): under a minute each
CHECK_RUNS_OF=(label:300 music:1000)
CHECK_SEED=1     # a fixed seed: the same inputs on every check
TIMEOUT=10       # seconds one input may take before it counts as a hang
RSS_LIMIT=2048   # megabytes
JOBS=${JOBS:-3}

export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# The functions each target is for: its seeds must reach every one, so that a
# target which stops reaching its reader (a wrong file name, a guard that turns
# every input away) fails the check instead of fuzzing something else.
REACHES=(
    "settings apply_settings_text"
    "settings_file read_settings_file link_target replaceable replace_file"
    "http_reply parse_reply header_block_end parse_header_block body_bytes_wanted"
    "highscores parse_highscores"
    "obj parse_obj"
    "mtl parse_mtl"
    "model read_model parse_obj parse_mtl finish_group build_lights nearest_light place_light share_glow"
    "picture load_png read_png_rows load_jpeg start_jpeg read_jpeg_rows"
    "mp3 load_mpeg"
    "music play_music fill_audio music_frames next_music_block"
    "label Text::init render_lines outline_label"
)

usage() {
    sed -n '2,19p' "$0" | sed 's/^# \{0,1\}//' >&2
    exit 2
}

targets() {
    for source in fuzz/fuzz_*.cpp; do
        name=${source#fuzz/fuzz_}
        echo "${name%.cpp}"
    done
}

build() {
    command -v clang++ >/dev/null || {
        echo "fuzz.sh: clang++ not found (Debian packages clang and libclang-rt-14-dev)" >&2
        exit 2
    }
    cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
        -DZINDREL_FUZZ=ON >/dev/null
    cmake --build "$BUILD" -j "$JOBS" --target fuzzers >/dev/null
}

# libFuzzer writes the inputs it finds to its first corpus directory: a scratch
# one, so that the committed corpus changes only by hand
fuzz() {
    local target=$1 scratch=$2
    shift 2
    mkdir -p "$scratch" "$BUILD/findings/$target"
    "$BUILD/fuzz/fuzz_$target" -timeout=$TIMEOUT -rss_limit_mb=$RSS_LIMIT \
        -artifact_prefix="$BUILD/findings/$target/" "$@" "$scratch" "fuzz/corpus/$target"
}

# the functions of REACHES that the corpus of target $1 does not reach
unreached() {
    local target=$1 entry covered function
    covered=$("$BUILD/fuzz/fuzz_$target" -runs=0 -print_coverage=1 "fuzz/corpus/$target" 2>&1 |
        sed -n 's/^COVERED_FUNC: .* \([^ ]*(.*\) [^ ]*$/\1/p' | sed 's/(.*//; s/.*:://')
    for entry in "${REACHES[@]}"; do
        [ "${entry%% *}" = "$target" ] || continue
        for function in ${entry#* }; do
            function=${function##*::}
            grep -qxF "$function" <<<"$covered" || echo "$function"
        done
        return 0
    done
    echo "(no entry in REACHES)"
}

check() {
    local failed=0 target log missed runs entry
    for target in $(targets); do
        runs=$CHECK_RUNS
        for entry in "${CHECK_RUNS_OF[@]}"; do
            [ "${entry%%:*}" = "$target" ] && runs=${entry#*:}
        done
        log=$BUILD/logs/$target.log
        mkdir -p "$BUILD/logs"
        rm -rf "$BUILD/check/$target"
        missed=$(unreached "$target")
        if [ -n "$missed" ]; then
            echo "fuzz $target: its corpus does not reach:" $missed >&2
            failed=1
        elif fuzz "$target" "$BUILD/check/$target" -runs=$runs -seed=$CHECK_SEED >"$log" 2>&1; then
            echo "fuzz $target: $(find "fuzz/corpus/$target" -type f | wc -l) seeds, $runs inputs, no finding"
        else
            echo "fuzz $target: FINDING, log in $log" >&2
            tail -n 40 "$log" >&2
            failed=1
        fi
    done
    return $failed
}

case ${1:-} in
check)
    build
    check
    ;;
run)
    [ $# -ge 3 ] || usage
    target=$2
    seconds=$3
    targets | grep -qx "$target" || usage
    build
    fuzz "$target" "$BUILD/corpus/$target" -max_total_time="$seconds" -print_final_stats=1 "${@:4}"
    ;;
targets)
    targets
    ;;
*)
    usage
    ;;
esac
