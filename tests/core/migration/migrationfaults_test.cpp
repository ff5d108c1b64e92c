// Faults at every write of a migration: a full disk, an I/O error, a torn write, or a crash
// after which nothing more reaches the disk, at the safety copy, the merge, the rebuild,
// the replacement of the store and the ".backup" rename. After each, the store file is
// byte for byte either as it was before or as the migration without faults made it, the
// old file is untouched unless the store holds the result, and nothing is left behind.
#include "core/resources/stringids.h"
#include "tests/core/migration/migrationfixture.h"

using namespace StoreFormat;

namespace {

using EFault = CFaultyFileSystem::EFault;

QByteArray OldStore(int version) {
    COldStoreBuilder b;
    for (int d = 1; d <= 3; ++d) {
        const CDateKey day = CDateKey::Day(2001, 2, d + 2);  // day 3 is in the current store
        b.Append(COldStoreBuilder::Entry(version, day, QStringLiteral("古い日 %1").arg(d),
                                         QStringLiteral("晴れ"), 3, {}));
        b.Append(COldStoreBuilder::PlainText(version, day,
                                             QStringLiteral("古い本文。").repeated(40 * d)));
    }
    COldStoreBuilder::SNote note;
    note.text = QStringLiteral("古い付箋");
    note.position = 100;
    b.Append(COldStoreBuilder::StickyNote(version, CDateKey::Day(2001, 2, 3), note));
    b.Append(COldStoreBuilder::Attachment(version, CDateKey::Day(2001, 2, 3), 1,
                                          QStringLiteral("写真.jpg"),
                                          QByteArray("PICTURE ").repeated(100)));
    b.Append(COldStoreBuilder::Attachment(version, CDateKey::Day(2001, 2, 4), 1,
                                          QStringLiteral("文書.txt"),
                                          QByteArray("document text ").repeated(300)));
    return b.Plain();
}

QByteArray Enciphered(QByteArray plain) {
    CBlowfishCipher c;
    c.SetKey(CStoreKey::Application());
    c.Encipher(reinterpret_cast<std::uint8_t*>(plain.data()), std::size_t(plain.size()));
    return plain;
}

}  // namespace

class MigrationFaults : public MigrationFixture {
protected:
    // Migrates old file `index` (holding `oldBytes`) with a fault at every write, for each
    // kind of fault in `faults`.
    void AtEveryWrite(int index, const QByteArray& oldBytes, std::initializer_list<EFault> faults) {
        const QString oldPath = OldPath(index);
        const QString backup = COldVersionMigration::BackupPathFor(oldPath);
        auto prepare = [&] {
            RestoreStore();
            ASSERT_TRUE(WriteBytes(oldPath, oldBytes));
            QFile::remove(backup);
            QFile::remove(oldPath + QStringLiteral(".report"));
            ui.Clear();
            ui.answers = {CUiPort::EAnswer::Yes};
        };

        prepare();
        fs.FailAt(0, EFault::None);
        ASSERT_TRUE(MigrateFolder());
        const int total = fs.Writes();
        ASSERT_GT(total, 5);
        store->CloseStore();
        const QByteArray result = FileBytes(StorePath());
        ASSERT_NE(result, original);
        ASSERT_EQ(FileBytes(backup), oldBytes);

        for (EFault fault : faults) {
            for (int n = 1; n <= total; ++n) {
                SCOPED_TRACE(testing::Message()
                             << "fault " << int(fault) << " at write " << n << " of " << total);
                prepare();
                fs.FailAt(n, fault);
                const bool ok = MigrateFolder();
                fs.Disarm();
                store->CloseStore();
                const QByteArray now = FileBytes(StorePath());
                EXPECT_EQ(now, ok ? result : original);
                if (ok) {
                    // Done: the old file is the backup, or stays where it was (222).
                    const bool renamed = !QFile::exists(oldPath);
                    EXPECT_EQ(FileBytes(renamed ? backup : oldPath), oldBytes);
                    EXPECT_TRUE(ui.Shown(renamed ? StrId::MigratedWithBackup
                                                 : StrId::Migrated) ||
                                ui.Shown(StrId::OldDataKept));
                } else {
                    EXPECT_EQ(FileBytes(oldPath), oldBytes);
                    EXPECT_FALSE(QFile::exists(backup));
                    EXPECT_TRUE(ui.Shown(StrId::MigrationFailed));
                }
                ExpectNoLeftovers();
                EXPECT_EQ(ui.progressOpened, ui.progressClosed);
            }
        }
    }
};

TEST_F(MigrationFaults, DirectImportWithRebuild) {
    AtEveryWrite(4, Enciphered(OldStore(4)),
                 {EFault::DiskFull, EFault::IoError, EFault::ShortWrite, EFault::Crash});
}

TEST_F(MigrationFaults, DirectImportWithoutRebuild) {
    AtEveryWrite(10, Enciphered(OldStore(10)),
                 {EFault::DiskFull, EFault::IoError, EFault::ShortWrite, EFault::Crash});
}

TEST_F(MigrationFaults, ConverterPath) {
    const QByteArray script =
        "entry=2001-02-03|4|変換|雪|変換された本文\n"
        "entry=2001-02-07|5|別の日|雨|もう一つ\n"
        "sticky=2001-02-03|付箋|Meiryo|300\n"
        "attachment=2001-02-03|1|画像.jpg|JPEG picture bytes\n";
    AtEveryWrite(0, script, {EFault::IoError, EFault::Crash});
}
