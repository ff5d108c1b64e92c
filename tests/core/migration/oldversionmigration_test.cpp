// The direct import of hand-built old stores of every version index into a current store
// that already holds data, and the folder search around it: questions in file order, the
// ".backup" rename, the rebuild for indexes up to 8, passwords, damaged stores, cancel.
#include "core/resources/stringids.h"
#include "tests/core/migration/migrationfixture.h"

using namespace StoreFormat;

namespace {

// Day A's old title, weather and body; the body keeps a CR LF pair, and the migrated plain text is
// compared whole, so the line break must come through unchanged.
const QString kTitleA = QStringLiteral("二月三日の日記");
const QString kWeatherA = QStringLiteral("晴れ時々曇り");
const QString kTextA = QStringLiteral("本文です。\r\n二行目。");
const QString kTitleC = QStringLiteral("短い題");
// Day C's body is "長い本文。" (5 units) repeated 100 times, 500 UTF-16 units. It is written behind a
// one-block entry and must read back in full.
const QString kTextC = QStringLiteral("長い本文。").repeated(100);
// Exactly 64 and 10 UTF-16 units. The month note's title and weather fill those widths, so a
// dropped last unit would fail the comparison.
const QString kMonthTitle = QString(64, QChar(u'月'));
const QString kMonthWeather = QStringLiteral("ＡＢＣＤＥＦＧＨＩＪ");
const QString kMonthText = QStringLiteral("月のメモ");
// The picture is 360 bytes. The document is 3300 bytes of one repeated 33-byte phrase. The archive
// bytes must come out uncompressed at every index, unlike the other two.
const QByteArray kPicture = QByteArray("JPEGDATA-").repeated(40);
const QByteArray kDocument = QByteArray("a document that compresses well. ").repeated(100);
const QByteArray kArchive = QByteArray("PK\x03\x04 archive bytes").repeated(10);

// Both values describe the same spot. Every migrated note must read 2500, so indexes up to 9
// exercise the conversion and index 10 passes its value through.
std::uint32_t NotePositionFor(int version) { return version <= 9 ? 200 : 2500; }

}  // namespace

// ---- One old store per version index -------------------------------------------------

class DirectImport : public MigrationFixture, public ::testing::WithParamInterface<int> {
protected:
    // The old store: days A and C, a month note, and records that are never migrated.
    QString MakeOldStore(int version) {
        COldStoreBuilder b;
        // For indexes up to 5 the junk colours are written but never read back: the expected
        // colours are fixed defaults there. From index 6 the colourful values (green text, blue
        // background, blink 1) must survive.
        const COldStoreBuilder::SColours colourful{0x00FF00, 1, 0x0000FF, 1};
        const COldStoreBuilder::SColours junk{0x123456, 1, 0xABCDEF, 2};
        b.Append(COldStoreBuilder::Entry(version, kDayA, kTitleA, kWeatherA, 2,
                                         version <= 5 ? junk : colourful));
        b.Append(COldStoreBuilder::PlainText(version, kDayA, kTextA));
        // Day C's old rich text must not arrive: after migration FindRichText for day C returns 0.
        b.Append(COldStoreBuilder::Record(kRichText, kDayC, 2));  // an empty RTF, as long as its writer made it
        // A one-block entry with no weather and no colour. Its migrated colours still differ by
        // index: white background up to 5, all zero from 6.
        b.Append(COldStoreBuilder::Entry(version, kDayC, kTitleC, {}, 0, {}, /*oneBlock=*/true));
        b.Append(COldStoreBuilder::PlainText(version, kDayC, kTextC));
        COldStoreBuilder::SNote note;
        note.text = QStringLiteral("付箋の文字");
        note.face = QStringLiteral("ＭＳ ゴシック");
        note.height = 12;
        note.position = NotePositionFor(version);
        note.transparency = 30;
        // The note's transparency of 30 is kept only from index 6; indexes up to 5 read back 0.
        b.Append(COldStoreBuilder::StickyNote(version, kDayA, note));
        b.Append(
            COldStoreBuilder::Attachment(version, kDayA, 1, QStringLiteral("写真.jpg"), kPicture));
        b.Append(
            COldStoreBuilder::Attachment(version, kDayC, 3, QStringLiteral("書類.txt"), kDocument));
        // A second record for attachment 3 holds an old thumbnail. The test expects no thumbnail
        // for day C attachment 3 afterwards, so it is dropped rather than carried over.
        b.Append(COldStoreBuilder::Attachment(version, kDayC, 3, QStringLiteral("書類.txt"),
                                              "OLDTHUMB", kThumbnail));
        b.Append(
            COldStoreBuilder::Attachment(version, kDayC, 4, QStringLiteral("古い.zip"), kArchive));
        // The month note's colour set turns into Colours(0, true, 0x0000FF, 0, true) from index 6.
        // Up to 5 it becomes white on a white background with no background flag.
        b.Append(COldStoreBuilder::Entry(version, kMonth, kMonthTitle, kMonthWeather, 20,
                                         {0, 1, 0x0000FF, 0}));
        b.Append(COldStoreBuilder::PlainText(version, kMonth, kMonthText));
        // A weather-list record with one name placed at byte 128, 20 units wide. The store's own
        // list must still begin with "快晴" afterwards, so this record is ignored.
        QByteArray weather = COldStoreBuilder::Record(kWeatherList, {}, 5);
        COldStoreBuilder::Put(weather, 128, COldStoreBuilder::Utf16(QStringLiteral("古い天気")),
                              20);
        b.Append(weather);
        // A normal entry whose first byte is turned into kFree. Migration must skip freed records,
        // so ReadEntry for kFreedDay finds nothing.
        QByteArray freed =
            COldStoreBuilder::Entry(version, kFreedDay, QStringLiteral("消えた"), {}, 1, {});
        freed[0] = kFree;
        b.Append(freed);
        const QString path = OldPath(version);
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a helper that
        // returns a value; the path is returned either way.
        EXPECT_TRUE(b.Save(path));
        return path;
    }

