#!/usr/bin/env bash
# screenshots.sh: plays the built game like a player, under an X server of its own, and
# keeps the README's screenshots in docs/: the menu, help, the high-score list (from a
# local score service on a free loopback port, given a few scores first), the mission,
# play at rest, play while cutting, the shop and a level's result (with the cheat keys). It prints what it measured on them:
# the contrast of the play screen's read-outs (WCAG, brightest against darkest pixel of
# each read-out's box) at the start camera, after an orbit and while cutting; the share
# of the frame that is blown out (above 0.85 relative luminance) at rest and while
# cutting; and the peak of the sound the game mixed while cutting with music on (the
# game's sound goes to a file through SDL's disk driver).
#
#   tools/screenshots.sh [BUILD_DIR]        (default: build/; needs build/zindrel)
#
# Needs xvfb, xdotool, imagemagick, php-cli php-sqlite3 (the score service),
# python3-pil and python3-numpy (the measures).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export ZINDREL_SOURCE="$root"
ZINDREL_BUILD="$(cd "${1:-${ZINDREL_BUILD:-$root/build}}" && pwd)"
export ZINDREL_BUILD
. "$root/tests/scripts/lib/e2e_lib.sh"
[ -x "$game" ] || { echo "no game at $game: build it first"; exit 1; }

LIMIT=60
docs="$root/docs"
measure() { /usr/bin/python3 "$root/tools/screenshot_measure.py" "$@"; }

# the play screen's read-outs: the clock, the game's score and the shape's score
CLOCK="10,10,60,32" GAME_SCORE="$((W - 130)),10,120,32" SHAPE_SCORE="$((W - 110)),52,100,32"
MOTOR="128x64+10+$((H - 74))"       # the START/STOP control
SHOP_X=$((W - 69)) SHOP_Y=$((H - 37))
VIEW="600x400+200+180"              # the middle of the 3-D view
SCORES=("12840 Aino" "9710 Veikko" "7355 Lumi" "5120 Otto" "2480 Helmi")

