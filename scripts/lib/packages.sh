# Debian packages the project needs, and their installation when missing.
# shellcheck shell=bash

# shellcheck disable=SC2034 # used by the scripts that source this file
PAVORA_PACKAGES=(
    qt6-base-dev libgl-dev qt6-translations-l10n
    unixodbc unixodbc-dev odbc-mariadb tdsodbc
    libmariadb-dev mariadb-server mariadb-client
    libcurl4-openssl-dev
    xvfb xauth
    cmake g++ ninja-build pkg-config
)

pavora_package_installed() {
    dpkg -s "$1" 2>/dev/null | grep -q '^Status: install ok installed$'
}

# pavora_require_packages PKG...: installs the packages that are not installed yet. The package
# lists are refreshed only when something has to be installed, so a re-run costs a few dpkg calls.
pavora_require_packages() {
    local missing=() p
    for p in "$@"; do
        pavora_package_installed "$p" || missing+=("$p")
    done
    ((${#missing[@]} == 0)) && return 0
    if ((EUID != 0)); then
        echo "missing packages: ${missing[*]} (run as root, or install them first)" >&2
        return 1
    fi
    echo "installing: ${missing[*]}" >&2
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
}