    // Builds the expected STitleColours in its aggregate field order: text colour, background
    // flag, background colour, blink, own-colour flag.
    static STitleColours Colours(std::uint32_t text, bool bg, std::uint32_t background,
                                 std::uint8_t blink, bool own) {
        return {text, bg, background, blink, own};
    }
};

TEST_P(DirectImport, EveryConversionOfTheTable) {
    const int version = GetParam();
    const QString oldPath = MakeOldStore(version);
    const QByteArray oldBytes = FileBytes(oldPath);
    // One old file in the folder means one question, and one queued Yes answers it.
    ui.answers = {CUiPort::EAnswer::Yes};

    ASSERT_TRUE(MigrateFolder());

    // The question, then success with the ".backup" name.
    ASSERT_EQ(ui.questionTexts.size(), 1u);
    // The question names the old file by its table name for this index, not by its full path.
    EXPECT_EQ(
        ui.questionTexts[0],
        CStringTable::Format(StrId::AskMigrate,
                             {QString::fromLatin1(COldVersionMigration::kOldFileNames[version])}));
    // The backup name comes from the old path. For a mixed-case name the stem is kept and only the
    // extension changes.
    const QString backup = COldVersionMigration::BackupPathFor(oldPath);
    EXPECT_TRUE(backup.endsWith(QLatin1String(".backup")));
    EXPECT_EQ(ui.MessageIds(), std::vector<int>{StrId::MigratedWithBackup});
    EXPECT_EQ(ui.messages[0].text,
              CStringTable::Format(StrId::MigratedWithBackup, {backup}));
    EXPECT_EQ(ui.messages[0].icon, CUiPort::EIcon::Information);
    // The old file is gone but survives byte for byte under the backup name, so the rename never
    // rewrites its contents.
    EXPECT_FALSE(QFile::exists(oldPath));
    EXPECT_EQ(FileBytes(backup), oldBytes);
    ExpectNoLeftovers();
    // The rebuild runs on the merged copy for indexes up to 8, before it becomes the store.
    EXPECT_EQ(rebuilds,
              version <= 8 ? std::vector<QString>{SafetyCopyPath()} : std::vector<QString>{});
    // Every progress window opened is closed again, and the last value reported is 100.
    EXPECT_EQ(ui.progressOpened, ui.progressClosed);
    ASSERT_FALSE(ui.progress.empty());
    EXPECT_EQ(ui.progress.back(), 100);

    ASSERT_TRUE(store->IsOpen());
    EXPECT_TRUE(store->ValidateStore());
    EXPECT_TRUE(store->IndexMatchesFile());
    EXPECT_FALSE(store->IsReadOnly());

    // Day A: the old day replaces title, weather, colours, body and sticky note.
    CEntryRecord a;
    ASSERT_NE(store->ReadEntry(kDayA, &a), 0u);
    EXPECT_EQ(a.title, kTitleA);
    EXPECT_EQ(a.weather, kWeatherA);
    EXPECT_EQ(a.colours, version <= 5 ? Colours(0xFF0000, false, 0xFFFFFF, 0, true)
                                      : Colours(0x00FF00, true, 0x0000FF, 1, true));
    EXPECT_EQ(store->ReadPlainText(kDayA), kTextA);
    // Taking the old plain body leaves day A without rich text, so the two bodies cannot disagree.
    EXPECT_EQ(store->FindRichText(kDayA), 0u);
    CStickyNoteRecord note;
    ASSERT_NE(store->ReadStickyNote(kDayA, &note), 0u);
    // Exactly one sticky note record for day A: the old note replaces any note rather than adding
    // a second.
    EXPECT_EQ(store->Index().Find(kStickyNote, kDayA)->size(), 1u);
    EXPECT_EQ(note.text, QStringLiteral("付箋の文字"));
    EXPECT_EQ(note.fontFace, QStringLiteral("ＭＳ ゴシック"));
    EXPECT_EQ(note.fontHeight, 12u);
    EXPECT_EQ(note.position, 2500u);  // 200 pixels of 800, or 2500 as stored from version 10
    // Transparency is read only from index 6 layouts; older indexes give 0 whatever was written.
    EXPECT_EQ(note.transparency, version <= 5 ? 0 : 30);
    // Attachment 1 is the old picture with a new thumbnail; attachment 2 stays.
    CAttachmentHeader h;
    const std::uint64_t picture = store->FindAttachment(kDayA, 1, &h, true);
    ASSERT_NE(picture, 0u);
    EXPECT_EQ(h.name, QStringLiteral("写真.jpg"));
    EXPECT_EQ(store->ReadAttachmentData(picture), kPicture);
    // The picture is stored compressed exactly for the indexes that also get the rebuild (8 and
    // below).
    EXPECT_EQ(h.compressed, version <= 8);
    // A single fresh thumbnail is made from the migrated picture by the fake picture service. The
    // old thumbnail of day C is not reused.
    ASSERT_EQ(store->Index().Find(kThumbnail, kDayA)->size(), 1u);
    EXPECT_EQ(store->ReadThumbnailData(store->FindThumbnail(kDayA, 1)),
              CFakePictures::ThumbnailOf(kPicture));
    // Attachment 2 exists only in the current store and must be untouched by the import of
    // attachment 1.
    EXPECT_EQ(store->ReadAttachmentData(store->FindAttachment(kDayA, 2)),
              QByteArray("current attachment two"));

    // Day B is not in the old data and stays as it was.
    CEntryRecord b;
    ASSERT_NE(store->ReadEntry(kDayB, &b), 0u);
    EXPECT_EQ(b.title, QStringLiteral("今の題 20010204"));
    EXPECT_EQ(store->ReadPlainText(kDayB), QStringLiteral("今の本文 20010204"));
    EXPECT_EQ(store->ReadRichText(kDayB), QByteArray("{\\rtf1 now 20010204}"));

    // Day C: a one-block entry of old with its short title; attachments, rebuilt up to 8.
    CEntryRecord c;
    ASSERT_NE(store->ReadEntry(kDayC, &c), 0u);
    EXPECT_EQ(c.title, kTitleC);
    // Day C had no colour in the old entry, and the own-colour flag ends up false at every index.
    EXPECT_EQ(c.colours, version <= 5 ? Colours(0, false, 0xFFFFFF, 0, false)
                                      : Colours(0, false, 0, 0, false));
    EXPECT_EQ(store->ReadPlainText(kDayC), kTextC);
    const std::uint64_t document = store->FindAttachment(kDayC, 3, &h, true);
    EXPECT_EQ(h.name, QStringLiteral("書類.txt"));
    EXPECT_EQ(store->ReadAttachmentData(document), kDocument);
    EXPECT_EQ(h.compressed, version <= 8);
    const std::uint64_t archive = store->FindAttachment(kDayC, 4, &h, true);
    EXPECT_EQ(store->ReadAttachmentData(archive), kArchive);
    // The archive is never compressed, even at the indexes where the document and picture are.
    EXPECT_FALSE(h.compressed);

    // The month note: a full 64-unit title and a full 10-unit weather.
    CEntryRecord m;
    ASSERT_NE(store->ReadEntry(kMonth, &m), 0u);
    EXPECT_EQ(m.title, kMonthTitle);
    EXPECT_EQ(m.weather, kMonthWeather);
    EXPECT_EQ(m.colours, version <= 5 ? Colours(0xFFFFFF, false, 0xFFFFFF, 0, true)
                                      : Colours(0, true, 0x0000FF, 0, true));
    EXPECT_EQ(store->ReadPlainText(kMonth), kMonthText);

    // Thumbnails, rich text, the weather list and free records of the old store stay out.
    EXPECT_EQ(store->FindThumbnail(kDayC, 3), 0u);
    EXPECT_EQ(store->FindRichText(kDayC), 0u);
    EXPECT_EQ(store->ReadEntry(kFreedDay), 0u);
    // The store's weather list still starts with its own first name rather than the old "古い天気".
    EXPECT_EQ(store->ReadWeatherList()->first(), QStringLiteral("快晴"));
    // Every migrated plain text reads alike by the layout: unpacked length counts the NUL.
    for (const CDateKey& key : {kDayA, kDayC, kMonth}) {
        QByteArray block;
        ASSERT_TRUE(store->ReadBlocks(store->FindRecord(kPlainText, key), 1, block));
        EXPECT_EQ(Get32(reinterpret_cast<const std::uint8_t*>(block.constData()) + 24),
                  std::uint32_t((store->ReadPlainText(key)->size() + 1) * 2));
    }
    // The old store had no password, so the merged store gets none.
    EXPECT_TRUE(store->GetPassword().isEmpty());
}

