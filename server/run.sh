#!/bin/bash
# run.sh: the high-score service for local play and tests:
#   server/run.sh [[ADDRESS:]PORT]      (default 127.0.0.1:8642)
# Prepares the database, then serves with PHP's built-in server and a router,
# behind guard.php, which refuses oversized, unfinished and chunked requests
# before the built-in server would take them in. Either process is started
# again within a second if it ends. Ends on Ctrl-C or on a TERM sent to this
# script's pid, workers included.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
listen=${1:-8642}
[[ $listen == *:* ]] || listen=127.0.0.1:$listen
workers=8   # processes answering requests side by side

free_port() {
    php -r '$s = stream_socket_server("tcp://127.0.0.1:0"); echo explode(":", stream_socket_get_name($s, false))[1];'
}

php "$here/bin/setup.php"
backend=127.0.0.1:$(free_port)

# in a process group of its own (whose id is the server's pid): the built-in
# server's workers outlive their parent unless the whole group is ended
start_backend() {
    PHP_CLI_SERVER_WORKERS=$workers setsid php -d display_errors=stderr -d log_errors=0 -d expose_php=0 \
        -S "$backend" -t "$here/public" "$here/router.php" &
    server=$!
}

start_guard() {
    php "$here/guard.php" "$listen" "$backend" &
    guard=$!
}

# The guard answers 502 for as long as nothing listens behind it: it starts
# once the built-in server takes connections, so that a client which finds the
# service's port open finds the service too. 30 s at the most, then it starts
# anyway and the supervision below goes on.
wait_for_backend() {
    local i
    for ((i = 0; i < 300; i++)); do
        (exec 3<>"/dev/tcp/${backend%:*}/${backend##*:}") 2>/dev/null && return 0
        kill -0 "$server" 2>/dev/null || return 0
        sleep 0.1
    done
}

stop() {
    trap - EXIT INT TERM
    kill "$guard" 2>/dev/null || true
    kill -- -"$server" 2>/dev/null || true
    wait 2>/dev/null || true
    exit 0
}
trap stop EXIT INT TERM

start_backend
wait_for_backend
start_guard
while :; do
    sleep 0.5 & wait $!
    kill -0 "$server" 2>/dev/null || { kill -- -"$server" 2>/dev/null || true; start_backend; }
    kill -0 "$guard" 2>/dev/null || start_guard
done
