#include "ansitext.h"

#include <QList>
#include <QStringDecoder>
#include <QStringEncoder>
#include <stdexcept>

namespace pavora {

namespace {
constexpr const char* kCodePage = "windows-1254";

void requireValid(bool valid)
{
    if (!valid)
        throw std::runtime_error("The Windows-1254 text codec is not available");
}
} // namespace

QByteArray toAnsi(const QString& text)
{
    QStringEncoder encoder(kCodePage);
    requireValid(encoder.isValid());
    QByteArray bytes = encoder.encode(text);
    if (!encoder.hasError())
        return bytes;
    // The codec marks a missing character with SUB (0x1A); the platform's own conversion writes "?",
    // which stays readable in the file. Convert character by character to tell SUB from a real 0x1A.
    bytes.clear();
    for (const uint ucs4 : text.toUcs4()) {
        const char32_t codePoint = ucs4;
        QStringEncoder one(kCodePage);
        const QByteArray b = one.encode(QString::fromUcs4(&codePoint, 1));
        bytes += one.hasError() || b.size() != 1 ? QByteArray("?") : b;
    }
    return bytes;
}

QString fromAnsi(const QByteArray& bytes)
{
    QStringDecoder decoder(kCodePage);
    requireValid(decoder.isValid());
    return decoder.decode(bytes);
}

} // namespace pavora
