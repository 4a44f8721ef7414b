#!/bin/bash
# score_service_attack.sh: 400 slow clients, each sending a request head a
# byte a second and coming back when the service closes it, held open for
# 15 s on loopback while an honest client reads the list and submits beside
# them: every honest request is answered 200 within a second, and each slow
# client is let go once its head has taken 10 s. After the
# attack the list holds the honest client's best and a signed submission is
# stored; a TERM then ends the service and everything it started.
# shellcheck source=score_service.sh
source "$(dirname "${BASH_SOURCE[0]}")/score_service.sh" || exit 1

SLOW_CLIENTS=400
SECONDS_OF_ATTACK=15

build_client
start_service
result=$(python3 "$source_dir/tests/programs/slow_attack.py" "${server#*:}" $SLOW_CLIENTS $SECONDS_OF_ATTACK \
    "$ZINDREL_SECRET") || fail "the attack could not be run: $result"
echo "$SLOW_CLIENTS slow clients: $result"
read -r _ total _ ok _ _ _ _ _ _ _ _ _ held _ last _ dropped <<<"$result"
[ "$held" -ge $((SLOW_CLIENTS * 9 / 10)) ] || fail "only $held slow clients were held open"
[ "$dropped" -ge $SLOW_CLIENTS ] || fail "only $dropped slow clients were let go"
[ "$total" -gt 0 ] && [ "$ok" = "$total" ] || fail "honest requests went unanswered: $result"
expect_list "$last Honest"
expect_submit accepted "$ZINDREL_SECRET" $((last + 1)) "After"
expect_list "$((last + 1)) After" "$last Honest"
expect_stopped_by TERM
echo "score service under attack: ok"
