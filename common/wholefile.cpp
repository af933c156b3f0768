#include "wholefile.h"
#include "error.h"

namespace pavora {

WholeFile::WholeFile(const QString& path) : m_path(path), m_file(path)
{
    // Writing over the old file in place would leave it cut when the write fails.
    m_file.setDirectWriteFallback(false);
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw Error(QStringLiteral("Cannot create file \"%1\". %2").arg(m_path, m_file.errorString()));
}

void WholeFile::write(const QByteArray& piece)
{
    // A short count carries no reason; writing the rest again gives the system's error for it.
    for (qsizetype done = 0; done < piece.size();) {
        const qint64 n = m_file.write(piece.constData() + done, piece.size() - done);
        if (n <= 0)
            fail();
        done += qsizetype(n);
    }
}

void WholeFile::commit()
{
    if (!m_file.commit())
        fail();
}

void WholeFile::fail()
{
    const QString reason = m_file.errorString();
    m_file.cancelWriting();
    throw Error(QStringLiteral("Cannot write file \"%1\". %2").arg(m_path, reason));
}

} // namespace pavora
