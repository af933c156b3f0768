#pragma once

#include "logins.h"

#include <QString>
#include <array>

namespace pavora {

// The setting values, in the order in which they are read and written.
enum class Setting
{
    FTPSunucu,
    FTPKull,
    FTPPass,
    GorselYolu,
    SQLSunucu,
    SQLKull,
    SQLPass,
    SQLDB,
    QoFirma,
    SrvName,
    SrvUser,
    SrvPass,
    SrvDB,
    ListeFiyati,
    // "1" sends the push in batches of many cards per round trip; anything else, or no key, card by card.
    TopluGonderim,
    SrvTLS,
    // "0"/"1": the web connection's compressed protocol off/on; no key: see webCompression().
    SrvSikistirma,
};
inline constexpr int kSettingCount = 17;

inline constexpr QLatin1String kSettingsSection{"Ayarlar"};
inline constexpr QLatin1String kDefaultWebHost{"localhost"};

struct SettingKey
{
    Setting setting;
    QString readName;  // the key looked up when loading
    QString writeName; // the key written when saving; differs only in letter case (QoFirma/QOFirma)
    QString defaultValue;
};
// The keys in file order.
const std::array<SettingKey, kSettingCount>& settingKeys();

// Where the current settings live. The settings window implements this over its fields, so a typed value
// is the current setting at once and no second copy exists; MemorySettings serves core code and tests.
class SettingsFields
{
public:
    virtual ~SettingsFields() = default;
    virtual QString value(Setting key) const = 0;
    virtual void setValue(Setting key, const QString& text) = 0;
};

class MemorySettings : public SettingsFields
{
public:
    QString value(Setting key) const override { return m_values[static_cast<size_t>(key)]; }
    void setValue(Setting key, const QString& text) override { m_values[static_cast<size_t>(key)] = text; }

private:
    std::array<QString, kSettingCount> m_values;
};

// Reads every key from the file at `path` (defaults for what is missing; the file is never created),
// overwriting every field, then copies SrvName, SrvUser, SrvPass, SrvDB, SrvTLS and SrvSikistirma into `web`.
void loadSettings(const QString& path, SettingsFields& fields, WebLogin& web);

// The log line for a settings file that exists but has no [Ayarlar] section (its header lost, or
// another program's file): its values cannot be read, so the defaults are in force. Empty otherwise; a
// missing file is not worth a word.
QString settingsFileWarning(const QString& path);

// Writes every value in key order. Throws at the first key that cannot be written
// ("Unable to write to <path>"); the keys before it stay written. Neither login copy is touched.
void saveSettings(const QString& path, const SettingsFields& fields);

// The ERP values as a connect attempt copies them: the fields' current texts, saved or not.
ErpLogin erpLoginFrom(const SettingsFields& fields);

} // namespace pavora
