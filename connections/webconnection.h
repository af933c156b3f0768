#pragma once

#include "connection.h"

#include <QString>

struct st_mysql;

namespace pavora {

// The web account copied from the settings at every load.
struct WebLogin
{
    QString SrvName;
    QString SrvUser;
    QString SrvPass;
    QString SrvDB;
};

// The web database over MariaDB Connector/C. Parameters are substituted on the client as escaped
// literals, so every statement costs exactly one round trip. utf8mb4, SSL off, the client's default
// port, and connect/read/write timeouts so that a dead server cannot hold the window for ever.
class WebConnection : public Connection
{
public:
    WebConnection();
    ~WebConnection() override;

    struct Params
    {
        QString server;
        QString database;
        QString user;
        QString password;
    };
    // Takes effect at the next open.
    void setParams(const Params& p) { m_params = p; }
    const Params& params() const { return m_params; }

    void run(const SqlText& sql, const std::vector<ParamValue>& values, ResultSet* result) override;

    // The statement text exactly as sent to the server, with the values substituted.
    QString substitute(const SqlText& sql, const std::vector<ParamValue>& values) const;

protected:
    void doOpen() override;
    void doClose() override;

private:
    [[noreturn]] void fail();
    Params m_params;
    st_mysql* m_mysql = nullptr;
};

} // namespace pavora
