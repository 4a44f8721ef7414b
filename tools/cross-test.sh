#!/usr/bin/env bash
# tools/cross-test.sh ARCH: builds the game and its tests for ARM (armhf, the
# handheld's, or arm64) with Debian's cross compiler, and runs the unit tests,
# the GL tests (the target's Mesa, under Xvfb) and the start-up script through
# qemu's user-mode emulator. Needs root or sudo for the host packages and for
# registering the emulator with the kernel.
#
# The target's -dev packages go into a sysroot (build-sysroot-ARCH) rather than
# into the host as multiarch packages: several of them (SDL 1.2, SDL_ttf,
# libmad) cannot be installed beside their host versions without removing them.
set -euo pipefail
cd "$(dirname "$0")/.."

case ${1:-} in
    armhf) triplet=arm-linux-gnueabihf qemu=arm ;;
    arm64) triplet=aarch64-linux-gnu qemu=aarch64 ;;
    *) echo "usage: $0 armhf|arm64" >&2; exit 2 ;;
esac
arch=$1
started=$SECONDS

. tools/packages.sh
install_packages cmake pkg-config xvfb xauth file qemu-user-static "g++-$triplet"

TARGET_PACKAGES="libc6-dev libstdc++-12-dev libsdl1.2-dev libsdl-ttf2.0-dev libpng-dev
  libjpeg62-turbo-dev libmad0-dev libegl-dev libgles-dev libegl1-mesa-dev libgl1-mesa-dri
  libx11-dev libgtest-dev"
sysroot=${ZINDREL_SYSROOT:-$PWD/build-sysroot-$arch}
build=${BUILD:-build-cross-$arch}
jobs=${JOBS:-$(nproc)}
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"

# The host's apt sources and keys, a private state of our own: resolves and
# downloads the target's packages without touching the host's dpkg database.
download_target_packages() {
    local apt=$sysroot.apt
    mkdir -p "$apt/state/lists/partial" "$apt/cache/archives/partial" "$apt/etc"
    : >"$apt/status"
    local opts=(-o "Dir::State=$apt/state" -o "Dir::State::status=$apt/status"
                -o "Dir::Cache=$apt/cache" -o "Dir::Etc::Preferences=$apt/etc/none"
                -o "Dir::Etc::PreferencesParts=$apt/etc"
                -o "APT::Architecture=$arch" -o "APT::Architectures::=$arch"
                -o APT::Sandbox::User=root -o Debug::NoLocking=1)
    apt-get "${opts[@]}" update -q >/dev/null
    # shellcheck disable=SC2086
    apt-get "${opts[@]}" install --download-only -y -q --no-install-recommends \
        $TARGET_PACKAGES >/dev/null
    echo "$apt/cache/archives"
}

make_sysroot() {
    local stamp="$arch $TARGET_PACKAGES"
    if [ -f "$sysroot/.packages" ] && [ "$(cat "$sysroot/.packages")" = "$stamp" ]; then
        return 0
    fi
    echo "=== sysroot for $arch: $sysroot ==="
    local debs
    debs=$(download_target_packages)
    rm -rf "$sysroot"
    mkdir -p "$sysroot/usr/lib" "$sysroot/usr/bin" "$sysroot/usr/sbin" "$sysroot/etc"
    # bookworm's packages expect the merged /usr
    for dir in lib bin sbin; do ln -s "usr/$dir" "$sysroot/$dir"; done
    for deb in "$debs"/*.deb; do
        dpkg-deb --fsys-tarfile "$deb" | tar -x --keep-directory-symlink -C "$sysroot"
    done
    # absolute links (libz.so -> /lib/...) would point into the host
    find "$sysroot" -type l -lname '/*' | while read -r link; do
        ln -sfn "$(realpath -m --relative-to="$(dirname "$link")" "$sysroot$(readlink "$link")")" "$link"
    done
    # the linker follows the target's library directories through these
    echo 'include /etc/ld.so.conf.d/*.conf' >"$sysroot/etc/ld.so.conf"
    echo "$stamp" >"$sysroot/.packages"
}

# Scripts start the game directly, so the kernel must hand ARM executables to
# qemu; QEMU_LD_PREFIX points qemu at the sysroot's loader and libraries.
register_emulator() {
    local binfmt=/proc/sys/fs/binfmt_misc
    [ -e "$binfmt/register" ] || $sudo mount -t binfmt_misc binfmt_misc "$binfmt"
    [ -e "$binfmt/qemu-$qemu" ] || $sudo sh -c "cat /usr/lib/binfmt.d/qemu-$qemu.conf >$binfmt/register"
    [ "$(head -n 1 "$binfmt/qemu-$qemu")" = enabled ] || { echo "qemu-$qemu is registered but disabled" >&2; exit 1; }
}

make_sysroot
register_emulator

echo "=== build for $arch in $build ==="
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/toolchain-$arch.cmake" \
    -DZINDREL_SYSROOT="$sysroot" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZINDREL_WERROR=ON >/dev/null
cmake --build "$build" -j "$jobs"
file -L "$build/zindrel"

# The unit and GL tests, and of the scripts the start-up one. Left out: the
# scripts that drive the score service, whole games or a native build of their
# own, the GL tests that play seconds of the game on the real data or draw the
# workshop or the wood from hundreds of cameras (minutes each when every pixel
# is drawn by emulated code; the native suite runs them),
# and the GL tests' second run under SDL 1.2 over SDL 2, whose library the
# native build unpacks from the host's package.
skip=$( { ctest --test-dir "$build" -N -L script | sed -n 's/^ *Test *#[0-9]*: //p' \
              | grep -vxF script.startup
          echo 'PlayGame\..*'; echo 'PlayScreenshots\..*'; echo 'SceneCulling\..*'
          echo 'WoodPictureTest\.EveryViewIsDrawnAsTheReference'; echo 'sdl_compat\..*'; } | paste -sd '|')
echo "=== tests for $arch through qemu-$qemu ==="
# Mesa's softpipe rather than llvmpipe: llvmpipe's JIT code, run by qemu, reads
# back wrong colours (even the clear colour), while softpipe is plain compiled
# code and draws what llvmpipe draws natively; it is also faster emulated.
status=0
QEMU_LD_PREFIX=$sysroot GALLIUM_DRIVER=softpipe \
    xvfb-run -a -s "-screen 0 1024x768x24 -noreset" \
    ctest --test-dir "$build" --output-on-failure -j "$jobs" ${skip:+-E "^($skip)\$"} || status=$?
echo "cross test for $arch: $((SECONDS - started)) s"
exit "$status"
