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
