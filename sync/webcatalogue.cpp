#include "webcatalogue.h"

namespace pavora {

namespace {

const QString deleteAllText = QStringLiteral("DELETE FROM StokKarti WHERE FirmaId=:pId ; ");
// TRUNCATE would commit at once and could not be undone: the groups are emptied inside the transaction.
const QString emptyGroupsText = QStringLiteral("DELETE FROM grup; ");
const QString beginText = QStringLiteral("START TRANSACTION");
const QString commitText = QStringLiteral("COMMIT");
const QString rollbackText = QStringLiteral("ROLLBACK");
const QString erpGroupsText = QStringLiteral("SELECT  * From Grup  ");
const QString webGroupColumnsText = QStringLiteral("SELECT * FROM grup LIMIT 0");

QString quotedIdentifier(const QString& name)
{
    QString n = name;
    return u'`' + n.replace(u'`', QStringLiteral("``")) + u'`';
}

} // namespace

void WebCatalogue::deleteAll()
{
    Query& web = m_data.webStatement;
    web.setText(deleteAllText);
    web.bindText(QStringLiteral("pId"), m_host.firmNumber());
    web.execute();
    m_host.addLog(QStringLiteral("Tüm Ürünler Silindi."));
}

void WebCatalogue::sendGroups()
{
    // Everything is read before the web table is emptied, so a failing read loses nothing.
    Query& groups = m_data.erpGroups;
    groups.setText(erpGroupsText);
    groups.open();
    while (!groups.eof())
        groups.next();

    Query& web = m_data.webStatement;
    web.setText(webGroupColumnsText);
    web.open();
    const QStringList webColumns = web.result().columns();

    // The columns both tables carry, matched regardless of letter case: ERP column index, web name.
    const ResultSet& erp = groups.result();
    std::vector<std::pair<int, QString>> shared;
    for (int c = 0; c < erp.columnCount(); ++c) {
        for (const QString& w : webColumns) {
            if (w.compare(erp.columns().at(c), Qt::CaseInsensitive) == 0) {
                shared.emplace_back(c, w);
                break;
            }
        }
    }
    if (shared.empty())
        throw Error(QStringLiteral("Grup ve grup tablolarının ortak sütunu yok; gruplar gönderilemedi"));

    // One transaction: the web's groups are either all replaced or left as they were. (A table
    // without transactions keeps whatever was done before the failing row.)
    web.setText(beginText);
    web.execute();
    try {
        web.setText(emptyGroupsText);
        web.execute();
        m_host.addLog(QStringLiteral("Gruplar Gönderiliyor."));

        for (int r = 0; r < erp.rowCount(); ++r) {
            // A NULL cell is left out, so the web column takes its own default.
            QStringList columns, markers;
            QStringList values;
            for (const auto& [c, name] : shared) {
                if (erp.isNull(r, c))
                    continue;
                columns << quotedIdentifier(name);
                markers << QStringLiteral(":p%1").arg(markers.size() + 1);
                values << erp.text(r, c);
            }
            web.setText(QStringLiteral("INSERT INTO grup (%1) VALUES (%2)")
                            .arg(columns.join(u','), markers.join(u',')));
            for (qsizetype i = 0; i < values.size(); ++i)
                web.bindText(QStringLiteral("p%1").arg(i + 1), values.at(i));
            web.execute();
        }
        web.setText(commitText);
        web.execute();
    } catch (...) {
        rollBack(web);
        throw;
    }
}

void WebCatalogue::rollBack(Query& web)
{
    // Only on the session that holds the transaction: an implicit open would start another one.
    if (!web.connection().isOpen())
        return;
    try {
        web.setText(rollbackText);
        web.execute();
    } catch (const std::exception&) {
        // The server discards an unfinished transaction with its session; the caller's error is the
        // one to show.
        web.connection().close();
    }
}

} // namespace pavora