// Runs indexes 4 through 10 (Range excludes 11). Each case is named after the old file name with
// dots turned into underscores, since test names allow only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(VersionIndexes, DirectImport, ::testing::Range(4, 11),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return QString::fromLatin1(
                                        COldVersionMigration::kOldFileNames[info.param])
                                 .replace(u'.', u'_')
                                 .toStdString();
                         });

// ---- The folder ----------------------------------------------------------------------

namespace {

// A small old store of `version` with one day.
QByteArray SmallOldStore(int version, const QString& title, const QByteArray& password = {}) {
    // Returns the unenciphered bytes instead of saving, so the damaged-store cases can edit them
    // before enciphering.
    COldStoreBuilder b;
    if (!password.isEmpty()) b.SetPassword(password);
    const CDateKey day = CDateKey::Day(1999, 9, 9);
    b.Append(COldStoreBuilder::Entry(version, day, title, {}, 1, {}));
    b.Append(COldStoreBuilder::PlainText(version, day, title + QStringLiteral("の本文")));
    return b.Plain();
}

// Same one-day store as SmallOldStore, but saved to a path, optionally under a password.
bool SaveOld(const QString& path, int version, const QString& title,
             const QByteArray& password = {}) {
    COldStoreBuilder b;
    if (!password.isEmpty()) b.SetPassword(password);
    const CDateKey day = CDateKey::Day(1999, 9, 9);
    b.Append(COldStoreBuilder::Entry(version, day, title, {}, 1, {}));
    b.Append(COldStoreBuilder::PlainText(version, day, title + QStringLiteral("の本文")));
    return b.Save(path);
}

QString TitleOf(CDiaryStore& s, CDateKey key) {
    CEntryRecord e;
    // Returns an empty string when the day has no entry, so a missing day and an empty title
    // compare alike.
    return s.ReadEntry(key, &e) ? e.title : QString();
}

constexpr CDateKey kOldDay = CDateKey::Day(1999, 9, 9);

}  // namespace

