/*
 * Holds the table of setting keys and moves values between the profile file, a SettingsFields
 * store and the login structures. loadSettings reads each key with its default and then copies the
 * web fields into a WebLogin; saveSettings writes each key back under its write name; erpLoginFrom
 * builds an ErpLogin from the current fields. Every pass walks settingKeys(), so the table's order
 * is the read and write order.
 */
#include "settings.h"
#include "profilefile.h"

#include <QDir>
#include <QFileInfo>

namespace pavora {

const std::array<SettingKey, kSettingCount>& settingKeys()
{
    // A function-local static, built on the first call; each row is setting, read name, write name
    // and default, listed in the Setting enum's order and filling all kSettingCount slots.
    static const std::array<SettingKey, kSettingCount> keys = {{
        {Setting::FTPSunucu, "FTPSunucu", "FTPSunucu", kDefaultWebHost},
        {Setting::FTPKull, "FTPKull", "FTPKull", "korvane"},
        {Setting::FTPPass, "FTPPass", "FTPPass", ""},
        {Setting::GorselYolu, "GorselYolu", "GorselYolu", ""},
        {Setting::SQLSunucu, "SQLSunucu", "SQLSunucu", ".\\SQLEXPRESS"},
        {Setting::SQLKull, "SQLKull", "SQLKull", "sa"},
        {Setting::SQLPass, "SQLPass", "SQLPass", "wint"},
        {Setting::SQLDB, "SQLDB", "SQLDB", "QO_FIRMA"},
        // Read as QoFirma, written as QOFirma: they meet only because key names ignore letter case.
        {Setting::QoFirma, "QoFirma", "QOFirma", "1"},
        {Setting::SrvName, "SrvName", "SrvName", kDefaultWebHost},
        {Setting::SrvUser, "SrvUser", "SrvUser", "krv"},
        {Setting::SrvPass, "SrvPass", "SrvPass", ""},
        {Setting::SrvDB, "SrvDB", "SrvDB", "qoberu_db"},
        {Setting::ListeFiyati, "ListeFiyati", "ListeFiyati", "Fiyat2"},
        {Setting::TopluGonderim, "TopluGonderim", "TopluGonderim", "0"},
        // Missing means a plain connection, as before the setting existed.
        {Setting::SrvTLS, "SrvTLS", "SrvTLS", "0"},
        // Missing: decided by SrvName (compressed unless it names this machine).
        {Setting::SrvSikistirma, "SrvSikistirma", "SrvSikistirma", ""},
    }};
    return keys;
}

void loadSettings(const QString& path, SettingsFields& fields, WebLogin& web)
{
    for (const SettingKey& k : settingKeys())
        fields.setValue(k.setting, readProfileString(path, kSettingsSection, k.readName, k.defaultValue));
    // Copied after the loop, so the WebLogin gets the loaded values, or the defaults for missing
    // keys, as they now stand in the fields.
    web.SrvName = fields.value(Setting::SrvName);
    web.SrvUser = fields.value(Setting::SrvUser);
    web.SrvPass = fields.value(Setting::SrvPass);
    web.SrvDB = fields.value(Setting::SrvDB);
    web.SrvTLS = fields.value(Setting::SrvTLS);
    web.SrvSikistirma = fields.value(Setting::SrvSikistirma);
}

QString settingsFileWarning(const QString& path)
{
    // A missing file yields no warning. An existing file without the section yields one, because
    // readProfileString then returns only defaults.
    if (!QFileInfo::exists(path) || profileHasSection(path, kSettingsSection))
        return QString();
    return QStringLiteral("Ayar dosyasında [Ayarlar] bölümü yok, varsayılan ayarlar kullanılıyor: ") +
           QDir::toNativeSeparators(path);
}

void saveSettings(const QString& path, const SettingsFields& fields)
{
    for (const SettingKey& k : settingKeys())
        writeProfileString(path, kSettingsSection, k.writeName, fields.value(k.setting));
}

ErpLogin erpLoginFrom(const SettingsFields& fields)
{
    return {.SQLSunucu = fields.value(Setting::SQLSunucu),
            .SQLKull = fields.value(Setting::SQLKull),
            .SQLPass = fields.value(Setting::SQLPass),
            .SQLDB = fields.value(Setting::SQLDB),
            .QoFirma = fields.value(Setting::QoFirma)};
}

} // namespace pavora
