#pragma once

#include "settings.h"
#include "synchost.h"

namespace pavora {

// The push settings as every host of the push reads them from the settings it holds (the window's
// fields, saved or not; the headless agent's file, read at its start): one place, so no host can
// leave one out.
PushSettings pushSettingsFrom(const SettingsFields& fields);

} // namespace pavora
