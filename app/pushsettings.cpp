/*
 * Builds the push settings from stored fields; batched only when TopluGonderim reads exactly "1".
 */
#include "pushsettings.h"

namespace pavora {

PushSettings pushSettingsFrom(const SettingsFields& fields)
{
    return {.priceList = fields.value(Setting::ListeFiyati),
            .batched = fields.value(Setting::TopluGonderim) == QLatin1String("1")};
}

} // namespace pavora
