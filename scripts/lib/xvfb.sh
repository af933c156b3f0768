# A virtual X screen of our own, for programs that need a real display.
#
#   pavora_xvfb_start DIR    start Xvfb on a free display (its log in DIR); sets PAVORA_XVFB_PID and
#                            exports DISPLAY; the screen is PAVORA_XVFB_SCREEN (default 1280x900x24)
#   pavora_xvfb_stop         stop it by its pid
# shellcheck shell=bash

# shellcheck source=scripts/lib/process.sh
source "$(dirname "${BASH_SOURCE[0]}")/process.sh"

pavora_xvfb_start() {
    local dir=$1 i
    mkdir -p "$dir"
    : >"$dir/display"
    # Xvfb names its display on fd 3 once it accepts clients.
    Xvfb -displayfd 3 -screen 0 "${PAVORA_XVFB_SCREEN:-1280x900x24}" -nolisten tcp 3>"$dir/display" >"$dir/xvfb.log" 2>&1 &
    PAVORA_XVFB_PID=$!
    for ((i = 0; i < 100; i++)); do
        [[ -s $dir/display ]] && break
        if ! pavora_pid_alive "$PAVORA_XVFB_PID"; then
            cat "$dir/xvfb.log" >&2
            return 1
        fi
        sleep 0.1
    done
    if [[ ! -s $dir/display ]]; then
        echo "Xvfb did not start within 10 s" >&2
        return 1
    fi
    DISPLAY=:$(head -n1 "$dir/display")
    export DISPLAY
    unset WAYLAND_DISPLAY
}

pavora_xvfb_stop() {
    local pid=${PAVORA_XVFB_PID:-}
    [[ -n $pid ]] || return 0
    PAVORA_XVFB_PID=
    pavora_stop_pid "$pid" Xvfb
}
