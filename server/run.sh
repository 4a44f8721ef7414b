#!/bin/bash
# run.sh: the high-score service for local play and tests:
#   server/run.sh [[ADDRESS:]PORT]      (default 127.0.0.1:8642)
# nginx and php-fpm configured from the templates in deploy/, which a system
# install uses too, rendered into the state directory's run/ (ZINDREL_VAR,
# default server/var). Prepares the database, starts php-fpm, then nginx once
# the pool listens; a process that ends is started again within a second.
# Ends both on Ctrl-C or on a TERM sent to this script's pid.
#
# Run as root, the workers of both run as nobody: the state directory is made
# theirs (its parents must let them through; the default is then
# /var/lib/zindrel-local) and they run a copy of the scripts in it, since a
# checkout under /root is closed to them.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
deploy=$here/deploy
listen=${1:-8642}
[[ $listen == *:* ]] || listen=127.0.0.1:$listen

fail() {
    echo "run.sh: $*" >&2
    exit 1
}

fpm=$(ls /usr/sbin/php-fpm* 2>/dev/null | sort -V | tail -n 1 || true)
[ -x "$fpm" ] || fail "php-fpm is not installed"
nginx=$(command -v nginx || echo /usr/sbin/nginx)
[ -x "$nginx" ] || fail "nginx is not installed"

if [ "$(id -u)" = 0 ]; then
    export ZINDREL_VAR=${ZINDREL_VAR:-/var/lib/zindrel-local}
else
    export ZINDREL_VAR=${ZINDREL_VAR:-$here/var}
fi
mkdir -p "$ZINDREL_VAR"
var=$(cd "$ZINDREL_VAR" && pwd)
export ZINDREL_VAR=$var
run=$var/run
socket=$run/php-fpm.sock
# a socket's path is at most 107 bytes
[ ${#socket} -le 107 ] || fail "the state directory's path is too long for a socket: $var"
rm -rf "$run"
mkdir -p "$run"

server_dir=$here
as_service=()
global=""
if [ "$(id -u)" = 0 ]; then
    user=nobody
    group=$(id -gn nobody)
    mkdir -p "$run/server"
    cp -R "$here/bin" "$here/lib" "$here/public" "$run/server/"
    server_dir=$run/server
    chown -R "$user:$group" "$var"
    as_service=(setpriv --reuid="$user" --regid="$group" --clear-groups)
    global="user $user $group;"
    "${as_service[@]}" test -w "$var" -a -r "$server_dir/lib/scores.php" ||
        fail "user $user cannot reach $var: its parent directories must let others through (chmod o+x)"
else
    user=$(id -un)
    group=$(id -gn)
fi

# each slow client holds a descriptor of nginx's
hard=$(ulimit -Hn)
if [ "$hard" = unlimited ] || [ "$hard" -gt 20000 ]; then hard=20000; fi
ulimit -Sn "$hard"

"$deploy/render.sh" "$deploy/php-fpm-pool.conf.in" USER="$user" GROUP="$group" SOCKET_OWNER="$user" \
    SOCKET_GROUP="$group" FPM_SOCKET="$socket" VAR_DIR="$var" >"$run/pool.conf"
"$deploy/render.sh" "$deploy/php-fpm-local.conf.in" RUN_DIR="$run" POOL="$run/pool.conf" >"$run/php-fpm.conf"
"$deploy/render.sh" "$deploy/nginx-site.conf.in" LISTEN="$listen" SERVER_NAME=localhost \
    SERVER_DIR="$server_dir" VAR_DIR="$var" FPM_SOCKET="$socket" >"$run/site.conf"
"$deploy/render.sh" "$deploy/nginx-local.conf.in" RUN_DIR="$run" SITE="$run/site.conf" >"$run/nginx.conf"

"${as_service[@]}" php "$server_dir/bin/setup.php"
# php-fpm hands an unset variable to the scripts as an empty one, which they
# take for a mistyped key: unset, the key is the game's default
if [ -z "${ZINDREL_SECRET+set}" ]; then
    ZINDREL_SECRET=$(php -r 'require $argv[1]; echo DEFAULT_SECRET;' "$here/lib/scores.php")
    export ZINDREL_SECRET
fi

# each in a process group of its own (whose id is its pid), so that workers
# left behind by a killed master end with it
start_fpm() {
    rm -f "$socket"
    setsid "$fpm" --nodaemonize --force-stderr -y "$run/php-fpm.conf" &
    fpm_pid=$!
}

start_nginx() {
    setsid "$nginx" -p "$run" -e stderr -c "$run/nginx.conf" -g "daemon off; $global" &
    nginx_pid=$!
}

# nginx answers 502 for as long as the pool does not listen: it starts once
# the socket is there, so that a client which finds the port open finds the
# service too. 30 s at the most; false when php-fpm ended.
wait_for_socket() {
    local i
    for ((i = 0; i < 300; i++)); do
        [ -S "$socket" ] && return 0
        kill -0 "$fpm_pid" 2>/dev/null || return 1
        sleep 0.1
    done
}

# TERM ends nginx at once and php-fpm with its workers; whatever is left
# after 10 s, and the workers of a master killed earlier, get KILL
stop_group() {
    local pid=$1 i
    kill -TERM "$pid" 2>/dev/null || true
    for ((i = 0; i < 100; i++)); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -KILL -- -"$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
}

# ends with status $1: 0 when asked to stop
stop() {
    trap - EXIT INT TERM
    [ -z "${nginx_pid:-}" ] || stop_group "$nginx_pid"
    [ -z "${fpm_pid:-}" ] || stop_group "$fpm_pid"
    exit "$1"
}
trap 'stop $?' EXIT
trap 'stop 0' INT TERM

start_fpm
wait_for_socket || fail "php-fpm did not start"
start_nginx
echo "score service on http://$listen/Zindrel/highscores.txt (state in $var)"
while :; do
    sleep 0.5 & wait $!
    kill -0 "$fpm_pid" 2>/dev/null || { stop_group "$fpm_pid"; start_fpm; wait_for_socket || true; }
    kill -0 "$nginx_pid" 2>/dev/null || { stop_group "$nginx_pid"; start_nginx; }
done
