#!/usr/bin/env bash
# The real game started on a copy of its data with one file damaged at a time:
# a cut or broken model or material library ends the game through its one
# fatal-error line, naming the file and the line, with status 1 (never an
# abort); a model without triangles or a library without materials is no
# damage; mono music plays on, and the game still quits normally, at once
# even when its music is 64 MiB of junk, and leaves a FIFO or a device in the
# settings file's place alone.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/lib/e2e_lib.sh"

e2e_init
start_display "${W}x${H}"
export SDL_AUDIODRIVER=dummy LP_NUM_THREADS=2

# the number of the first line of $2 that starts with $1 (a keyword and a space)
first_line() { grep -n -m 1 "^$1 " "$2" | cut -d: -f1; }

# A fresh copy of the data in $work/run; the caller then damages one file.
fresh_copy() {
    rm -rf "$work/run"
    cp -r "$data" "$work/run"
}

# Run the game on $work/run; it must end with status 1 and the error line $1 last.
expect_fatal() {
    local status=0
    (cd "$work/run" && HOME="$home" exec timeout 60 "$game" -window) >"$work/out.txt" 2>"$work/err.txt" ||
        status=$?
    [ "$status" -eq 1 ] || fail "$what: exit status $status, expected 1"
    [ "$(tail -n 1 "$work/err.txt")" = "$1" ] || fail "$what: last error line is not '$1'"
    echo "ok: $what"
}

# Replace line $1 of file $2 with the text $3.
replace_line() {
    awk -v n="$1" -v text="$3" 'NR == n { print text; next } { print }' "$2" >"$2.new"
    mv "$2.new" "$2"
}

obj="$work/run/room.obj" mtl="$work/run/room.mtl"

what="a model cut inside a face line"
fresh_copy
n=$(first_line f "$obj")
head -n $((n - 1)) "$obj" >"$obj.new"
sed -n "${n}p" "$obj" | awk '{ printf "%s %s %s", $1, $2, $3 }' >>"$obj.new"
mv "$obj.new" "$obj"
expect_fatal "ERROR: room.obj:$n: face needs three corners"

what="a face index past the vertices"
fresh_copy
n=$(first_line f "$obj")
replace_line "$n" "$obj" "f 1 2 $(($(grep -c '^v ' "$obj") + 1))"
expect_fatal "ERROR: room.obj:$n: face index out of range"

what="a malformed number"
fresh_copy
n=$(first_line v "$obj")
replace_line "$n" "$obj" "v 1 2,5 3"
expect_fatal "ERROR: room.obj:$n: malformed number"

what="a material no library defines"
fresh_copy
n=$(first_line usemtl "$obj")
replace_line "$n" "$obj" "usemtl no_such_material"
expect_fatal "ERROR: room.obj:$n: unknown material no_such_material"

what="a material library cut after bloom"
fresh_copy
n=$(first_line bloom "$mtl")
head -n $((n - 1)) "$mtl" >"$mtl.new"
printf 'bloom' >>"$mtl.new"
mv "$mtl.new" "$mtl"
expect_fatal "ERROR: room.mtl:$n: bloom needs a positive intensity"

what="an empty material library under a model that uses it"
fresh_copy
n=$(first_line usemtl "$obj")
material=$(sed -n "${n}p" "$obj" | awk '{ print $2 }')
: >"$mtl"
expect_fatal "ERROR: room.obj:$n: unknown material $material"

# Start the game on $work/run and wait until the menu's music plays.
run_to_menu() {
    local data="$work/run"
    start_game 127.0.0.1:1
    wait_line "playing: lobby.mp3"
}

# Escape in the menu: the game must end normally, with no error reported.
quit_normally() {
    press Escape
    local status=0
    wait_exit || status=$?
    [ "$status" -eq 0 ] || fail "$what: exit status $status, expected 0"
    ! grep -q "ERROR" "$work/err.txt" "$work/out.txt" || fail "$what: an error was reported"
    echo "ok: $what"
}

