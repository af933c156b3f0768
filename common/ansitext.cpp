#include "ansitext.h"
#include "error.h"

#include <QList>
#include <QStringDecoder>
#include <QStringEncoder>
#include <algorithm>

namespace pavora {

namespace {
constexpr const char* kCodePage = "windows-1254";

void requireValid(bool valid)
{
    if (!valid)
        throw Error(QStringLiteral("The Windows-1254 text codec is not available"));
}
} // namespace

// Opening the codec by name costs more than converting a line, and the exports convert hundreds of
// thousands of them: each thread keeps one encoder and one decoder, stateless and reset before every
// use, so no call sees what an earlier one left (a lone high surrogate at the end becomes "?" too).
QByteArray toAnsi(const QString& text)
{
    // ASCII is the same in the code page, and most lines of the exports hold nothing else.
    if (std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; }))
        return text.toLatin1();
    thread_local QStringEncoder encoder(kCodePage, QStringConverter::Flag::Stateless);
    requireValid(encoder.isValid());
    encoder.resetState();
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
    thread_local QStringDecoder decoder(kCodePage, QStringConverter::Flag::Stateless);
    requireValid(decoder.isValid());
    decoder.resetState();
    return decoder.decode(bytes);
}

} // namespace pavora