using FolderMigration = MigrationFixture;

// Files are created as 0, 10, 7 but asked about as 0, 7, 10. The three answers are consumed in
// index order, so only index 7 is migrated.
TEST_F(FolderMigration, AsksForEachOldFileInIndexOrderAndNoGoesOnToTheNext) {
    ASSERT_TRUE(WriteBytes(OldPath(0), "entry=2000-01-01|1|変換|晴れ|本文\n"));
    ASSERT_TRUE(SaveOld(OldPath(10), 10, QStringLiteral("四十")));
    ASSERT_TRUE(SaveOld(OldPath(7), 7, QStringLiteral("二十三")));
    ui.answers = {CUiPort::EAnswer::No, CUiPort::EAnswer::Yes, CUiPort::EAnswer::No};

    EXPECT_TRUE(MigrateFolder());

    const std::vector<QString> expected = {
        CStringTable::Format(StrId::AskMigrate, {QStringLiteral("Lumvoria.mdb")}),
        CStringTable::Format(StrId::AskMigrate, {QStringLiteral("LumVan23.dat")}),
        CStringTable::Format(StrId::AskMigrate, {QStringLiteral("LumVan40.dat")}),
    };
    EXPECT_EQ(ui.questionTexts, expected);
    // Declined files are left alone; the converter never ran.
    EXPECT_TRUE(QFile::exists(OldPath(0)));
    // Index 0 is a converter script; without a ".report" beside it, the converter was never
    // started for the declined file.
    EXPECT_FALSE(QFile::exists(OldPath(0) + QStringLiteral(".report")));
    EXPECT_TRUE(QFile::exists(OldPath(10)));
    EXPECT_TRUE(QFile::exists(COldVersionMigration::BackupPathFor(OldPath(7))));
    EXPECT_EQ(TitleOf(*store, kOldDay), QStringLiteral("二十三"));
    EXPECT_FALSE(ui.Shown(StrId::MigrationFailed));
}

