# tools/packages.sh: sourced by play.sh and test.sh; installs the Debian packages
# that are missing, and runs apt-get update only when something is. The lists
# hold everything a bare Debian 12 needs beyond its required packages
# (coreutils, util-linux, dpkg, apt, libc-bin): recommended packages are not
# installed, so what is only recommended elsewhere is named here.
# shellcheck shell=bash disable=SC2034  # the lists are for the scripts that source this

# make: cmake only recommends it; nginx, php-fpm, php-cli, php-sqlite3: the
# local score service
GAME_PACKAGES="libsdl1.2-dev libsdl-ttf2.0-dev libpng-dev libjpeg62-turbo-dev libmad0-dev
  libegl-dev libgles-dev libegl1-mesa-dev libgl1-mesa-dri libx11-dev
  cmake make g++ pkg-config nginx php-fpm php-cli php-sqlite3 xvfb"
# libsdl2-2.0-0: the SDL 2 under the SDL 1.2 compatibility library, which
#   the compatibility check unpacks from its package without installing it;
# xauth: xvfb-run needs it, xvfb only recommends it;
# xdotool, imagemagick (import, compare, convert): drive and read the window;
# lame: MP3s made by the tests; python3: the data check;
# php-pgsql, postgresql: the score service with PostgreSQL;
# clang, libclang-rt-14-dev: the fuzz targets (libFuzzer and its sanitizers);
# desktop-file-utils, appstream, dpkg-dev: the install and package check
TEST_PACKAGES="libgtest-dev libbenchmark-dev libsdl2-2.0-0 xauth xdotool imagemagick lame
  python3 php-pgsql postgresql ttf-bitstream-vera
  clang libclang-rt-14-dev desktop-file-utils appstream dpkg-dev"

# apt's package lists, which 'apt-get download' reads too, are there
package_lists_present() {
    compgen -G "/var/lib/apt/lists/*_Packages*" >/dev/null
}

install_packages() {
    local missing=()
    for pkg in "$@"; do
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" \
            || missing+=("$pkg")
    done
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    if [ ${#missing[@]} -gt 0 ] || ! package_lists_present; then
        $sudo apt-get update -q
    fi
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    # services that come with a package are started by the tests that need them
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
}
