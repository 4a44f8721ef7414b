#!/usr/bin/env bash
# attack_table.sh: the score service against slow clients on loopback, 300,
# 1,000 and 5,000 of them for 20 s each, beside an honest client that reads
# the list and submits (tests/programs/slow_attack.py); one table row a run:
#   bench/attack_table.sh [OTHER_CHECKOUT...]
# Runs this checkout's server/run.sh, then each other checkout's (an older
# version, say), each on a free port with a state directory of its own.
# Env SLOW_CLIENTS (default "300 1000 5000"), SECONDS_OF_ATTACK (default 20).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
read -r -a counts <<<"${SLOW_CLIENTS:-300 1000 5000}"
seconds=${SECONDS_OF_ATTACK:-20}
key=Bench-k1
LIMIT=30                  # seconds a service may take to start
# shellcheck source=../tools/lib/harness.sh
. "$root/tools/lib/harness.sh"
make_work
fail() { cat "$work/service.log"; echo "attack_table: $*" >&2; exit 1; }

# one row: the checkout $1 under $2 slow clients
row() {
    local checkout=$1 count=$2 result
    export ZINDREL_VAR=$work/var-$count-$RANDOM ZINDREL_SECRET=$key
    mkdir -p "$ZINDREL_VAR"
    start_service "$work/service.log" "$checkout"
    result=$(python3 "$root/tests/programs/slow_attack.py" "$service_port" "$count" "$seconds" "$key")
    stop_service
    # honest N ok M percent P slowest S gap G p95 Q held H last L
    awk -v count="$count" -v front="$3" '{
        printf "| %d | %s | %.1f %% (%d of %d) | %.2f s | %.3f s | %.3f s | %d |\n",
               count, front, $6, $4, $2, $10, $12, $8, $14 }' <<<"$result"
}

echo "| slow clients | checkout | honest requests answered 200 within 1 s | longest gap between honest successes | p95 | slowest answer | slow clients held open (fewest) |"
echo "|---|---|---|---|---|---|---|"
for checkout in "$root" "$@"; do
    name=$(git -C "$checkout" log -1 --format=%h 2>/dev/null || basename "$checkout")
    for count in "${counts[@]}"; do row "$checkout" "$count" "$name"; done
done
