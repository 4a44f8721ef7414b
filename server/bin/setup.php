<?php
// setup.php: create the database tables and write the list file; run before serving
// (idempotent: a rerun keeps every score and rewrites the list from the database)
require dirname(__DIR__) . '/lib/scores.php';

try {
    setup();
} catch (Throwable $e) {
    fwrite(STDERR, 'setup failed: ' . $e->getMessage() . "\n");
    exit(1);
}
printf("high-score service ready: list %s\n", list_path());
