# Process helpers that need nothing beyond /proc (procps may be missing on a minimal system).
# shellcheck shell=bash

# True while the process exists and is not a zombie.
pavora_pid_alive() {
    local state
    state=$(cut -d' ' -f3 "/proc/$1/stat" 2>/dev/null) || return 1
    [[ -n $state && $state != Z ]]
}

pavora_children() {
    local stat fields
    for stat in /proc/[0-9]*/stat; do
        { read -ra fields <"$stat"; } 2>/dev/null || continue
        # pid (comm) state ppid: a comm with blanks would shift the fields, so match on the ppid
        # that follows the closing parenthesis.
        [[ ${fields[*]} =~ \)\ [A-Za-z]\ $1\  ]] && echo "${fields[0]}"
    done
}

# Sends SIGTERM to a process and all its descendants, children first, so each parent can still
# reap its own.
pavora_kill_tree() {
    local child
    for child in $(pavora_children "$1"); do
        pavora_kill_tree "$child"
    done
    kill -TERM "$1" 2>/dev/null || true
}

# The one way the scripts stop a process they started: SIGTERM, up to SECONDS (default 5) for it to
# end, then SIGKILL; reaped when it is a child of this shell. Nothing for an empty or ended pid.
#   pavora_stop_pid PID NAME [SECONDS]
pavora_stop_pid() {
    local pid=$1 name=$2 seconds=${3:-5} i
    [[ -n $pid ]] || return 0
    if pavora_pid_alive "$pid"; then
        kill -TERM "$pid" 2>/dev/null || true
        for ((i = 0; i < seconds * 10; i++)); do
            pavora_pid_alive "$pid" || break
            sleep 0.1
        done
        if pavora_pid_alive "$pid"; then
            echo "$name (pid $pid) did not stop within $seconds s; killing it" >&2
            kill -KILL "$pid" 2>/dev/null || true
        fi
    fi
    wait "$pid" 2>/dev/null || true
}
