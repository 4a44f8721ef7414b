#!/usr/bin/env bash
# The game built as a package and installed under a prefix of its own: what
# goes where, the desktop entry and metadata clean under their validators, the
# Debian package, and the installed program started from an empty directory
# finding its data, while a directory with a font of its own keeps it. The
# package build checks its data at start-up: a damaged or missing data file, a
# directory with only the font, and no data anywhere end at once, naming the
# first file that fails the check.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/lib/e2e_lib.sh"

e2e_init
prefix="$work/prefix"
build="$work/build"
installed="$prefix/share/games/zindrel"
app=org.zindrel.zindrel

# a package build of the program alone, unoptimised: only the prefix it was
# made for and the digests of its data matter
cmake -S "$ZINDREL_SOURCE" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-O0 \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DZINDREL_DATA_DIGESTS=ON -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON \
    -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON >"$work/configure.txt" || fail "configure"
cmake --build "$build" --target zindrel -j 2 >"$work/build.txt" || fail "build"
cmake --install "$build" >"$work/install.txt" || fail "install"

# ---- what goes where ----
for file in games/zindrel share/applications/$app.desktop share/metainfo/$app.metainfo.xml \
            share/icons/hicolor/256x256/apps/$app.png share/icons/hicolor/scalable/apps/$app.svg \
            share/doc/zindrel/copyright; do
    [ -f "$prefix/$file" ] || fail "not installed: $file"
done
[ -x "$prefix/games/zindrel" ] || fail "the program is not executable"
diff -r "$ZINDREL_SOURCE/data" "$installed" >/dev/null || fail "the installed data differ from data/"
[ "$(identify -format '%wx%h' "$prefix/share/icons/hicolor/256x256/apps/$app.png")" = 256x256 ] \
    || fail "the icon is not 256 x 256"
grep -qxF "Exec=$prefix/games/zindrel" "$prefix/share/applications/$app.desktop" \
    || fail "the menu entry does not start the installed program"
desktop-file-validate "$prefix/share/applications/$app.desktop" >"$work/validate.txt" 2>&1 \
    || fail "desktop-file-validate: $(cat "$work/validate.txt")"
appstreamcli validate --no-net "$prefix/share/metainfo/$app.metainfo.xml" >"$work/validate.txt" 2>&1 \
    || fail "appstreamcli: $(cat "$work/validate.txt")"

# ---- the Debian package ----
cmake --build "$build" --target package >"$work/package.txt" 2>&1 || fail "package: $(tail -n 5 "$work/package.txt")"
arch=$(dpkg --print-architecture)
deb="$build/zindrel_${ZINDREL_VERSION}_$arch.deb"
[ -f "$deb" ] || fail "no $deb"
[ "$(dpkg-deb --field "$deb" Section)" = games ] || fail "the package's section is not games"
depends=$(dpkg-deb --field "$deb" Depends)
for library in libsdl1.2debian libsdl-ttf2.0-0 libmad0 libpng16-16 libgles1 libegl1 libgl1-mesa-dri; do
    [[ $depends == *"$library"* ]] || fail "the package does not depend on $library: $depends"
done
dpkg-deb --contents "$deb" | awk '{ print $6 }' >"$work/contents.txt"
for file in games/zindrel share/games/zindrel/Vera.ttf share/applications/$app.desktop; do
    grep -qxF ".$prefix/$file" "$work/contents.txt" || fail "the package lacks $file"
done

# ---- finding the data ----

# start the installed program in directory $1; its log in $work/out.txt
start_installed() {
    (cd "$1" && HOME="$home" exec stdbuf -oL "$prefix/games/zindrel" -window) \
        >"$work/out.txt" 2>"$work/err.txt" &
    game_pid=$!
}

start_display "${W}x${H}"
mkdir "$work/empty" "$work/own"
start_installed "$work/empty"
wait_line "playing: lobby.mp3"
[ "$(readlink "/proc/$game_pid/cwd")" = "$installed" ] || fail "not running in $installed"
window=$(xdotool search --sync --pid "$game_pid" --name '^Zindrel ' | head -n 1)
wait_screen "the menu items at the bottom right" items_lit
press q
status=0
wait_exit || status=$?
[ "$status" -eq 0 ] || fail "quitting the menu ended with status $status"
[ -f "$home/.vrondel.cfg" ] || fail "no settings written on quitting"
rm "$home/.vrondel.cfg"

# Start the installed program in directory $1 ($2 says what is wrong there): it
# must end with status 1 and the error line $3, right after the data check.
expect_check_fails() {
    start_installed "$1"
    local status=0
    wait_exit || status=$?
    [ "$status" -eq 1 ] || fail "$2: status $status, expected 1"
    [ "$(tail -n 1 "$work/err.txt")" = "$3" ] || fail "$2: the last error line is not '$3'"
    [ "$(tail -n 1 "$work/out.txt")" = "verify_data()" ] || fail "$2: start-up went on past the data check"
}

# the data check, in the file order of the package's digests
sorted_data=$(cd "$ZINDREL_SOURCE/data" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
first_file=$(head -n 1 <<<"$sorted_data")
checked="$installed/coin.mp3"
cp "$checked" "$work/coin.mp3"
python3 -c 'import sys
with open(sys.argv[1], "r+b") as f:
    f.seek(1000)
    b = f.read(1)
    f.seek(1000)
    f.write(bytes([b[0] ^ 0xff]))' "$checked"
expect_check_fails "$work/empty" "a damaged data file" "ERROR: Corrupted file: coin.mp3"
rm "$checked"
expect_check_fails "$work/empty" "a missing data file" "ERROR: Missing file: coin.mp3"
cp "$work/coin.mp3" "$checked"

# the font alone makes a directory the game's own: the installed data are not used
cp "$ZINDREL_SOURCE/data/Vera.ttf" "$work/own/"
expect_check_fails "$work/own" "a directory with only the font" "ERROR: Missing file: $first_file"

# no data anywhere
mv "$installed" "$work/moved"
expect_check_fails "$work/empty" "no data" "ERROR: Missing file: $first_file"
[ ! -e "$home/.vrondel.cfg" ] || fail "settings were written on a fatal error"
echo "install ok"
