/*
 * Keeps the settings record as enciphered INI text in the program folder. ReadFile checks the file
 * and reads its raw bytes, and ReadIni deciphers and parses them, giving an empty CIniFile for any
 * result but Loaded. LoadSettings lays that text over the defaults; SaveSettings writes the record
 * over the existing text, enciphers it and hands it to ReplaceFile. One cipher, keyed once, serves
 * every call, DumpAsIni included.
 */
#include "core/settings/settingsfile.h"

#include <QDir>

#include "core/settings/inifile.h"
#include "buildsettings.h"
#include "core/store/blowfishcipher.h"

// sizeof of the literal's array counts its closing NUL, so this holds only for a key of 26
// characters.
static_assert(sizeof(BuildSettings::kSettingsKey) == 26 + 1,
              "the settings key is 26 characters long");

namespace {

// The function-local static is built once, on the first call, with thread-safe initialisation;
// wrapping it in SKeyed lets SetKey run in its constructor, so the shared cipher is const
// afterwards.
const CBlowfishCipher& SettingsCipher() {
    struct SKeyed {
        SKeyed() { cipher.SetKey(CSettingsFile::Key()); }
        CBlowfishCipher cipher;
    };
    static const SKeyed keyed;
    return keyed.cipher;
}

// A case-insensitive substring test, so "DbPassword" and "passwd2" both match; it decides which
// values DumpAsIni masks.
bool LooksLikePassword(QStringView key) {
    return key.contains(u"PASSWORD", Qt::CaseInsensitive) ||
           key.contains(u"PASSWD", Qt::CaseInsensitive);
}

}  // namespace

CSettingsFile::CSettingsFile(const QString& folder, CFileSystem& fs) : m_folder(folder), m_fs(fs) {}

QString CSettingsFile::DatPath() const {
    return QDir(m_folder).filePath(QStringLiteral("setting.dat"));
}

QString CSettingsFile::IniPath() const {
    return QDir(m_folder).filePath(QStringLiteral("setting.ini"));
}

QString CSettingsFile::TemporaryPath() const {
    return QDir(m_folder).filePath(QStringLiteral("setting.tmp"));
}

QByteArray CSettingsFile::Key() { return QByteArray(BuildSettings::kSettingsKey); }

QByteArray CSettingsFile::EncipherSettings(const QByteArray& plain) {
    return SettingsCipher().EncipherPadded(plain);
}

// Only whole 8-byte units are deciphered: 21 bytes give 16, and fewer than 8 give nothing.
// Stripping every trailing zero byte removes the padding EncipherSettings added.
QByteArray CSettingsFile::DecipherSettings(const QByteArray& cipher) {
    QByteArray data = cipher.left(cipher.size() - cipher.size() % 8);
    SettingsCipher().Decipher(reinterpret_cast<std::uint8_t*>(data.data()),
                              static_cast<std::size_t>(data.size()));
    qsizetype end = data.size();
    while (end > 0 && data[end - 1] == '\0') --end;
    data.truncate(end);
    return data;
}

// `bytes` is empty on every result but Loaded. Missing files, folders and oversized files are
// caught before opening; a NotFound from Open means the file went away in between and counts as
// NoFile. An empty file is Loaded with no bytes.
CSettingsFile::ELoadResult CSettingsFile::ReadFile(CFileSystem& fs, const QString& path,
                                                   QByteArray& bytes) {
    bytes.clear();
    const SFileStatus status = fs.Status(path);
    if (!status.exists) return ELoadResult::NoFile;
    if (status.isFolder || status.size > std::uint64_t(kMaxFileSize))
        return ELoadResult::Unreadable;
    EIoError error = EIoError::Ok;
    const std::unique_ptr<CFileHandle> file =
        fs.Open(path, CFileSystem::EOpenMode::ReadOnly, &error);
    if (!file) return error == EIoError::NotFound ? ELoadResult::NoFile : ELoadResult::Unreadable;
    // The length again from the open file: it may have changed since the status.
    const std::uint64_t length = file->Length();
    if (length > std::uint64_t(kMaxFileSize)) return ELoadResult::Unreadable;
    bytes.resize(qsizetype(length));
    if (length > 0 && !file->ReadAt(0, bytes.data(), std::size_t(length)).Ok()) {
        bytes.clear();
        return ELoadResult::Unreadable;
    }
    return ELoadResult::Loaded;
}

CSettingsFile::ELoadResult CSettingsFile::ReadIni(CIniFile& ini) const {
    QByteArray bytes;
    const ELoadResult result = ReadFile(m_fs, DatPath(), bytes);
    ini = result == ELoadResult::Loaded ? CIniFile::FromAnsi(DecipherSettings(bytes)) : CIniFile();
    return result;
}

CSettingsFile::ELoadResult CSettingsFile::LoadSettings(CAppSettings& settings,
                                                       const SScreenMetrics& screen) const {
    // A plain copy of the settings must not stay on disk; a temporary file left by an
    // interrupted save is incomplete by definition (the rename never happened).
    (void)m_fs.Remove(IniPath());
    (void)m_fs.Remove(TemporaryPath());

    // Defaults come first, so ReadFrom replaces only the keys the text holds; on NoFile or
    // Unreadable the text is empty and every default stays.
    settings = CAppSettings::Defaults(screen);
    CIniFile ini;
    const ELoadResult result = ReadIni(ini);
    settings.ReadFrom(ini);
    settings.StampCurrentVersion();
    return result;
}

bool CSettingsFile::SaveSettings(const CAppSettings& settings) const {
    (void)m_fs.Remove(IniPath());

    // Start from the existing text, so that what this version does not know stays.
    CIniFile ini;
    (void)ReadIni(ini);
    // A copy, so stamping the version leaves the caller's record unchanged; if the read above
    // failed, ini is empty and the file is built from the record alone.
    CAppSettings current = settings;
    current.StampCurrentVersion();
    current.WriteTo(ini);
    return ReplaceFile(EncipherSettings(ini.ToAnsi()));
}

bool CSettingsFile::ReplaceFile(const QByteArray& bytes) const {
    const QString temp = TemporaryPath();
    EIoError error = EIoError::Ok;
    std::unique_ptr<CFileHandle> file =
        m_fs.OpenExclusive(temp, CFileSystem::EOpenMode::CreateTruncate, &error);
    if (!file) return false;  // nothing of ours was created (a folder, no permission, in use)
    const bool written = file->WriteAt(0, bytes.constData(), std::size_t(bytes.size())).Ok() &&
                         file->Sync() == EIoError::Ok;
    // The handle is closed before the rename. Because writing and syncing come first, the rename
    // only ever puts complete bytes under the setting.dat name; on any failure setting.dat is not
    // touched and the temporary file is removed.
    file.reset();
    if (!written || m_fs.Rename(temp, DatPath()) != EIoError::Ok) {
        (void)m_fs.Remove(temp);
        return false;
    }
    // The new file is complete and in place; only the durability of the name change is
    // left, which the folder sync asks for.
    (void)m_fs.SyncFolder(m_folder);
    return true;
}

std::optional<QString> CSettingsFile::DumpAsIni(const QString& path, CFileSystem& fs) {
    QByteArray bytes;
    if (ReadFile(fs, path, bytes) != ELoadResult::Loaded) return std::nullopt;
    CIniFile ini = CIniFile::FromAnsi(DecipherSettings(bytes));
    ini.MaskValues([](QStringView, QStringView key) { return LooksLikePassword(key); },
                   QStringLiteral("********"));
    return ini.ToText();
}
