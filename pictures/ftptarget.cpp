#include "ftptarget.h"

#include "error.h"

#include <QUrl>

namespace pavora {

FtpTarget parseFtpTarget(const QString& server)
{
    const QString text = server.trimmed();
    if (text.isEmpty())
        throw Error(QStringLiteral("FTP sunucusu girilmemiş."));
    FtpTarget target;
    QString rest = text;
    const int scheme = text.indexOf(QLatin1String("://"));
    if (scheme >= 0) {
        const QString name = text.left(scheme).toLower();
        if (name == u"ftp")
            target.security = FtpTarget::Security::Plain;
        else if (name == u"ftps")
            target.security = FtpTarget::Security::ImplicitTls;
        else
            throw Error(
                QStringLiteral("FTP sunucusu desteklenmeyen biçimde: %1 (ftp:// veya ftps:// olabilir)")
                    .arg(text));
        rest = text.mid(scheme + 3);
    }
    const int slash = rest.indexOf(u'/');
    const QString authority = slash < 0 ? rest : rest.left(slash);
    QString path = slash < 0 ? QString() : rest.mid(slash + 1);
    // A user name or password inside the URL would end up in the state file and in messages: the tab
    // has fields of its own for them.
    const QUrl check(QStringLiteral("ftp://") + authority);
    if (authority.isEmpty() || authority.contains(u'@') || !check.isValid() || check.host().isEmpty())
        throw Error(QStringLiteral("FTP sunucusu geçersiz: %1").arg(text));
    if (scheme >= 0) // a URL's path may come percent-encoded already
        path = QUrl::fromPercentEncoding(path.toUtf8());
    while (path.endsWith(u'/'))
        path.chop(1);
    const QString scheme_ = target.security == FtpTarget::Security::ImplicitTls ? QStringLiteral("ftps://")
                                                                                : QStringLiteral("ftp://");
    QString url = scheme_ + authority + u'/';
    if (!path.isEmpty()) {
        // Each folder name percent-encoded, the slashes between them kept.
        QStringList parts;
        for (const QString& part : path.split(u'/'))
            parts << QString::fromLatin1(QUrl::toPercentEncoding(part));
        url += parts.join(u'/') + u'/';
    }
    target.folderUrl = url;
    return target;
}

} // namespace pavora