# A model without triangles and a library without materials are no damage:
# the model counts what its libraries define and draws nothing.
what="a model without triangles and a library without materials"
fresh_copy
support_mtl=$(awk '$1 == "mtllib" { print $2; exit }' "$work/run/support.obj")
: >"$work/run/$support_mtl"
printf 'mtllib %s\nv 0 0 0\nv 1 0 0\nv 0 1 0\n' "$support_mtl" >"$work/run/support.obj"
run_to_menu
[ "$(grep -A 1 -xF "loaded support.obj" "$work/out.txt" | tail -n 1)" = "  0 groups" ] ||
    fail "$what: no '  0 groups' after 'loaded support.obj'"
quit_normally

# Mono music: the menu's track streams from the audio thread for a while, then
# Escape quits the game as usual.
what="mono music"
fresh_copy
python3 - "$work/mono.wav" <<'EOF'
import math, struct, sys, wave
out = wave.open(sys.argv[1], "wb")
out.setnchannels(1)
out.setsampwidth(2)
out.setframerate(44100)
out.writeframes(b"".join(struct.pack("<h", int(8000 * math.sin(i / 20))) for i in range(44100)))
out.close()
EOF
lame --quiet "$work/mono.wav" "$work/run/lobby.mp3"
run_to_menu
sleep 2  # about twenty audio callbacks, each pulling music blocks
kill -0 "$game_pid" 2>/dev/null || fail "$what: the game ended while the music played"
quit_normally

# Junk as music: 64 MiB in which every byte looks like a frame header. The
# audio callback searches it a share at a time, so the audio lock is free
# within a callback and Escape quits at once; searched whole under the lock,
# quitting waited 11 s and more.
what="junk music"
data="$ZINDREL_SOURCE/data"
fresh_copy
data="$work/run"
head -c $((64 << 20)) /dev/zero | tr '\0' '\377' >"$work/run/lobby.mp3"
start_game 127.0.0.1:1
wait_line "playing: lobby.mp3"
sleep 1  # about ten audio callbacks into the junk
kill -0 "$game_pid" 2>/dev/null || fail "$what: the game ended while the music played"
quit_started=$(date +%s%N)
press Escape
status=0
wait_exit || status=$?
quit_ms=$((($(date +%s%N) - quit_started) / 1000000))
[ "$status" -eq 0 ] || fail "$what: exit status $status, expected 0"
echo "$what: quit in $quit_ms ms"
[ "$quit_ms" -lt 5000 ] || fail "$what: quitting took $quit_ms ms"
echo "ok: $what"

# Something else than a file where the settings file goes: a FIFO, and a link
# to a null device of the test's own where one can be made. The game reads
# neither, quits normally and leaves both as they were.
data="$ZINDREL_SOURCE/data"
settings="$home/.vrondel.cfg"
for what in "a FIFO as the settings file" "a link to a device as the settings file"; do
    rm -f "$settings"
    if [ "$what" = "a FIFO as the settings file" ]; then
        mkfifo "$settings"
        kept() { [ -p "$settings" ]; }
    else
        mknod "$work/null" c 1 3 2>/dev/null || { echo "skipped: $what (no mknod here)"; continue; }
        ln -s "$work/null" "$settings"
        kept() { [ -L "$settings" ] && [ -c "$work/null" ]; }
    fi
    start_game 127.0.0.1:1
    wait_line "playing: lobby.mp3"
    press Escape
    status=0
    wait_exit || status=$?
    [ "$status" -eq 0 ] || fail "$what: exit status $status, expected 0"
    kept || fail "$what: replaced by the save"
    grep -qxF "WARNING: Unable to save settings to $settings" "$work/err.txt" || fail "$what: no warning"
    echo "ok: $what"
done
rm -f "$settings"
echo "damaged data files ok"