// The file name differs from the table name only in case, and is still found for index 8 and
// counted as old data.
TEST_F(FolderMigration, FindsOldFilesWhoseNamesDifferInCase) {
    const QString path = QDir(OldFolder()).filePath(QStringLiteral("lumvan30.DAT"));
    ASSERT_TRUE(SaveOld(path, 8, QStringLiteral("三十")));
    EXPECT_EQ(COldVersionMigration::FindOldFile(OldFolder(), 8), path);
    EXPECT_TRUE(COldVersionMigration::HoldsOldData(OldFolder()));
    ui.answers = {CUiPort::EAnswer::Yes};
    EXPECT_TRUE(MigrateFolder());
    // The backup keeps the lowercase stem found on disk.
    EXPECT_TRUE(QFile::exists(QDir(OldFolder()).filePath(QStringLiteral("lumvan30.backup"))));
    EXPECT_EQ(TitleOf(*store, kOldDay), QStringLiteral("三十"));
}

TEST_F(FolderMigration, AFolderWithoutOldFilesAsksNothing) {
    // A name outside the table and a folder bearing a table name are both ignored. Nothing is
    // asked and the store's bytes stay as they were.
    ASSERT_TRUE(WriteBytes(QDir(OldFolder()).filePath(QStringLiteral("LumVan42.dat")), original));
    ASSERT_TRUE(
        QDir().mkpath(QDir(OldFolder()).filePath(QStringLiteral("LumVan40.dat"))));  // a folder
    EXPECT_FALSE(COldVersionMigration::HoldsOldData(OldFolder()));
    EXPECT_FALSE(MigrateFolder());
    EXPECT_TRUE(ui.questionTexts.empty());
    EXPECT_EQ(FileBytes(StorePath()), original);
}

TEST_F(FolderMigration, ConverterIndexesWithoutAConverterShow269) {
    // Runs once with no converter path and once with a path that does not exist. Both must behave
    // the same.
    for (const QString& converter : {QString(), PathOf(QStringLiteral("no/ZQConv"))}) {
        SCOPED_TRACE(converter.toStdString());
        ui.Clear();
        for (int index = 0; index <= 3; ++index)
            ASSERT_TRUE(WriteBytes(OldPath(index), "entry=2000-01-01|1|変換|晴れ|本文\n"));
        ui.answers = {CUiPort::EAnswer::Yes, CUiPort::EAnswer::Yes, CUiPort::EAnswer::Yes,
                      CUiPort::EAnswer::Yes};
        auto setup = MigrationSetup();
        setup.converterPath = converter;
        EXPECT_FALSE(MigrateFolder(setup));
        // Each of the four Yes answers yields the same pair of messages, eight in all. A missing
        // converter does not stop the questions about the other indexes.
        const std::vector<int> once = {StrId::ConverterMissing,
                                       StrId::MigrationFailed};
        std::vector<int> expected;
        for (int i = 0; i < 4; ++i) expected.insert(expected.end(), once.begin(), once.end());
        EXPECT_EQ(ui.MessageIds(), expected);
        for (int index = 0; index <= 3; ++index) EXPECT_TRUE(QFile::exists(OldPath(index)));
        EXPECT_EQ(FileBytes(StorePath()), original);
        ExpectNoLeftovers();
        EXPECT_TRUE(store->IsOpen());
    }
}

TEST_F(FolderMigration, AnExistingBackupIsReplacedOrWhenItCannotBeTheOldFileStays) {
    struct SCase {
        const char* what;
        bool backupIsFolder;
        int message;
        bool oldFileStays;
    };
    const SCase cases[] = {
        {"a file of that name is replaced", false, StrId::MigratedWithBackup, false},
        {"a folder of that name cannot be deleted", true, StrId::Migrated, true},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from the original store, because the previous case merged data into it.
        RestoreStore();
        ui.Clear();
        const QString oldPath = OldPath(10);
        const QString backup = COldVersionMigration::BackupPathFor(oldPath);
        // Removes either kind of backup a previous case left, folder or file, before laying out
        // this case.
        QDir(backup).removeRecursively();
        QFile::remove(backup);
        ASSERT_TRUE(SaveOld(oldPath, 10, QStringLiteral("四十")));
        const QByteArray oldBytes = FileBytes(oldPath);
        if (c.backupIsFolder) {
            ASSERT_TRUE(QDir().mkpath(backup));
            // A file inside the folder keeps the folder from being deleted, so the rename to the
            // backup name cannot happen.
            ASSERT_TRUE(WriteBytes(QDir(backup).filePath(QStringLiteral("inside")), "x"));
        } else {
            ASSERT_TRUE(WriteBytes(backup, "an older backup"));
        }
        ui.answers = {CUiPort::EAnswer::Yes};

        // The merge still succeeds. Only the rename step fails, which turns the message into the
        // plain one and leaves the old file in place.
        EXPECT_TRUE(MigrateFolder());
        EXPECT_EQ(ui.MessageIds(), std::vector<int>{c.message});
        EXPECT_EQ(QFile::exists(oldPath), c.oldFileStays);
        if (!c.backupIsFolder) {
            EXPECT_EQ(FileBytes(backup), oldBytes);
        }
        EXPECT_EQ(TitleOf(*store, kOldDay), QStringLiteral("四十"));
        QFile::remove(oldPath);
    }
}

