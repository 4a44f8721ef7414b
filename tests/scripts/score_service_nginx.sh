#!/bin/bash
# score_service_nginx.sh: the service checks of score_service.sh behind nginx
# and php-fpm, configured from the shipped templates in server/deploy/ and
# started here on loopback: production must speak what the game's client
# expects (a length on every reply, never chunks).
# shellcheck source=score_service.sh
source "$(dirname "${BASH_SOURCE[0]}")/score_service.sh" || exit 1

fpm=$(ls /usr/sbin/php-fpm* 2>/dev/null | sort -V | tail -n 1)
[ -x "$fpm" ] || fail "php-fpm is not installed"
command -v nginx >/dev/null || [ -x /usr/sbin/nginx ] || fail "nginx is not installed"
nginx=$(command -v nginx || echo /usr/sbin/nginx)

# Render the shipped templates into $work, wrapped in the minimal global
# configuration of each program, and start both in the foreground.
start_nginx_fpm() {
    local deploy=$source_dir/server/deploy user group root_flag=()
    user=$(id -un)
    group=$(id -gn)
    port=$(free_port)
    socket=$work/fpm.sock
    [ "$(id -u)" = 0 ] && root_flag=(-R)

    {
        printf '[global]\npid = %s\nerror_log = %s\ndaemonize = no\n' "$work/fpm.pid" "$work/fpm.log"
        "$deploy/render.sh" "$deploy/php-fpm-pool.conf.in" USER="$user" GROUP="$group" SOCKET_OWNER="$user" \
            FPM_SOCKET="$socket" VAR_DIR="$ZINDREL_VAR"
    } >"$work/php-fpm.conf" || fail "cannot render the php-fpm pool"
    "$deploy/render.sh" "$deploy/nginx-site.conf.in" LISTEN="127.0.0.1:$port" SERVER_NAME=localhost \
        SERVER_DIR="$source_dir/server" VAR_DIR="$ZINDREL_VAR" FPM_SOCKET="$socket" >"$work/site.conf" ||
        fail "cannot render the nginx site"
    cat >"$work/nginx.conf" <<EOF
$([ "$(id -u)" = 0 ] && echo "user $user $group;")
worker_processes 2;
pid $work/nginx.pid;
error_log $work/nginx.log;
events { worker_connections 256; }
http {
    access_log off;
    client_body_temp_path $work/nginx-body;
    fastcgi_temp_path $work/nginx-fastcgi;
    proxy_temp_path $work/nginx-proxy;
    uwsgi_temp_path $work/nginx-uwsgi;
    scgi_temp_path $work/nginx-scgi;
    include $work/site.conf;
}
EOF

    php "$source_dir/server/bin/setup.php" >/dev/null || fail "setup failed"
    "$fpm" "${root_flag[@]}" -F -y "$work/php-fpm.conf" >>"$work/fpm.log" 2>&1 &
    started+=($!)
    "$nginx" -p "$work" -c "$work/nginx.conf" -g 'daemon off;' >>"$work/nginx.log" 2>&1 &
    started+=($!)
    for _ in $(seq 100); do [ -S "$socket" ] && break; sleep 0.1; done
    wait_for_port "$port"
    server=127.0.0.1:$port
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
    build_client
    start_nginx_fpm
    check_service
    echo "score service (nginx + php-fpm, SQLite): ok"
fi
