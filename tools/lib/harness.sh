# harness.sh: what every script that starts programs shares: scratch
# directories, an X server of its own, the local score service on a free
# loopback port, bounded waits, and an exit that ends, by pid, all that the
# script started and removes its scratch directories. Sourced, not run:
#   . "$root/tools/lib/harness.sh"
# The caller may set LIMIT (seconds any one wait may take, default 90) and
# define fail MESSAGE (the default prints "FAIL: MESSAGE" and exits 1).
# shellcheck shell=bash

harness_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

fail() {
    echo "FAIL: $*"
    exit 1
}

# waiting WHAT: called as a wait starts; a caller may print it
waiting() { :; }

# ---- the exit ----

# What the exit undoes, newest first: commands to run, variables naming the
# pids to end (read at exit, so a script clears one once it has waited for
# that process), and paths to remove.
harness_hooks=() harness_pid_vars=() harness_signals=() harness_paths=()
harness_status=0

# at_exit COMMAND: run (eval'd) at exit, before the processes are ended;
# $harness_status holds the script's exit status
at_exit() { harness_hooks+=("$1"); }

# stop_at_exit VAR [SIGNAL]: at exit, end the process whose pid $VAR holds then
stop_at_exit() { harness_pid_vars+=("$1") harness_signals+=("${2:-TERM}"); }

# remove_at_exit PATH
remove_at_exit() { harness_paths+=("$1"); }

# stop_pid PID [SIGNAL]: end a process this shell started and reap it
stop_pid() {
    [ -n "$1" ] || return 0
    kill -"${2:-TERM}" "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
}

harness_exit() {
    harness_status=$?
    set +eu
    local i pid
    for ((i = ${#harness_hooks[@]} - 1; i >= 0; i--)); do eval "${harness_hooks[$i]}"; done
    for ((i = ${#harness_pid_vars[@]} - 1; i >= 0; i--)); do
        pid=${!harness_pid_vars[$i]:-}
        [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null && stop_pid "$pid" "${harness_signals[$i]}"
    done
    for ((i = ${#harness_paths[@]} - 1; i >= 0; i--)); do rm -rf "${harness_paths[$i]}"; done
    exit "$harness_status"
}
trap harness_exit EXIT

# make_work: a new directory in $work, removed at exit. Others may pass
# through it (not list it): the score service's workers run as nobody.
make_work() {
    work=$(mktemp -d)
    chmod 711 "$work"
    remove_at_exit "$work"
}

# ---- bounded waits ----

# wait_until MESSAGE COMMAND...: until COMMAND succeeds, polling; fails with
# MESSAGE after LIMIT seconds
wait_until() {
    local message=$1 deadline=$((SECONDS + ${LIMIT:-90}))
    shift
    until "$@"; do
        [ $SECONDS -lt $deadline ] || fail "$message"
        sleep 0.1
    done
}

# listening PORT: something accepts connections on the loopback port
listening() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

# running PID: the process exists and is no zombie
running() {
    local state
    state=$(awk '/^State:/ { print $2 }' "/proc/$1/status" 2>/dev/null) || return 1
    [ -n "$state" ] && [ "$state" != Z ]
}
ended() { ! running "$1"; }

# wait_ended PID MESSAGE: until the process has ended; fails with MESSAGE
# after LIMIT seconds. Reaping it is left to the caller, who wants its status.
wait_ended() { wait_until "$2" ended "$1"; }

# ---- the display ----

# start_display [WxH]: an X server of our own (default 1280x1024), so that no
# pointer or keyboard is shared with another test's windows; -displayfd lets
# Xvfb pick a free display number, -noreset keeps it up between clients.
# Sets and exports DISPLAY.
xvfb_pid="" screen_size=""
stop_at_exit xvfb_pid
display_number_written() {
    kill -0 "$xvfb_pid" 2>/dev/null || fail "Xvfb did not start"
    [ -s "$1" ]
}
start_display() {
    screen_size=${1:-1280x1024}
    local number
    number=$(mktemp)
    remove_at_exit "$number"
    Xvfb -displayfd 3 -screen 0 "${screen_size}x24" -noreset -nolisten tcp 3>"$number" >/dev/null 2>&1 &
    xvfb_pid=$!
    waiting "Xvfb's display number"
    wait_until "Xvfb did not start" display_number_written "$number"
    DISPLAY=":$(head -n 1 "$number")"
    export DISPLAY
}

# The pointer into the screen's far corner, outside windows opened at the
# top left: under the pointer, every window the other tests open and close
# would send a window a stray motion to where it is.
park_pointer() { xdotool mousemove $((${screen_size%x*} - 1)) $((${screen_size#*x} - 1)); }

# ---- the local high-score service ----

# free_port: a loopback port that nothing listened on a moment ago
free_port() {
    # shellcheck disable=SC2016  # PHP code, not shell
    php -r '$s = stream_socket_server("tcp://127.0.0.1:0"); echo explode(":", stream_socket_get_name($s, false))[1];'
}

# list_answers URL: the service at URL serves its list
list_answers() {
    # shellcheck disable=SC2016
    php -r 'exit(@file_get_contents($argv[1]) === false ? 1 : 0);' "$1/highscores.txt"
}

# start_service LOG [CHECKOUT]: server/run.sh of this checkout (or CHECKOUT)
# on a free loopback port, with the caller's ZINDREL_VAR and ZINDREL_SECRET,
# its output into LOG; sets service_pid, service_port and service (the URL)
# and waits until the list answers. Ended at exit unless stop_service ends it first.
service_pid=""
stop_at_exit service_pid
start_service() {
    service_port=$(free_port)
    "${2:-$harness_root}/server/run.sh" "$service_port" >"$1" 2>&1 &
    service_pid=$!
    service="http://127.0.0.1:$service_port/Zindrel"
    waiting "the score service on port $service_port"
    wait_until "the score service did not answer" list_answers "$service"
}

stop_service() {
    stop_pid "$service_pid"
    service_pid=""
}
