#!/usr/bin/env bash
# The real game against a hostile score service, and the end-game question
# left open when a level ends: a list naming a player with 4.3 MB, a 500 whose
# reason phrase is 4.3 MB and a list of five 12 KB names each leave the
# high-score screen standing and the game running; terminal escape sequences
# in a reply's headers reach the log as \xNN text; Escape then F1 on the play
# screen goes on to the level's result, not back to the main menu.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/lib/e2e_lib.sh"

e2e_init
# a shot of a window whose game has just died can wait for ever
shot() { timeout 20 import -window "$window" "$work/$1.png"; }
fake_pid=""
stop_at_exit fake_pid

# One connection per reply named on the command line, in that order; each
# request is read to its blank line and answered, then the connection closes.
# The port goes to the file $1, each reply's name to $1.served once sent.
cat >"$work/fake.php" <<'PHP'
<?php
$big = 4300000;  // bytes: larger than the game's stack can take in one label
$replies = [
    'huge-name' => function () use ($big) {
        $body = '1500 ' . str_repeat("\xe4", $big) . "\n900 Bob\n";
        return "HTTP/1.1 200 OK\r\nContent-Length: " . strlen($body) . "\r\nConnection: close\r\n\r\n" . $body;
    },
    'huge-reason' => function () use ($big) {
        return 'HTTP/1.1 500 ' . str_repeat('x', $big) . "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    },
    'long-names' => function () {
        $body = '';
        for ($i = 5; $i >= 1; $i--)
            $body .= ($i * 100) . ' ' . str_repeat('W', 12000) . "\n";
        return "HTTP/1.1 200 OK\r\nContent-Length: " . strlen($body) . "\r\nConnection: close\r\n\r\n" . $body;
    },
    'escapes' => function () {
        $body = "1500 Ann\n";
        return "HTTP/1.1 200 OK\r\nX-Title: \e]0;owned\x07\r\nX-Clear: \e[2J\r\nContent-Length: " . strlen($body) .
            "\r\nConnection: close\r\n\r\n" . $body;
    },
];
$server = stream_socket_server('tcp://127.0.0.1:0');
file_put_contents($argv[1] . '.tmp', explode(':', stream_socket_get_name($server, false))[1]);
rename($argv[1] . '.tmp', $argv[1]);
foreach (array_slice($argv, 2) as $name) {
    $c = @stream_socket_accept($server, 120);
    if ($c === false)
        exit(1);
    stream_set_timeout($c, 30);
    $request = '';
    while (strpos($request, "\r\n\r\n") === false && strlen($request) < 65536) {
        $part = fread($c, 4096);
        if ($part === false || $part === '')
            break;
        $request .= $part;
    }
    $reply = $replies[$name]();
    for ($off = 0; $off < strlen($reply); $off += $n) {
        $n = @fwrite($c, substr($reply, $off, 65536));
        if (!$n)
            break;
    }
    fclose($c);
    file_put_contents($argv[1] . '.served', "$name\n", FILE_APPEND);
}
PHP

php "$work/fake.php" "$work/fake_port" huge-name huge-reason long-names escapes >"$work/fake.log" 2>&1 &
fake_pid=$!
wait_until "the fake service did not start" test -s "$work/fake_port"

# the fake service has sent the reply $1, while the game runs
served() {
    kill -0 "$game_pid" 2>/dev/null || fail "the game ended while the fake service sent '$1'"
    [ -f "$work/fake_port.served" ] && grep -cx "$1" "$work/fake_port.served" >/dev/null
}
wait_served() { wait_until "the fake service never sent '$1'" served "$1"; }
MESSAGE="400x20+10+$((H / 2 - 50))"
NAMES="300x120+$((W / 2 + 130))+$((H / 2 + 10))"
message_shown() { above "$(brightness "$1" "$MESSAGE")" 0.04; }
names_shown() { items_hidden "$1" && above "$(brightness "$1" "$NAMES")" 0.02; }

start_display "${W}x${H}"
start_game "127.0.0.1:$(cat "$work/fake_port")"
wait_screen "the menu items at the bottom right" items_lit
shot menu

for reply in huge-name huge-reason long-names escapes; do
    click $ITEM_X "$(item_y 2)"
    wait_served "$reply"
    if [ "$reply" = huge-reason ]; then
        wait_screen "the error of the $reply reply" message_shown
    else
        wait_screen "the list or its error after the $reply reply" names_shown
    fi
    shot "$reply"
    press Escape
    wait_screen "the main menu after the $reply reply" items_shown
done
grep -qF 'X-Title: \x1b]0;owned\x07' "$work/out.txt" || fail "the escape sequence is not in the log as text"
! grep -q $'\e' "$work/out.txt" || fail "an escape byte reached the log"

# ---- the end-game question, then F1 ----

click $ITEM_X "$(item_y 0)"
wait_screen "the mission screen" continue_shown
level_music=$(count_line "playing: vrondelpop.mp3")
press q
wait_more "playing: vrondelpop.mp3" "$level_music"
xdotool mousemove --window "$window" $((W / 2)) $((H / 2))
press d u l e x Escape
sleep 0.3
press F1
wait_screen "the level's result after F1 under the question" continue_shown
shot result
press Escape
wait_screen "the mission of level 2" continue_shown
kill -0 "$game_pid" || fail "the game ended"

kill "$game_pid"
wait_exit || true
echo "hostile service ok"
