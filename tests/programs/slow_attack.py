#!/usr/bin/env python3
# slow_attack.py: slow clients against the score service on loopback while an
# honest client lists and submits beside them:
#   slow_attack.py PORT SLOW_CLIENTS SECONDS KEY [ACKNOWLEDGED]
# Holds SLOW_CLIENTS connections open, each sending a request head a byte a
# second and opening a new one when the service closes it, for SECONDS. A
# second process, the honest client, meanwhile reads the list and sends a
# signed submission in turn ("Honest", scores 1, 2, ...), each on a
# connection of its own and given one second for the whole exchange.
# Prints one line:
#   honest N ok M percent P slowest S gap G p95 Q held H last L dropped D
# N requests, M of them answered 200 within the second; S the slowest
# answer, G the longest time without a success, Q the 95th percentile of
# the answers' times, in seconds; H the fewest slow connections open at once
# after the first two seconds; L the last score the service accepted; D the
# slow connections the service closed or answered. The
# scores it accepted go to the file ACKNOWLEDGED, one a line, if given.
import hashlib
import os
import resource
import selectors
import socket
import sys
import time

ANSWER_LIMIT = 1.0   # seconds an honest exchange may take
PAUSE = 0.02         # seconds between two honest requests
HEAD = b'POST /Zindrel/submit.php HTTP/1.1\r\nHost: x\r\nContent-Length: 40\r\n'


def slow_clients(port, count, seconds, report):
    sel = selectors.DefaultSelector()
    sent = {}
    dropped = 0

    def open_one():
        s = socket.socket()
        s.setblocking(False)
        s.connect_ex(('127.0.0.1', port))
        sel.register(s, selectors.EVENT_READ)
        sent[s] = 0

    def close(s):
        sel.unregister(s)
        del sent[s]
        s.close()

    for _ in range(count):
        open_one()
    start = time.monotonic()
    fewest = count
    next_tick = start
    while time.monotonic() - start < seconds:
        for key, _ in sel.select(timeout=max(0.0, next_tick - time.monotonic())):
            close(key.fileobj)  # an answer or a close: the service let go of it
            dropped += 1
            open_one()
        if time.monotonic() < next_tick:
            continue
        next_tick += 1.0
        for s in list(sent):
            try:
                s.send(HEAD[sent[s] % len(HEAD):][:1])
                sent[s] += 1
            except OSError:
                close(s)
                open_one()
        if next_tick - start == 2.0:
            os.write(report, b'r')  # every slow client has had its first byte sent
        if time.monotonic() - start > 2:
            fewest = min(fewest, sum(1 for n in sent.values() if n > 0))
    os.write(report, b'%d %d\n' % (fewest, dropped))


def exchange(port, request):
    """The status of one exchange, or None when it failed or took too long."""
    deadline = time.monotonic() + ANSWER_LIMIT
    try:
        with socket.create_connection(('127.0.0.1', port), timeout=ANSWER_LIMIT) as s:
            s.sendall(request)
            reply = b''
            while True:
                s.settimeout(max(0.001, deadline - time.monotonic()))
                data = s.recv(4096)
                if not data:
                    break
                reply += data
    except OSError:
        return None
    if time.monotonic() > deadline:
        return None
    line = reply.split(b'\r\n', 1)[0].split()
    return int(line[1]) if len(line) >= 2 and line[1].isdigit() else None


def honest(port, seconds, key, acknowledged):
    times, ok, total, last, score = [], 0, 0, 0, 0
    start = time.monotonic()
    last_success, gap = start, 0.0
    while time.monotonic() - start < seconds:
        submitting = total % 2 == 1
        if not submitting:
            request = (b'GET /Zindrel/highscores.txt HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n')
        else:
            score += 1
            sign = hashlib.sha1(('%s %d Honest' % (key, score)).encode()).hexdigest()
            body = ('name=Honest&score=%d&sign=%s' % (score, sign)).encode()
            request = (b'POST /Zindrel/submit.php HTTP/1.1\r\nHost: x\r\nConnection: close\r\n'
                       b'Content-Type: application/x-www-form-urlencoded\r\n'
                       b'Content-Length: %d\r\n\r\n%s' % (len(body), body))
        begun = time.monotonic()
        status = exchange(port, request)
        now = time.monotonic()
        total += 1
        if status == 200:
            ok += 1
            times.append(now - begun)
            gap = max(gap, now - last_success)
            last_success = now
            if submitting:
                last = score
                acknowledged.append(score)
        time.sleep(PAUSE)
    gap = max(gap, time.monotonic() - last_success)
    times.sort()
    p95 = times[int(0.95 * (len(times) - 1))] if times else 0.0
    return total, ok, (times[-1] if times else 0.0), gap, p95, last


def main():
    port, count, seconds, key = int(sys.argv[1]), int(sys.argv[2]), float(sys.argv[3]), sys.argv[4]
    hard = resource.getrlimit(resource.RLIMIT_NOFILE)[1]
    resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
    if hard < count + 64:
        sys.exit('slow_attack.py: %d slow clients need more than %d descriptors' % (count, hard))
    read_end, write_end = os.pipe()
    attacker = os.fork()
    if attacker == 0:
        os.close(read_end)
        slow_clients(port, count, seconds + 1, write_end)
        os._exit(0)
    os.close(write_end)
    os.read(read_end, 1)  # the slow clients are connected first
    acknowledged = []
    total, ok, slowest, gap, p95, last = honest(port, seconds, key, acknowledged)
    if len(sys.argv) > 5:
        with open(sys.argv[5], 'w') as out:
            out.writelines('%d\n' % score for score in acknowledged)
    os.waitpid(attacker, 0)
    held, dropped = (int(n) for n in (os.read(read_end, 64) or b'0 0').split())
    print('honest %d ok %d percent %.1f slowest %.3f gap %.3f p95 %.3f held %d last %d dropped %d'
          % (total, ok, 100.0 * ok / max(1, total), slowest, gap, p95, held, last, dropped))


if __name__ == '__main__':
    main()
