#!/usr/bin/env bash
# The whole game end to end, driven like a player with the mouse and keyboard
# in a window of its own, with the local high-score service running: the main
# menu (help opened and closed, music switched off in the settings), Start, the
# mission screen, a piece turned on the lathe and banked, the shop visited, the
# cheat keys with a purchase, the remaining levels passed with F1, the result
# and high-score screens, a name submitted to the service, and back in the main
# menu "q" ends the program with status 0 and the settings saved.
#
# Every step waits on the progress log or on what the screen shows, within
# bounded time-outs (a play frame takes about 60 ms under Xvfb's software
# renderer, far more in the sanitizer build or a busy machine). The
# screenshots of the steps are kept in $ZINDREL_BUILD/e2e/, each checked to be
# neither black nor blank; on a failure the working shots go there too.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/lib/e2e_lib.sh"

shots="$ZINDREL_BUILD/e2e"
NAME="E2e Tester"                 # typed into the high-score list

# ---- the play screen's layout, pixels ----
MOTOR="128x64+10+$((H - 74))"     # the START/STOP control
SHOP_X=$((W - 69)) SHOP_Y=$((H - 37))
SLOT_3="64x64+360+10"             # the inventory icon of slot 3 (index 2)
CUT_HOLD=2                        # seconds the chisel is held against the wood
# Column 0 of the shop's row of four offers at the start of a game, "Basic
# curve" for 500 points: its buy button sits under it at 3/4 of the height.
OFFER_0_X=$((W / 8)) OFFER_0_Y=$((3 * H / 4 + 32))
CURVE_PRICE=500

