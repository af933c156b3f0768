#include "ansitext.h"

#include <algorithm>
#include <array>
#include <utility>

namespace pavora {

namespace {

// The characters of the code page's upper half, bytes 0x80 to 0xFF; the lower half is ASCII. The
// seven bytes the code page leaves unassigned (81, 8D, 8E, 8F, 90, 9D, 9E) stand for the C1 controls
// of the same number, as in the system's own conversion, so every byte reads back unchanged. An own
// table rather than the platform's codecs: Qt converts this code page only where it was built with
// ICU, which its Windows builds usually are not.
// clang-format off
constexpr std::array<char16_t, 128> kUpperHalf = {
    // 0x80
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x008E, 0x008F,
    // 0x90
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x009E, 0x0178,
    // 0xA0
    0x00A0, 0x00A1, 0x00A2, 0x00A3, 0x00A4, 0x00A5, 0x00A6, 0x00A7,
    0x00A8, 0x00A9, 0x00AA, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF,
    // 0xB0
    0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x00B4, 0x00B5, 0x00B6, 0x00B7,
    0x00B8, 0x00B9, 0x00BA, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x00BF,
    // 0xC0
    0x00C0, 0x00C1, 0x00C2, 0x00C3, 0x00C4, 0x00C5, 0x00C6, 0x00C7,
    0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x00CC, 0x00CD, 0x00CE, 0x00CF,
    // 0xD0: Ğ at D0, İ and Ş at DD and DE
    0x011E, 0x00D1, 0x00D2, 0x00D3, 0x00D4, 0x00D5, 0x00D6, 0x00D7,
    0x00D8, 0x00D9, 0x00DA, 0x00DB, 0x00DC, 0x0130, 0x015E, 0x00DF,
    // 0xE0
    0x00E0, 0x00E1, 0x00E2, 0x00E3, 0x00E4, 0x00E5, 0x00E6, 0x00E7,
    0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x00EC, 0x00ED, 0x00EE, 0x00EF,
    // 0xF0: ğ at F0, ı and ş at FD and FE
    0x011F, 0x00F1, 0x00F2, 0x00F3, 0x00F4, 0x00F5, 0x00F6, 0x00F7,
    0x00F8, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x0131, 0x015F, 0x00FF,
};
// clang-format on

// The other direction: the table's characters in order, each with its byte, for a binary search.
using CharByte = std::pair<char16_t, char>;
constexpr std::array<CharByte, 128> kByCharacter = [] {
    std::array<CharByte, 128> pairs{};
    for (std::size_t i = 0; i < pairs.size(); ++i)
        pairs[i] = {kUpperHalf[i], char(0x80 + i)};
    std::sort(pairs.begin(), pairs.end());
    return pairs;
}();

// The byte of a character above ASCII; "?" when the code page lacks it.
char upperByte(char16_t c)
{
    const auto it = std::lower_bound(kByCharacter.begin(), kByCharacter.end(), c,
                                     [](const CharByte& entry, char16_t key) { return entry.first < key; });
    return it != kByCharacter.end() && it->first == c ? it->second : '?';
}

} // namespace

QByteArray toAnsi(const QString& text)
{
    // One byte per UTF-16 unit at most: a pair of surrogates becomes one byte.
    QByteArray bytes(text.size(), Qt::Uninitialized);
    char* out = bytes.data();
    const QChar* in = text.constData();
    const QChar* const end = in + text.size();
    for (; in != end; ++in) {
        const char16_t c = in->unicode();
        if (c < 0x80) {
            *out++ = char(c);
        } else if (QChar::isHighSurrogate(c)) {
            // A character beyond the BMP is one "?", not one per half; a lone half is one too.
            if (in + 1 != end && in[1].isLowSurrogate())
                ++in;
            *out++ = '?';
        } else {
            *out++ = upperByte(c);
        }
    }
    bytes.truncate(out - bytes.constData());
    return bytes;
}

QString fromAnsi(const QByteArray& bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (const char b : bytes) {
        const auto u = static_cast<unsigned char>(b);
        *out++ = QChar(u < 0x80 ? char16_t(u) : kUpperHalf[u - 0x80]);
    }
    return text;
}

} // namespace pavora
