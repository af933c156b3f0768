// Reading the server's general log. Each entry starts with a line of the form
//   "YYMMDD HH:MM:SS\t" or "\t\t", then the thread id right-aligned in six places, a blank, the command,
//   a tab and the argument;
// a statement with line breaks continues on the following lines as it was sent. Threads are tied to
// accounts by their Connect entries, which may lie before the offset a test asks from, so the file is
// parsed from its start and the parse is kept for the next call.
#include "testsupport.h"

#include <QFile>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <stdexcept>

namespace pavora::test {

namespace {

QString logPath()
{
    const QString path = qEnvironmentVariable("PAVORA_TEST_GENERAL_LOG");
    if (path.isEmpty())
        throw std::runtime_error("PAVORA_TEST_GENERAL_LOG is not set: run the tests through scripts/test");
    return path;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

const QSet<QByteArray>& knownCommands()
{
    static const QSet<QByteArray> commands{
        "Sleep",          "Quit",           "Init DB",        "Query",
        "Field List",     "Create DB",      "Drop DB",        "Refresh",
        "Shutdown",       "Statistics",     "Processlist",    "Connect",
        "Kill",           "Debug",          "Ping",           "Time",
        "Delayed insert", "Change user",    "Binlog Dump",    "Table Dump",
        "Connect Out",    "Register Slave", "Prepare",        "Execute",
        "Long Data",      "Close stmt",     "Reset stmt",     "Set option",
        "Fetch",          "Daemon",         "Unimpl get tid", "Reset connection",
        "Bulk_execute",   "Error"};
    return commands;
}

// Splits an entry's first line; false for a continuation line.
bool parseHead(const QByteArray& line, quint64* thread, QByteArray* command, QByteArray* argument)
{
    qsizetype i = 0;
    if (line.startsWith("\t\t")) {
        i = 2;
    } else if (line.size() > 16 && std::all_of(line.begin(), line.begin() + 6, isDigit) && line[6] == ' ' &&
               line[9] == ':' && line[12] == ':' && line[15] == '\t') {
        i = 16;
    } else {
        return false;
    }
    while (i < line.size() && line[i] == ' ')
        ++i;
    const qsizetype idStart = i;
    while (i < line.size() && isDigit(line[i]))
        ++i;
    if (i == idStart || i >= line.size() || line[i] != ' ')
        return false;
    const qsizetype tab = line.indexOf('\t', i + 1);
    if (tab < 0)
        return false;
    const QByteArray name = line.mid(i + 1, tab - i - 1);
    if (!knownCommands().contains(name))
        return false;
    *thread = line.mid(idStart, i - idStart).toULongLong();
    *command = name;
    *argument = line.mid(tab + 1);
    return true;
}

struct ParsedLog
{
    QString path;
    qint64 parsedTo = 0;
    QHash<quint64, QString> users;
    QList<LogEntry> entries;

    void update()
    {
        const QString current = logPath();
        QFile file(current);
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error(
                QStringLiteral("cannot read %1: %2").arg(current, file.errorString()).toStdString());
        if (current != path || file.size() < parsedTo)
            *this = ParsedLog();
        path = current;
        if (!file.seek(parsedTo))
            throw std::runtime_error("cannot seek in the general log");
        QByteArray data = file.readAll();
        const qsizetype end = data.lastIndexOf('\n');
        if (end < 0)
            return; // a line still being written is taken next time
        data.truncate(end + 1);

        qsizetype start = 0;
        while (start < data.size()) {
            const qsizetype newline = data.indexOf('\n', start);
            const QByteArray line = data.mid(start, newline - start);
            quint64 thread = 0;
            QByteArray command, argument;
            if (parseHead(line, &thread, &command, &argument)) {
                LogEntry entry;
                entry.offset = parsedTo + start;
                entry.thread = thread;
                entry.command = QString::fromLatin1(command);
                entry.text = QString::fromUtf8(argument);
                if ((command == "Connect" || command == "Change user") &&
                    !entry.text.startsWith(QLatin1String("Access denied"))) {
                    // "user@host on db using Socket"
                    const qsizetype at = entry.text.indexOf(QLatin1Char('@'));
                    if (at > 0)
                        users.insert(thread, entry.text.left(at));
                }
                entry.user = users.value(thread);
                entries.append(entry);
            } else if (!entries.isEmpty()) {
                entries.last().text += QLatin1Char('\n') + QString::fromUtf8(line);
            }
            start = newline + 1;
        }
        parsedTo += data.size();
    }
};

ParsedLog& parsedLog()
{
    static ParsedLog log;
    return log;
}

} // namespace

qint64 generalLogSize()
{
    QFile file(logPath());
    if (!file.exists())
        throw std::runtime_error("the general log does not exist");
    return file.size();
}

QList<LogEntry> generalLogEntries(qint64 fromOffset)
{
    ParsedLog& log = parsedLog();
    log.update();
    const auto first = std::lower_bound(log.entries.cbegin(), log.entries.cend(), fromOffset,
                                        [](const LogEntry& e, qint64 offset) { return e.offset < offset; });
    return QList<LogEntry>(first, log.entries.cend());
}

QStringList generalLogStatements(const QString& user, qint64 fromOffset)
{
    QStringList statements;
    for (const LogEntry& entry : generalLogEntries(fromOffset)) {
        if (entry.user == user &&
            (entry.command == QLatin1String("Query") || entry.command == QLatin1String("Prepare") ||
             entry.command == QLatin1String("Execute")))
            statements << entry.text;
    }
    return statements;
}

QString asLogged(const QString& sent)
{
    // The server's own test: ASCII white space only.
    const auto isSpace = [](QChar c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); };
    qsizetype begin = 0;
    qsizetype end = sent.size();
    while (begin < end && isSpace(sent.at(begin)))
        ++begin;
    while (end > begin && (isSpace(sent.at(end - 1)) || sent.at(end - 1) == QLatin1Char(';')))
        --end;
    return sent.mid(begin, end - begin);
}

} // namespace pavora::test
