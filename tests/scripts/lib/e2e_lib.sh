# e2e_lib.sh: what the scripts that drive the real game share: the game
# started from data/ with its progress log, waits on the log and on
# screenshots, reading the digit read-outs off the screen, and the local
# high-score service, on top of tools/lib/harness.sh (the X server, the
# service, the exit). Sourced, not run (CTest runs tests/scripts/*.sh).
#
# The caller sets ZINDREL_SOURCE and ZINDREL_BUILD, calls e2e_init first and
# may define e2e_on_fail, which fail runs before it exits.
# shellcheck shell=bash disable=SC2034  # the layouts are for those scripts

# shellcheck source=../../../tools/lib/harness.sh
. "$(dirname "${BASH_SOURCE[0]}")/../../../tools/lib/harness.sh"

# the window "-window" asks for, and the screen around it: start_display "${W}x${H}"
W=1024 H=768
LIMIT=90                 # seconds any one wait may take (on the log: without a new line)

game="$ZINDREL_BUILD/zindrel"
data="$ZINDREL_SOURCE/data"
# the version in the window's caption: CTest passes it, others read the build's
ZINDREL_VERSION=${ZINDREL_VERSION:-$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$ZINDREL_BUILD/CMakeCache.txt" 2>/dev/null)}

game_pid=""

# a scratch directory $work with the game's home directory $home in it; all
# that was started is ended, by pid, when the script exits, the game first
e2e_init() {
    make_work
    home="$work/home"
    mkdir -p "$home"
    at_exit 'stop_pid "$game_pid"'
}

fail() {
    echo "FAIL: $*"
    for f in out err; do [ -f "$work/$f.txt" ] && { echo "--- $f"; tail -n 30 "$work/$f.txt"; }; done
    if declare -F e2e_on_fail >/dev/null; then e2e_on_fail || true; fi
    exit 1
}

# Each wait says what it waits for as it starts: when the whole script runs
# out of time (CTest's limit), the last of these lines names the step.
waiting() { echo "[${SECONDS} s] waiting for $*"; }

above() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a > b) }'; }

# ---- display and game ----

# Start the game from the data directory with its own home and the score
# service at $1; stdout line-buffered so the log can be waited on. Sets
# $window once the window captioned "Zindrel (VERSION)" shows.
start_game() {
    : >"$work/out.txt"
    (cd "$data" && HOME="$home" ZINDREL_SERVER=$1 exec stdbuf -oL "$game" -window) \
        >"$work/out.txt" 2>"$work/err.txt" &
    game_pid=$!
    waiting "the game's window"
    local deadline=$((SECONDS + LIMIT))
    window=""
    until [ -n "$window" ]; do
        kill -0 "$game_pid" 2>/dev/null || fail "the game ended before its window showed"
        [ $SECONDS -lt $deadline ] || fail "no window captioned 'Zindrel ($ZINDREL_VERSION)'"
        window=$(xdotool search --pid "$game_pid" --name "^Zindrel \\(${ZINDREL_VERSION//./\\.}\\)$" 2>/dev/null | head -n 1 || true)
        [ -n "$window" ] || sleep 0.2
    done
}

# A wait on the log runs out only after LIMIT seconds without a new line: the
# game's start-up prints line after line, slowly under the sanitizers on a
# busy machine, while a game stuck in a screen prints nothing.
log_size=0 log_deadline=0
log_wait_start() { log_size=-1; log_waiting; }
log_waiting() {
    local size
    size=$(stat -c %s "$work/out.txt")
    if [ "$size" != "$log_size" ]; then
        log_size=$size log_deadline=$((SECONDS + LIMIT))
    fi
    [ $SECONDS -lt $log_deadline ]
}

# wait until the game has printed this exact line, counting from the start of the log
wait_line() {
    waiting "the line '$1'"
    log_wait_start
    until grep -qxF -- "$1" "$work/out.txt"; do
        kill -0 "$game_pid" 2>/dev/null || fail "the game ended while waiting for '$1'"
        log_waiting || fail "no line '$1' in the log (nothing new in it for $LIMIT s)"
        sleep 0.1
    done
}

# the number of lines equal to $1 in the log so far
count_line() { grep -cxF -- "$1" "$work/out.txt" || true; }

