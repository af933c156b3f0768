# The common start of every script in scripts/: strict mode, $root (the repository) and the helper
# libraries, which only define functions and package lists. A script starts with
#   source "$(dirname "${BASH_SOURCE[0]}")/lib/preamble.sh"
# shellcheck shell=bash
# shellcheck disable=SC2034 # root is for the script that sources this
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
for pavora_lib in process packages mariadb odbc accounts build fonts tls ftp windows xvfb; do
    # shellcheck source=/dev/null
    source "$root/scripts/lib/$pavora_lib.sh"
done
unset pavora_lib
