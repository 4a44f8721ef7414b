<?php
// router.php: the service's two resources under PHP's built-in web server
// (local play and tests; production uses deploy/)
require __DIR__ . '/lib/scores.php';

switch (parse_url($_SERVER['REQUEST_URI'], PHP_URL_PATH)) {
case '/Zindrel/highscores.txt':
    handle_list();
    break;
case '/Zindrel/submit.php':
    handle_submit();
    break;
default:
    reply(404, "Not Found\n");
}