# the number of lines starting with $1 in the log so far
count_start() { grep -c "^$1" "$work/out.txt" || true; }

# wait until more lines than $2 start with $1
wait_more() {
    waiting "line $(($2 + 1)) starting '$1'"
    log_wait_start
    until [ "$(count_start "$1")" -gt "$2" ]; do
        kill -0 "$game_pid" 2>/dev/null || fail "the game ended while waiting for '$1'"
        log_waiting || fail "no new line '$1...' in the log (nothing new in it for $LIMIT s)"
        sleep 0.1
    done
}

# wait for the game to end; returns its exit status
wait_exit() {
    waiting "the game to end"
    wait_ended "$game_pid" "the game did not end"
    local status=0
    wait "$game_pid" || status=$?
    game_pid=""
    return $status
}

click() { xdotool mousemove --window "$window" "$1" "$2" sleep 0.1 click 1; }
press() { xdotool key "$@"; }

# ---- the screen ----

# zlib's fastest level, no filter: a wait may take hundreds of shots
shot() { import -window "$window" -quality 10 "$work/$1.png"; }

# pixels of the box WxH+X+Y that differ by more than 15% between two shots
differing() {
    compare -metric AE -fuzz 15% "$work/$1.png[$3]" "$work/$2.png[$3]" null: 2>&1 >/dev/null | cut -d' ' -f1 || true
}

# mean brightness of a box of a shot, 0 to 1
brightness() { convert "$work/$1.png[$2]" -colorspace gray -format '%[fx:mean]' info:; }

# Take shots until the condition (a command, given a fresh shot's name) holds.
# A condition may leave what it read in $seen, for the failure message.
wait_screen() {
    local what=$1
    shift
    waiting "the screen to show $what"
    local deadline=$((SECONDS + LIMIT))
    seen=""
    until shot now && "$@" now; do
        kill -0 "$game_pid" 2>/dev/null || fail "the game ended while waiting for $what"
        [ $SECONDS -lt $deadline ] || fail "the screen never showed $what${seen:+ (it showed $seen)}"
        sleep 0.2
    done
}

# Take shots 0.3 s apart until two agree in box $2 ($1 names what is awaited).
wait_still() {
    waiting "$1 to come to rest"
    local deadline=$((SECONDS + LIMIT))
    shot before
    until sleep 0.3 && shot now && [ "$(differing before now "$2")" -lt 100 ]; do
        [ $SECONDS -lt $deadline ] || fail "$1 never came to rest"
        mv "$work/now.png" "$work/before.png"
    done
}

# ---- the menu screens ----
# Their checks compare with a shot named "menu" of the main menu at rest,
# taken by the caller, and "mission" of a mission screen, where named.

ITEM_X=866               # the middle of the main menu's items
item_y() { echo $((H - 240 + 40 * $1 + 20)); }
BACK_X=60 BACK_Y=$((H - 30))               # inside the back buttons
CONTINUE_X=$((W - 85)) CONTINUE_Y=$((H - 37))

ITEMS="252x236+740+530"            # the six item pictures
HELP_PICTURE="450x100+$((W / 2 - 225))+$((H / 2 + 120))"
BOX="32x32+$((W / 2 - 150))+$((H / 2))"      # the first settings row's box
CONTINUE="150x60+$((W - 165))+$((H - 70))"
PROMPT="300x60+10+$((H / 2))"      # where the name-entry prompt is
TITLE="240x60+14+14"

items_lit() { above "$(brightness "$1" "$ITEMS")" 0.15; }
items_shown() { above "$(brightness "$1" "$ITEMS")" 0.15 && [ "$(differing menu "$1" "$ITEMS")" -lt 3000 ]; }
items_hidden() { [ "$(differing menu "$1" "$ITEMS")" -gt 20000 ]; }
help_shown() { items_hidden "$1" && [ "$(differing menu "$1" "$HELP_PICTURE")" -gt 10000 ]; }
box_shown() { items_hidden "$1" && above "$(brightness "$1" "$BOX")" 0.1; }
# the box differs from a shot "box_on" of the settings screen
box_changed() { [ "$(differing box_on "$1" "$BOX")" -gt 60 ]; }
continue_shown() { items_hidden "$1" && above "$(brightness "$1" "$CONTINUE")" 0.15; }
prompt_shown() { above "$(brightness "$1" "$PROMPT")" 0.1; }
no_prompt() { above 0.02 "$(brightness "$1" "$PROMPT")"; }
mission_title() { [ "$(differing mission "$1" "$TITLE")" -lt 100 ]; }

