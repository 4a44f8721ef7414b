<?php
// submit.php: POST name, score and sign; a correctly signed score is stored and the list rewritten
require dirname(__DIR__, 2) . '/lib/scores.php';
handle_submit();
