# A private MariaDB server in a folder of its own: no system service, no system configuration,
# its own socket and a free port on 127.0.0.1. Used by scripts/test and the demo and bench scripts.
#
#   pavora_db_start DIR    initialise DIR/data and start the server; sets and exports
#                          PAVORA_DB_DIR PAVORA_DB_PID PAVORA_DB_PORT PAVORA_DB_SOCKET PAVORA_DB_GENERAL_LOG
#   pavora_db_launch PORT  (re)start the server of PAVORA_DB_DIR on PORT, e.g. after pavora_db_stop
#   pavora_db_sql SQL      run SQL as root over the socket (root has an empty password)
#   pavora_db_stop         stop the server by its pid (bounded wait, then SIGKILL)
#
# Extra server options may be given in the array PAVORA_DB_EXTRA_ARGS before the start.
# shellcheck shell=bash

# shellcheck source=scripts/lib/process.sh
source "$(dirname "${BASH_SOURCE[0]}")/process.sh"

# A port on 127.0.0.1 that nothing answers on right now. The server start retries on a lost race.
pavora_free_port() {
    local port i
    for ((i = 0; i < 100; i++)); do
        port=$((20000 + RANDOM % 40000))
        if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
            echo "$port"
            return 0
        fi
    done
    echo "no free port found" >&2
    return 1
}

pavora_db_sql() {
    mariadb --no-defaults --socket="$PAVORA_DB_SOCKET" -uroot --batch --skip-column-names -e "$1"
}

pavora_db_ping() {
    mariadb-admin --no-defaults --socket="$PAVORA_DB_SOCKET" -uroot --connect-timeout=2 ping >/dev/null 2>&1
}

pavora_db_start() {
    local dir=$1 attempt port rc
    mkdir -p "$dir"
    PAVORA_DB_DIR=$(cd "$dir" && pwd)
    PAVORA_DB_SOCKET=$PAVORA_DB_DIR/mariadb.sock
    PAVORA_DB_GENERAL_LOG=$PAVORA_DB_DIR/general.log
    export PAVORA_DB_DIR PAVORA_DB_SOCKET PAVORA_DB_GENERAL_LOG

    # A temporary folder of its own: the bootstrap's and the server's temporary tables stay out of
    # the shared /tmp.
    mkdir -p "$PAVORA_DB_DIR/tmp"
    if ! mariadb-install-db --no-defaults --user=root --datadir="$PAVORA_DB_DIR/data" \
        --tmpdir="$PAVORA_DB_DIR/tmp" --auth-root-authentication-method=normal --skip-test-db \
        >"$PAVORA_DB_DIR/install.log" 2>&1; then
        cat "$PAVORA_DB_DIR/install.log" >&2
        return 1
    fi

    for ((attempt = 1; attempt <= 5; attempt++)); do
        port=$(pavora_free_port)
        : >"$PAVORA_DB_DIR/error.log"
        rc=0
        pavora_db_launch "$port" || rc=$?
        ((rc != 0)) || return 0
        ((rc != 2)) || return 1
        if grep -qE 'Address already in use|Bind on TCP/IP port' "$PAVORA_DB_DIR/error.log"; then
            continue # another process took the port in between: take another one
        fi
        echo "MariaDB failed to start:" >&2
        tail -n 30 "$PAVORA_DB_DIR/error.log" >&2
        return 1
    done
    echo "MariaDB found no free port" >&2
    return 1
}

# Starts the server of PAVORA_DB_DIR (initialised by pavora_db_start) on PORT and waits until it
# answers: returns 0 then, 1 when the server ended (its error.log says why), 2 when it did not answer
# (it is stopped). After pavora_db_stop, `pavora_db_launch "$PAVORA_DB_PORT"` restarts the same server.
pavora_db_launch() {
    local port=$1 i
    mariadbd --no-defaults --user=root --datadir="$PAVORA_DB_DIR/data" \
        --socket="$PAVORA_DB_SOCKET" --pid-file="$PAVORA_DB_DIR/mariadbd.pid" --tmpdir="$PAVORA_DB_DIR/tmp" \
        --port="$port" --bind-address=127.0.0.1 --log-error="$PAVORA_DB_DIR/error.log" \
        --skip-log-bin --character-set-server=utf8mb4 --collation-server=utf8mb4_general_ci \
        --general-log=1 --general-log-file="$PAVORA_DB_GENERAL_LOG" --userstat=1 \
        ${PAVORA_DB_EXTRA_ARGS[@]+"${PAVORA_DB_EXTRA_ARGS[@]}"} </dev/null >/dev/null 2>&1 &
    PAVORA_DB_PID=$!
    PAVORA_DB_PORT=$port
    export PAVORA_DB_PID PAVORA_DB_PORT

    # Ready after a fraction of a second; give a slow machine up to 60 s.
    for ((i = 0; i < 600; i++)); do
        pavora_pid_alive "$PAVORA_DB_PID" || break
        pavora_db_ping && return 0
        sleep 0.1
    done

    if pavora_pid_alive "$PAVORA_DB_PID"; then
        echo "MariaDB did not answer within 60 s" >&2
        pavora_db_stop
        return 2
    fi
    wait "$PAVORA_DB_PID" 2>/dev/null || true
    PAVORA_DB_PID=
    return 1
}

pavora_db_stop() {
    local pid=${PAVORA_DB_PID:-}
    PAVORA_DB_PID=
    pavora_stop_pid "$pid" MariaDB 30
}
