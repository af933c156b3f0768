# Private FTP servers for the picture uploads (scripts/lib/ftpserver.py, Debian's python3-pyftpdlib):
#
#   pavora_ftp_start DIR [--tls CERT KEY]   serves DIR/root on a free port of 127.0.0.1 (or of
#                                           PAVORA_FTP_ADDRESS), restarted whenever it ends (a test kills
#                                           it mid-upload through DIR/kill-next-upload); sets
#                                           PAVORA_FTP_PORT, PAVORA_FTP_PASV_FIRST, PAVORA_FTP_PASV_LAST,
#                                           PAVORA_FTP_ROOT, PAVORA_FTP_PID (the supervisor loop)
#   pavora_ftp_stop PID                     ends that loop and its server
# shellcheck shell=bash

PAVORA_FTP_PACKAGES=(python3-pyftpdlib python3-openssl)

# A free TCP port of 127.0.0.1 followed by COUNT more free ones, for the control and passive ports.
pavora_ftp_free_ports() {
    /usr/bin/python3 - "$1" <<'PY'
import random, socket, sys
count = int(sys.argv[1])
for _ in range(200):
    base = random.randint(20000, 60000 - count)
    socks = []
    try:
        for p in range(base, base + count + 1):
            s = socket.socket()
            s.bind(("127.0.0.1", p))
            socks.append(s)
    except OSError:
        continue
    finally:
        for s in socks:
            s.close()
    print(base)
    break
PY
}

pavora_ftp_start() {
    local dir=$1 base lib address=${PAVORA_FTP_ADDRESS:-127.0.0.1}
    shift
    lib=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
    mkdir -p "$dir/root"
    base=$(pavora_ftp_free_ports 20)
    (
        # The server gets up again after a kill, on the same ports, until the loop itself is ended.
        trap 'kill -TERM "$server" 2>/dev/null; exit 0' TERM
        while :; do
            /usr/bin/python3 "$lib/ftpserver.py" "$dir/root" "$address" "$base" $((base + 1)) $((base + 20)) \
                --kill-marker "$dir/kill-next-upload" "$@" >>"$dir/server.log" 2>&1 &
            server=$!
            wait "$server" || true
            sleep 0.1
        done
    ) &
    PAVORA_FTP_PID=$!
    PAVORA_FTP_PORT=$base
    PAVORA_FTP_PASV_FIRST=$((base + 1))
    PAVORA_FTP_PASV_LAST=$((base + 20))
    PAVORA_FTP_ROOT=$dir/root
    local i
    for ((i = 0; i < 100; i++)); do
        /usr/bin/python3 -c "import socket; socket.create_connection(('$address', $base), 0.2)" 2>/dev/null &&
            return 0
        sleep 0.1
    done
    echo "FTP server on port $base did not start; see $dir/server.log" >&2
    return 1
}

pavora_ftp_stop() {
    [[ -n ${1:-} ]] || return 0
    pavora_kill_tree "$1"
    wait "$1" 2>/dev/null || true
}
