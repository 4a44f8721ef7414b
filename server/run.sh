#!/bin/bash
# run.sh: the high-score service for local play and tests:
#   server/run.sh [[ADDRESS:]PORT]      (default 127.0.0.1:8642)
# Prepares the database, then serves with PHP's built-in server and a router.
# Ends on Ctrl-C or on a TERM sent to this script's pid, workers included.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
listen=${1:-8642}
[[ $listen == *:* ]] || listen=127.0.0.1:$listen
workers=8   # processes answering requests side by side

php "$here/bin/setup.php"
# in a process group of its own (whose id is the server's pid): the built-in
# server's workers outlive their parent unless the whole group is ended
PHP_CLI_SERVER_WORKERS=$workers setsid php -d display_errors=stderr -d log_errors=0 -d expose_php=0 \
    -S "$listen" -t "$here/public" "$here/router.php" &
server=$!

stop() {
    trap - EXIT INT TERM
    kill -- -"$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
}
trap stop EXIT INT TERM
wait "$server"
