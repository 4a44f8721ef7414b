#!/bin/bash
# score_service_faults.sh: the local service (server/run.sh) after hostile
# requests (bodies announced in gigabytes, a 23-digit length, heads that never
# end, a burst of malformed requests) still answers the list and stores a signed
# submission; the list is never rewritten in place when its directory refuses
# new files, and a writer killed mid-write leaves nothing behind for good.
# shellcheck source=score_service.sh
source "$(dirname "${BASH_SOURCE[0]}")/score_service.sh" || exit 1

# Send each request on its own connection and print the status line of each
# answer ("none" when the connection closed without one). Bounded in time.
send_raw() {
    python3 - "${server#*:}" "$@" <<'EOF'
import socket, sys
port = int(sys.argv[1])
for request in sys.argv[2:]:
    data = request.encode('latin-1').decode('unicode_escape').encode('latin-1')
    s = socket.create_connection(('127.0.0.1', port), timeout=15)
    try:
        s.sendall(data)
        reply = s.recv(200)
    except OSError:
        reply = b''
    s.close()
    print(reply.split(b'\r\n')[0].decode('latin-1') or 'none')
EOF
}

expect_refused() {
    local what=$1 expected=$2 request=$3 got
    got=$(send_raw "$request")
    [ "$got" = "$expected" ] || fail "$what: '$got', expected '$expected'"
}

huge='POST /Zindrel/submit.php HTTP/1.1\r\nHost: x\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: 100000000000\r\n\r\nname=a'
digits23='POST /Zindrel/submit.php HTTP/1.1\r\nHost: x\r\nContent-Length: 12345678901234567890123\r\n\r\nname=a'

# heads that never end, held open while the others are served
hold_open() {
    python3 - "${server#*:}" "$1" <<'EOF' &
import socket, sys, time
port, count = int(sys.argv[1]), int(sys.argv[2])
held = []
for _ in range(count):
    s = socket.create_connection(('127.0.0.1', port), timeout=15)
    s.sendall(b'POST /Zindrel/submit.php HTTP/1.1\r\nHost: x\r\n')
    held.append(s)
time.sleep(12)
EOF
    started+=($!)
}

check_hostile_requests() {
    local i requests=()
    hold_open 16  # more than the built-in server has workers
    for i in $(seq 20); do requests+=("$huge"); done
    [ "$(send_raw "${requests[@]}" | sort -u)" = "HTTP/1.1 413 Payload Too Large" ] ||
        fail "a body announced in gigabytes was not refused"
    expect_refused "23-digit length" "HTTP/1.1 413 Payload Too Large" "$digits23"
    expect_refused "chunked body" "HTTP/1.1 411 Length Required" \
        'POST /Zindrel/submit.php HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\nffffffffffffffff\r\n'
    expect_refused "endless head" "HTTP/1.1 431 Request Header Fields Too Large" \
        "GET /Zindrel/highscores.txt HTTP/1.1\\r\\nX: $(printf 'a%.0s' {1..9000})"
    expect_refused "two lengths" "HTTP/1.1 400 Bad Request" \
        'POST /Zindrel/submit.php HTTP/1.1\r\nContent-Length: 3\r\nContent-Length: 300\r\n\r\nabc'

    # a burst of malformed requests, the slow ones still held open
    requests=()
    for i in $(seq 50); do
        requests+=('GARBAGE\r\n\r\n' '\x00\xff\xfe\r\n\r\n' 'GET / HTTP/1.1\r\nno colon\r\n\r\n'
                   'POST /Zindrel/submit.php HTTP/1.1\r\nContent-Length: -5\r\n\r\n')
    done
    [ "$(send_raw "${requests[@]}" | sort -u)" = "HTTP/1.1 400 Bad Request" ] ||
        fail "a malformed request was not answered with 400"

    expect_list "$(entries)"
    expect_submit accepted "$ZINDREL_SECRET" 4200 "Survivor"
    expect_list "$(entries "4200 Survivor")"
    ! grep -q "Out of memory" "$work/service.log" || fail "a worker of the built-in server died"
}

# The list's directory takes no new file: the submission fails with 500, the
# list stays as it was and no copy of it is left anywhere. The service runs as
# an unprivileged user when the test runs as root, since root writes anywhere.
check_unwritable_list_dir() {
    local list_dir=$work/listdir db_dir=$work/db tmp_dir=/dev/shm/zindrel-faults-$$ as_user=()
    mkdir -p "$list_dir" "$db_dir" "$tmp_dir"
    stoppers+=("rm -rf '$tmp_dir'")
    chmod 777 "$db_dir" "$tmp_dir"
    ZINDREL_VAR=$list_dir ZINDREL_DSN=sqlite:$db_dir/scores.sqlite php "$source_dir/server/bin/setup.php"
    chmod 666 "$list_dir"/highscores.* "$db_dir"/*
    printf '100 Before\n' >"$list_dir/highscores.txt"
    chmod 555 "$list_dir"
    [ "$(id -u)" = 0 ] && as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)

    port=$(free_port)
    ZINDREL_VAR=$list_dir ZINDREL_DSN=sqlite:$db_dir/scores.sqlite TMPDIR=$tmp_dir "${as_user[@]}" \
        php -S "127.0.0.1:$port" -t "$source_dir/server/public" "$source_dir/server/router.php" \
        >"$work/unwritable.log" 2>&1 &
    started+=($!)
    wait_for_port "$port"
    local saved=$server
    server=127.0.0.1:$port
    expect_submit "error: HTTP error (500):  Internal Server Error" "$ZINDREL_SECRET" 300 "After"
    server=$saved
    [ "$(cat "$list_dir/highscores.txt")" = "100 Before" ] || fail "the list was rewritten in place"
    [ -z "$(ls -A "$tmp_dir")" ] || fail "a copy of the list was left in $tmp_dir: $(ls -A "$tmp_dir")"
    chmod 755 "$list_dir"
}

# a writer killed between creating its file and renaming it leaves one behind;
# the next writer removes it
check_stale_temp_removed() {
    local stale=$ZINDREL_VAR/highscores.txt.0123456789abcdef.tmp
    printf '999999 Stale\n' >"$stale"
    expect_submit accepted "$ZINDREL_SECRET" 4300 "Survivor"
    [ ! -e "$stale" ] || fail "the file of a killed writer was left in place"
    [ -z "$(find "$ZINDREL_VAR" -name '*.tmp')" ] || fail "a temporary file was left: $(find "$ZINDREL_VAR" -name '*.tmp')"
}

build_client
start_builtin
check_hostile_requests
check_stale_temp_removed
check_unwritable_list_dir
echo "score service after hostile requests and file faults: ok"
