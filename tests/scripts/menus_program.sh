#!/usr/bin/env bash
# The real game in a window, driven like a player: the main menu over the
# turning lathe, help and credits, the high-score screen without a service,
# the settings toggle (written to the file only when the game quits), Start
# into the mission screen of level 1 with its three shapes, "q" there going on
# rather than quitting, a level ended with the cheat keys into the result
# screen, and a whole game into the list of a local high-score service.
#
# The game gets an X server of its own: the suite runs many tests at once,
# and a pointer or keyboard shared with another window would make this flaky.
# Set MENUS_SHOTS_DIR to keep the screenshots of the menu, mission and result
# screens (docs/ holds them for the README), or every shot when a check fails.
set -euo pipefail

game="$ZINDREL_BUILD/zindrel"
data="$ZINDREL_SOURCE/data"
work=$(mktemp -d)
home="$work/home"
mkdir -p "$home"

LIMIT=40                 # seconds any one wait may take
W=1024 H=768             # the window "-window" asks for
ITEM_X=866               # the middle of the menu items
item_y() { echo $((H - 240 + 40 * $1 + 20)); }

xvfb_pid="" game_pid="" service_pid=""
cleanup() {
    if [ -n "$game_pid" ] && kill -0 "$game_pid" 2>/dev/null; then
        kill "$game_pid" 2>/dev/null || true
        wait "$game_pid" 2>/dev/null || true
    fi
    if [ -n "$service_pid" ]; then
        kill "$service_pid" 2>/dev/null || true
        wait "$service_pid" 2>/dev/null || true
    fi
    if [ -n "$xvfb_pid" ]; then
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*"
    for f in out err; do [ -f "$work/$f.txt" ] && { echo "--- $f"; tail -n 30 "$work/$f.txt"; }; done
    [ -z "${MENUS_SHOTS_DIR:-}" ] || cp "$work"/*.png "$MENUS_SHOTS_DIR/" 2>/dev/null || true
    exit 1
}

# ---- display and game ----

start_display() {
    # Xvfb picks a free display number itself and writes it to fd 3
    Xvfb -displayfd 3 -screen 0 ${W}x${H}x24 -noreset -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
    xvfb_pid=$!
    local deadline=$((SECONDS + LIMIT))
    until [ -s "$work/display" ]; do
        [ $SECONDS -lt $deadline ] || fail "Xvfb did not start"
        sleep 0.1
    done
    DISPLAY=":$(head -n 1 "$work/display")"
    export DISPLAY
}

# Start the game from the data directory with its own home and the score
# service at $1; stdout line-buffered so the log can be waited on.
start_game() {
    : >"$work/out.txt"
    (cd "$data" && HOME="$home" ZINDREL_SERVER=$1 exec stdbuf -oL "$game" -window) \
        >"$work/out.txt" 2>"$work/err.txt" &
    game_pid=$!
    local deadline=$((SECONDS + LIMIT))
    window=""
    until [ -n "$window" ]; do
        kill -0 "$game_pid" 2>/dev/null || fail "the game ended before its window showed"
        [ $SECONDS -lt $deadline ] || fail "no window captioned 'Zindrel (unknown)'"
        window=$(xdotool search --pid "$game_pid" --name '^Zindrel \(unknown\)$' 2>/dev/null | head -n 1 || true)
        [ -n "$window" ] || sleep 0.2
    done
}

# wait until the game has printed this exact line, counting from the start of the log
wait_line() {
    local deadline=$((SECONDS + LIMIT))
    until grep -qxF -- "$1" "$work/out.txt"; do
        kill -0 "$game_pid" 2>/dev/null || fail "the game ended while waiting for '$1'"
        [ $SECONDS -lt $deadline ] || fail "no line '$1' in the log"
        sleep 0.1
    done
}

# the number of lines equal to $1 in the log so far
count_line() { grep -cxF -- "$1" "$work/out.txt" || true; }

# the number of lines starting with $1 in the log so far
count_start() { grep -c "^$1" "$work/out.txt" || true; }

# wait until more lines than $2 start with $1
wait_more() {
    local deadline=$((SECONDS + LIMIT))
    until [ "$(count_start "$1")" -gt "$2" ]; do
        kill -0 "$game_pid" 2>/dev/null || fail "the game ended while waiting for '$1'"
        [ $SECONDS -lt $deadline ] || fail "no new line '$1...' in the log"
        sleep 0.1
    done
}

wait_exit() {
    local deadline=$((SECONDS + LIMIT))
    while kill -0 "$game_pid" 2>/dev/null; do
        [ $SECONDS -lt $deadline ] || fail "the game did not end"
        sleep 0.1
    done
    local status=0
    wait "$game_pid" || status=$?
    game_pid=""
    return $status
}

click() { xdotool mousemove --window "$window" "$1" "$2" sleep 0.1 click 1; }
press() { xdotool key "$@"; }

# ---- the screen ----

shot() { import -window "$window" "$work/$1.png"; }

# pixels of the box WxH+X+Y that differ by more than 15% between two shots
differing() {
    compare -metric AE -fuzz 15% "$work/$1.png[$3]" "$work/$2.png[$3]" null: 2>&1 >/dev/null | cut -d' ' -f1 || true
}

# mean brightness of a box of a shot, 0 to 1
brightness() { convert "$work/$1.png[$2]" -colorspace gray -format '%[fx:mean]' info:; }

# Take shots until the condition (a command, given a fresh shot's name) holds.
wait_screen() {
    local what=$1
    shift
    local deadline=$((SECONDS + LIMIT))
    until shot now && "$@" now; do
        kill -0 "$game_pid" 2>/dev/null || fail "the game ended while waiting for $what"
        [ $SECONDS -lt $deadline ] || fail "the screen never showed $what"
        sleep 0.2
    done
}

# Take shots 0.3 s apart until two agree in box $2 ($1 names what is awaited).
wait_still() {
    local deadline=$((SECONDS + LIMIT))
    shot before
    until sleep 0.3 && shot now && [ "$(differing before now "$2")" -lt 100 ]; do
        [ $SECONDS -lt $deadline ] || fail "$1 never came to rest"
        mv "$work/now.png" "$work/before.png"
    done
}

above() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a > b) }'; }

ITEMS="252x236+740+530"            # the six item pictures
HELP_PICTURE="450x100+$((W / 2 - 225))+$((H / 2 + 120))"
MAGIX="144x90+$((W / 2 - 72))+$((H - 100))"
BOX="32x32+$((W / 2 - 150))+$((H / 2))"      # the first settings row's box
CONTINUE="150x60+$((W - 165))+$((H - 70))"

lathe_turned() { [ "$(differing menu "$1" "${W}x${H}+0+0")" -gt 2000 ]; }
items_lit() { above "$(brightness "$1" "$ITEMS")" 0.15; }
items_shown() { above "$(brightness "$1" "$ITEMS")" 0.15 && [ "$(differing menu "$1" "$ITEMS")" -lt 3000 ]; }
items_hidden() { [ "$(differing menu "$1" "$ITEMS")" -gt 20000 ]; }
help_shown() { items_hidden "$1" && [ "$(differing menu "$1" "$HELP_PICTURE")" -gt 10000 ]; }
credits_shown() { items_hidden "$1" && [ "$(differing menu "$1" "$MAGIX")" -gt 3000 ]; }
box_shown() { items_hidden "$1" && above "$(brightness "$1" "$BOX")" 0.1; }
box_changed() { [ "$(differing box_on "$1" "$BOX")" -gt 60 ]; }
continue_shown() { items_hidden "$1" && above "$(brightness "$1" "$CONTINUE")" 0.15; }
MESSAGE="400x20+10+$((H / 2 - 50))"
PROMPT="300x60+10+$((H / 2))"      # where the name-entry prompt would be
message_shown() { items_hidden "$1" && above "$(brightness "$1" "$MESSAGE")" 0.04; }
no_prompt() { above 0.02 "$(brightness "$1" "$PROMPT")"; }
TITLE="240x60+14+14"
mission_title() { [ "$(differing mission "$1" "$TITLE")" -lt 100 ]; }

# lit objects crossing row y left of the continue button, told apart by a
# dark gap of 20 pixels or more (a groove's shadow is narrower)
objects_on_row() {
    convert "$work/$1.png[$((W - 170))x1+0+$2]" -colorspace gray -depth 8 txt:- |
        awk -F'[(),]' 'NR > 1 { if ($3 > 12) { if (gap >= 20) n++; gap = 0 } else gap++ }
                       BEGIN { gap = 20 } END { print n + 0 }'
}

# ---- first run: panels, high scores without a service, settings ----

start_display
start_game 127.0.0.1:1
wait_line "playing: lobby.mp3"
wait_screen "the menu items at the bottom right" items_lit
shot menu
# the lathe turns behind the menu: the picture changes from frame to frame
wait_screen "the lathe turning" lathe_turned

click $ITEM_X "$(item_y 1)"
wait_screen "the help panel" help_shown
click 60 $((H - 30))
wait_screen "the items after closing help" items_shown

click $ITEM_X "$(item_y 4)"
wait_screen "the credits panel" credits_shown
click 60 $((H - 30))
wait_screen "the items after closing the credits" items_shown

# no service: the error shows where the list's messages go, and no name entry
click $ITEM_X "$(item_y 2)"
wait_screen "the high-score screen's error" message_shown
press q
sleep 0.5
shot still_highscores
message_shown still_highscores || fail "q left the high-score screen"
no_prompt still_highscores || fail "name entry was offered for a score of 0"
press Escape
wait_screen "the items after leaving the high scores" items_shown

click $ITEM_X "$(item_y 3)"
wait_screen "the settings screen" box_shown
shot box_on
none_before=$(count_line "playing: (none)")
click $((W / 2)) $((H / 2 + 16))
wait_screen "the box toggled" box_changed
[ "$(count_line "playing: (none)")" -gt "$none_before" ] || fail "turning music off did not stop it"
[ ! -e "$home/.vrondel.cfg" ] || fail "the settings file was written before the game quit"
press Escape
wait_screen "the main menu again after Escape" items_shown
kill -0 "$game_pid" || fail "Escape on the settings screen ended the game"
[ ! -e "$home/.vrondel.cfg" ] || fail "the settings file was written when the settings screen was left"

press q
wait_exit || fail "the game quit with status $?"
[ "$(cat "$home/.vrondel.cfg")" = "music no" ] || fail "settings file holds '$(cat "$home/.vrondel.cfg")'"

# ---- second run: mission and result ----

start_game 127.0.0.1:1
wait_line "playing: lobby.mp3"
wait_screen "the main menu" items_shown
click $ITEM_X "$(item_y 0)"
wait_screen "the mission screen" continue_shown
sleep 0.5
shot mission
shapes=$(objects_on_row mission $((H * 85 / 100)))
[ "$shapes" -eq 3 ] || fail "the mission screen shows $shapes shapes, expected 3"

level_music=$(count_line "playing: vrondelpop.mp3")
press q
wait_line "playing: vrondelpop.mp3"
[ "$(count_line "playing: vrondelpop.mp3")" -gt "$level_music" ] || fail "the level did not start"
kill -0 "$game_pid" || fail "q on the mission screen ended the game"

# the cheat keys end the level as passed
xdotool mousemove --window "$window" $((W / 2)) $((H / 2))
press d u l e x
lobby_before=$(count_line "playing: lobby.mp3")
press F1
wait_more "playing: lobby.mp3" "$lobby_before"   # the result screen's music
wait_screen "the continue button" continue_shown
wait_still "the sliding continue button" "$CONTINUE"
shot result

press Escape
wait_screen "the mission of level 2" continue_shown
kill -0 "$game_pid" || fail "Escape on the result screen ended the game"

# this game is not played on
kill "$game_pid"
wait_exit || true

# ---- third run: a whole game into the list of a local score service ----

service_port=$(php -r '$s = stream_socket_server("tcp://127.0.0.1:0"); echo explode(":", stream_socket_get_name($s, false))[1];')
export ZINDREL_SECRET="Men-u5k!"  # the game and the service read the same key
export ZINDREL_VAR="$work/var"
mkdir -p "$ZINDREL_VAR"
"$ZINDREL_SOURCE/server/run.sh" "$service_port" >"$work/service.log" 2>&1 &
service_pid=$!
service="http://127.0.0.1:$service_port/Zindrel"
list() { php -r '$t = @file_get_contents($argv[1]); if ($t === false) exit(1); echo $t;' "$service/highscores.txt"; }
deadline=$((SECONDS + LIMIT))
until list >/dev/null 2>&1; do
    [ $SECONDS -lt $deadline ] || fail "the score service did not answer"
    sleep 0.2
done
# one earlier player, signed as the game signs
sign=$(printf '%s %d %s' "$ZINDREL_SECRET" 1200 Ann | sha1sum | cut -d' ' -f1)
php -r '$c = stream_context_create(["http" => ["method" => "POST", "content" => $argv[2],
        "header" => "Content-Type: application/x-www-form-urlencoded"]]);
        exit(@file_get_contents($argv[1], false, $c) === false ? 1 : 0);' \
    "$service/submit.php" "name=Ann&score=1200&sign=$sign" || fail "the list could not be seeded"

start_game "127.0.0.1:$service_port"
wait_screen "the main menu" items_shown
click $ITEM_X "$(item_y 0)"
wait_screen "the mission screen" continue_shown
xdotool mousemove --window "$window" $((W / 2)) $((H / 2))
for level in 1 2 3 4 5 6; do
    [ "$level" -eq 1 ] || wait_screen "the mission of level $level" mission_title
    playing=$(count_start "playing: ")
    press q
    wait_more "playing: " "$playing"
    [ "$level" -gt 1 ] || press d u l e x F2  # 5000 points, once
    playing=$(count_start "playing: ")
    press F1
    wait_more "playing: " "$playing"
    received=$(count_start "received ")
    press q
done
# after the last level: the list is downloaded and 5000 beats the fifth entry
wait_more "received " "$received"
received=$(count_start "received ")
xdotool type --delay 50 "Jo Do"
press Return
wait_more "received " $((received + 1))  # the submission, then the list again
grep -q "^request: POST /Zindrel/submit.php" "$work/out.txt" || fail "no submission in the log"
list | grep -qxF "5000 Jo Do" || fail "the list holds '$(list)' after the submission"
list | grep -qxF "1200 Ann" || fail "the earlier entry is gone"
lobby=$(count_line "playing: lobby.mp3")
press Escape
wait_more "playing: lobby.mp3" "$lobby"   # back in the main menu
press q
wait_exit || fail "the game ended with status $? after the high scores"

if [ -n "${MENUS_SHOTS_DIR:-}" ]; then
    cp "$work/menu.png" "$work/mission.png" "$work/result.png" "$MENUS_SHOTS_DIR/"
fi
echo "menus program ok"
