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
. "$(dirname "${BASH_SOURCE[0]}")/lib/e2e_lib.sh"

e2e_init
e2e_on_fail() {
    [ -z "${MENUS_SHOTS_DIR:-}" ] || cp "$work"/*.png "$MENUS_SHOTS_DIR/" 2>/dev/null
}

lathe_turned() { [ "$(differing menu "$1" "${W}x${H}+0+0")" -gt 2000 ]; }
MAGIX="144x90+$((W / 2 - 72))+$((H - 100))"
credits_shown() { items_hidden "$1" && [ "$(differing menu "$1" "$MAGIX")" -gt 3000 ]; }
MESSAGE="400x20+10+$((H / 2 - 50))"
message_shown() { items_hidden "$1" && above "$(brightness "$1" "$MESSAGE")" 0.04; }

# lit objects crossing row y left of the continue button, told apart by a
# dark gap of 20 pixels or more (a groove's shadow is narrower)
objects_on_row() {
    convert "$work/$1.png[$((W - 170))x1+0+$2]" -colorspace gray -depth 8 txt:- |
        awk -F'[(),]' 'NR > 1 { if ($3 > 12) { if (gap >= 20) n++; gap = 0 } else gap++ }
                       BEGIN { gap = 20 } END { print n + 0 }'
}

# ---- first run: panels, high scores without a service, settings ----

start_display "${W}x${H}"
start_game 127.0.0.1:1
wait_line "playing: lobby.mp3"
wait_screen "the menu items at the bottom right" items_lit
shot menu
# the lathe turns behind the menu: the picture changes from frame to frame
wait_screen "the lathe turning" lathe_turned

click $ITEM_X "$(item_y 1)"
wait_screen "the help panel" help_shown
click $BACK_X $BACK_Y
wait_screen "the items after closing help" items_shown

click $ITEM_X "$(item_y 4)"
wait_screen "the credits panel" credits_shown
click $BACK_X $BACK_Y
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

switch_music_off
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

export ZINDREL_SECRET="Men-u5k!"  # the game and the service read the same key
start_e2e_service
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
grep -qxF "5000 Jo Do" <<<"$(list)" || fail "the list holds '$(list)' after the submission"
grep -qxF "1200 Ann" <<<"$(list)" || fail "the earlier entry is gone"
lobby=$(count_line "playing: lobby.mp3")
press Escape
wait_more "playing: lobby.mp3" "$lobby"   # back in the main menu
press q
wait_exit || fail "the game ended with status $? after the high scores"

if [ -n "${MENUS_SHOTS_DIR:-}" ]; then
    cp "$work/menu.png" "$work/mission.png" "$work/result.png" "$MENUS_SHOTS_DIR/"
fi
echo "menus program ok"
