#!/bin/bash
# score_service_pgsql.sh: the service checks of score_service.sh with the
# scores in PostgreSQL, reached through the DSN setting: a throw-away cluster
# in a temporary directory, started here on loopback and stopped at the end.
# shellcheck source=score_service.sh
source "$(dirname "${BASH_SOURCE[0]}")/score_service.sh" || exit 1

pg_bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
[ -x "$pg_bin/initdb" ] || fail "PostgreSQL is not installed"

# PostgreSQL refuses to run as root: the cluster then belongs to "postgres"
as_pg() {
    if [ "$(id -u)" = 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}

start_postgres() {
    local data=$work/pg/data pg_port
    pg_port=$(free_port)
    mkdir -p "$work/pg"
    [ "$(id -u)" = 0 ] && chown postgres: "$work/pg"
    as_pg "$pg_bin/initdb" -D "$data" -U zindrel -A trust --no-sync >"$work/initdb.log" 2>&1 ||
        fail "initdb failed"
    # the data directory's pid file names the server that pg_ctl stops
    at_exit "as_pg '$pg_bin/pg_ctl' -D '$data' -m immediate -w stop >/dev/null 2>&1"
    as_pg "$pg_bin/pg_ctl" -D "$data" -l "$work/pg/server.log" -w -t 60 \
        -o "-p $pg_port -k $work/pg -c listen_addresses=127.0.0.1 -c fsync=off" start >/dev/null ||
        { cat "$work/pg/server.log"; fail "PostgreSQL did not start"; }
    as_pg "$pg_bin/createdb" -h 127.0.0.1 -p "$pg_port" -U zindrel zindrel || fail "createdb failed"
    export ZINDREL_DSN="pgsql:host=127.0.0.1;port=$pg_port;dbname=zindrel"
    export ZINDREL_DB_USER=zindrel
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
    build_client
    start_postgres
    start_service
    check_service
    # the scores are in PostgreSQL, not in a local SQLite file
    [ ! -e "$ZINDREL_VAR/scores.sqlite" ] || fail "an SQLite database was created"
    echo "score service (nginx + php-fpm, PostgreSQL): ok"
fi
