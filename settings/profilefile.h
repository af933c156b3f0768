#pragma once

#include <QString>

namespace pavora {

// The profile (INI) file service. Every call opens the file anew; nothing is cached between calls.
//
// Section and key names match regardless of letter case; the first matching section and, within it,
// the first matching key count. Blanks around names and values are not part of them. The file is text
// in Windows-1254; one that starts with a UTF-8 byte-order mark is read as UTF-8 and written back in
// Windows-1254.

// The value of `key` in `section`, cut to 2047 characters. A missing file, section or key yields
// `defaultValue`; a key present with nothing after "=" yields the empty text.
QString readProfileString(const QString& path, const QString& section, const QString& key,
                          const QString& defaultValue);

// Whether the file exists and has the section.
bool profileHasSection(const QString& path, const QString& section);

// Sets `key` in `section` to `value`, creating the file and the section when missing (on top of a file
// whose keys stand before any section header, as if the header had been lost). The key's line is
// replaced where it stands (or added at the end of its section); every other line keeps its bytes. New
// lines end like the file's existing ones, CR LF in a new file. The file is replaced atomically, so a
// failure never leaves half a file. Throws an Error("Unable to write to " + path) on failure.
void writeProfileString(const QString& path, const QString& section, const QString& key,
                        const QString& value);

// The settings file of an executable: its path with the extension replaced by ".INI", or ".INI"
// appended to a name without one.
QString settingsFilePath(const QString& executablePath);

} // namespace pavora
