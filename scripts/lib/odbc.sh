# A private unixODBC configuration: driver and data-source files in a folder of our own, selected
# through ODBCSYSINI and ODBCINI, so the system's files stay untouched.
#
#   pavora_odbc_write DIR PORT [DSN DATABASE USER PASSWORD]
#       writes DIR/odbcinst.ini (drivers "MariaDB Unicode" and "FreeTDS") and DIR/odbc.ini with one
#       data source (default PavoraErp on pavora_erp as erp/erp) for the MariaDB server on
#       127.0.0.1:PORT; exports ODBCSYSINI and ODBCINI.
#       With PAVORA_ODBC_STATEMENT_TIMEOUT=N (seconds) set, every session of the data source acts as a
#       SQL Server session does where the tests need it (see pavora_odbc_sqlserver_like).
# shellcheck shell=bash

# The driver library a package installed, wherever its architecture put it.
pavora_odbc_driver_file() {
    local file
    file=$(dpkg -L "$1" 2>/dev/null | grep -m1 "/$2\$") || true
    if [[ -z $file || ! -f $file ]]; then
        echo "ODBC driver $2 not found in package $1" >&2
        return 1
    fi
    echo "$file"
}

# The session settings that make MariaDB keep SQL Server's rules: a statement time-out that ends the
# statement and leaves the session and its transaction alive (max_statement_time, error 1969; SQL
# Server's query time-out does the same, its XACT_ABORT being off by default), and reads inside a
# transaction that wait on a writer's lock, as SQL Server's READ COMMITTED does (MariaDB's default,
# REPEATABLE READ, reads a snapshot instead). Reads in autocommit mode stay non-locking.
pavora_odbc_sqlserver_like() {
    echo "SET SESSION max_statement_time=$1, SESSION tx_isolation='SERIALIZABLE'"
}

pavora_odbc_write() {
    local dir=$1 port=$2 dsn=${3:-PavoraErp} database=${4:-pavora_erp} user=${5:-erp} password=${6:-erp}
    local maodbc tdsodbc
    maodbc=$(pavora_odbc_driver_file odbc-mariadb libmaodbc.so)
    tdsodbc=$(pavora_odbc_driver_file tdsodbc libtdsodbc.so)
    mkdir -p "$dir"
    cat >"$dir/odbcinst.ini" <<INI
[MariaDB Unicode]
Description = MariaDB Connector/ODBC (Unicode)
Driver = $maodbc

[FreeTDS]
Description = FreeTDS (SQL Server)
Driver = $tdsodbc
INI
    cat >"$dir/odbc.ini" <<INI
[$dsn]
Description = Pavora ERP stand-in on the private MariaDB
Driver = MariaDB Unicode
SERVER = 127.0.0.1
PORT = $port
DATABASE = $database
USER = $user
PASSWORD = $password
CHARSET = utf8mb4
INI
    if [[ -n ${PAVORA_ODBC_STATEMENT_TIMEOUT:-} ]]; then
        echo "INITSTMT = $(pavora_odbc_sqlserver_like "$PAVORA_ODBC_STATEMENT_TIMEOUT")" >>"$dir/odbc.ini"
    fi
    ODBCSYSINI=$(cd "$dir" && pwd)
    ODBCINI=$ODBCSYSINI/odbc.ini
    export ODBCSYSINI ODBCINI
}
