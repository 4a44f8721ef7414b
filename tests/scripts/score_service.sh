#!/bin/bash
# score_service.sh: the high-score service through the game's own client code:
# signed submissions appear in the list, forged ones get 403 and store nothing,
# bad names get 400, the list is the true top five (of two equal scores the
# earlier first), every reply has a length. Run alone it tests nginx and
# php-fpm with SQLite (server/run.sh, what ./play.sh starts);
# score_service_pgsql.sh, score_service_load.sh, score_service_faults.sh and
# score_service_attack.sh source it.
set -euo pipefail

source_dir=${ZINDREL_SOURCE:-$(pwd)}
build_dir=${ZINDREL_BUILD:?ZINDREL_BUILD must name the build directory}
# shellcheck source=../../tools/lib/harness.sh
. "$(dirname "${BASH_SOURCE[0]}")/../../tools/lib/harness.sh"
make_work
chmod 755 "$work"  # run as root, the service and postgres run as other users
started=()         # pids of the processes this script started, ended at exit

export ZINDREL_SECRET="T3st-k#y"  # not the default: the key must travel through the settings
export ZINDREL_VAR=$work/var
mkdir -p "$ZINDREL_VAR"

# at exit, in this order: what a pid does not stop (the at_exit commands
# added later), the processes, the logs of a failed run
show_logs() {
    [ "$harness_status" -ne 0 ] || return 0
    for log in "$work"/*.log; do [ -f "$log" ] && { echo "--- $log"; tail -n 30 "$log"; }; done
}
at_exit show_logs
at_exit 'for pid in "${started[@]}"; do stop_pid "$pid"; done'

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

wait_for_port() { wait_until "nothing listens on port $1" listening "$1"; }

# the game's client code as a command (tests/programs/score_client.cpp)
build_client() {
    client=$build_dir/tests/score_client
    [ -x "$client" ] || fail "the test client was not built: $client"
}

# The service with the current settings, as ./play.sh starts it, with INT
# not ignored (a script's background jobs ignore it, a terminal's do not).
start_service() {
    port=$(free_port)
    python3 -c 'import os, signal, sys; signal.signal(signal.SIGINT, signal.SIG_DFL); os.execv(sys.argv[1], sys.argv[1:])' \
        "$source_dir/server/run.sh" "$port" >"$work/service.log" 2>&1 &
    service_pid=$!
    started+=("$service_pid")
    wait_for_port "$port"
    server=127.0.0.1:$port
}

# Stop the service started last with signal $1 (INT is Ctrl-C's): it ends
# within 30 s, and with it every process of nginx and php-fpm, each of which
# runs in the session of its master.
expect_stopped_by() {
    local signal=$1 masters master
    masters=$(cat "$ZINDREL_VAR/run/nginx.pid" "$ZINDREL_VAR/run/php-fpm.pid") || fail "no pid files in $ZINDREL_VAR/run"
    kill -"$signal" "$service_pid"
    LIMIT=30 wait_ended "$service_pid" "run.sh did not end on $signal"
    wait "$service_pid" || fail "run.sh ended with status $? on $signal"
    for master in $masters; do
        ! ps -e -o sid= | grep -qx " *$master" || fail "processes of session $master were left behind on $signal"
    done
}

stats() {
    php "$source_dir/server/bin/stats.php"
}

# the header block of a raw HTTP/1.1 exchange (what a proxy may do with the length)
raw_headers() {
    local method=$1 path=$2 body=${3:-}
    exec 3<>"/dev/tcp/127.0.0.1/${server#*:}"
    printf '%s /%s HTTP/1.1\r\nHost: %s\r\nConnection: close\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: %d\r\n\r\n%s' \
        "$method" "$path" "$server" "${#body}" "$body" >&3
    sed '/^\r$/q' <&3
    exec 3<&-
}

# five list entries as the client shows them: "score<TAB>name" pairs, then "0 ?"
entries() {
    local n=0 line
    for line in "$@"; do
        printf '%s\t %s\n' "${line%% *}" "${line#* }"
        n=$((n + 1))
    done
    for ((; n < 5; n++)); do printf '0\t?\n'; done
}

# The list is these "score name" lines, best first: the whole file the
# service sends, byte for byte, and the entries the game's client reads.
expect_list() {
    local expected got
    printf '%s\n' "$@" | sed '/^$/d' >"$work/list.expected"
    php -r '$t = @file_get_contents("http://$argv[1]/Zindrel/highscores.txt"); if ($t === false) exit(1); echo $t;' \
        "$server" >"$work/list.got" || fail "the list file could not be read"
    cmp -s "$work/list.expected" "$work/list.got" ||
        fail "the list file is"$'\n'"$(cat -A "$work/list.got")"$'\n'"expected"$'\n'"$(cat -A "$work/list.expected")"
    expected=$(entries "$@")
    got=$("$client" list "$server" 2>>"$work/client.log") || fail "list: $got"
    [ "$got" = "$expected" ] || fail "list is"$'\n'"$got"$'\n'"expected"$'\n'"$expected"
}

expect_submit() {
    local expected=$1 secret=$2 score=$3 name=$4 got
    got=$("$client" submit "$server" "$secret" "$score" "$name" 2>>"$work/client.log") || true
    [ "$got" = "$expected" ] || fail "submit $score '$name': '$got', expected '$expected'"
}

# the sign field of a submission, computed apart from the game's code
sign() {
    php -r 'echo sha1($argv[1] . " " . $argv[2] . " " . $argv[3]);' "$1" "$2" "$3"
}

# every reply, whatever its status, carries a length and is never chunked
expect_length() {
    local what=$1 headers=$2
    grep -qi '^Content-Length: [0-9]' <<<"$headers" || fail "$what: no Content-Length"$'\n'"$headers"
    ! grep -qi '^Transfer-Encoding' <<<"$headers" || fail "$what: chunked"$'\n'"$headers"
}

expect_status() {
    local what=$1 status=$2 headers=$3
    [[ $headers == "HTTP/1."?" $status "* ]] || fail "$what: expected $status, got"$'\n'"$headers"
    expect_length "$what" "$headers"
}

# The checks every setup must pass, on an empty service at $server.
check_service() {
    local before name score i
    declare -A best=()

    expect_list
    expect_status "empty list" 200 "$(raw_headers GET Zindrel/highscores.txt)"

    expect_submit accepted "$ZINDREL_SECRET" 1500 "Jo Do"
    best["Jo Do"]=1500
    expect_list "1500 Jo Do"

    # refused submissions: the game shows the service's answer, nothing is stored
    before=$(stats)
    expect_submit "error: HTTP error (403):  Forbidden" "tUrn1ng8" 9000 "Mallory"
    expect_status "tampered score" 403 \
        "$(raw_headers POST Zindrel/submit.php "name=Jo%20Do&score=99999&sign=$(sign "$ZINDREL_SECRET" 1500 "Jo Do")")"
    expect_status "upper-case digest" 403 \
        "$(raw_headers POST Zindrel/submit.php "name=Eve&score=5&sign=$(sign "$ZINDREL_SECRET" 5 Eve | tr a-f A-F)")"
    expect_submit "error: HTTP error (400):  Bad Request" "$ZINDREL_SECRET" 100 $'Eve\nX'
    expect_submit "error: HTTP error (400):  Bad Request" "$ZINDREL_SECRET" 100 $'Eve\x85'
    expect_submit "error: HTTP error (400):  Bad Request" "$ZINDREL_SECRET" 100 ""
    expect_submit "error: HTTP error (400):  Bad Request" "$ZINDREL_SECRET" 100 "$(printf 'n%.0s' {1..65})"
    expect_submit "error: HTTP error (400):  Bad Request" "$ZINDREL_SECRET" -5 "Eve"
    expect_status "score with a leading zero" 400 \
        "$(raw_headers POST Zindrel/submit.php "name=Eve&score=05&sign=$(sign "$ZINDREL_SECRET" 05 Eve)")"
    expect_status "score beyond an int" 400 \
        "$(raw_headers POST Zindrel/submit.php "name=Eve&score=2147483648&sign=$(sign "$ZINDREL_SECRET" 2147483648 Eve)")"
    expect_status "submission by GET" 405 "$(raw_headers GET Zindrel/submit.php)"
    expect_status "unknown path" 404 "$(raw_headers GET Zindrel/other.txt)"
    expect_list "1500 Jo Do"
    [ "$(stats)" = "$before" ] || fail "a refused submission was stored"

    # a repeat changes nothing; a lower score is kept but does not replace the best
    expect_submit accepted "$ZINDREL_SECRET" 1500 "Jo Do"
    [ "$(stats)" = "$before" ] || fail "a repeated submission was stored again"
    expect_submit accepted "$ZINDREL_SECRET" 900 "Jo Do"
    [ "$(stats)" = "$(printf 'submissions 2\nplayers 1')" ] || fail "after a lower score: $(stats)"

    expect_submit accepted "$ZINDREL_SECRET" 1200 $'J\xe4rvi'
    best[$'J\xe4rvi']=1200
    expect_submit accepted "$ZINDREL_SECRET" 7 "$(printf 'n%.0s' {1..64})"
    best["$(printf 'n%.0s' {1..64})"]=7
    expect_list "1500 Jo Do" $'1200 J\xe4rvi' "7 $(printf 'n%.0s' {1..64})"

    # of two equal scores the one reached first ranks higher, whatever the names
    expect_submit accepted "$ZINDREL_SECRET" 1200 "Abe"
    best["Abe"]=1200
    expect_list "1500 Jo Do" $'1200 J\xe4rvi' "1200 Abe" "7 $(printf 'n%.0s' {1..64})"

    # many players, each with several scores: the list is the true top five
    RANDOM=7
    for i in $(seq 40); do
        name="Player $((RANDOM % 12))"
        score=$((RANDOM * 64 + i))  # distinct: no ties to break
        expect_submit accepted "$ZINDREL_SECRET" "$score" "$name"
        if [ "${best[$name]:-0}" -lt "$score" ]; then best[$name]=$score; fi
    done
    local top=()
    mapfile -t top < <(for name in "${!best[@]}"; do echo "${best[$name]} $name"; done | sort -k1,1nr | head -n 5)
    expect_list "${top[@]}"
    expect_status "full list" 200 "$(raw_headers GET Zindrel/highscores.txt)"
    expect_status "accepted submission" 200 \
        "$(raw_headers POST Zindrel/submit.php "name=Jo%20Do&score=1500&sign=$(sign "$ZINDREL_SECRET" 1500 "Jo Do")")"
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
    build_client
    start_service
    check_service
    expect_stopped_by INT
    echo "score service (nginx + php-fpm, SQLite): ok"
fi
