<?php
// stats.php: how many submissions and players the database holds
require dirname(__DIR__) . '/lib/scores.php';

$pdo = connect();
printf("submissions %d\n", $pdo->query('SELECT COUNT(*) FROM submissions')->fetchColumn());
printf("players %d\n", $pdo->query('SELECT COUNT(*) FROM best')->fetchColumn());