e2e_init
rm -rf "$shots"
mkdir -p "$shots"
e2e_on_fail() { cp "$work"/*.png "$shots/" 2>/dev/null; }

# Keep the shot just checked as step $1: it must be neither black (its mean
# brightness near 0) nor blank (one flat colour: no spread).
keep() {
    cp "$work/now.png" "$shots/$1.png"
    local mean spread
    read -r mean spread < <(convert "$shots/$1.png" -colorspace gray \
        -format '%[fx:mean] %[fx:standard_deviation]\n' info:)
    above "$mean" 0.02 || fail "screenshot $1 is black (mean $mean)"
    above "$spread" 0.05 || fail "screenshot $1 is blank (spread $spread)"
}

# the read-outs: the clock (top left, 3 digits), the shape's score (5 digits
# below the game's score) on the play screen; the game's score at the top
# right of the mission, result and shop screens (6 digits); the level's score
# in the middle of the result screen; the first entry of the high-score list
clock() { read_number "$1" 10 10 3; }
shape_score() { read_number "$1" $((W - 110)) 52 5; }
game_score() { read_number "$1" $((W - 130)) 10 6; }
level_score() { read_number "$1" $((W / 2 - 120)) $((H / 2 - 64)) 6; }
first_entry() { read_number "$1" $((W / 2)) $((H / 2)) 6; }

# conditions on a fresh shot, for wait_screen; a read-out may hold "?" for
# a cell that cannot be read
in_range() { seen=$1; [[ $1 =~ ^[0-9]+$ ]] && [ $((10#$1)) -ge "$2" ] && [ $((10#$1)) -le "$3" ]; }
reads() { seen=$1; [ "$1" = "$(printf "%0${#1}d" "$2")" ]; }
blank_rests() { in_range "$(clock "$1")" 150 206; }
motor_stop_shown() { [ "$(differing motor_off "$1" "$MOTOR")" -gt 500 ]; }
motor_start_shown() { [ "$(differing motor_off "$1" "$MOTOR")" -lt 300 ]; }
# the same score above zero as in the shot before: the last cut is drawn
shape_settled() {
    local s
    s=$(shape_score "$1")
    if [ "$s" = "${last_score:-}" ] && in_range "$s" 1 99999; then return 0; fi
    last_score=$s
    return 1
}
shape_unscored() { reads "$(shape_score "$1")" 0; }
points_shown() { reads "$(game_score "$1")" "$expected"; }
slot_3_filled() { [ "$(differing slot_3_empty "$1" "$SLOT_3")" -gt 1000 ]; }
level_passed_shown() { reads "$(level_score "$1")" 1000; }
list_top_shown() { reads "$(first_entry "$1")" "$expected"; }

start_display "${W}x${H}"
export ZINDREL_SECRET="E2e-g4m3"  # the game and the service read the same key
start_e2e_service
start_game "127.0.0.1:$service_port"

# ---- main menu: help, settings ----

wait_line "playing: lobby.mp3"
wait_screen "the menu items at the bottom right" items_lit
shot menu
cp "$work/menu.png" "$work/now.png"
keep 01-menu

click $ITEM_X "$(item_y 1)"
wait_screen "the help panel" help_shown
keep 02-help
click $BACK_X $BACK_Y
wait_screen "the items after closing help" items_shown

switch_music_off
keep 03-music-off
press Escape
wait_screen "the main menu after the settings" items_shown

# ---- Start: the mission screen of level 1 ----

click $ITEM_X "$(item_y 0)"
wait_screen "the mission screen" continue_shown
expected=0
wait_screen "no points on the mission screen" points_shown
cp "$work/now.png" "$work/mission.png"
keep 04-mission
continue_to_level vrondelpop.mp3

# ---- the play screen: a piece turned and banked ----

# The view starts on the middle of the lathe axis and stays there, as the
# pointer let go on the continue button lies outside the scroll borders at the
# window's sides. So the middle of the window, where continue_to_level left the
# pointer, lies on the middle of the wood, where the first target of level 1
# has a groove: wood taken off there raises the shape's score (at either end
# of the wood it would only cost).
# the blank has settled on the lathe once more than 3 s of the level's 210 are gone
wait_screen "the clock below 207" blank_rests
cp "$work/now.png" "$work/motor_off.png"
keep 05-play

press space
wait_screen "the STOP control" motor_stop_shown
# The chisel held on the turning wood takes off at most 0.1 of the radius a
# second: about the groove's depth of 0.2 in the time held. Far deeper, and the
# cut below the target would cost all that the shape earned.
xdotool mousedown 1
sleep $CUT_HOLD
xdotool mouseup 1
# the frames in flight may still cut after the button was let go
wait_screen "a shape score above zero, and settled" shape_settled
turned=$((10#$last_score))
keep 06-turned

# Motor off: the lathe slows down, the piece is lifted off and banked. The
# coin is loaded when the first piece is banked; the read-out then starts
# again at 0 for the next blank.
press space
wait_screen "the START control" motor_start_shown
wait_line "loading coin.mp3"
wait_screen "the next blank's zero score" shape_unscored
keep 07-banked

# ---- the shop, opened and left ----

lobby=$(count_line "playing: lobby.mp3")
click $SHOP_X $SHOP_Y
wait_more "playing: lobby.mp3" "$lobby"
expected=$turned
wait_screen "the banked $turned points in the shop" points_shown
keep 08-shop
level_music=$(count_line "playing: vrondelpop.mp3")
click $BACK_X $BACK_Y
wait_more "playing: vrondelpop.mp3" "$level_music"

# ---- the cheat, 5000 points, a purchase ----

press d u l e x F2
wait_still "the controls sliding in" "$SLOT_3"
cp "$work/now.png" "$work/slot_3_empty.png"
lobby=$(count_line "playing: lobby.mp3")
click $SHOP_X $SHOP_Y
wait_more "playing: lobby.mp3" "$lobby"
expected=$((turned + 5000))
wait_screen "$expected points in the shop" points_shown
click $OFFER_0_X $OFFER_0_Y
expected=$((turned + 5000 - CURVE_PRICE))
wait_screen "$expected points after the purchase" points_shown
keep 09-bought
level_music=$(count_line "playing: vrondelpop.mp3")
click $BACK_X $BACK_Y
wait_more "playing: vrondelpop.mp3" "$level_music"
wait_screen "the new chisel in slot 3" slot_3_filled
keep 10-new-chisel

# ---- F1 through the levels; the result screens ----

for level in 1 2 3 4 5 6; do
    if [ "$level" -gt 1 ]; then
        wait_screen "the mission of level $level" mission_title
        playing=$(count_start "playing: ")
        press q
        wait_more "playing: " "$playing"
    fi
    lobby=$(count_line "playing: lobby.mp3")
    press F1
    wait_more "playing: lobby.mp3" "$lobby"   # the result screen's music
    wait_screen "the result of level $level" continue_shown
    wait_still "the sliding continue button" "$CONTINUE"
    if [ "$level" -eq 1 ]; then
        # F1 passes the level with the first shape at the minimum, 1000 points;
        # the game keeps what was banked, bought and cheated
        wait_screen "1000 points for level 1" level_passed_shown
        points_shown now || fail "the result screen shows $(game_score now) points, not $expected"
        keep 11-result
    fi
    received=$(count_start "received ")
    press q
done

# ---- the high-score screen: a name into the service's list ----

wait_more "received " "$received"             # the list downloaded
wait_screen "the name prompt" prompt_shown
keep 12-highscores
received=$(count_start "received ")
xdotool type --delay 50 "$NAME"
press Return
wait_more "received " $((received + 1))      # the submission, then the list again
grep -qxF "$expected $NAME" <<<"$(list)" || fail "the list holds '$(list)', not '$expected $NAME'"
wait_screen "$expected at the top of the list" list_top_shown
keep 13-list

# ---- back in the main menu, "q" ends the program ----

lobby=$(count_line "playing: lobby.mp3")
press Escape
wait_more "playing: lobby.mp3" "$lobby"
wait_screen "the main menu at the end" items_shown
keep 14-menu
press q
wait_exit || fail "the game ended with status $?"
[ "$(cat "$home/.vrondel.cfg")" = "music no" ] || fail "the settings file holds '$(cat "$home/.vrondel.cfg")'"
# stderr holds warnings only: no fatal error, no sanitizer report
errors=$(grep -E "ERROR|runtime error|Sanitizer" "$work/err.txt" || true)
[ -z "$errors" ] || fail "errors on stderr: $errors"
kept=("$shots"/*.png)
echo "end to end ok: $turned points turned, $expected in the list, ${#kept[@]} screenshots in $shots"
