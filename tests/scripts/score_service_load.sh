#!/bin/bash
# score_service_load.sh: load on loopback, bounded in count and time: 200
# signed submissions from 20 concurrent clients while 4 others keep reading
# the list. Every submission must be stored, the final list must be the true
# top five, and no read may see a torn, shrunken or stale list. Runs on
# server/run.sh (nginx + php-fpm, as ./play.sh and production have it) with
# SQLite, and prints submissions and list reads per second.
# shellcheck source=score_service.sh
source "$(dirname "${BASH_SOURCE[0]}")/score_service.sh" || exit 1

SUBMITTERS=20
PER_SUBMITTER=10
READERS=4
PLAYERS=50

now() {
    date +%s.%N
}

# $SUBMITTERS files of "score name" lines, every (name, score) pair distinct,
# and the true top five of them in $top
make_load() {
    local i j score name
    declare -A best=()
    RANDOM=11
    for ((i = 0; i < SUBMITTERS; i++)); do
        for ((j = 0; j < PER_SUBMITTER; j++)); do
            name="Load $((RANDOM % PLAYERS))"
            score=$((RANDOM * 256 + i * PER_SUBMITTER + j))  # distinct: no ties
            echo "$score $name"
            if [ "${best[$name]:-0}" -lt "$score" ]; then best[$name]=$score; fi
        done >"$work/load$i.txt"
    done
    mapfile -t top < <(for name in "${!best[@]}"; do echo "${best[$name]} $name"; done | sort -k1,1nr | head -n 5)
}

# the load against $server, which must be empty; prints the rates under $1
run_load() {
    local label=$1 readers=() submitters=() i reads=0 start end stop_time
    rm -f "$work/stop"
    start=$(now)
    for ((i = 0; i < READERS; i++)); do
        "$client" watch "$server" "$work/stop" >"$work/reader$i.out" 2>/dev/null &
        readers+=($!)
    done
    for ((i = 0; i < SUBMITTERS; i++)); do
        "$client" submit-file "$server" "$ZINDREL_SECRET" "$work/load$i.txt" >"$work/submitter$i.out" 2>/dev/null &
        submitters+=($!)
    done
    for pid in "${submitters[@]}"; do wait "$pid" || true; done
    end=$(now)
    touch "$work/stop"
    for pid in "${readers[@]}"; do wait "$pid" || true; done
    stop_time=$(now)

    for ((i = 0; i < SUBMITTERS; i++)); do
        [ "$(cat "$work/submitter$i.out")" = "submitted $PER_SUBMITTER failed 0" ] ||
            fail "$label: submitter $i: $(cat "$work/submitter$i.out")"
    done
    for ((i = 0; i < READERS; i++)); do
        [[ $(cat "$work/reader$i.out") == "reads "* ]] || fail "$label: reader $i: $(cat "$work/reader$i.out")"
        reads=$((reads + $(cut -d' ' -f2 "$work/reader$i.out")))
    done
    [ "$(stats | head -n 1)" = "submissions $((SUBMITTERS * PER_SUBMITTER))" ] || fail "$label: stored $(stats)"
    expect_list "${top[@]}"

    awk -v label="$label" -v n=$((SUBMITTERS * PER_SUBMITTER)) -v reads=$reads \
        -v start="$start" -v end="$end" -v stop="$stop_time" 'BEGIN {
            printf "%s: %d submissions in %.2f s: %.0f submissions/s; %d list reads: %.0f reads/s\n",
                   label, n, end - start, n / (end - start), reads, reads / (stop - start)
        }'
}

build_client
make_load

start_service
run_load "nginx + php-fpm, SQLite"