# From the main menu to the settings screen, and music switched off there by a
# click on its row: the box changes (against a shot "box_on" taken before) and
# the music stops.
switch_music_off() {
    click $ITEM_X "$(item_y 3)"
    wait_screen "the settings screen" box_shown
    shot box_on
    local none_before
    none_before=$(count_line "playing: (none)")
    click $((W / 2)) $((H / 2 + 16))
    wait_screen "the music box cleared" box_changed
    [ "$(count_line "playing: (none)")" -gt "$none_before" ] || fail "switching music off did not stop it"
}

# From a mission screen on to its level, whose music ($1) is named in the
# log even with music switched off; the pointer then rests in the middle of
# the window.
continue_to_level() {
    local started
    started=$(count_line "playing: $1")
    click $CONTINUE_X $CONTINUE_Y
    wait_more "playing: $1" "$started"
    xdotool mousemove --window "$window" $((W / 2)) $((H / 2))
}

# ---- digit read-outs ----

# The game draws numbers from digits.png, a strip of ten 20 x 32 white glyphs
# on a dark outline (the glyphs' coverage is what the strip shows laid over
# black), in white over whatever lies behind: a pixel of a
# cell is at least as bright as the glyph's coverage there, whatever the
# background. A cell is read as the glyph that this holds for (within rounding)
# and that leaves the fewest white pixels unexplained (a white background, or
# a line of the profile graph, behind the cell); "?" when no glyph fits, or when
# so much white lies behind that any might. Plain PNM text from ImageMagick.
DIGITS_AWK='
BEGIN { RS = "[ \t\r\n]+"; part = 0 }
$0 == "" { next }
/^P[23]$/ { part++; header = 0; n = 0; next }
header < 3 { size[part, header++] = $0; next }
part == 1 { glyph[n++] = $0 + 0; next }
part == 2 { screen[n++] = $0 + 0; next }
END {
    gw = size[1, 0]; sw = size[2, 0]; rows = size[2, 1]
    for (k = 0; k < count; k++) {
        best = -1
        for (d = 0; d < 10; d++) {
            misses = 0; whites = 0
            for (y = 0; y < rows; y++) for (x = 0; x < 20; x++) {
                g = glyph[y * gw + 20 * d + x]
                i = 3 * (y * sw + 20 * k + x)
                m = screen[i]
                if (screen[i + 1] < m) m = screen[i + 1]
                if (screen[i + 2] < m) m = screen[i + 2]
                if (m < g - 12) misses++
                else if (g == 0 && m >= 250) whites++
            }
            if (best < 0 || misses < best_misses || (misses == best_misses && whites < best_whites)) {
                best = d; best_misses = misses; best_whites = whites
            }
        }
        printf "%s", (best_misses > 2 || best_whites > 60) ? "?" : best
    }
    print ""
}'

# the number of $4 digits drawn with its top-left corner at ($2, $3) in shot $1
read_number() {
    { convert "$data/digits.png" -background black -alpha remove -crop 200x32+0+0 +repage -compress none pgm:-
      convert "$work/$1.png" -crop "$((20 * $4))x32+$2+$3" +repage -compress none ppm:-
    } | awk -v count="$4" "$DIGITS_AWK"
}

# ---- the local high-score service ----

# Start server/run.sh on a free loopback port with its database under $work
# (the caller exports ZINDREL_SECRET, which the game reads too); sets
# $service_port and $service, and waits until the list answers.
start_e2e_service() {
    export ZINDREL_VAR="$work/var"
    mkdir -p "$ZINDREL_VAR"
    start_service "$work/service.log"
}

# the service's list as it serves it
list() { php -r '$t = @file_get_contents($argv[1]); if ($t === false) exit(1); echo $t;' "$service/highscores.txt"; }
