// A program folder of its own for each settings test, a fault-injecting file system, and
// helpers that read and write the folder's files and decipher them independently of the
// code under test (OpenSSL's Blowfish on big-endian halves).
#pragma once

#include <gtest/gtest.h>

#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/blowfish.h>

#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <cstring>
#include <utility>

#include "core/settings/appsettings.h"
#include "core/settings/settingsfile.h"
#include "buildsettings.h"
#include "tests/support/faultyfilesystem.h"
#include "tests/support/filebytes.h"

// Blowfish ECB under the settings key, each 8-byte unit taken as two little-endian halves:
// OpenSSL reads the halves big-endian, so each half is byte-swapped around the call.
inline QByteArray ReferenceCipher(QByteArray data, bool encipher) {
    BF_KEY key;
    const QByteArray k(BuildSettings::kSettingsKey);
    BF_set_key(&key, int(k.size()), reinterpret_cast<const unsigned char*>(k.constData()));
    if (encipher && data.size() % 8 != 0) data.append(8 - data.size() % 8, '\0');
    auto swapHalves = [](unsigned char* unit) {
        std::swap(unit[0], unit[3]);
        std::swap(unit[1], unit[2]);
        std::swap(unit[4], unit[7]);
        std::swap(unit[5], unit[6]);
    };
    for (qsizetype at = 0; at + 8 <= data.size(); at += 8) {
        unsigned char unit[8];
        memcpy(unit, data.constData() + at, 8);
        swapHalves(unit);
        unsigned char out[8];
        BF_ecb_encrypt(unit, out, &key, encipher ? BF_ENCRYPT : BF_DECRYPT);
        swapHalves(out);
        memcpy(data.data() + at, out, 8);
    }
    return data;
}

class SettingsFixture : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    QString Folder() const { return m_dir.path(); }
    QString PathOf(const QString& name) const { return QDir(m_dir.path()).filePath(name); }
    QString DatPath() const { return PathOf(QStringLiteral("setting.dat")); }

    QByteArray ReadBytes(const QString& path) const { return TestFiles::ReadBytes(path); }
    void WriteBytes(const QString& path, const QByteArray& bytes) const {
        TestFiles::WriteBytes(path, bytes);
    }
    // Writes "setting.dat" holding `ini` (UTF-16 text stored as CP932), enciphered by the
    // reference cipher.
    void WriteSettingsText(const QString& ini) const {
        QStringEncoder cp932("CP932");
        WriteBytes(DatPath(), ReferenceCipher(cp932.encode(ini), true));
    }
    // The plain bytes of "setting.dat", deciphered by the reference cipher.
    QByteArray PlainSettingsBytes() const { return ReferenceCipher(ReadBytes(DatPath()), false); }

    CAppSettings Load(CSettingsFile::ELoadResult expected = CSettingsFile::ELoadResult::Loaded) {
        CAppSettings settings;
        EXPECT_EQ(file.LoadSettings(settings), expected);
        return settings;
    }
    // Names of the files in the folder.
    QStringList FolderEntries() const {
        return QDir(m_dir.path())
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    }

    QTemporaryDir m_dir;
    CFaultyFileSystem fs;
    CSettingsFile file{m_dir.path(), fs};
};
