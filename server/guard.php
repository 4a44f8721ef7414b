<?php
// guard.php: the front of the local service. PHP's built-in server allocates
// a request's announced body in one piece before any script runs, so a single
// request announcing gigabytes ends a worker; and a client that never ends its
// headers holds a worker for good. This front reads each request's head
// itself, within a size and a time limit, refuses what the service never
// needs, and hands the rest to the built-in server on a private port.
//
//   php guard.php LISTEN_ADDRESS:PORT BACKEND_ADDRESS:PORT
declare(strict_types=1);

const MAX_HEAD = 8192;          // bytes of request line and headers
const MAX_BODY = 4096;          // bytes: a submission is about a hundred
const HEAD_SECONDS = 10;        // to send the whole head
const REQUEST_SECONDS = 30;     // for the whole exchange
const MAX_CLIENTS = 256;        // connections at once; more are turned away
const CHUNK = 65536;            // bytes moved per read
const LINGER_SECONDS = 2;       // reading what a refused client still sends

// One connection: the client, and the backend once the head has passed.
final class Link
{
    public $client;
    public $backend = null;
    public string $head = '';
    public string $to_backend = '';
    public int $body_left = 0;      // body bytes still to pass to the backend
    public string $to_client = '';
    public bool $closing = false;   // close once $to_client is written
    public ?float $linger_until = null;  // refused: drain the client until then
    public float $head_deadline;
    public float $deadline;

    public function __construct($client, float $now)
    {
        $this->client = $client;
        $this->head_deadline = $now + HEAD_SECONDS;
        $this->deadline = $now + REQUEST_SECONDS;
    }
}

function refusal(int $status, string $reason): string
{
    $body = "$reason\n";
    return "HTTP/1.1 $status $reason\r\nContent-Type: text/plain; charset=ISO-8859-1\r\n"
        . 'Content-Length: ' . strlen($body) . "\r\nConnection: close\r\n\r\n" . $body;
}

// The reason to refuse a complete head, or null with the body length it announces.
// Only what the game and a browser send passes: no chunked bodies (the built-in
// server would gather them without a limit), one plain decimal length.
function check_head(string $head, ?int &$length): ?string
{
    $lines = explode("\r\n", $head);
    if (preg_match('#^[A-Z]{1,16} /[\x21-\x7e]* HTTP/1\.[01]$#D', $lines[0]) !== 1)
        return 'Bad Request';
    $length = 0;
    $seen_length = false;
    foreach (array_slice($lines, 1) as $line) {
        if ($line === '')
            continue;
        if (strpos($line, ':') === false)
            return 'Bad Request';
        [$field, $value] = explode(':', $line, 2);
        $field = strtolower(trim($field));
        $value = trim($value);
        if ($field === 'transfer-encoding')
            return 'Length Required';
        if ($field !== 'content-length')
            continue;
        if ($seen_length || preg_match('/^[0-9]+$/D', $value) !== 1)
            return 'Bad Request';
        $seen_length = true;
        // compared as text first: a length of 23 digits is no int
        if (strlen(ltrim($value, '0')) > strlen((string)MAX_BODY) || (int)$value > MAX_BODY)
            return 'Payload Too Large';
        $length = (int)$value;
    }
    return null;
}

const STATUS = ['Bad Request' => 400, 'Request Timeout' => 408, 'Length Required' => 411,
                'Payload Too Large' => 413, 'Request Header Fields Too Large' => 431,
                'Bad Gateway' => 502, 'Service Unavailable' => 503];

// Closing a socket with unread input resets it, and the client may lose the
// answer: a refused client is read (and ignored) for a moment after it.
function refuse(Link $link, string $reason): void
{
    $link->to_client = refusal(STATUS[$reason], $reason);
    $link->closing = true;
    $link->linger_until = microtime(true) + LINGER_SECONDS;
    $link->head = '';
}

// false once the client has closed its side
function drain(Link $link): bool
{
    $data = @fread($link->client, CHUNK);
    return !(($data === false || $data === '') && feof($link->client));
}

// Connect to the backend and queue the head and what came of the body with it.
// Bytes past the announced body are dropped: the backend closes after one
// answer, so nothing may follow the request that passed the check.
function open_backend(Link $link, string $backend, string $head, string $rest, int $length): void
{
    $socket = @stream_socket_client("tcp://$backend", $errno, $error, 2);
    if ($socket === false) {
        refuse($link, 'Bad Gateway');
        return;
    }
    stream_set_blocking($socket, false);
    $link->backend = $socket;
    $body = substr($rest, 0, $length);
    $link->to_backend = $head . $body;
    $link->body_left = $length - strlen($body);
    $link->head = '';
}

