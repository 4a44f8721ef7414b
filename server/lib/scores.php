<?php
// scores.php: the high-score service: settings, storage, the checks of a
// submission and the list file that the game downloads
declare(strict_types=1);

const DEFAULT_SECRET = 'tUrn1ng8';  // the game's default key too
const LIST_SIZE = 5;                // lines in the list
const MAX_NAME = 64;                // bytes
const MAX_SCORE = 2147483647;       // the game keeps its score in an int
const BUSY_TIMEOUT = 10000;         // milliseconds an SQLite writer waits for the lock

// ---- settings (environment) ----

// where the SQLite database and the list file live: ZINDREL_VAR, else server/var
function var_dir(): string
{
    $dir = getenv('ZINDREL_VAR');
    return $dir !== false && $dir !== '' ? $dir : dirname(__DIR__) . '/var';
}

function list_path(): string
{
    return var_dir() . '/highscores.txt';
}

// The signing key: ZINDREL_SECRET, else the default. Null when the variable
// is set but not 8 printable ASCII characters: a mistyped production key must
// not fall back to the public default, so submissions are then refused.
function secret(): ?string
{
    $secret = getenv('ZINDREL_SECRET');
    if ($secret === false)
        return DEFAULT_SECRET;
    return preg_match('/^[\x21-\x7e]{8}$/D', $secret) ? $secret : null;
}

// ZINDREL_DSN (with ZINDREL_DB_USER and ZINDREL_DB_PASSWORD), else SQLite under var_dir()
function connect(): PDO
{
    $dsn = getenv('ZINDREL_DSN');
    if ($dsn === false || $dsn === '')
        $dsn = 'sqlite:' . var_dir() . '/scores.sqlite';
    $user = getenv('ZINDREL_DB_USER');
    $password = getenv('ZINDREL_DB_PASSWORD');
    $pdo = new PDO($dsn, $user === false ? null : $user, $password === false ? null : $password, [
        PDO::ATTR_ERRMODE => PDO::ERRMODE_EXCEPTION,
        PDO::ATTR_EMULATE_PREPARES => false,
    ]);
    if (is_sqlite($pdo))
        $pdo->exec('PRAGMA busy_timeout = ' . BUSY_TIMEOUT);
    return $pdo;
}

function is_sqlite(PDO $pdo): bool
{
    return $pdo->getAttribute(PDO::ATTR_DRIVER_NAME) === 'sqlite';
}

// ---- storage ----

// Every accepted submission once (a repeat of the same name and score is the
// same submission), and each player's best with the submission that set it,
// which breaks ties: the earlier best ranks higher. Names are Latin-1 bytes,
// hence binary columns.
const SCHEMA = [
    'sqlite' => [
        'CREATE TABLE IF NOT EXISTS submissions (
             id INTEGER PRIMARY KEY,
             name BLOB NOT NULL,
             score INTEGER NOT NULL,
             received TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
             UNIQUE (name, score))',
        'CREATE TABLE IF NOT EXISTS best (
             name BLOB PRIMARY KEY,
             score INTEGER NOT NULL,
             since INTEGER NOT NULL)',
        'CREATE INDEX IF NOT EXISTS best_rank ON best (score DESC, since)',
    ],
    'pgsql' => [
        'CREATE TABLE IF NOT EXISTS submissions (
             id BIGSERIAL PRIMARY KEY,
             name BYTEA NOT NULL,
             score INTEGER NOT NULL,
             received TIMESTAMPTZ NOT NULL DEFAULT now(),
             UNIQUE (name, score))',
        'CREATE TABLE IF NOT EXISTS best (
             name BYTEA PRIMARY KEY,
             score INTEGER NOT NULL,
             since BIGINT NOT NULL)',
        'CREATE INDEX IF NOT EXISTS best_rank ON best (score DESC, since)',
    ],
];

// create the tables (once, before serving) and write the list from them
function setup(): void
{
    if (!is_dir(var_dir()) && !mkdir(var_dir(), 0755, true) && !is_dir(var_dir()))
        throw new RuntimeException('cannot create ' . var_dir());
    $pdo = connect();
    $driver = $pdo->getAttribute(PDO::ATTR_DRIVER_NAME);
    if (!isset(SCHEMA[$driver]))
        throw new RuntimeException("unsupported database driver $driver");
    if ($driver === 'sqlite')
        $pdo->query('PRAGMA journal_mode = WAL')->fetchAll();  // kept in the database file
    foreach (SCHEMA[$driver] as $statement)
        $pdo->exec($statement);
    write_list($pdo);
}