TEST_F(FolderMigration, AFailedOrCancelledRebuildLeavesStoreAndOldFileAsTheyWere) {
    struct SCase {
        int rebuildResult;
        std::vector<int> messages;  // the rebuild itself shows 217 when it is cancelled
    };
    const SCase cases[] = {
        {0, {StrId::RebuildFailed, StrId::MigrationFailed}},
        {2, {StrId::MigrationFailed}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.rebuildResult);
        ui.Clear();
        // The list of rebuild calls is cumulative across cases, so it is cleared before each one.
        rebuilds.clear();
        ASSERT_TRUE(SaveOld(OldPath(8), 8, QStringLiteral("三十")));
        const QByteArray oldBytes = FileBytes(OldPath(8));
        // A result of 0 makes the rebuild fail and 2 makes it report a cancel. Only the failure
        // adds its own message, with an Information icon.
        rebuildResult = c.rebuildResult;
        ui.answers = {CUiPort::EAnswer::Yes};

        EXPECT_FALSE(MigrateFolder());
        // The rebuild still ran on the safety copy. The store and the old file are checked below
        // to show nothing was swapped in.
        EXPECT_EQ(rebuilds, std::vector<QString>{SafetyCopyPath()});
        EXPECT_EQ(ui.MessageIds(), c.messages);
        EXPECT_EQ(ui.messages[0].icon,
                  c.rebuildResult == 0 ? CUiPort::EIcon::Information : CUiPort::EIcon::Warning);
        EXPECT_EQ(FileBytes(StorePath()), original);
        EXPECT_EQ(FileBytes(OldPath(8)), oldBytes);
        EXPECT_FALSE(QFile::exists(COldVersionMigration::BackupPathFor(OldPath(8))));
        ExpectNoLeftovers();
        EXPECT_TRUE(store->IsOpen());
    }
}

TEST_F(FolderMigration, CancellingTheRealRebuildIsReportedOnceAndChangesNothing) {
    ASSERT_TRUE(SaveOld(OldPath(4), 4, QStringLiteral("二十")));
    const QByteArray oldBytes = FileBytes(OldPath(4));
    ui.answers = {CUiPort::EAnswer::Yes};
    // The merge pumps twice (an entry and its body); the rebuild's first pump cancels.
    ui.cancelAtPump = 2;
    EXPECT_FALSE(MigrateFolder());
    EXPECT_EQ(rebuilds, std::vector<QString>{SafetyCopyPath()});
    EXPECT_EQ(ui.MessageIds(),
              (std::vector<int>{StrId::Cancelled, StrId::MigrationFailed}));
    EXPECT_EQ(ui.messages[0].icon, CUiPort::EIcon::Information);
    // Two progress windows, one for the merge and one for the rebuild, and both are closed after
    // the cancel.
    EXPECT_EQ(ui.progressOpened, 2);
    EXPECT_EQ(ui.progressClosed, 2);
    EXPECT_EQ(FileBytes(StorePath()), original);
    EXPECT_EQ(FileBytes(OldPath(4)), oldBytes);
    ExpectNoLeftovers();
}

TEST_F(FolderMigration, IndexesNineAndTenAreNotRebuilt) {
    for (int index : {9, 10}) ASSERT_TRUE(SaveOld(OldPath(index), index, QStringLiteral("新しめ")));
    rebuildResult = 0;  // a rebuild would fail the migration
    ui.answers = {CUiPort::EAnswer::Yes, CUiPort::EAnswer::Yes};
    EXPECT_TRUE(MigrateFolder());
    // The failing rebuild result is never used, because neither index triggers a rebuild, and both
    // files migrate with a backup.
    EXPECT_TRUE(rebuilds.empty());
    EXPECT_EQ(ui.Count(StrId::MigratedWithBackup), 2);
}