function read_head(Link $link, string $backend): void
{
    $data = @fread($link->client, CHUNK);
    if ($data === false || $data === '') {
        if (feof($link->client))
            $link->closing = true;
        return;
    }
    $link->head .= $data;
    $end = strpos($link->head, "\r\n\r\n");
    if ($end === false) {
        if (strlen($link->head) > MAX_HEAD)
            refuse($link, 'Request Header Fields Too Large');
        return;
    }
    if ($end + 4 > MAX_HEAD) {
        refuse($link, 'Request Header Fields Too Large');
        return;
    }
    $head = substr($link->head, 0, $end + 4);
    $reason = check_head(substr($link->head, 0, $end), $length);
    if ($reason !== null)
        refuse($link, $reason);
    else
        open_backend($link, $backend, $head, substr($link->head, $end + 4), $length);
}

function pass_body(Link $link): void
{
    $data = @fread($link->client, min(CHUNK, max(1, $link->body_left)));
    if ($data === false || $data === '') {
        if (feof($link->client))
            $link->body_left = 0;
        return;
    }
    $data = substr($data, 0, $link->body_left);
    $link->body_left -= strlen($data);
    $link->to_backend .= $data;
}

function pass_answer(Link $link): void
{
    $data = @fread($link->backend, CHUNK);
    if ($data !== false && $data !== '') {
        $link->to_client .= $data;
        return;
    }
    if (feof($link->backend))
        $link->closing = true;
}

// write what is queued; false when the peer is gone
function flush_queue($socket, string &$queue): bool
{
    if ($queue === '')
        return true;
    $written = @fwrite($socket, $queue);
    if ($written === false)
        return false;
    $queue = (string)substr($queue, $written);
    return true;
}

function close_link(array &$links, int $id): void
{
    $link = $links[$id];
    @fclose($link->client);
    if ($link->backend !== null)
        @fclose($link->backend);
    unset($links[$id]);
}

function serve(string $listen, string $backend): void
{
    $server = @stream_socket_server("tcp://$listen", $errno, $error);
    if ($server === false) {
        fwrite(STDERR, "guard: cannot listen on $listen: $error\n");
        exit(1);
    }
    stream_set_blocking($server, false);
    $links = [];
    $next_id = 0;
    for (;;) {
        $read = [$server];
        $write = [];
        foreach ($links as $link) {
            if ((!$link->closing && ($link->backend === null || $link->body_left > 0))
                || ($link->linger_until !== null && $link->to_client === ''))
                $read[] = $link->client;
            if ($link->backend !== null && !$link->closing)
                $read[] = $link->backend;
            if ($link->to_client !== '')
                $write[] = $link->client;
            if ($link->to_backend !== '')
                $write[] = $link->backend;
        }
        $except = null;
        if (@stream_select($read, $write, $except, 1) === false)
            continue;
        $now = microtime(true);
        if (in_array($server, $read, true)) {
            while (($client = @stream_socket_accept($server, 0)) !== false) {
                stream_set_blocking($client, false);
                $link = new Link($client, $now);
                if (count($links) >= MAX_CLIENTS)
                    refuse($link, 'Service Unavailable');
                $links[$next_id++] = $link;
            }
        }
        foreach ($links as $id => $link) {
            if (in_array($link->client, $read, true)) {
                if ($link->linger_until !== null && $link->to_client === '') {
                    if (!drain($link)) {
                        close_link($links, $id);
                        continue;
                    }
                } elseif ($link->backend === null) {
                    read_head($link, $backend);
                } else {
                    pass_body($link);
                }
            }
            if ($link->backend !== null && in_array($link->backend, $read, true))
                pass_answer($link);
            if (!flush_queue($link->client, $link->to_client)
                || ($link->backend !== null && !flush_queue($link->backend, $link->to_backend))) {
                close_link($links, $id);
                continue;
            }
            if ($link->backend === null && !$link->closing && $now > $link->head_deadline)
                refuse($link, 'Request Timeout');
            if ($link->closing && $link->to_client === '' && $link->linger_until !== null
                && $now <= $link->linger_until) {
                @stream_socket_shutdown($link->client, STREAM_SHUT_WR);
                continue;
            }
            if (($link->closing && $link->to_client === '') || $now > $link->deadline)
                close_link($links, $id);
        }
    }
}

if ($argc !== 3) {
    fwrite(STDERR, "usage: php guard.php LISTEN_ADDRESS:PORT BACKEND_ADDRESS:PORT\n");
    exit(2);
}
serve($argv[1], $argv[2]);
