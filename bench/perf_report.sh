#!/usr/bin/env bash
# perf_report.sh: the game's start-up (with Mesa's shader cache cold and warm),
# render time, first play frame, hitch, audio, wood-mesh and memory figures,
# and what three play scenes hand to GL in one frame with the frame rate that
# gives on a handheld, measured in one run on this machine:
#   bench/perf_report.sh [BUILD [BASELINE]]    (or env BUILD, BASELINE; relative to the repo)
# BUILD defaults to build. BASELINE, if given, is another build tree (of an
# earlier commit, for instance) whose render times, first play frame and
# counts are measured beside BUILD's, their runs taking turns. Builds what it
# needs (RelWithDebInfo, no sanitizers), gives the game an X server of its own
# (Xvfb) and prints the tables. Rendering has one rasteriser thread
# (LP_NUM_THREADS=1) and is timed to glFinish, the swap to the X server left
# out. Env RUNS: launches of each program for the start-up medians (default
# 7); RENDER_RUNS: runs of each program, scene and size for the render medians
# (default 5), each the median of FRAMES frames (default 30); REPETITIONS:
# runs of each benchmark for the audio, mesh and CPU medians (default 5);
# HANDHELD_RATES: lit vertex-lights a second for the handheld's estimated
# frame rates (default "1000000 3000000").
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-${BUILD:-build}}
[[ $build == /* ]] || build="$root/$build"
baseline=${2:-${BASELINE:-}}
[[ -z $baseline || $baseline == /* ]] || baseline="$root/$baseline"
RUNS=${RUNS:-7}
RENDER_RUNS=${RENDER_RUNS:-5}
FRAMES=${FRAMES:-30}
REPETITIONS=${REPETITIONS:-5}
LIMIT=60                        # seconds any one wait may take
W=1024 H=768                    # the window "-window" asks for
SIZES="800x480 1024x768"        # the handheld's screen, and the window "-window" asks for
SCENES="level_start basic_cut lightsaber_nibble"
DEADLINE_US=$(awk 'BEGIN { printf "%.0f", 4096 / 44100 * 1e6 }')  # one audio buffer
FRAME_60_US=16667               # a frame at 60 frames per second
HITCH_MS=50                     # the longest a frame may take when an effect first appears
read -r -a rates <<<"${HANDHELD_RATES:-1000000 3000000}"
export LP_NUM_THREADS=1

for tool in Xvfb xdotool python3 lame cmake; do
    command -v "$tool" >/dev/null || { echo "perf_report: $tool is missing (./test.sh installs it)" >&2; exit 1; }
done

# shellcheck source=../tools/lib/harness.sh
. "$root/tools/lib/harness.sh"
make_work
game_pid=""
at_exit 'stop_pid "$game_pid"'

fail() {
    echo "perf_report: $*" >&2
    [ -f "$work/game.log" ] && tail -n 20 "$work/game.log" >&2
    exit 1
}

# ---- build ----

# check_build DIR: configured here if new; never a sanitizer build
check_build() {
    if [ -f "$1/CMakeCache.txt" ]; then
        grep -q '^ZINDREL_SANITIZE:BOOL=ON' "$1/CMakeCache.txt" &&
            fail "$1 is a sanitizer build: its timings say nothing"
    else
        cmake -S "$root" -B "$1" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    fi
    return 0
}
check_build "$build"
build_type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt")
cmake --build "$build" -j "$(nproc)" --target zindrel bench_play bench_sound bench_simulation \
    first_swap launch_clock peak_rss bare_window play_frames render_scenes gl_census >"$work/build.log" 2>&1 ||
    { tail -n 30 "$work/build.log" >&2; fail "the build failed"; }
helpers="$build/bench/programs"

# the programs whose render times and counts are compared: each with its bench
# programs and data; a build of an older checkout has them in bench/tools
programs=(this)
declare -A programs_of=([this]="$helpers") data_of=([this]="$root/data")
if [ -n "$baseline" ]; then
    [ -f "$baseline/CMakeCache.txt" ] || fail "$baseline is no build tree"
    check_build "$baseline"
    cmake --build "$baseline" -j "$(nproc)" --target render_scenes gl_census >"$work/build.log" 2>&1 ||
        { tail -n 30 "$work/build.log" >&2; fail "the baseline's build failed (it needs render_scenes and gl_census)"; }
    programs+=(baseline)
    programs_of[baseline]=$baseline/bench/programs
    [ -d "${programs_of[baseline]}" ] || programs_of[baseline]=$baseline/bench/tools
    data_of[baseline]="$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$baseline/CMakeCache.txt")/data"
fi
load_before=$(cut -d' ' -f1-3 /proc/loadavg)

# ---- display ----

start_display 1280x1024
export SDL_AUDIODRIVER=dummy HOME="$work/home" ZINDREL_SERVER=127.0.0.1:1  # no score service
mkdir -p "$HOME"

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# spread FILE: "median (min-max)" of the numbers in FILE, in milliseconds
spread() {
    sort -g "$1" | awk '{ v[NR] = $1 } END {
        m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
        printf "%.1f ms (%.1f-%.1f)", m, v[1], v[NR] }'
}

# ---- launch to the first frame: the game's menu against a bare window ----

# Mesa finds its shader cache through the password database's home, not $HOME,
# so every run names it. Cold: an empty cache directory for each launch. Warm:
# one directory that a launch of each program has filled before the timed ones.
# Cold and warm launches of both programs take turns, so load changes hit all.

# launch NAME CACHE_DIR COMMAND...: one launch; its milliseconds are appended to NAME_times
launch() {
    local name=$1 cache=$2
    shift 2
    MESA_SHADER_CACHE_DIR="$cache" "$helpers/launch_clock" "$helpers/libfirst_swap.so" $LIMIT \
        "$work/$name.log" "$@" >>"$work/${name}_times" || fail "$name showed no frame"
}
game_launch() { (cd "$root/data" && launch "$1" "$2" "$build/zindrel" -window); }
cold_cache() { mktemp -d "$work/cold_cache.XXXXXX"; }

echo "launch to first frame, shader cache cold and warm: $RUNS runs each ..." >&2
warm_cache="$work/warm_cache"
mkdir -p "$warm_cache"
launch bare_warm "$warm_cache" "$helpers/bare_window"
game_launch game_warm "$warm_cache"
for name in bare_cold game_cold bare_warm game_warm; do : >"$work/${name}_times"; done
for _ in $(seq "$RUNS"); do
    launch bare_cold "$(cold_cache)" "$helpers/bare_window"
    game_launch game_cold "$(cold_cache)"
    launch bare_warm "$warm_cache" "$helpers/bare_window"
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

# ---- render time of the play scenes, and the first play frame ----

# scene PROGRAM SIZE SCENE FRAMES CACHE [CENSUS_FILE]: one run of render_scenes
# into $work/scene.log; with CENSUS_FILE, under the GL census shim
scene() {
    local program=$1 size=$2 name=$3 frames=$4 cache=$5 census=${6:-}
    local dir=${programs_of[$program]} preload=""
    [ -z "$census" ] || preload="$dir/libgl_census.so"
    : >"$work/scene.log"
    if ! LD_PRELOAD=$preload GL_CENSUS_FILE=$census MESA_SHADER_CACHE_DIR="$cache" ZINDREL_DATA="${data_of[$program]}" \
        "$dir/render_scenes" "${size%x*}" "${size#*x}" "$name" "$frames" >"$work/scene.log" 2>&1; then
        tail -n 20 "$work/scene.log" >&2
        fail "render_scenes $program $size $name failed"
    fi
}
scene_value() { awk -v k="$1" '$1 == k { print $2 }' "$work/scene.log"; }

# One warm shader cache per program, filled by a run of every scene and size
# first; those runs also take the fresh Xvfb's slow first client (it takes in
# the pictures of the first client that shows many frames far slower than
# those of any client after it). Then each round runs every program once per
# scene and size, and once more with an empty cache for the first play frame,
# so that load changes hit all alike.
echo "render time: $RENDER_RUNS runs of each program, scene and size, $FRAMES frames each ..." >&2
for program in "${programs[@]}"; do
    mkdir -p "$work/cache_$program"
    for size in $SIZES; do
        for name in $SCENES; do scene "$program" "$size" "$name" 1 "$work/cache_$program"; done
    done
done
for _ in $(seq "$RENDER_RUNS"); do
    for size in $SIZES; do
        for name in $SCENES; do
            for program in "${programs[@]}"; do
                scene "$program" "$size" "$name" "$FRAMES" "$work/cache_$program"
                scene_value frame_ms >>"$work/render_${program}_${name}_$size"
                [ "$size/$name" != 800x480/level_start ] || scene_value first_frame_ms >>"$work/first_warm_$program"
            done
        done
    done
    for program in "${programs[@]}"; do
        scene "$program" 800x480 level_start 1 "$(mktemp -d "$work/cold_cache.XXXXXX")"
        scene_value first_frame_ms >>"$work/first_cold_$program"
    done
    rm -rf "$work"/cold_cache.*
done

# what one frame of each scene hands to GL at the handheld's size: the last of
# a few, so that the first frame's preparations are left out; and the first
echo "counting each scene's GL calls ..." >&2
for program in "${programs[@]}"; do
    for name in $SCENES; do
        rm -f "$work/census"
        scene "$program" 800x480 "$name" 3 "$work/cache_$program" "$work/census"
        tail -n 1 "$work/census" >"$work/census_${program}_$name"
        scene_value bands >"$work/bands_${program}_$name"
        [ "$name" != level_start ] || head -n 1 "$work/census" >"$work/census_${program}_first_frame"
    done
done

echo "play frames as effects first appear, cold shader cache ..." >&2
MESA_SHADER_CACHE_DIR="$(mktemp -d "$work/cold_cache.XXXXXX")" ZINDREL_DATA="$root/data" \
    "$helpers/play_frames" >"$work/play_frames.log" 2>&1 || { tail -n 20 "$work/play_frames.log" >&2; fail "play_frames failed"; }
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

bench bench_play '^BM_(PlayFrameCpu|WholePlayFrame)$'
bench bench_sound '^BM_FillAudio'
bench bench_simulation '^BM_(BuildWood|UpdateWoodAfterACut|WoodIndicesFacingTheEye)'
play_faults=$(value bench_play BM_WholePlayFrame page_faults)
play_cpu=$(value bench_play BM_PlayFrameCpu real_time)
audio=$(value bench_sound BM_FillAudio/real_time real_time)
audio_share=$(value bench_sound BM_FillAudio/real_time pct_of_deadline)
wood_worst=$(value bench_simulation BM_BuildWoodWorstCase real_time)
wood_bands=$(value bench_simulation BM_BuildWoodWorstCase bands)
wood_fresh=$(value bench_simulation BM_BuildWoodFreshBlank real_time)
wood_update=$(value bench_simulation BM_UpdateWoodAfterACut real_time)
wood_facing=$(value bench_simulation BM_WoodIndicesFacingTheEye real_time)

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
    (cd "$root/data" && exec "$helpers/peak_rss" "$work/game_rss" stdbuf -oL "$build/zindrel" -window) \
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
"$helpers/peak_rss" "$work/bare_rss" "$helpers/bare_window" >"$work/bare.log" 2>&1 || fail "bare_window failed"
renderer=$(sed -n 's/^renderer: //p' "$work/bare.log")
bare_rss=$(cat "$work/bare_rss")

# ---- the tables ----

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1fx", a / b }'; }
us_of_ms() { awk -v ms="$1" 'BEGIN { print ms * 1000 }'; }
ms() { awk -v us="$1" 'BEGIN { printf "%.1f ms", us / 1000 }'; }
us() { awk -v us="$1" 'BEGIN { printf "%.1f us", us }'; }
mib() { awk -v kib="$1" 'BEGIN { printf "%.0f MiB", kib / 1024 }'; }
pct() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f%%", 100 * a / b }'; }
row() { printf '%-44s %-12s %-30s %s\n' "$@"; }
# census PROGRAM SCENE FIELD: a count of the scene's frame
census() { grep -o " $3=[0-9]*" "$work/census_$1_$2" | cut -d= -f2; }
thousands() { sed ':a; s/\B[0-9]\{3\}\>/,&/; ta' <<<"$1"; }

echo
echo "Zindrel performance report, $(date -u '+%Y-%m-%d %H:%M UTC')"
echo "machine: $(nproc) x $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)," \
    "load average $load_before before the run"
echo "build: $build ($build_type)${baseline:+; baseline: $baseline}"
echo "display: Xvfb 1280x1024x24, renderer: ${renderer:-unknown}, LP_NUM_THREADS=$LP_NUM_THREADS"
echo
row "measure" "game" "baseline" "ratio"
for cache in warm cold; do
    eval "game=\$launch_game_$cache bare=\$launch_bare_$cache cpu_game=\$cpu_game_$cache cpu_bare=\$cpu_bare_$cache"
    row "launch to first frame, $cache cache" "$(ms "$(us_of_ms "$game")")" \
        "$(ms "$(us_of_ms "$bare")") bare SDL+EGL window" "$(ratio "$game" "$bare")"
    row "  processor time, to the end" "$(ms "$(us_of_ms "$cpu_game")")" \
        "$(ms "$(us_of_ms "$cpu_bare")") bare SDL+EGL window" "$(ratio "$cpu_game" "$cpu_bare")"
done
row "game's own CPU work of a cutting frame" "$(ms "$play_cpu")" "$(ms "$FRAME_60_US") frame" \
    "$(pct "$play_cpu" "$FRAME_60_US")"
row "  page faults in a whole cutting frame" "$(printf '%.0f' "$play_faults")" "" ""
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
wood_frame=$(awk -v a="$wood_update" -v b="$wood_facing" 'BEGIN { print a + b }')
row "wood of a late cutting frame: update + facing" "$(us "$wood_update") + $(us "$wood_facing")" \
    "$(ms "$FRAME_60_US") frame" "$(pct "$wood_frame" "$FRAME_60_US")"
row "peak memory, whole game ($levels_played levels)" "$(mib "$game_rss")" "$(mib "$bare_rss") bare window" \
    "$(ratio "$game_rss" "$bare_rss")"

echo
echo "render time of one frame, drawn and finished (glFinish; no swap): median of $RENDER_RUNS runs (min-max),"
echo "each run the median of $FRAMES frames"
printf '%-18s %-9s' scene program
for size in $SIZES; do printf ' %-22s' "$size"; done
echo
for name in $SCENES; do
    for program in "${programs[@]}"; do
        printf '%-18s %-9s' "$name" "$program"
        for size in $SIZES; do printf ' %-22s' "$(spread "$work/render_${program}_${name}_$size")"; done
        echo
    done
done
echo
echo "first play frame (level start, 800x480; the level start before it prepares the renderer and loads what the"
echo "frame draws), median of $RENDER_RUNS runs (min-max)"
printf '%-9s %-26s %-26s %-26s %s\n' program "filled cache" "empty cache" "median play frame" "filled / median"
for program in "${programs[@]}"; do
    median_frame=$(median <"$work/render_${program}_level_start_800x480")
    printf '%-9s %-26s %-26s %-26s %s\n' "$program" "$(spread "$work/first_warm_$program")" \
        "$(spread "$work/first_cold_$program")" "$(spread "$work/render_${program}_level_start_800x480")" \
        "$(ratio "$(median <"$work/first_warm_$program")" "$median_frame")"
done

echo
echo "what one frame hands to GL at 800x480 (the GL census shim; lit vertices: each distinct vertex of a"
echo "draw once; vertex-lights: lit vertices times the lights on at their draw; uploaded: buffer data and"
echo "pictures; client: indices and vertices draws read from client memory, '-' where the shim does not"
echo "count them), and the handheld's frame rate if lighting were all its work, at ${rates[*]} lit"
echo "vertex-lights a second; the first play frame's counts leave out start-up and the level start where"
echo "render_scenes marks the frame's start for the shim (a baseline that does not counts them in)"
printf '%-18s %-9s %6s %6s %10s %9s %6s %13s %10s %10s %10s' scene program bands draws triangles "lit vert" \
    lights "vertex-lights" uploaded client blended
for rate in "${rates[@]}"; do printf ' %8s' "fps@$(awk -v r="$rate" 'BEGIN { printf "%gM", r / 1e6 }')"; done
echo
for name in $SCENES first_frame; do
    for program in "${programs[@]}"; do
        lights=$(census "$program" "$name" lit_vertex_lights)
        if [ "$name" = first_frame ]; then bands="-"; else bands=$(cat "$work/bands_${program}_$name"); fi
        client=$(census "$program" "$name" client_bytes || true)
        if [ -n "$client" ]; then client=$(thousands "$client"); else client="-"; fi
        printf '%-18s %-9s %6s %6s %10s %9s %6s %13s %10s %10s %10s' "${name/first_frame/first play frame}" \
            "$program" "$bands" "$(census "$program" "$name" draws)" \
            "$(thousands "$(census "$program" "$name" triangles)")" \
            "$(thousands "$(census "$program" "$name" lit_vertices)")" "$(census "$program" "$name" lights)" \
            "$(thousands "$lights")" "$(thousands "$(census "$program" "$name" bytes_uploaded)")" "$client" \
            "$(thousands "$(census "$program" "$name" blended_fragments)")"
        for rate in "${rates[@]}"; do
            printf ' %8s' "$(awk -v r="$rate" -v l="$lights" 'BEGIN { printf "%.1f", r / l }')"
        done
        echo
    done
done
