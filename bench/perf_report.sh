#!/usr/bin/env bash
# perf_report.sh: the game's start-up (with Mesa's shader cache cold and warm),
# frame, hitch, audio, wood-mesh and memory figures, each beside its baseline,
# measured in one run on this machine, and the handheld budget of three scenes:
#   bench/perf_report.sh [BUILD]    (or env BUILD; default build, relative to the repo)
# Builds what it needs in BUILD (RelWithDebInfo, no sanitizers), gives the game an
# X server of its own (Xvfb, 1024 x 768) and prints the tables. Env RUNS: launches
# of each program for the start-up medians (default 7); REPETITIONS: runs of each
# benchmark for the frame, audio and mesh medians (default 5); HANDHELD_RATES:
# lit triangles a second for the handheld's estimated frame rates (default
# "300000 500000").
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-${BUILD:-build}}
[[ $build == /* ]] || build="$root/$build"
RUNS=${RUNS:-7}
REPETITIONS=${REPETITIONS:-5}
LIMIT=60                        # seconds any one wait may take
W=1024 H=768                    # the window "-window" asks for
DEADLINE_US=$(awk 'BEGIN { printf "%.0f", 4096 / 44100 * 1e6 }')  # one audio buffer
FRAME_60_US=16667               # a frame at 60 frames per second
HITCH_MS=50                     # the longest a frame may take when an effect first appears
read -r -a rates <<<"${HANDHELD_RATES:-300000 500000}"

for tool in Xvfb xdotool python3 lame cmake; do
    command -v "$tool" >/dev/null || { echo "perf_report: $tool is missing (./test.sh installs it)" >&2; exit 1; }
done

work=$(mktemp -d)
xvfb_pid="" game_pid=""
cleanup() {
    if [ -n "$game_pid" ] && kill -0 "$game_pid" 2>/dev/null; then
        kill "$game_pid" 2>/dev/null || true
        wait "$game_pid" 2>/dev/null || true
    fi
    if [ -n "$xvfb_pid" ]; then
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "perf_report: $*" >&2
    [ -f "$work/game.log" ] && tail -n 20 "$work/game.log" >&2
    exit 1
}

# ---- build ----

if [ -f "$build/CMakeCache.txt" ]; then
    grep -q '^ZINDREL_SANITIZE:BOOL=ON' "$build/CMakeCache.txt" &&
        fail "$build is a sanitizer build: its timings say nothing"
else
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
build_type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt")
cmake --build "$build" -j "$(nproc)" --target zindrel bench_play bench_sound bench_simulation \
    first_swap launch_clock peak_rss bare_window play_frames >"$work/build.log" 2>&1 ||
    { tail -n 30 "$work/build.log" >&2; fail "the build failed"; }
tools="$build/bench/tools"
load_before=$(cut -d' ' -f1-3 /proc/loadavg)

# ---- display ----

Xvfb -displayfd 3 -screen 0 ${W}x${H}x24 -noreset -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb_pid=$!
deadline=$((SECONDS + LIMIT))
until [ -s "$work/display" ]; do
    [ $SECONDS -lt $deadline ] || fail "Xvfb did not start"
    sleep 0.1
done
DISPLAY=":$(head -n 1 "$work/display")"
export DISPLAY
export SDL_AUDIODRIVER=dummy HOME="$work/home" ZINDREL_SERVER=127.0.0.1:1  # no score service
mkdir -p "$HOME"

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# ---- launch to the first frame: the game's menu against a bare window ----

# Mesa finds its shader cache through the password database's home, not $HOME,
# so every run names it. Cold: an empty cache directory for each launch. Warm:
# one directory that a launch of each program has filled before the timed ones.
# Cold and warm launches of both programs take turns, so load changes hit all.

# launch NAME CACHE_DIR COMMAND...: one launch; its milliseconds are appended to NAME_times
launch() {
    local name=$1 cache=$2
    shift 2
    MESA_SHADER_CACHE_DIR="$cache" "$tools/launch_clock" "$tools/libfirst_swap.so" $LIMIT \
        "$work/$name.log" "$@" >>"$work/${name}_times" || fail "$name showed no frame"
}
game_launch() { (cd "$root/data" && launch "$1" "$2" "$build/zindrel" -window); }
cold_cache() { mktemp -d "$work/cold_cache.XXXXXX"; }

echo "launch to first frame, shader cache cold and warm: $RUNS runs each ..." >&2
warm_cache="$work/warm_cache"
mkdir -p "$warm_cache"
launch bare_warm "$warm_cache" "$tools/bare_window"
game_launch game_warm "$warm_cache"
for name in bare_cold game_cold bare_warm game_warm; do : >"$work/${name}_times"; done
for _ in $(seq "$RUNS"); do
    launch bare_cold "$(cold_cache)" "$tools/bare_window"
    game_launch game_cold "$(cold_cache)"
    launch bare_warm "$warm_cache" "$tools/bare_window"
    game_launch game_warm "$warm_cache"
done
rm -rf "$work"/cold_cache.*
# launch_median NAME COLUMN: column 1 the milliseconds to the first frame, 2 the processor time
launch_median() { awk -v c="$2" '{ print $c }' "$work/$1_times" | median; }
launch_game_cold=$(launch_median game_cold 1)
launch_bare_cold=$(launch_median bare_cold 1)
launch_game_warm=$(launch_median game_warm 1)
launch_bare_warm=$(launch_median bare_warm 1)
cpu_game_cold=$(launch_median game_cold 2)
cpu_bare_cold=$(launch_median bare_cold 2)
cpu_game_warm=$(launch_median game_warm 2)
cpu_bare_warm=$(launch_median bare_warm 2)

# ---- the play screen frame by frame, shader cache cold ----

# A fresh Xvfb takes in the pictures of the first client that shows many
# frames about ten times slower than those of any client after it (1.3 ms an
# empty frame becomes 14 ms): a short run first, so that the frames measured
# below are the game's and not the server's warm-up.
ZINDREL_DATA="$root/data" "$build/bench/bench_play" --benchmark_filter='^BM_EmptyFrame$' \
    --benchmark_min_time=0.01 >"$work/warm_up.log" 2>&1 || { tail -n 20 "$work/warm_up.log" >&2; fail "bench_play failed"; }

echo "play frames as effects first appear, cold shader cache ..." >&2
MESA_SHADER_CACHE_DIR="$(mktemp -d "$work/cold_cache.XXXXXX")" ZINDREL_DATA="$root/data" \
    "$tools/play_frames" >"$work/play_frames.log" 2>&1 || { tail -n 20 "$work/play_frames.log" >&2; fail "play_frames failed"; }
frames() { awk -v k="$1" '$1 == k { print $2 }' "$work/play_frames.log"; }

# ---- benchmarks: medians of their repetitions ----

# bench NAME FILTER: run build/bench/NAME's benchmarks matching FILTER into NAME.json
bench() {
    echo "$1 ($2): $REPETITIONS repetitions ..." >&2
    ZINDREL_DATA="$root/data" "$build/bench/$1" --benchmark_filter="$2" \
        --benchmark_repetitions="$REPETITIONS" --benchmark_report_aggregates_only=true \
        --benchmark_out="$work/$1.json" --benchmark_out_format=json >"$work/$1.log" 2>&1 ||
        { tail -n 20 "$work/$1.log" >&2; fail "$1 failed"; }
}

# value NAME RUN FIELD: the median of FIELD for run RUN of NAME.json; times in microseconds
value() {
    python3 - "$work/$1.json" "$2" "$3" <<'EOF'
import json, sys
path, run, field = sys.argv[1:]
to_us = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}
for b in json.load(open(path))["benchmarks"]:
    if b.get("run_name") != run:
        continue
    if b.get("error_occurred"):
        sys.exit(f"{run}: {b.get('error_message')}")
    if b.get("aggregate_name") == "median":
        v = b[field]
        print(v * to_us[b["time_unit"]] if field.endswith("_time") else v)
        sys.exit(0)
sys.exit(f"no median of {run} in {path}")
EOF
}

bench bench_play '^BM_(PlayFrameCpu|WholePlayFrame|LevelStartFrame|EmptyFrame)$'
bench bench_sound '^BM_FillAudio'
bench bench_simulation '^BM_BuildWood'
play_frame=$(value bench_play BM_WholePlayFrame real_time)
start_frame=$(value bench_play BM_LevelStartFrame real_time)
play_faults=$(value bench_play BM_WholePlayFrame page_faults)
empty_frame=$(value bench_play BM_EmptyFrame real_time)
play_cpu=$(value bench_play BM_PlayFrameCpu real_time)
frame_w=$(value bench_play BM_WholePlayFrame width)
frame_h=$(value bench_play BM_WholePlayFrame height)
audio=$(value bench_sound BM_FillAudio/real_time real_time)
audio_share=$(value bench_sound BM_FillAudio/real_time pct_of_deadline)
wood_worst=$(value bench_simulation BM_BuildWoodWorstCase real_time)
wood_bands=$(value bench_simulation BM_BuildWoodWorstCase bands)
wood_fresh=$(value bench_simulation BM_BuildWoodFreshBlank real_time)

# ---- peak memory: a whole game played through, against the bare window ----

count_start() { grep -c "^$1" "$work/game.log" || true; }

# wait until more lines than $2 start with $1
wait_more() {
    local deadline=$((SECONDS + LIMIT))
    until [ "$(count_start "$1")" -gt "$2" ]; do
        kill -0 "$game_pid" 2>/dev/null || fail "the game ended while waiting for '$1'"
        [ $SECONDS -lt $deadline ] || fail "no new line '$1...' in the game's log"
        sleep 0.1
    done
}
wait_line() { wait_more "$1" 0; }

click() { xdotool mousemove --window "$window" "$1" "$2" sleep 0.1 click 1; }
press() { xdotool key "$@"; }
item_y() { echo $((H - 240 + 40 * $1 + 20)); }
ITEM_X=866

# key $1 (a screen's "go on") and wait for the music that the next screen starts
next_music() {
    local playing
    playing=$(count_start "playing: ")
    press "$1"
    wait_more "playing: " "$playing"
}

# Menus (help, credits, settings), the first level with the motor on and a cut,
# the shop with a purchase, the cheat keys through all six levels, the list of
# high scores (no service: its error) and the way out through the main menu.
play_whole_game() {
    (cd "$root/data" && exec "$tools/peak_rss" "$work/game_rss" stdbuf -oL "$build/zindrel" -window) \
        >"$work/game.log" 2>&1 &
    game_pid=$!
    wait_line "playing: lobby.mp3"
    local deadline=$((SECONDS + LIMIT))
    window=""
    until [ -n "$window" ]; do
        [ $SECONDS -lt $deadline ] || fail "no game window"
        window=$(xdotool search --name '^Zindrel \(' 2>/dev/null | head -n 1 || true)
        [ -n "$window" ] || sleep 0.2
    done
    sleep 1
    for panel in 1 4; do                     # help, credits
        click $ITEM_X "$(item_y $panel)"
        sleep 1.5
        click 60 $((H - 30))
        sleep 1
    done
    click $ITEM_X "$(item_y 3)"
    wait_line "loading checked.png"          # the settings screen
    sleep 1
    press Escape
    sleep 1

    click $ITEM_X "$(item_y 0)"
    wait_line "loading mission.png"
    sleep 1
    next_music q                             # level 1
    sleep 2                                  # the blank settles on the lathe
    press space
    sleep 1.5
    xdotool mousemove --window "$window" $((W / 2)) $((H / 2)) mousedown 1
    for x in 400 450 500 550 600 650 600 550 500; do
        xdotool mousemove --window "$window" $x $((H / 2)) sleep 0.3
    done
    xdotool mouseup 1
    press d u l e x F2                       # 5000 points to spend
    click $((W - 69)) $((H - 37))            # SHOP
    wait_line "loading shop.png"
    sleep 1.5
    click 128 608                            # the first chisel's BUY
    sleep 0.5
    xdotool mousemove --window "$window" 700 400 mousedown 1 mousemove --window "$window" 300 400 \
        sleep 0.2 mouseup 1
    sleep 1
    next_music Escape                        # back at the lathe
    sleep 1
    for level in 1 2 3 4 5 6; do
        next_music F1                        # the result screen
        levels_played=$level
        sleep 1.5
        press q                              # the next mission, or the high scores
        sleep 1.5
        [ "$level" -lt 6 ] || break
        next_music q                         # the next level
        sleep 1
    done
    wait_line "loading highscores.png"
    sleep 2
    # Escape leaves the list (or the name entry, then the list), then the main menu
    for _ in 1 2 3 4; do
        press Escape
        sleep 2
        kill -0 "$game_pid" 2>/dev/null || break
    done
    kill -0 "$game_pid" 2>/dev/null && fail "the game did not quit from the high scores and the main menu"
    local status=0
    wait "$game_pid" || status=$?
    game_pid=""
    [ "$status" -eq 0 ] || fail "the game ended with status $status"
    [ "$(count_start "loading finished.png")" -eq 1 ] || fail "no level result was shown"
}

echo "peak memory: a whole game ..." >&2
levels_played=0
play_whole_game
game_rss=$(cat "$work/game_rss")
"$tools/peak_rss" "$work/bare_rss" "$tools/bare_window" >"$work/bare.log" 2>&1 || fail "bare_window failed"
renderer=$(sed -n 's/^renderer: //p' "$work/bare.log")
bare_rss=$(cat "$work/bare_rss")

# ---- the table ----

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1fx", a / b }'; }
us_of_ms() { awk -v ms="$1" 'BEGIN { print ms * 1000 }'; }
ms() { awk -v us="$1" 'BEGIN { printf "%.1f ms", us / 1000 }'; }
us() { awk -v us="$1" 'BEGIN { printf "%.1f us", us }'; }
mib() { awk -v kib="$1" 'BEGIN { printf "%.0f MiB", kib / 1024 }'; }
pct() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f%%", 100 * a / b }'; }
row() { printf '%-44s %-12s %-30s %s\n' "$@"; }

echo
echo "Zindrel performance report, $(date -u '+%Y-%m-%d %H:%M UTC')"
echo "machine: $(nproc) x $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)," \
    "load average $load_before before the run"
echo "build: $build ($build_type); display: Xvfb ${W}x${H}x24, renderer: ${renderer:-unknown}"
echo
row "measure" "game" "baseline" "ratio"
for cache in warm cold; do
    eval "game=\$launch_game_$cache bare=\$launch_bare_$cache cpu_game=\$cpu_game_$cache cpu_bare=\$cpu_bare_$cache"
    row "launch to first frame, $cache cache" "$(ms "$(us_of_ms "$game")")" \
        "$(ms "$(us_of_ms "$bare")") bare SDL+EGL window" "$(ratio "$game" "$bare")"
    row "  processor time, to the end" "$(ms "$(us_of_ms "$cpu_game")")" \
        "$(ms "$(us_of_ms "$cpu_bare")") bare SDL+EGL window" "$(ratio "$cpu_game" "$cpu_bare")"
done
row "frame at level start, ${frame_w%.*}x${frame_h%.*}" "$(ms "$start_frame")" "$(ms "$empty_frame") empty frame" \
    "$(ratio "$start_frame" "$empty_frame")"
row "frame, worst case while cutting" "$(ms "$play_frame")" \
    "$(ms "$empty_frame") empty frame" "$(ratio "$play_frame" "$empty_frame")"
row "  page faults in it" "$(printf '%.0f' "$play_faults")" "" ""
row "  of it the game's own CPU work" "$(ms "$play_cpu")" "$(ms "$play_frame") whole play frame" \
    "$(pct "$play_cpu" "$play_frame")"
steady=$(frames motor_frame_ms)
for effect in smoke chips lightsaber; do
    first=$(frames ${effect}_frame_ms)
    row "first frame with the $effect, cold cache" "$first ms" "$steady ms, the frames before" \
        "$(awk -v f="$first" -v l=$HITCH_MS 'BEGIN { print (f > l) ? "above " l " ms" : "within " l " ms" }')"
done
row "audio callback, 4096 frames" "$(us "$audio")" "$(ms "$DEADLINE_US") deadline" \
    "$(awk -v p="$audio_share" 'BEGIN { printf "%.2f%%", p }')"
row "wood mesh, worst case (${wood_bands%.*} bands)" "$(us "$wood_worst")" "$(us "$wood_fresh") fresh blank" \
    "$(ratio "$wood_worst" "$wood_fresh")"
row "  against a 60 fps frame" "$(us "$wood_worst")" "$(ms "$FRAME_60_US") frame" \
    "$(pct "$wood_worst" "$FRAME_60_US")"
row "peak memory, whole game ($levels_played levels)" "$(mib "$game_rss")" "$(mib "$bare_rss") bare window" \
    "$(ratio "$game_rss" "$bare_rss")"

echo
echo "handheld budget: one frame of each scene, estimated frames a second at ${rates[*]} lit triangles a second"
echo "(lit vertices: those the lighting works on, each distinct one of an indexed draw once)"
printf '%-12s %6s %10s %14s %13s %7s' scene draws triangles "lit triangles" "lit vertices" lights
for rate in "${rates[@]}"; do printf ' %10s' "fps@$((rate / 1000))k"; done
echo
for scene in level_start typical_cut worst_case; do
    lit=$(frames ${scene}_lit_triangles)
    printf '%-12s %6s %10s %14s %13s %7s' "$scene" "$(frames ${scene}_draws)" "$(frames ${scene}_triangles)" "$lit" \
        "$(frames ${scene}_lit_vertices)" "$(frames ${scene}_lights)"
    for rate in "${rates[@]}"; do printf ' %10s' "$(awk -v r="$rate" -v t="$lit" 'BEGIN { printf "%.1f", r / t }')"; done
    echo
done
