#!/usr/bin/env bash
# Set up, build, start the local high-score service on loopback, and play.
# The service stops when the game ends.
set -euo pipefail
cd "$(dirname "$0")"
. tools/packages.sh
. tools/lib/harness.sh
# shellcheck disable=SC2086
install_packages $GAME_PACKAGES

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target zindrel

port=${ZINDREL_PORT:-8642}
export ZINDREL_SERVER=${ZINDREL_SERVER:-127.0.0.1:$port}
server/run.sh "127.0.0.1:$port" >build/score-service.log 2>&1 &
service_pid=$!  # ended at exit

cd data
../build/zindrel "$@"
