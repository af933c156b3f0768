# The project's databases and accounts on a private server started by mariadb.sh:
#   pavora_erp  erp/erp        the ERP stand-in, reached through the ODBC data source
#   pavora_web  web/web        the web shop database
#   e4_yzigcyh  e4_yzigcyh     the web connection's built-in start account
# Each account is 'user'@'localhost', which also matches clients coming from 127.0.0.1.
# shellcheck shell=bash

pavora_db_create_accounts() {
    pavora_db_sql "
        CREATE DATABASE IF NOT EXISTS pavora_erp CHARACTER SET utf8mb4 COLLATE utf8mb4_turkish_ci;
        CREATE DATABASE IF NOT EXISTS pavora_web CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci;
        CREATE DATABASE IF NOT EXISTS e4_yzigcyh CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci;
        CREATE USER IF NOT EXISTS 'erp'@'localhost' IDENTIFIED BY 'erp';
        CREATE USER IF NOT EXISTS 'web'@'localhost' IDENTIFIED BY 'web';
        CREATE USER IF NOT EXISTS 'e4_yzigcyh'@'localhost' IDENTIFIED BY '4t#wpRhLXX';
        GRANT ALL PRIVILEGES ON pavora_erp.* TO 'erp'@'localhost';
        GRANT ALL PRIVILEGES ON pavora_web.* TO 'web'@'localhost';
        GRANT ALL PRIVILEGES ON e4_yzigcyh.* TO 'e4_yzigcyh'@'localhost';
        GRANT ALL PRIVILEGES ON *.* TO 'root'@'localhost' WITH GRANT OPTION;
        FLUSH PRIVILEGES;"
}
