/*
 * Takes fifteen significant digits and the decimal exponent from std::to_chars, trims trailing
 * zeros, then places the point by the exponent or keeps E notation outside -5..14.
 */
#include "numbertext.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace pavora {

QByteArray generalNumberText(double value)
{
    if (std::isnan(value))
        return "NAN";
    if (std::isinf(value))
        return value < 0 ? "-INF" : "INF";
    if (value == 0)
        return "0"; // also for -0

    // to_chars never consults the C locale, unlike printf.
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 14);
    std::string s(buf, res.ptr);
    std::string out;
    if (s.front() == '-') {
        out += '-';
        s.erase(0, 1);
    }
    // s is "d.dddddddddddddde[+-]xx": 15 significant digits and the decimal exponent of the first.
    const std::size_t e = s.find('e');
    std::string digits = s.substr(0, 1) + s.substr(2, e - 2);
    const int exponent = std::atoi(s.c_str() + e + 1);
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();

    // 1.5e20 has exponent 20 and gives "1.5E20"; 1e-6 gives "1E-6".
    if (exponent < -5 || exponent >= 15) {
        out += digits[0];
        if (digits.size() > 1) {
            out += '.';
            out += digits.substr(1);
        }
        out += 'E';
        out += std::to_string(exponent);
        return QByteArray::fromStdString(out);
    }
    if (exponent < 0) {
        out += "0.";
        // For 0.00125 the exponent is -3, so two zeros follow "0." before "125".
        out += std::string(std::size_t(-exponent - 1), '0');
        out += digits;
        return QByteArray::fromStdString(out);
    }
    const std::size_t integerDigits = std::size_t(exponent) + 1;
    // For 1200 the digits are "12" with exponent 3, so two zeros are appended.
    if (digits.size() <= integerDigits) {
        out += digits;
        out += std::string(integerDigits - digits.size(), '0');
        return QByteArray::fromStdString(out);
    }
    // For 12.5 the digits "125" split after two integer digits into "12.5".
    out += digits.substr(0, integerDigits);
    out += '.';
    out += digits.substr(integerDigits);
    return QByteArray::fromStdString(out);
}

} // namespace pavora
