# tools/packages.sh: sourced by play.sh and test.sh; installs the Debian packages
# that are missing, and runs apt-get update only when something is.

GAME_PACKAGES="libsdl1.2-dev libsdl-ttf2.0-dev libpng-dev libjpeg62-turbo-dev libmad0-dev
  libegl-dev libgles-dev libegl1-mesa-dev libgl1-mesa-dri libx11-dev
  cmake g++ pkg-config php-cli php-sqlite3 xvfb"
TEST_PACKAGES="libgtest-dev libbenchmark-dev xdotool imagemagick lame python3
  php-fpm php-pgsql nginx postgresql ttf-bitstream-vera"

install_packages() {
    local missing=()
    for pkg in "$@"; do
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" \
            || missing+=("$pkg")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    echo "Installing: ${missing[*]}"
    $sudo apt-get update -q
    # services that come with a package are started by the tests that need them
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
}