// Store one checked submission; one with the same name and score as an
// earlier one changes nothing.
function store(PDO $pdo, string $name, int $score): void
{
    // IMMEDIATE takes SQLite's write lock up front, so that two writers never
    // deadlock upgrading a read lock; the busy time-out queues them instead
    $pdo->exec(is_sqlite($pdo) ? 'BEGIN IMMEDIATE' : 'BEGIN');
    try {
        $insert = $pdo->prepare('INSERT INTO submissions (name, score) VALUES (:name, :score)
                                 ON CONFLICT (name, score) DO NOTHING RETURNING id');
        $insert->bindValue(':name', $name, PDO::PARAM_LOB);
        $insert->bindValue(':score', $score, PDO::PARAM_INT);
        $insert->execute();
        $id = $insert->fetchColumn();
        $insert->closeCursor();
        if ($id !== false) {  // no id: the same name and score were stored before
            $best = $pdo->prepare('INSERT INTO best (name, score, since) VALUES (:name, :score, :since)
                                   ON CONFLICT (name) DO UPDATE SET score = excluded.score, since = excluded.since
                                   WHERE excluded.score > best.score');
            $best->bindValue(':name', $name, PDO::PARAM_LOB);
            $best->bindValue(':score', $score, PDO::PARAM_INT);
            $best->bindValue(':since', (int)$id, PDO::PARAM_INT);
            $best->execute();
        }
        $pdo->exec('COMMIT');
    } catch (Throwable $e) {
        try {
            $pdo->exec('ROLLBACK');
        } catch (Throwable $already_ended) {
            // a failed COMMIT may have ended the transaction; the first error is the one to report
        }
        throw $e;
    }
}

// the list text: the top five players, best first, "<score> <name>\n" each
function list_text(PDO $pdo): string
{
    $rows = $pdo->query('SELECT name, score FROM best ORDER BY score DESC, since ASC LIMIT ' . LIST_SIZE);
    $text = '';
    foreach ($rows as $row) {
        // PostgreSQL hands bytea over as a stream
        $name = is_resource($row['name']) ? stream_get_contents($row['name']) : $row['name'];
        $text .= $row['score'] . ' ' . $name . "\n";
    }
    return $text;
}

// the temporary files of the list's writers; only the writer that holds the
// lock has one, so any found by the lock's holder was left by a killed writer
function list_temp_pattern(): string
{
    return list_path() . '.*.tmp';
}

// Create a fresh file for the new list beside the old one, never elsewhere:
// renamed across file systems it would be copied over the list in place,
// and readers would see it half written. Null when the directory refuses it.
function create_list_temp(): ?array
{
    $path = list_path() . '.' . bin2hex(random_bytes(8)) . '.tmp';
    $file = @fopen($path, 'xb');  // exclusive: never an existing file or link
    return $file === false ? null : [$path, $file];
}

// the whole text on disk before the file can be renamed over the list, so
// that not even a crash leaves a cut or empty list behind
function write_synced($file, string $text): bool
{
    $ok = fwrite($file, $text) === strlen($text) && fflush($file) && fsync($file);
    return fclose($file) && $ok;
}

// Rewrite the list file from the database. Readers see the old or the new
// file whole (rename). The lock orders the writers of this machine: each one
// queries after the previous one has renamed, so the last file written holds
// every submission committed before it.
function write_list(PDO $pdo): void
{
    $lock = @fopen(var_dir() . '/highscores.lock', 'c');
    if ($lock === false || !flock($lock, LOCK_EX))
        throw new RuntimeException('cannot lock the list');
    try {
        foreach (glob(list_temp_pattern()) ?: [] as $stale)
            @unlink($stale);
        $text = list_text($pdo);
        $temp = create_list_temp();
        if ($temp === null)
            throw new RuntimeException('cannot create a file beside ' . list_path());
        [$path, $file] = $temp;
        $renamed = false;
        try {
            $renamed = write_synced($file, $text) && chmod($path, 0644) && rename($path, list_path());
        } finally {
            if (!$renamed)
                @unlink($path);
        }
        if (!$renamed)
            throw new RuntimeException('cannot write ' . list_path());
    } finally {
        flock($lock, LOCK_UN);
        fclose($lock);
    }
}

// ---- requests ----

function reply(int $status, string $body, array $headers = []): void
{
    http_response_code($status);
    header('Content-Type: text/plain; charset=ISO-8859-1');
    // always a length: without one a proxy answers an HTTP/1.1 client in
    // chunks, which the game refuses
    header('Content-Length: ' . strlen($body));
    foreach ($headers as $header)
        header($header);
    echo $body;
}

// printable Latin-1 only: control bytes would break the list's lines, and the
// padding that a length extension of the signature needs is control bytes too
function valid_name($name): bool
{
    return is_string($name) && strlen($name) >= 1 && strlen($name) <= MAX_NAME
        && preg_match('/^[\x20-\x7e\xa0-\xff]+$/D', $name) === 1;
}

// the decimal text of a non-negative int, as the game writes it ("%d")
function valid_score($score): bool
{
    return is_string($score) && preg_match('/^(0|[1-9][0-9]{0,9})$/D', $score) === 1
        && (int)$score <= MAX_SCORE;
}

function signature_matches(string $secret, string $name, string $score, $sign): bool
{
    // hash_equals on the hex texts: constant time, and never a numeric
    // comparison (digests such as "0e12..." would be equal to each other)
    return is_string($sign) && preg_match('/^[0-9a-f]{40}$/D', $sign) === 1
        && hash_equals(sha1($secret . ' ' . $score . ' ' . $name), $sign);
}

// POST /Zindrel/submit.php with name, score and sign
function handle_submit(): void
{
    if ($_SERVER['REQUEST_METHOD'] !== 'POST') {
        reply(405, "Method Not Allowed\n", ['Allow: POST']);
        return;
    }
    $name = $_POST['name'] ?? null;
    $score = $_POST['score'] ?? null;
    if (!valid_name($name) || !valid_score($score)) {
        reply(400, "Bad Request\n");
        return;
    }
    $secret = secret();
    if ($secret === null) {
        error_log('zindrel: ZINDREL_SECRET is not 8 printable ASCII characters; submissions refused');
        reply(500, "Internal Server Error\n");
        return;
    }
    if (!signature_matches($secret, $name, $score, $_POST['sign'] ?? null)) {
        reply(403, "Forbidden\n");
        return;
    }
    try {
        $pdo = connect();
        store($pdo, $name, (int)$score);
        // also after a repeat: a retry repairs a list that could not be written
        write_list($pdo);
    } catch (Throwable $e) {
        error_log('zindrel: submission failed: ' . $e->getMessage());
        reply(500, "Internal Server Error\n");
        return;
    }
    reply(200, "OK\n");
}