TEST_F(FolderMigration, CancelDuringTheMergeLeavesEverythingAsItWas) {
    ASSERT_TRUE(SaveOld(OldPath(6), 6, QStringLiteral("二十二")));
    const QByteArray oldBytes = FileBytes(OldPath(6));
    ui.answers = {CUiPort::EAnswer::Yes};
    // Cancels at the very first pump, inside the merge, so the rebuild is never reached.
    ui.cancelAtPump = 0;
    EXPECT_FALSE(MigrateFolder());
    EXPECT_EQ(ui.MessageIds(),
              (std::vector<int>{StrId::Cancelled, StrId::MigrationFailed}));
    EXPECT_EQ(ui.progressOpened, ui.progressClosed);
    EXPECT_TRUE(rebuilds.empty());
    EXPECT_EQ(FileBytes(StorePath()), original);
    EXPECT_EQ(FileBytes(OldPath(6)), oldBytes);
    ExpectNoLeftovers();
}

TEST_F(FolderMigration, AProtectedOldStoreAsksForItsPassword) {
    using P = std::optional<QString>;
    // Each case lists what is typed at successive prompts. An empty optional stands for cancelling
    // the prompt.
    struct SCase {
        const char* what;
        std::vector<P> typed;
        bool migrated;
        int wrong;
    };
    const SCase cases[] = {
        {"right at once", {QStringLiteral("pw12")}, true, 0},
        {"right at the third attempt",
         {QStringLiteral("x"), QStringLiteral("PW12"), QStringLiteral("pw12")},
         true,
         2},
        {"wrong three times",
         {QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("pw1")},
         false,
         3},
        {"cancelled", {P()}, false, 0},
        {"cancelled after a wrong one", {QStringLiteral("x"), P()}, false, 1},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        RestoreStore();
        ui.Clear();
        ASSERT_TRUE(SaveOld(OldPath(5), 5, QStringLiteral("二十一"), "pw12"));
        ui.answers = {CUiPort::EAnswer::Yes};
        ui.passwords.assign(c.typed.begin(), c.typed.end());

        EXPECT_EQ(MigrateFolder(), c.migrated);
        // The password notice is shown once per run, however many prompts follow.
        EXPECT_EQ(ui.Count(StrId::OldDataPassword), 1);
        EXPECT_EQ(ui.Find(StrId::OldDataPassword)->icon, CUiPort::EIcon::Information);
        EXPECT_EQ(ui.Count(StrId::WrongPassword), c.wrong);
        // Each prompt is told the old password, for entry without Enter.
        ASSERT_FALSE(ui.expectedPasswords.empty());
        for (const QString& expected : ui.expectedPasswords) EXPECT_EQ(expected, QStringLiteral("pw12"));
        // Only an unsuccessful case shows the failure message.
        EXPECT_EQ(ui.Shown(StrId::MigrationFailed), !c.migrated);
        if (c.migrated) {
            // The store had no password: it takes the old one.
            EXPECT_EQ(store->GetPassword(), QStringLiteral("pw12"));
            EXPECT_EQ(TitleOf(*store, kOldDay), QStringLiteral("二十一"));
        } else {
            EXPECT_EQ(FileBytes(StorePath()), original);
            EXPECT_TRUE(QFile::exists(OldPath(5)));
        }
        // Removes both the old file and any backup, so the next case finds only its own freshly
        // saved store.
        QFile::remove(OldPath(5));
        QFile::remove(COldVersionMigration::BackupPathFor(OldPath(5)));
    }
}

TEST_F(FolderMigration, AStoreWithAPasswordKeepsItsOwn) {
    ASSERT_TRUE(store->SetPassword(QStringLiteral("mine")));
    // The typed password matches the old store, yet the store's own password must stay in place.
    ASSERT_TRUE(SaveOld(OldPath(9), 9, QStringLiteral("三十一"), "theirs"));
    ui.answers = {CUiPort::EAnswer::Yes};
    ui.passwords = {QStringLiteral("theirs")};
    EXPECT_TRUE(MigrateFolder());
    EXPECT_EQ(store->GetPassword(), QStringLiteral("mine"));
}