e2e_init
# keep the shot just taken as docs/$1.png
keep() { cp "$work/now.png" "$docs/$1.png"; echo "docs/$1.png"; }
blank_rests() { seen=$(read_number "$1" 10 10 3); [[ $seen =~ ^[0-9]+$ ]] && [ $((10#$seen)) -le 206 ]; }
motor_stop_shown() { [ "$(differing motor_off "$1" "$MOTOR")" -gt 500 ]; }
motor_start_shown() { [ "$(differing motor_off "$1" "$MOTOR")" -lt 300 ]; }
audio_bytes() { stat -c %s "$work/audio.raw" 2>/dev/null || echo 0; }

start_display "${W}x${H}"
export ZINDREL_SECRET="Shots-42"
start_e2e_service
if [ -x "$ZINDREL_BUILD/tests/score_client" ]; then
    for entry in "${SCORES[@]}"; do
        "$ZINDREL_BUILD/tests/score_client" submit "127.0.0.1:$service_port" "$ZINDREL_SECRET" \
            "${entry%% *}" "${entry#* }" >/dev/null 2>&1 || fail "the service refused '$entry'"
    done
fi
# the game's sound into a file, written about as fast as it plays
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/audio.raw" SDL_DISKAUDIODELAY=100
start_game "127.0.0.1:$service_port"
mkdir -p "$docs"

# ---- the main menu, help, high scores ----
wait_line "playing: lobby.mp3"
wait_screen "the menu items" items_lit
wait_still "the turning lathe's menu" "$ITEMS"
shot menu
cp "$work/menu.png" "$work/now.png"
keep menu
click $ITEM_X "$(item_y 1)"
wait_screen "the help panel" help_shown
keep help
click $BACK_X $BACK_Y
wait_screen "the items after help" items_shown
received=$(count_start "received ")
click $ITEM_X "$(item_y 2)"
wait_more "received " "$received"
wait_screen "the high-score screen" items_hidden
sleep 0.5
shot now
keep highscores
press Escape
wait_screen "the items after the high scores" items_shown

# ---- a game: the mission, play at rest, an orbit, cutting, the shop ----
click $ITEM_X "$(item_y 0)"
wait_screen "the mission screen" continue_shown
cp "$work/now.png" "$work/mission.png"
keep mission
continue_to_level vrondelpop.mp3
wait_screen "the blank at rest on the lathe" blank_rests
wait_still "the controls sliding in" "$VIEW"
cp "$work/now.png" "$work/motor_off.png"
keep play
rest_contrast=$(measure contrast "$docs/play.png" "$CLOCK" "$GAME_SCORE" "$SHAPE_SCORE")
rest_blown=$(measure blown "$docs/play.png")

press space
wait_screen "the STOP control" motor_stop_shown
sleep 1
cut_from=$(audio_bytes)
# held briefly: the middle of the first target is a shallow groove, and a deeper
# cut would break the piece
xdotool mousedown 1
sleep 1
shot now
sleep 0.3
xdotool mouseup 1
cut_to=$(audio_bytes)
keep cutting
cut_contrast=$(measure contrast "$docs/cutting.png" "$CLOCK" "$GAME_SCORE" "$SHAPE_SCORE")
cut_blown=$(measure blown "$docs/cutting.png")
# a buffer (0.1 s) mixed before the press still lies ahead of the first cutting sound
cut_mix=$(measure mix "$work/audio.raw" $((cut_from + 17640)) "$cut_to")
press space
wait_screen "the START control" motor_start_shown

# orbit: drag with the right button, let the camera settle, then back to the start
xdotool mousedown 3 mousemove_relative --sync -- -160 -90 mouseup 3
wait_still "the camera after the orbit" "$VIEW"
orbit_contrast=$(measure contrast "$work/now.png" "$CLOCK" "$GAME_SCORE" "$SHAPE_SCORE")
cp "$work/now.png" "$work/orbit.png"
xdotool mousedown 3 mousemove_relative --sync -- 160 90 mouseup 3
xdotool mousemove --window "$window" $((W / 2)) $((H / 2))
wait_still "the camera back at the start" "$VIEW"

# the cheat's 5000 points, so that the shop shows its BUY buttons
press d u l e x F2
lobby=$(count_line "playing: lobby.mp3")
click $SHOP_X $SHOP_Y
wait_more "playing: lobby.mp3" "$lobby"
wait_still "the camera gliding to the shelf" "$VIEW"
keep shop
level_music=$(count_line "playing: vrondelpop.mp3")
click $BACK_X $BACK_Y
wait_more "playing: vrondelpop.mp3" "$level_music"

# ---- the level passed with the cheat: the result screen ----
lobby=$(count_line "playing: lobby.mp3")
press F1
wait_more "playing: lobby.mp3" "$lobby"
wait_screen "the result screen" continue_shown
wait_still "the sliding continue button" "$CONTINUE"
keep result

# ---- on to level 2, end the game there and the program ----
level_music=$(count_line "playing: talttapop.mp3")
press q
wait_screen "the mission of level 2" mission_title
press q
wait_more "playing: talttapop.mp3" "$level_music"
lobby=$(count_line "playing: lobby.mp3")
press Escape
sleep 0.5
press y
wait_more "playing: lobby.mp3" "$lobby"
press q
wait_exit || fail "the game ended with status $?"

cat <<EOF

read-out contrast (clock, game score, shape score; WCAG, 3:1 wanted for large text)
  start camera   $rest_contrast
  after an orbit $orbit_contrast
  while cutting  $cut_contrast
blown-out share of the frame (above 0.85 relative luminance, %)
  at rest        $rest_blown
  while cutting  $cut_blown
sound mixed while cutting, music on
  $cut_mix
EOF
