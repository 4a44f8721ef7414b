#!/bin/bash
# score_service_kills.sh: an honest client submits without a pause while each
# process of the service is killed with KILL in turn (a php-fpm worker, the
# php-fpm master, an nginx worker, the nginx master), the next only once
# submissions are taken again: every submission the service acknowledged is
# stored, the list and a signed submission work afterwards, and a TERM ends
# the service with nothing of it left behind.
# shellcheck source=score_service.sh
source "$(dirname "${BASH_SOURCE[0]}")/score_service.sh" || exit 1

SECONDS_OF_SUBMITTING=30  # longer than the four rounds take

# the best score of "Honest" in the list (0 while it is not there or not served)
honest_best() {
    php -r '$t = @file_get_contents("http://$argv[1]/Zindrel/highscores.txt");
            echo preg_match("/^([0-9]+) Honest$/m", (string)$t, $m) ? $m[1] : 0;' "$server"
}

# Kill process $2 ($1 names it), then wait until the service has taken a
# submission since: it is back.
kill_round() {
    local what=$1 pid=$2 before
    [ -n "$pid" ] || fail "no $what to kill"
    before=$(honest_best)
    kill -KILL "$pid"
    for _ in $(seq 300); do
        [ "$(honest_best)" -gt "$before" ] && { echo "killed $what ($pid): back"; return 0; }
        sleep 0.1
    done
    fail "no submission was taken within 30 s of killing $what"
}

build_client
start_service
run=$ZINDREL_VAR/run
python3 "$source_dir/tests/programs/slow_attack.py" "${server#*:}" 0 $SECONDS_OF_SUBMITTING "$ZINDREL_SECRET" \
    "$work/acknowledged" >"$work/honest.out" &
honest=$!
started+=("$honest")
kill_round "a php-fpm worker" "$(pgrep -P "$(cat "$run/php-fpm.pid")" | head -n 1)"
kill_round "the php-fpm master" "$(cat "$run/php-fpm.pid")"
kill_round "an nginx worker" "$(pgrep -P "$(cat "$run/nginx.pid")" | head -n 1)"
kill_round "the nginx master" "$(cat "$run/nginx.pid")"
wait "$honest" || fail "the honest client failed: $(cat "$work/honest.out")"
echo "honest client: $(cat "$work/honest.out")"
last=$(honest_best)
expect_submit accepted "$ZINDREL_SECRET" $((last + 1)) "After"
expect_list "$((last + 1)) After" "$last Honest"
expect_stopped_by TERM

# every acknowledged submission is in the database
[ -s "$work/acknowledged" ] || fail "no submission was acknowledged"
php -r '$db = new PDO("sqlite:" . $argv[1]);
        foreach ($db->query("SELECT score FROM submissions WHERE name = CAST(\"Honest\" AS BLOB)") as $row)
            echo $row[0], "\n";' "$ZINDREL_VAR/scores.sqlite" | sort >"$work/stored"
lost=$(sort "$work/acknowledged" | comm -23 - "$work/stored")
[ -z "$lost" ] || fail "acknowledged but not stored: $(echo $lost)"
echo "$(wc -l <"$work/acknowledged") acknowledged submissions, all stored"
echo "score service after kills: ok"