TEST_F(FolderMigration, DamagedOldStoresGive142AndChangeNothing) {
    struct SCase {
        const char* what;
        std::function<QByteArray()> make;
    };
    const SCase cases[] = {
        {"wrong magic",
         [] {
             QByteArray p = SmallOldStore(6, QStringLiteral("題"));
             // Overwrites one byte of the header, the byte this case names as the magic.
             p[41] = 'X';
             return p;
         }},
        {"a record running past the end",
         [] {
             QByteArray p = SmallOldStore(6, QStringLiteral("題"));
             // Writes 40 into the first record's field at offset 8. As this case names it, that
             // makes the record run past the end of the small store.
             Put32(reinterpret_cast<std::uint8_t*>(p.data()) + 128 + 8, 40);
             return p;
         }},
        {"a plain text without an entry",
         [] {
             // A body record with no entry for its day is itself treated as damage.
             COldStoreBuilder b;
             b.Append(COldStoreBuilder::PlainText(6, CDateKey::Day(1999, 9, 9),
                                                  QStringLiteral("迷子の本文")));
             return b.Plain();
         }},
        {"a plain text whose length lies",
         [] {
             QByteArray p = SmallOldStore(6, QStringLiteral("題"));
             // Sets the field at byte 24 of the block at offset 384 to 5000. That field is read as
             // a plain text's unpacked length, far beyond what the body holds.
             Put32(reinterpret_cast<std::uint8_t*>(p.data()) + 3 * 128 + 24, 5000);
             return p;
         }},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        ui.Clear();
        QByteArray bytes = c.make();
        // Stores are enciphered as a whole with the application key, so the edits above are made
        // on the plain bytes and enciphered afterwards.
        CBlowfishCipher cipher;
        cipher.SetKey(CStoreKey::Application());
        cipher.Encipher(reinterpret_cast<std::uint8_t*>(bytes.data()), std::size_t(bytes.size()));
        ASSERT_TRUE(WriteBytes(OldPath(6), bytes));
        ui.answers = {CUiPort::EAnswer::Yes};
        EXPECT_FALSE(MigrateFolder());
        EXPECT_EQ(ui.MessageIds(),
                  (std::vector<int>{StrId::StoreInvalid, StrId::MigrationFailed}));
        EXPECT_EQ(FileBytes(StorePath()), original);
        // The damaged file keeps its exact bytes: a store that cannot be read is neither renamed
        // nor altered.
        EXPECT_EQ(FileBytes(OldPath(6)), bytes);
        ExpectNoLeftovers();
    }
}

TEST_F(FolderMigration, AMissingSourceGives190) {
    COldVersionMigration migration(*store, MigrationSetup());
    // The store is closed and the safety copy written by hand, so MergeOldStore runs alone against
    // an old path that was never created.
    store->CloseStore();
    ASSERT_TRUE(WriteBytes(SafetyCopyPath(), original));
    EXPECT_EQ(migration.MergeOldStore(6, OldPath(6), SafetyCopyPath(), false),
              COldVersionMigration::kFailed);
    EXPECT_EQ(ui.MessageIds(), std::vector<int>{StrId::OldDataMissing});
    // The missing source is detected before the safety copy is touched.
    EXPECT_EQ(FileBytes(SafetyCopyPath()), original);
}

TEST_F(FolderMigration, AnOldBodyOfADayWithoutOldEntryReplacesTheWholeBody) {
    // Day B has an entry only in the current store; the old store brings just its body.
    COldStoreBuilder b;
    b.Append(COldStoreBuilder::PlainText(7, kDayB, QStringLiteral("古い本文")));
    ASSERT_TRUE(b.Save(OldPath(7)));
    ui.answers = {CUiPort::EAnswer::Yes};
    EXPECT_TRUE(MigrateFolder());
    EXPECT_EQ(store->ReadPlainText(kDayB), QStringLiteral("古い本文"));
    // The old body replaces the current one rather than adding a record, and any rich text for day
    // B goes with it.
    EXPECT_EQ(store->Index().Find(kPlainText, kDayB)->size(), 1u);
    EXPECT_EQ(store->FindRichText(kDayB), 0u);
    EXPECT_EQ(TitleOf(*store, kDayB), QStringLiteral("今の題 20010204"));
}

TEST_F(FolderMigration, AReadOnlyStoreIsNotOffered) {
    ASSERT_TRUE(SaveOld(OldPath(10), 10, QStringLiteral("四十")));
    store->CloseStore();
    // Reopened read-only: the old file is never offered, no question is asked and the file stays.
    ASSERT_EQ(store->OpenStore(StorePath(), /*readOnlyWanted=*/true), CDiaryStore::kOpened);
    ui.answers = {CUiPort::EAnswer::Yes};
    EXPECT_FALSE(MigrateFolder());
    EXPECT_TRUE(ui.questionTexts.empty());
    EXPECT_TRUE(QFile::exists(OldPath(10)));
}
