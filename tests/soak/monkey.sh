#!/usr/bin/env bash
# monkey.sh: a bounded soak of the sanitizer build: random keys, clicks and drags
# for SECONDS across the menus, play and the shop, with a local score service.
#   tests/soak/monkey.sh [SECONDS]      (default 300)
# Env BUILD: the AddressSanitizer + UndefinedBehaviorSanitizer build (default
# build-sanitize, relative to the repo; configured and built when missing); SEED: the
# random seed (printed, so a run's choices can be replayed; timing still differs);
# SOAK_SAMPLES: a file to keep the memory samples in (seconds, game, its age, KiB).
# The game quits when the monkey hits "q", Escape or Quit in the main menu: it is
# started again and the restart counted. Fails on any other exit status, on a
# sanitizer report (leaks at exit included; third-party leaks only are suppressed
# by lsan.supp), on a game that stops running its frames, and on a game whose
# resident memory still grows in the last half of its life beyond a small
# tolerance. Prints its figures at the end.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
duration=${1:-300}
build=${BUILD:-build-sanitize}
[[ $build == /* ]] || build="$root/$build"
seed=${SEED:-$(( $(date +%s) % 32768 ))}
RANDOM=$seed

LIMIT=90                 # seconds a start-up or an orderly exit may take under the sanitizers
SAMPLE_EVERY=3           # seconds between two samples of the game's memory and CPU time
STALL_SECONDS=20         # a game that used no CPU time for this long has stopped its frames
JUDGE_MIN_LIFE=60        # seconds: shorter lives are too short to judge memory growth
GROWTH_TOLERANCE_KIB=4096     # growth in a life's last half that still counts as flat ...
GROWTH_TOLERANCE_PERCENT=3    # ... or this share of the RSS at half-life, whichever is larger
# MiB of freed memory ASan holds back to catch use after free; its default of
# 256 fills and churns within seconds and hides any trend of the RSS under
# tens of MiB of noise
QUARANTINE_MB=32
W=1024 H=768             # the window "-window" asks for
SECRET="Soak-k3y"        # the signing key the game and the score service share

# shellcheck source=../../tools/lib/harness.sh
. "$root/tools/lib/harness.sh"
make_work
game_pid=""
at_exit 'stop_pid "$game_pid" KILL'  # the game first, before its display and service

fail() {
    echo "SOAK FAILED: $*"
    echo "seed $seed, after $((SECONDS - started)) s, $events events, $restarts restarts"
    if [ -n "${log:-}" ] && [ -f "$log" ]; then
        echo "--- the game's last output ($log)"
        tail -n 25 "$log"
    fi
    for report in "$work"/san/*; do
        [ -f "$report" ] || continue
        echo "--- sanitizer report $(basename "$report")"
        head -n 80 "$report"
    done
    exit 1
}

for tool in Xvfb xdotool php cmake stdbuf; do
    command -v "$tool" >/dev/null || { echo "monkey: $tool is missing (./test.sh installs it)" >&2; exit 1; }
done

# ---- build ----

if [ -f "$build/CMakeCache.txt" ]; then
    grep -q '^ZINDREL_SANITIZE:BOOL=ON' "$build/CMakeCache.txt" ||
        { echo "monkey: $build is not a sanitizer build (cmake -DZINDREL_SANITIZE=ON)" >&2; exit 1; }
else
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZINDREL_SANITIZE=ON >/dev/null
fi
cmake --build "$build" -j "$(nproc)" --target zindrel >"$work/build.log" 2>&1 ||
    { tail -n 30 "$work/build.log"; echo "monkey: the build failed" >&2; exit 1; }
game="$build/zindrel"

started=$SECONDS events=0 restarts=0 log=""

# ---- display and score service ----

start_display "${W}x${H}"

export ZINDREL_SECRET=$SECRET ZINDREL_VAR="$work/var"
mkdir -p "$ZINDREL_VAR" "$work/home" "$work/san"
start_service "$work/service.log"
port=$service_port

# ---- the game ----

generation=0      # the game processes started so far
born=0            # SECONDS when the current one showed its window

start_game() {
    generation=$((generation + 1))
    log="$work/game.$generation.log"
    # stdbuf preloads its line-buffering library ahead of the ASan runtime; it
    # intercepts nothing of ASan's, so the order check is switched off
    (cd "$root/data" &&
        HOME="$work/home" ZINDREL_SERVER="127.0.0.1:$port" SDL_AUDIODRIVER=dummy \
        ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:verify_asan_link_order=0:quarantine_size_mb=$QUARANTINE_MB:log_path=$work/san/asan" \
        UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:log_path=$work/san/ubsan" \
        LSAN_OPTIONS="suppressions=$here/../lsan.supp:print_suppressions=0" \
        exec stdbuf -oL "$game" -window) >"$log" 2>&1 &
    game_pid=$!
    local deadline=$((SECONDS + LIMIT))
    window=""
    until [ -n "$window" ]; do
        running "$game_pid" || check_exit "before its window showed"
        [ $SECONDS -lt $deadline ] || fail "no game window after $LIMIT s"
        window=$(xdotool search --pid "$game_pid" --name '^Zindrel \(' 2>/dev/null | head -n 1 || true)
        [ -n "$window" ] || sleep 0.2
    done
    born=$SECONDS
    last_cpu=-1 cpu_still_since=$SECONDS
}

reports() { compgen -G "$work/san/*" >/dev/null; }

# The game has ended ($1 says when): status 0 with no report is a quit (restart
# it), anything else fails the soak.
check_exit() {
    local status=0
    wait "$game_pid" || status=$?
    game_pid=""
    reports && fail "a sanitizer report, game status $status $1"
    [ "$status" -eq 0 ] || fail "the game ended with status $status $1"
    restarts=$((restarts + 1))
    start_game
}

# ---- memory and liveness samples ----

last_sample=-$SAMPLE_EVERY
: >"$work/samples"   # seconds since start, generation, seconds of its life, RSS in KiB

sample() {
    [ $((SECONDS - last_sample)) -ge $SAMPLE_EVERY ] || return 0
    last_sample=$SECONDS
    local rss cpu
    rss=$(awk '/^VmRSS:/ { print $2 }' "/proc/$game_pid/status" 2>/dev/null) || return 0
    cpu=$(awk '{ print $14 + $15 }' "/proc/$game_pid/stat" 2>/dev/null) || return 0
    [ -n "$rss" ] || return 0
    echo "$((SECONDS - started)) $generation $((SECONDS - born)) $rss" >>"$work/samples"
    if [ "$cpu" != "$last_cpu" ]; then
        last_cpu=$cpu cpu_still_since=$SECONDS
    elif [ $((SECONDS - cpu_still_since)) -ge $STALL_SECONDS ]; then
        fail "the game used no CPU time for $STALL_SECONDS s: its frames have stopped"
    fi
}

# ---- the monkey ----

pick() { echo $((RANDOM % $1)); }
between() { echo $(($1 + RANDOM % ($2 - $1 + 1))); }
pause() { printf '0.%03d' "$(between "$1" "$2")"; }   # $1 to $2 milliseconds, under a second

KEYS=(space 1 2 3 4 5 6 7 Up Down Left Right n y F1 F2 Return BackSpace a b e h j k m o r t)
WALK_KEYS=(w a s d)

x() { xdotool "$@" 2>/dev/null || true; }
at() { x mousemove --window "$window" "$1" "$2"; }
click_at() { x mousemove --window "$window" "$1" "$2" click "${3:-1}"; events=$((events + 1)); }
random_x() { pick $W; }
random_y() { pick $H; }

key() { x key "$@"; events=$((events + $#)); }

drag() {
    local button=$1 steps i
    steps=$(between 2 8)
    at "$(random_x)" "$(random_y)"
    x mousedown "$button"
    for ((i = 0; i < steps; i++)); do
        x mousemove --window "$window" "$(random_x)" "$(random_y)" sleep "$(pause 30 250)"
    done
    x mouseup "$button"
    events=$((events + steps + 2))
}

menu_item() {
    local item
    case $(pick 40) in
        [0-9] | 1[0-9]) item=0 ;;                             # Start most often
        39) item=5 ;;                                         # Quit rarely
        *) item=$((1 + RANDOM % 4)) ;;
    esac
    click_at $((W - 158 + $(between -60 60))) $((H - 240 + 40 * item + $(between 5 35)))
}

one_action() {
    local r
    r=$(pick 1000)
    if ((r < 260)); then key "${KEYS[RANDOM % ${#KEYS[@]}]}"
    elif ((r < 320)); then
        local k=${WALK_KEYS[RANDOM % 4]}
        x keydown "$k" sleep "$(pause 100 900)" keyup "$k"; events=$((events + 2))
    elif ((r < 335)); then key d u l e x                      # the cheat
    elif ((r < 340)); then key Escape
    elif ((r < 343)); then key q
    elif ((r < 500)); then click_at "$(random_x)" "$(random_y)"
    elif ((r < 620)); then drag 1                             # cutting, the shop's row
    elif ((r < 660)); then drag 3                             # orbiting the camera
    elif ((r < 690)); then click_at "$(random_x)" "$(random_y)" $((4 + RANDOM % 2))  # the wheel
    elif ((r < 780)); then menu_item
    elif ((r < 820)); then click_at $((10 + $(pick 120))) $((H - 70 + $(pick 65)))      # START, BACK
    elif ((r < 850)); then click_at $((W - 130 + $(pick 120))) $((H - 70 + $(pick 65))) # SHOP
    elif ((r < 890)); then click_at $((W - 160 + $(pick 140))) $((H - 66 + $(pick 50))) # CONTINUE
    elif ((r < 920)); then click_at $((128 + 256 * $(pick 4) + $(between -50 50))) $((3 * H / 4 + $(pick 64)))  # BUY
    else at "$(random_x)" "$(random_y)"; events=$((events + 1))
    fi
}

# ---- run ----

echo "monkey: $duration s, seed $seed, game $game, display $DISPLAY, score service 127.0.0.1:$port"
start_game
end=$((SECONDS + duration))
while [ $SECONDS -lt $end ]; do
    running "$game_pid" || check_exit "after $events events"
    reports && fail "a sanitizer report while the game runs"
    sample
    one_action
    sleep "$(pause 20 150)"
done

# the orderly end: TERM becomes SDL's quit event, so the game saves and exits
# through its own exit path, where LeakSanitizer looks for leaks
kill -TERM "$game_pid"
wait_ended "$game_pid" "the game did not end within $LIMIT s of TERM"
status=0
wait "$game_pid" || status=$?
game_pid=""
reports && fail "a sanitizer report at the final exit (status $status)"
[ "$status" -eq 0 ] || fail "the game ended with status $status after TERM"

# ---- figures ----

# what the games' logs show was reached (each log is one game process)
reached() { grep -l -- "$1" "$work"/game.*.log 2>/dev/null | wc -l; }
lines() { cat "$work"/game.*.log | grep -c -- "$1" || true; }

echo "--- soak figures"
echo "run: $((SECONDS - started)) s, $duration s of monkey, seed $seed"
echo "events sent: $events (keys, clicks, drag steps, pointer moves)"
echo "game processes: $generation ($restarts restarts after a quit)"
echo "levels started: $(lines '^playing: .*pop\.mp3$')," \
    "processes that reached: mission $(reached 'loading mission.png')," \
    "shop $(reached 'loading shop.png'), result $(reached 'loading finished.png')," \
    "high scores $(reached 'loading highscores.png'), settings $(reached 'loading checked.png')"
echo "score service: $(lines '^request: GET') lists fetched, $(lines '^request: POST') scores submitted"

# Memory over the longest life: RSS first, peak and last, and its growth over
# the last half of that life: the median of the samples of the last quarter
# against the median of those of the quarter before the half, so that the
# frame-to-frame churn of a few MiB does not count as a trend.
median() { sort -n | awk '{ v[NR] = $1 } END { if (NR) print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
longest=$(sort -k3,3n "$work/samples" | tail -n 1 | cut -d' ' -f2)
[ -n "$longest" ] || fail "no memory samples"
awk -v g="$longest" '$2 == g { print $3, $4 }' "$work/samples" >"$work/life"
life=$(tail -n 1 "$work/life" | cut -d' ' -f1)
quarter() { awk -v from="$1" -v to="$2" -v life="$life" '$1 > life * from && $1 <= life * to { print $2 }' "$work/life"; }
at_half=$(quarter 0.25 0.5 | median)
at_end=$(quarter 0.75 1 | median)
read -r first peak last < <(awk 'NR == 1 { f = $2 } $2 > p { p = $2 } { l = $2 } END { print f, p, l }' "$work/life")
peak_all=$(cut -d' ' -f4 "$work/samples" | sort -n | tail -n 1)
kib_mib() { awk -v k="$1" 'BEGIN { printf "%.1f MiB", k / 1024 }'; }
growth=$(awk -v a="${at_end:-0}" -v b="${at_half:-0}" 'BEGIN { print a - b }')
tolerance=$(awk -v h="${at_half:-0}" -v kib=$GROWTH_TOLERANCE_KIB -v pct=$GROWTH_TOLERANCE_PERCENT \
    'BEGIN { t = h * pct / 100; print (t > kib) ? t : kib }')
echo "RSS of the longest-lived game ($life s, $(wc -l <"$work/life") samples):" \
    "first $(kib_mib "$first"), peak $(kib_mib "$peak"), last $(kib_mib "$last")"
echo "growth over the last half of that life: $(kib_mib "$growth")" \
    "(median $(kib_mib "${at_end:-0}") in the last quarter against $(kib_mib "${at_half:-0}") before the half;" \
    "tolerance $(kib_mib "$tolerance")); peak of all games $(kib_mib "$peak_all")"
[ -z "${SOAK_SAMPLES:-}" ] || cp "$work/samples" "$SOAK_SAMPLES"
[ "$life" -ge $JUDGE_MIN_LIFE ] ||
    fail "no game lived $JUDGE_MIN_LIFE s (the longest $life s): memory growth cannot be judged"
awk -v g="$growth" -v t="$tolerance" 'BEGIN { exit !(g > t) }' &&
    fail "resident memory still grows in the last half of the game's life"
echo "soak ok"
