#!/bin/bash
# score_service_faults.sh: the local service (server/run.sh) after hostile
# requests (bodies announced in gigabytes, a 23-digit length, heads that never
# end, a burst of malformed requests) still answers the list and stores a signed
# submission; one client address gets a few requests at once and a few
# submissions a minute; the list is never rewritten in place when its
# directory refuses new files, and a writer killed mid-write leaves nothing
# behind for good.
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
    local i requests=() long_lines
    hold_open 16  # more than php-fpm has workers
    for i in $(seq 20); do requests+=("$huge"); done
    [ "$(send_raw "${requests[@]}" | sort -u)" = "HTTP/1.1 413 Request Entity Too Large" ] ||
        fail "a body announced in gigabytes was not refused"
    expect_refused "body of 5 KiB" "HTTP/1.1 413 Request Entity Too Large" \
        'POST /Zindrel/submit.php HTTP/1.1\r\nHost: x\r\nContent-Length: 5120\r\n\r\nname=a'
    expect_refused "23-digit length" "HTTP/1.1 400 Bad Request" "$digits23"
    expect_refused "chunk of 2^64 bytes" "HTTP/1.1 400 Bad Request" \
        'POST /Zindrel/submit.php HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\nffffffffffffffff\r\n'
    expect_refused "endless head" "HTTP/1.1 400 Bad Request" \
        "GET /Zindrel/highscores.txt HTTP/1.1\\r\\nX: $(printf 'a%.0s' {1..9000})"
    long_lines=$(for i in 1 2 3 4 5; do printf 'X%d: %s\\r\\n' "$i" "$(printf 'a%.0s' {1..1500})"; done)
    expect_refused "head of five 1500-byte lines" "HTTP/1.1 400 Bad Request" \
        "GET /Zindrel/highscores.txt HTTP/1.1\\r\\nHost: x\\r\\n$long_lines\\r\\n"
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

    expect_list
    expect_submit accepted "$ZINDREL_SECRET" 4200 "Survivor"
    expect_list "4200 Survivor"
}

# Submissions from one address other than the machine's own (127.0.0.2, still
# loopback) whose bodies never come: 8 are taken in at once, the next get 503,
# and once the address's allowance of submissions is spent, 429. The
# machine's own address is not limited meanwhile. Prints one line per
# request: "held", or the status line of its answer.
held_submissions() {
    python3 - "${server#*:}" <<'EOF'
import socket, sys
port = int(sys.argv[1])
def request():
    s = socket.create_connection(('127.0.0.1', port), timeout=15, source_address=('127.0.0.2', 0))
    s.sendall(b'POST /Zindrel/submit.php HTTP/1.1\r\nHost: x\r\nContent-Length: 100\r\n\r\n')
    return s
def status(s):
    try:
        return s.recv(100).split(b'\r\n')[0].decode() or 'closed'
    except socket.timeout:
        return 'held'
held = [request() for _ in range(8)]
for s in held:
    s.settimeout(0.5)
    print(status(s))
for _ in range(25):
    s = request()
    line = status(s)
    print(line)
    s.close()
    if ' 429 ' in line:
        break
EOF
}

check_client_limits() {
    local statuses
    statuses=$(held_submissions) || fail "the held submissions could not be sent: $statuses"
    [ "$(head -n 8 <<<"$statuses" | sort -u)" = held ] || fail "one of 8 submissions at once was answered: $statuses"
    [ "$(sed -n 9p <<<"$statuses")" = "HTTP/1.1 503 Service Temporarily Unavailable" ] ||
        fail "a ninth submission at once was not refused with 503: $statuses"
    [ "$(tail -n 1 <<<"$statuses")" = "HTTP/1.1 429 Too Many Requests" ] ||
        fail "the submissions of one address were not limited with 429: $statuses"
    [ -z "$(sed -n '10,$p' <<<"$statuses" | grep -v ' 503 \| 429 ')" ] ||
        fail "a submission over the limits was taken in: $statuses"
    expect_submit accepted "$ZINDREL_SECRET" 4250 "Local"
}

# The list's directory takes no new file: the submission fails with 500, the
# list stays as it was and no copy of it is left anywhere. Run as root, the
# service's workers run as nobody, since root writes anywhere; its database
# lives in a directory that they may write.
check_unwritable_list_dir() {
    local list_dir=$work/listdir db_dir=$work/db tmp_dir=/dev/shm/zindrel-faults-$$ saved=$server
    mkdir -p "$list_dir" "$db_dir" "$tmp_dir"
    at_exit "rm -rf '$tmp_dir'"
    chmod 777 "$db_dir" "$tmp_dir"

    port=$(free_port)
    ZINDREL_VAR=$list_dir ZINDREL_DSN=sqlite:$db_dir/scores.sqlite TMPDIR=$tmp_dir \
        "$source_dir/server/run.sh" "$port" >"$work/unwritable.log" 2>&1 &
    started+=($!)
    wait_for_port "$port"
    server=127.0.0.1:$port
    printf '100 Before\n' >"$list_dir/highscores.txt"
    chmod a-w "$list_dir"
    expect_submit "error: HTTP error (500):  Internal Server Error" "$ZINDREL_SECRET" 300 "After"
    server=$saved
    [ "$(cat "$list_dir/highscores.txt")" = "100 Before" ] || fail "the list was rewritten in place"
    [ -z "$(ls -A "$tmp_dir")" ] || fail "a copy of the list was left in $tmp_dir: $(ls -A "$tmp_dir")"
    chmod u+w "$list_dir"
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
start_service
check_hostile_requests
check_client_limits
check_stale_temp_removed
check_unwritable_list_dir
echo "score service after hostile requests and file faults: ok"
