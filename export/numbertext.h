#pragma once

#include <QByteArray>

namespace pavora {

// A number in the shortest general form with at most 15 significant digits: no thousands separators,
// no trailing zeros, a point as decimal separator whatever the user's number format, fixed-point
// notation unless the magnitude is below 0.00001 or has more than 15 integer digits ("1E-6",
// "1.5E20"). The importers of both export files read this form.
QByteArray generalNumberText(double value);

} // namespace pavora
