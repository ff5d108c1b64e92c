// CSettingsFile: the enciphered settings file "setting.dat" in the program folder.
//
// The file is the INI text of the settings (CIniFile, CP932) enciphered with Blowfish in
// ECB mode under the build's 26-character settings key (BuildSettings::kSettingsKey): each
// 8-byte unit is two little-endian 32-bit halves, the first four bytes the left half; the
// text is padded with zero bytes to whole units; there is no header and no length field.
// The plain INI text only ever exists in memory: loading deciphers the file's bytes in
// memory, saving enciphers in memory. A plain "setting.ini" found in the folder (left by a
// crash of an older version) is removed unread.
//
// Saving starts from the text of the existing file, so sections and keys this program does
// not know are kept in their order. The new file is written to "setting.tmp" beside it,
// synced, and renamed over "setting.dat" in one step: whatever fails or is interrupted,
// the folder holds either the old complete file or the new complete one.
//
// Contract on failure: loading never fails as far as the caller is concerned: a missing,
// unreadable, foreign or damaged file (any length, any bytes) gives the defaults for every
// key that cannot be read, and the result says which case it was. Saving returns false
// and leaves the previous "setting.dat" exactly as it was; nothing is shown.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

#include "core/settings/appsettings.h"
#include "core/store/filesystem.h"

class CIniFile;

class CSettingsFile {
public:
    enum class ELoadResult {
        Loaded,      // the file was read (its content may still have been damaged)
        NoFile,      // no settings file: every key has its default
        Unreadable,  // the file could not be read, or is far too large to be settings
    };

    // A settings file is a few kilobytes; anything larger than this is not one.
    static constexpr qint64 kMaxFileSize = 1024 * 1024;

    explicit CSettingsFile(const QString& folder, CFileSystem& fs = CFileSystem::Native());

    QString DatPath() const;        // folder/setting.dat
    QString IniPath() const;        // folder/setting.ini, never written, removed when found
    QString TemporaryPath() const;  // folder/setting.tmp, the new file before its rename

    // Fills `settings` with the defaults (the scaled ones for `screen`), then with every
    // key the file holds, converts old values, and marks the record as version 4 / 70.
    [[nodiscard]] ELoadResult LoadSettings(CAppSettings& settings,
                                           const SScreenMetrics& screen = {}) const;
    // Writes every key of `settings`, as version 4 / 70, over the existing file's text.
    [[nodiscard]] bool SaveSettings(const CAppSettings& settings) const;

    // Pads with zero bytes to whole units and enciphers.
    static QByteArray EncipherSettings(const QByteArray& plain);
    // Deciphers the whole units (a trailing partial unit is dropped) and drops the zero
    // bytes at the end.
    static QByteArray DecipherSettings(const QByteArray& cipher);
    // The settings key (BuildSettings::kSettingsKey).
    static QByteArray Key();

    // The deciphered settings file at `path` as INI text, for the command-line tool. Values
    // of keys whose name suggests a password are masked; the settings themselves hold none
    // (the store password lives in the store). Nothing when the file cannot be read.
    static std::optional<QString> DumpAsIni(const QString& path,
                                            CFileSystem& fs = CFileSystem::Native());

private:
    static ELoadResult ReadFile(CFileSystem& fs, const QString& path, QByteArray& bytes);
    ELoadResult ReadIni(CIniFile& ini) const;
    bool ReplaceFile(const QByteArray& bytes) const;

    QString m_folder;
    CFileSystem& m_fs;
};
