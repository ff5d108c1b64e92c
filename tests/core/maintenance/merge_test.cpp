// Merging another store into the open one, and taking over a store from another computer:
// what is refused and with which message, the question and the password, what replaces
// what, which dates are taken, what a cancel or a fault leaves, and what emptying the
// source leaves in it.
#include <QFile>
#include <cstdio>
#include <iterator>

#include "core/resources/stringids.h"
#include "core/maintenance/mergestore.h"
#include "core/store/filesystemwrapper.h"
#include "tests/core/maintenance/maintenancefixture.h"
#include "tests/support/powerlosssweep.h"
#include "tests/support/rawstore.h"

using namespace StoreFormat;
using EFault = CFaultyFileSystem::EFault;

namespace {

const CDateKey kDayA = CDateKey::Day(2024, 1, 1);  // in both stores
const CDateKey kDayB = CDateKey::Day(2024, 1, 2);  // in the destination only
const CDateKey kDayC = CDateKey::Day(2024, 1, 3);  // in the source only
const CDateKey kMonth = CDateKey::Month(2024, 1);
const CDateKey kYear = CDateKey::Year(2024);

// The body bytes (from offset 24) of a plain-text record holding `text` uncompressed.
QByteArray RawPlainTextBody(const QString& text) {
    // The body is a 20-byte head followed by the text as UTF-16 with one zero unit after it, which
    // the zero fill supplies; for "first" (5 units) that is 20 + 2 * 6 = 32 bytes, with an
    // unpacked length of 12.
    QByteArray body(20 + 2 * (text.size() + 1), '\0');
    auto* b = reinterpret_cast<std::uint8_t*>(body.data());
    Put32(b, std::uint32_t(2 * (text.size() + 1)));  // unpacked length, at 24
    for (qsizetype i = 0; i < text.size(); ++i)
        Put16(b + 20 + 2 * i, text[i].unicode());  // data at 44
    return body;
}

// Fixture with two stores in their own folders: the destination that stays open during a merge,
// and the source that is merged from or emptied. Each test fills them with the helpers below, then
// calls Run, and afterwards checks the recorded questions and messages, the report, and the files'
// bytes.
class Merge : public MaintenanceFixture {
protected:
    void SetUp() override {
        MaintenanceFixture::SetUp();
        // Both folders are made fresh for each test, so the store paths always point inside
        // folders that exist, even before any store has been written.
        destFolder = Folder(QStringLiteral("dest"));
        srcFolder = Folder(QStringLiteral("src"));
        destPath = StoreIn(destFolder);
        srcPath = StoreIn(srcFolder);
    }

    // Day A is the day both stores share, with a title, body, RTF, weather, note and attachments 1
    // (with a 600-byte thumbnail) and 2. Day B exists only here. The weather list starts with 雨,
    // so a later check can tell whether the source's list took its place.
    void MakeDestination() {
        auto d = NewStore(destPath);
        EXPECT_TRUE(d->WriteWeatherList({QStringLiteral("雨"), QStringLiteral("曇り")}));
        SaveDay(*d, kDayA, QStringLiteral("元の題"), QStringLiteral("元の本文"), "{\\rtf1 old}",
                QStringLiteral("雨"));
        SaveNote(*d, kDayA, QStringLiteral("元の付箋"));
        Attach(*d, kDayA, 1, QStringLiteral("old1.txt"), "old attachment one");
        EXPECT_TRUE(
            d->AddThumbnailData(QByteArray(600, 'o'), QStringLiteral("old1.txt"), kDayA, 1));
        Attach(*d, kDayA, 2, QStringLiteral("old2.txt"), "old attachment two");
        SaveDay(*d, kDayB, QStringLiteral("残る日"), QStringLiteral("残る本文"));
        SaveNote(*d, kDayB, QStringLiteral("残る付箋"));
        d->CloseStore();
    }

    // The password is set before any content, so every record after it is written under that
    // password. Day A overlaps the destination with attachments 1 and 3 and no RTF. Day C has an
    // RTF, an attachment and a thumbnail. The month and year notes check which key kinds are
    // taken.
    void MakeSource(const QString& password = QString()) {
        auto s = NewStore(srcPath);
        if (!password.isEmpty()) {
            EXPECT_TRUE(s->SetPassword(password));
        }
        EXPECT_TRUE(s->WriteWeatherList({QStringLiteral("砂嵐")}));
        SaveDay(*s, kDayA, QStringLiteral("新しい題"), QStringLiteral("新しい本文"), nullptr,
                QStringLiteral("晴れ"));
        SaveNote(*s, kDayA, QStringLiteral("新しい付箋"));
        Attach(*s, kDayA, 1, QStringLiteral("new1.txt"), "new attachment one");
        Attach(*s, kDayA, 3, QStringLiteral("new3.txt"), "new attachment three");
        SaveDay(*s, kDayC, QStringLiteral("三日"), QStringLiteral("三日の本文"), "{\\rtf1 third}");
        Attach(*s, kDayC, 1, QStringLiteral("c.png"), QByteArray(3000, 'c'));
        EXPECT_TRUE(s->AddThumbnailData(QByteArray(500, 't'), QStringLiteral("c.png"), kDayC, 1));
        SaveDay(*s, kMonth, QStringLiteral("一月"), QStringLiteral("月のノート"), nullptr);
        SaveDay(*s, kYear, QStringLiteral("年"), QStringLiteral("年のノート"), nullptr);
        s->CloseStore();
    }

    // Merges from srcFolder into the already open store `d`, using the fixture's recording UI and
    // report, so tests read both back after the call.
    bool Run(CDiaryStore& d, bool deleteFromSource = false, EMergeMode mode = EMergeMode::Merge) {
        return CMergeStore::RunMerge(d, srcFolder, deleteFromSource, mode, ui, &report);
    }

    // The merge left the store file and the source as they were, and nothing behind.
    void ExpectNothingChanged(CDiaryStore& d, const QByteArray& dest, const QByteArray& src) {
        // A refused or cancelled merge must leave the destination open; it is closed only here, so
        // that the file bytes can be compared.
        EXPECT_TRUE(d.IsOpen());
        d.CloseStore();
        EXPECT_EQ(FileBytes(destPath), dest);
        EXPECT_EQ(FileBytes(srcPath), src);
        // Neither the safety copy of the destination nor the source folder's "$zqtemp$" file may
        // be left behind after a run that changed nothing.
        EXPECT_FALSE(QFile::exists(CMergeStore::SafetyCopyPathFor(destPath)));
        EXPECT_FALSE(QFile::exists(QDir(srcFolder).filePath(QStringLiteral("$zqtemp$"))));
        // The store is reopened so the caller can keep using `d` after the check.
        EXPECT_EQ(d.OpenStore(destPath), CDiaryStore::kOpened);
    }

    QString destFolder, srcFolder, destPath, srcPath;
    SMergeReport report;
};

// ---- What the merge does ---------------------------------------------------------------

TEST_F(Merge, ASourceDayReplacesTheDaysEntryBodyAndNoteAndAttachmentsOfItsNumbers) {
    // Merges the full source into the full destination with one Yes to the merge question. The
    // checks then go from day A, which is replaced, to days B and C, the month and year notes, and
    // finally the report.
    MakeDestination();
    MakeSource();
    auto d = OpenStore(destPath);
    ui.answers.push_back(CUiPort::EAnswer::Yes);
    ASSERT_TRUE(Run(*d));
    // The merge question is the only question and no message is shown, because neither store has a
    // password.
    EXPECT_EQ(ui.questions, std::vector<int>{StrId::AskMerge});
    EXPECT_TRUE(ui.messages.empty());
    ASSERT_TRUE(d->IsOpen());
    EXPECT_TRUE(d->ValidateStore());
    EXPECT_TRUE(d->IndexMatchesFile());
    EXPECT_FALSE(QFile::exists(CMergeStore::SafetyCopyPathFor(destPath)));

    CEntryRecord a;
    ASSERT_NE(d->ReadEntry(kDayA, &a), 0u);
    EXPECT_EQ(a.title, QStringLiteral("新しい題"));
    EXPECT_EQ(a.weather, QStringLiteral("晴れ"));
    EXPECT_EQ(d->ReadPlainText(kDayA), QStringLiteral("新しい本文"));
    // A source day replaces the destination's day as a whole, so fields the source day lacks are
    // removed and not kept from the old day.
    EXPECT_EQ(d->ReadRichText(kDayA),
              std::nullopt);  // the source day had no RTF: the old one must not show
    CStickyNoteRecord note;
    ASSERT_NE(d->ReadStickyNote(kDayA, &note), 0u);
    EXPECT_EQ(note.text, QStringLiteral("新しい付箋"));
    struct SAttachment {
        std::uint32_t number;
        std::optional<QByteArray> data;
        bool thumbnail;
    };
    const SAttachment attachments[] = {
        {1, QByteArray("new attachment one"), false},  // replaced, and its old thumbnail with it
        {2, QByteArray("old attachment two"), false},  // a number the source does not use stays
        {3, QByteArray("new attachment three"), false},
    };
    for (const SAttachment& x : attachments) {
        SCOPED_TRACE(x.number);
        const std::uint64_t pos = d->FindAttachment(kDayA, x.number);
        ASSERT_NE(pos, 0u);
        EXPECT_EQ(d->ReadAttachmentData(pos), x.data);
        // No attachment on day A keeps a thumbnail: attachment 1's old 600-byte thumbnail goes
        // with the old attachment, and the source gave none to attachments 1 and 3.
        EXPECT_EQ(d->FindThumbnail(kDayA, x.number) != 0, x.thumbnail);
        // Day A ends with exactly the three attachment numbers 1, 2 and 3, each held once.
        EXPECT_EQ(d->Index().Find(kAttachment, kDayA)->size(), 3u);
    }
    // A destination-only day stays as it was; a source-only day arrives whole.
    CEntryRecord b;
    ASSERT_NE(d->ReadEntry(kDayB, &b), 0u);
    EXPECT_EQ(b.title, QStringLiteral("残る日"));
    ASSERT_NE(d->ReadStickyNote(kDayB, &note), 0u);
    EXPECT_EQ(note.text, QStringLiteral("残る付箋"));
    EXPECT_EQ(d->ReadRichText(kDayC), QByteArray("{\\rtf1 third}"));
    EXPECT_EQ(d->ReadAttachmentData(d->FindAttachment(kDayC, 1)), QByteArray(3000, 'c'));
    EXPECT_EQ(d->ReadThumbnailData(d->FindThumbnail(kDayC, 1)), QByteArray(500, 't'));
    // The month note is merged, the year note and the weather list are not.
    EXPECT_EQ(d->ReadPlainText(kMonth), QStringLiteral("月のノート"));
    // A year-keyed record is not taken, and the destination's weather list still starts with 雨
    // rather than the source's 砂嵐.
    EXPECT_EQ(d->ReadEntry(kYear), 0u);
    EXPECT_EQ(d->ReadWeatherList()->first(), QStringLiteral("雨"));
    // At most one record of a kind per key, attachments per number.
    for (std::uint8_t kind : {kEntry, kPlainText, kRichText, kStickyNote})
        for (const CDateKey& key : {kDayA, kDayB, kDayC, kMonth})
            if (const auto* s = d->Index().Find(kind, key)) {
                // Replacing a record must not leave a second record of the same kind under the
                // same key.
                EXPECT_EQ(s->size(), 1u);
            }

    // The per-slot counts the clean run of these two stores produces; the whole array is compared
    // at once.
    const std::array<std::uint64_t, 8> merged = {0, 3, 3, 1, 3, 1, 0, 1};
    EXPECT_EQ(report.merged, merged);
    EXPECT_EQ(report.result, EMaintenanceResult::Done);
    // Only a takeover fills adoptedSettings.
    EXPECT_FALSE(report.adoptedSettings.has_value());
}

// Each of day C's records is compared block for block, so a record is copied as its stored bytes
// and not decrypted and written again.
TEST_F(Merge, RecordsMoveAsCiphertext) {
    MakeDestination();
    MakeSource();
    auto d = OpenStore(destPath);
    ui.answers.push_back(CUiPort::EAnswer::Yes);
    ASSERT_TRUE(Run(*d));
    // The source is opened after the merge with the second argument true, so that its records can
    // be read back as they are.
    auto s = OpenStore(srcPath, true);
    for (std::uint8_t kind : {kEntry, kPlainText, kRichText, kAttachment, kThumbnail}) {
        SCOPED_TRACE(int(kind));
        const std::uint64_t from = s->Index().First(kind, kDayC);
        const std::uint64_t to = d->Index().First(kind, kDayC);
        ASSERT_NE(from, 0u);
        ASSERT_NE(to, 0u);
        QByteArray a, b;
        ASSERT_TRUE(s->ReadRawBlocks(from, s->Index().At(from)->length, a));
        ASSERT_TRUE(d->ReadRawBlocks(to, d->Index().At(to)->length, b));
        EXPECT_EQ(a, b);
    }
}

// With an empty destination nothing is replaced. The destination must then hold exactly the
// source's visible records, byte for byte, apart from those the merge never takes.
TEST_F(Merge, IntoAnEmptyStoreBringsEveryMergeableRecordUnchanged) {
    MakeSource();
    { auto d = NewStore(destPath); }
    auto d = OpenStore(destPath);
    ui.answers.push_back(CUiPort::EAnswer::Yes);
    ASSERT_TRUE(Run(*d));
    auto s = OpenStore(srcPath, true);
    RecordMap expected;
    for (const auto& [id, bytes] : VisibleRecords(*s)) {
        const auto [kind, key, number] = id;
        // Weather lists and year-keyed records are the kinds a merge leaves out, so they are taken
        // out of the expected set.
        if (kind == kWeatherList || key == kYear.SortValue()) continue;
        expected.emplace(id, bytes);
    }
    EXPECT_EQ(VisibleRecords(*d), expected);
}

TEST_F(Merge, OnlyRealDatesFrom1900AreMerged) {
    struct SCase {
        CDateKey key;
        bool merged;
    };
    // Each case is a key and whether it may arrive. Days must be real calendar dates from
    // 1900-01-01 to 9999-12-31: 2020-02-29 passes, 2021-02-29 and 2020-04-31 do not. Months pass,
    // and year keys are always left out.
    const SCase cases[] = {
        {CDateKey::Day(1900, 1, 1), true},   {CDateKey::Day(1899, 12, 31), false},
        {CDateKey::Day(2020, 2, 29), true},  {CDateKey::Day(2021, 2, 29), false},
        {CDateKey::Day(2020, 4, 31), false}, {CDateKey::Day(2020, 13, 1), false},
        {CDateKey::Day(2020, 0, 5), false},  {CDateKey::Month(2020, 12), true},
        {CDateKey::Year(2020), false},       {CDateKey::Day(9999, 12, 31), true},
        {CDateKey::Day(10000, 1, 1), false}, {CDateKey(std::int16_t(-3), 1, 1), false},
    };
    CRawStore raw;
    // One entry per case, given the length argument 2 as in the other raw sources of this file, so
    // that only the key decides.
    for (const SCase& c : cases) raw.Add(kEntry, c.key, 2);
    raw.SealCount();
    ASSERT_TRUE(raw.Save(srcPath));
    { auto d = NewStore(destPath); }
    auto d = OpenStore(destPath);
    ui.answers.push_back(CUiPort::EAnswer::Yes);
    ASSERT_TRUE(Run(*d));
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.key.ToText().toStdString());
        EXPECT_EQ(d->Index().First(kEntry, c.key) != 0, c.merged);
    }
}

// A source entry added with length 1 must be written in the destination with length 2, with its
// title and weather read from the old layout.
TEST_F(Merge, AOneBlockEntryOfAnOlderVersionArrivesInTheTwoBlockForm) {
    QByteArray body(104, '\0');
    const QString title =
        QStringLiteral("二十文字ちょうどの古い題名です。あいうえ");  // 20 units: no terminator
    ASSERT_EQ(title.size(), 20);
    PutText16(reinterpret_cast<std::uint8_t*>(body.data()), 20, title);
    PutText16(reinterpret_cast<std::uint8_t*>(body.data()) + 41, 10, QStringLiteral("雪"));
    CRawStore raw;
    raw.Add(kEntry, kDayA, 1, body);
    raw.SealCount();
    ASSERT_TRUE(raw.Save(srcPath));
    { auto d = NewStore(destPath); }
    auto d = OpenStore(destPath);
    ui.answers.push_back(CUiPort::EAnswer::Yes);
    ASSERT_TRUE(Run(*d));
    const std::uint64_t pos = d->Index().First(kEntry, kDayA);
    ASSERT_NE(pos, 0u);
    EXPECT_EQ(d->Index().At(pos)->length, 2u);
    CEntryRecord e;
    ASSERT_NE(d->ReadEntry(kDayA, &e), 0u);
    EXPECT_EQ(e.title, title);
    EXPECT_EQ(e.weather, QStringLiteral("雪"));
}

// The source holds two plain texts for day A. Readers see the first one ("first"), and only that
// one may arrive, replacing the destination's body and leaving one record.
TEST_F(Merge, OfSeveralRecordsOfOneKeyOnlyTheOneReadersSeeIsMerged) {
    CRawStore raw;
    raw.Add(kEntry, kDayA, 2);
    raw.Add(kPlainText, kDayA, 1, RawPlainTextBody(QStringLiteral("first")));
    raw.Add(kPlainText, kDayA, 1, RawPlainTextBody(QStringLiteral("second")));
    raw.SealCount();
    ASSERT_TRUE(raw.Save(srcPath));
    MakeDestination();
    auto d = OpenStore(destPath);
    ui.answers.push_back(CUiPort::EAnswer::Yes);
    ASSERT_TRUE(Run(*d));
    EXPECT_EQ(d->ReadPlainText(kDayA), QStringLiteral("first"));
    EXPECT_EQ(d->Index().Find(kPlainText, kDayA)->size(), 1u);
}

// The source has a thumbnail for day A number 1 but no attachment there. The thumbnail must not be
// taken, and it must not displace the destination's own one.
TEST_F(Merge, AThumbnailWithoutItsAttachmentInTheSourceIsNotMerged) {
    MakeDestination();
    {
        auto s = NewStore(srcPath);
        SaveDay(*s, kDayC, QStringLiteral("c"), QStringLiteral("c"));
        // The thumbnail's key (day A) differs from the day the source saves (day C), so the source
        // holds no attachment for that number.
        ASSERT_TRUE(s->AddThumbnailData(QByteArray(100, 'x'), QStringLiteral("x.png"), kDayA, 1));
    }
    auto d = OpenStore(destPath);
    ui.answers.push_back(CUiPort::EAnswer::Yes);
    ASSERT_TRUE(Run(*d));
    // The destination's attachment 1 keeps its own thumbnail.
    EXPECT_EQ(d->ReadThumbnailData(d->FindThumbnail(kDayA, 1)), QByteArray(600, 'o'));
    EXPECT_EQ(d->Index().Find(kThumbnail, kDayA)->size(), 1u);
}

// ---- What is refused ---------------------------------------------------------------------

TEST_F(Merge, RefusesWithTheMessageOfEachProblemAndChangesNothing) {
    // Each case builds a source folder that must be refused before any question, with exactly one
    // message, the given one, and with both stores left byte for byte.
    struct SCase {
        const char* name;
        std::function<QString()> source;  // prepares and returns the source folder
        bool deleteFromSource;
        int message;
    };
    const SCase cases[] = {
        {"the store's own folder", [this] { return destFolder; }, false,
         StrId::MergeIntoItself},
        {"the own folder through a link",
         [this] {
             // A symbolic link to the destination folder must be recognised as the same folder.
             const QString link = PathOf(QStringLiteral("link"));
             EXPECT_TRUE(QFile::link(destFolder, link));
             return link;
         },
         false, StrId::MergeIntoItself},
        {"the own folder with dots", [this] { return destFolder + QStringLiteral("/../dest/"); },
         false, StrId::MergeIntoItself},
        {"a folder without a store", [this] { return Folder(QStringLiteral("nostore")); }, false,
         StrId::MergeSourceMissing},
        {"a folder that does not exist", [this] { return PathOf(QStringLiteral("nowhere")); },
         false, StrId::MergeSourceMissing},
        {"a file that is no store",
         [this] {
             const QString f = Folder(QStringLiteral("junk"));
             // A file of the right name filled with one repeated byte, which cannot be read as a
             // store.
             PutFile(StoreIn(f), QByteArray(4096, '\x5a'));
             return f;
         },
         false, StrId::StoreInvalid},
        {"a store with a record of unknown kind",
         [this] {
             const QString f = Folder(QStringLiteral("damaged"));
             CRawStore raw;
             raw.Add(kEntry, kDayA, 2);
             // A record whose kind the store does not know makes the whole source invalid.
             raw.Add(12, kDayA, 1);
             raw.SealCount();
             EXPECT_TRUE(raw.Save(StoreIn(f)));
             return f;
         },
         false, StrId::StoreInvalid},
        {"only free records and a weather list",
         [this] {
             const QString f = Folder(QStringLiteral("empty"));
             // After the day is deleted, the source holds only free records and a weather list,
             // and these alone give nothing to merge.
             auto s = NewStore(StoreIn(f));
             (void)s->LoadWeatherList();
             SaveDay(*s, kDayA, QStringLiteral("t"), QStringLiteral("b"));
             Attach(*s, kDayA, 1, QStringLiteral("a.txt"), "a");
             EXPECT_TRUE(s->DeleteDay(kDayA, true, true));
             return f;
         },
         false, StrId::MergeSourceEmpty},
        {"a read-only source to be emptied",
         [this] {
             // Read-only matters only because this case asks to empty the source.
             MakeSource();
             EXPECT_TRUE(
                 QFile::setPermissions(srcPath, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
             return srcFolder;
         },
         true, StrId::MergeSourceReadOnly},
    };
    MakeDestination();
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = c.source();
        // The file bytes are compared at the store path inside the folder, so folders without a
        // store give an empty comparison on both sides.
        const QString source = CMergeStore::SourcePathFor(folder);
        const QByteArray dest = FileBytes(destPath);
        const QByteArray src = FileBytes(source);
        // A fresh UI port for each case, so the recorded messages and questions belong to this
        // case alone; the Yes answer is given but must not be used.
        ui = CQuestionRecordingUiPort();
        ui.answers.push_back(CUiPort::EAnswer::Yes);
        auto d = OpenStore(destPath);
        EXPECT_FALSE(
            CMergeStore::RunMerge(*d, folder, c.deleteFromSource, EMergeMode::Merge, ui, &report));
        EXPECT_EQ(ui.MessageIds(), std::vector<int>{c.message});
        EXPECT_TRUE(ui.questions.empty());
        EXPECT_TRUE(d->IsOpen());
        d->CloseStore();
        EXPECT_EQ(FileBytes(destPath), dest);
        EXPECT_EQ(FileBytes(source), src);
        EXPECT_FALSE(QFile::exists(CMergeStore::SafetyCopyPathFor(destPath)));
    }
}

// A file system on which the source folder takes no new file.
class CNoNewFilesFileSystem : public CFileSystemWrapper {
public:
    using CFileSystemWrapper::CFileSystemWrapper;
    // Every open of a path ending in "$zqtemp$" fails as read-only, and all other paths go to the
    // wrapped file system.
    std::unique_ptr<CFileHandle> Open(const QString& path, EOpenMode mode,
                                      EIoError* error) override {
        if (path.endsWith(QLatin1String("$zqtemp$"))) {
            if (error) *error = EIoError::ReadOnly;
            return nullptr;
        }
        return Inner().Open(path, mode, error);
    }
};

// Emptying the source needs a new "$zqtemp$" file in its folder. When that file cannot be made,
// the merge is refused as a read-only source before anything changes. The same folder is accepted
// once emptying is not asked for.
TEST_F(Merge, ASourceFolderThatTakesNoNewFileCannotBeEmptied) {
    MakeDestination();
    MakeSource();
    const QByteArray dest = FileBytes(destPath);
    const QByteArray src = FileBytes(srcPath);
    CNoNewFilesFileSystem noNewFiles(fs);
    // The store is built on the wrapping file system directly, so that the refusal comes from the
    // source folder and not from the destination.
    CDiaryStore d(&ui, &noNewFiles);
    d.SetStoreKey(CStoreKey::Application());
    ASSERT_EQ(d.OpenStore(destPath), CDiaryStore::kOpened);
    ui.answers.push_back(CUiPort::EAnswer::Yes);
    EXPECT_FALSE(Run(d, true));
    EXPECT_EQ(ui.MessageIds(), std::vector<int>{StrId::MergeSourceReadOnly});
    ExpectNothingChanged(d, dest, src);
    // Without emptying the source, the same folder is fine.
    ui = CQuestionRecordingUiPort();
    ui.answers.push_back(CUiPort::EAnswer::Yes);
    EXPECT_TRUE(Run(d, false));
}

TEST_F(Merge, TheQuestionCountsTextsAndAttachmentsAndNoCancels) {
    struct SCase {
        int plainTexts;
        int attachments;
        int stickyNotes;
        const char* tail;  // how the question ends
    };
    // The question counts all plain-text records of the source, even several under one key, and
    // writes the number with thousands separators. The attachment line appears only when there are
    // attachments, and sticky notes are not counted.
    const SCase cases[] = {
        {3, 0, 0, "取り込まれる日記の数:  3"},
        {1234, 2, 0, "取り込まれる日記の数:  1,234\n取り込まれる添付ファイルの数:  2"},
        {0, 0, 1, "取り込まれる日記の数:  0"},
        {12345, 1000, 0, "取り込まれる日記の数:  12,345\n取り込まれる添付ファイルの数:  1,000"},
    };
    MakeDestination();
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.tail);
        CRawStore raw;
        raw.Add(kEntry, kDayA, 2);
        for (int i = 0; i < c.plainTexts; ++i) raw.Add(kPlainText, kDayA, 1);
        for (int i = 0; i < c.attachments; ++i)
            raw.Add(kAttachment, kDayA, 5, QByteArray("\x01\0\0\0", 4));
        for (int i = 0; i < c.stickyNotes; ++i) raw.Add(kStickyNote, kDayA, 3);
        raw.SealCount();
        ASSERT_TRUE(raw.Save(srcPath));
        const QByteArray dest = FileBytes(destPath);
        const QByteArray src = FileBytes(srcPath);
        ui = CQuestionRecordingUiPort();
        // Answering No cancels the merge, which must leave both stores byte for byte.
        ui.answers.push_back(CUiPort::EAnswer::No);
        auto d = OpenStore(destPath);
        EXPECT_FALSE(Run(*d));
        EXPECT_EQ(report.result, EMaintenanceResult::Cancelled);
        ASSERT_EQ(ui.questionTexts.size(), 1u);
        EXPECT_TRUE(ui.questionTexts[0].startsWith(
            QStringLiteral("日記データの取り込みを開始してよろしいですか？")));
        EXPECT_TRUE(ui.questionTexts[0].endsWith(QString::fromUtf8(c.tail)))
            << ui.questionTexts[0].toStdString();
        EXPECT_TRUE(ui.messages.empty());
        ExpectNothingChanged(*d, dest, src);
    }
}

// The source's password is asked only when it differs from the destination's. Each case lists what
// is typed (no value means cancel), whether the merge happens, how many prompts there are, and how
// many wrong-password messages are shown.
TEST_F(Merge, ASourcePasswordIsAskedWithThreeAttempts) {
    struct SCase {
        const char* name;
        QString destination;
        QString source;
        std::vector<std::optional<QString>> typed;
        bool merged;
        int prompts;
        int wrong;
    };
    const QString pw = QStringLiteral("Pass1");
    const std::optional<QString> cancel;
    // After three wrong attempts no fourth prompt is given, so the right password typed fourth in
    // that case is never used.
    const SCase cases[] = {
        {"neither has one", {}, {}, {}, true, 0, 0},
        {"the same password", pw, pw, {}, true, 0, 0},
        {"only the destination has one", pw, {}, {}, true, 0, 0},
        {"right at once", {}, pw, {pw}, true, 1, 0},
        {"other destination password, right at once", QStringLiteral("dest"), pw, {pw}, true, 1, 0},
        {"right at the third attempt",
         {},
         pw,
         {QStringLiteral("pass1"), QStringLiteral("x"), pw},
         true,
         3,
         2},
        {"three wrong attempts",
         {},
         pw,
         {QStringLiteral("a"), QStringLiteral("PASS1"), QStringLiteral("b"), pw},
         false,
         3,
         3},
        {"cancelled", {}, pw, {cancel}, false, 1, 0},
        {"cancelled after a wrong one", {}, pw, {QStringLiteral("a"), cancel}, false, 2, 1},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Both stores are rebuilt for each case, so each case starts from its own passwords.
        QFile::remove(destPath);
        QFile::remove(srcPath);
        MakeDestination();
        if (!c.destination.isEmpty()) {
            auto d = OpenStore(destPath);
            ASSERT_TRUE(d->SetPassword(c.destination));
        }
        MakeSource(c.source);
        const QByteArray dest = FileBytes(destPath);
        const QByteArray src = FileBytes(srcPath);
        ui = CQuestionRecordingUiPort();
        ui.answers.push_back(CUiPort::EAnswer::Yes);
        for (const auto& p : c.typed) ui.passwords.push_back(p);
        auto d = OpenStore(destPath);
        EXPECT_EQ(Run(*d), c.merged);
        const int asked = int(
            std::count(ui.questions.begin(), ui.questions.end(), StrId::MergeSourcePassword));
        EXPECT_EQ(asked, c.prompts);
        // Each prompt is told the source's password, for entry without Enter.
        EXPECT_EQ(ui.expectedPasswords, std::vector<QString>(std::size_t(c.prompts), c.source));
        // However many prompts there are, the password message id is recorded once when asked at
        // all, while the wrong-password message comes once per wrong attempt.
        EXPECT_EQ(ui.Count(StrId::MergeSourcePassword), c.prompts > 0 ? 1 : 0);
        EXPECT_EQ(ui.Count(StrId::WrongPassword), c.wrong);
        if (c.merged) {
            CEntryRecord e;
            ASSERT_NE(d->ReadEntry(kDayA, &e), 0u);
            EXPECT_EQ(e.title, QStringLiteral("新しい題"));
            // A merge keeps the destination's own password.
            EXPECT_EQ(d->GetPassword(), c.destination);
        } else {
            ExpectNothingChanged(*d, dest, src);
        }
    }
}

// ---- Takeover ----------------------------------------------------------------------------

TEST_F(Merge, ATakeoverAdoptsTheSourcesSettingsAndPasswordWithoutAsking) {
    // A takeover asks nothing and takes the source's settings. It takes the source's password only
    // when the source has one; otherwise the destination keeps its own.
    struct SCase {
        const char* name;
        QString sourcePassword;
        QString expectedPassword;
    };
    const SCase cases[] = {
        {"the source has a password", QStringLiteral("motoPC"), QStringLiteral("motoPC")},
        {"the source has none", QString(), QStringLiteral("dest")},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(destPath);
        QFile::remove(srcPath);
        MakeDestination();
        {
            // The destination's settings are set opposite to the source's, so that each adopted
            // value can be told apart.
            auto d = OpenStore(destPath);
            ASSERT_TRUE(d->SetPassword(QStringLiteral("dest")));
            ASSERT_TRUE(d->SetPlainTextMode(false));
            ASSERT_TRUE(d->SetPasswordWithoutEnter(true));
            ASSERT_TRUE(d->SetShrinkPictures(true));
            ASSERT_TRUE(d->SetMaxPictureSide(1280));
        }
        MakeSource(c.sourcePassword);
        {
            auto s = OpenStore(srcPath);
            ASSERT_TRUE(s->SetPlainTextMode(true));
            ASSERT_TRUE(s->SetPasswordWithoutEnter(false));
            ASSERT_TRUE(s->SetShrinkPictures(false));
            ASSERT_TRUE(s->SetMaxPictureSide(640));
        }
        ui = CQuestionRecordingUiPort();
        // The source's password is supplied only when it has one.
        if (!c.sourcePassword.isEmpty()) ui.passwords.push_back(c.sourcePassword);
        auto d = OpenStore(destPath);
        ASSERT_TRUE(Run(*d, false, EMergeMode::Takeover));
        // A takeover records no question text at all, not even the merge question.
        EXPECT_TRUE(ui.questionTexts.empty());
        EXPECT_TRUE(d->GetPlainTextMode());
        EXPECT_FALSE(d->GetPasswordWithoutEnter());
        EXPECT_FALSE(d->GetShrinkPictures());
        EXPECT_EQ(d->GetMaxPictureSide(), 640u);
        EXPECT_EQ(d->GetPassword(), c.expectedPassword);
        ASSERT_TRUE(report.adoptedSettings.has_value());
        EXPECT_EQ(report.adoptedSettings->plainTextMode, 1);
        EXPECT_EQ(report.adoptedSettings->maxPictureSide, 640u);
        EXPECT_FALSE(report.adoptedSettings->shrinkPictures);
        EXPECT_EQ(report.passwordAdopted, !c.sourcePassword.isEmpty());
        EXPECT_NE(d->ReadEntry(kDayC), 0u);
    }
}

// ---- Cancel, delete from source, faults -----------------------------------------------------

TEST_F(Merge, CancellingHalfWayLeavesBothStoresByteForByte) {
    // Cancels at three points in the progress, with and without emptying. Each run must report
    // Cancelled and leave both stores byte for byte.
    MakeDestination();
    MakeSource(QStringLiteral("pw"));
    const QByteArray dest = FileBytes(destPath);
    const QByteArray src = FileBytes(srcPath);
    for (bool deleteFromSource : {false, true}) {
        for (int at : {0, 4, 9}) {
            SCOPED_TRACE(testing::Message()
                         << "cancel at pump " << at << (deleteFromSource ? ", emptying" : ""));
            ui = CQuestionRecordingUiPort();
            ui.answers.push_back(CUiPort::EAnswer::Yes);
            ui.passwords.push_back(QStringLiteral("pw"));
            // The cancel comes at progress step `at`, so exactly at + 1 progress steps are
            // recorded, as checked below.
            ui.cancelAtPump = at;
            auto d = OpenStore(destPath);
            EXPECT_FALSE(Run(*d, deleteFromSource));
            EXPECT_EQ(report.result, EMaintenanceResult::Cancelled);
            EXPECT_EQ(int(ui.progress.size()), at + 1);
            // Only two messages: the password message, then the one for the cancel.
            EXPECT_EQ(ui.MessageIds(), (std::vector<int>{StrId::MergeSourcePassword,
                                                         StrId::Cancelled}));
            // Every progress display that is opened must also be closed, even on cancel.
            EXPECT_EQ(ui.progressOpened, ui.progressClosed);
            ExpectNothingChanged(*d, dest, src);
        }
    }
}

// Emptying frees only what was merged. The source stays a valid store of the same file size,
// keeping its password, settings, weather list and the year note it could not give.
TEST_F(Merge, EmptyingTheSourceFreesWhatWasMergedAndKeepsTheRest) {
    MakeDestination();
    MakeSource(QStringLiteral("pw"));
    {
        auto s = OpenStore(srcPath);
        ASSERT_TRUE(s->SetMaxPictureSide(777));
    }
    const qint64 size = QFileInfo(srcPath).size();
    ui.answers.push_back(CUiPort::EAnswer::Yes);
    ui.passwords.push_back(QStringLiteral("pw"));
    auto d = OpenStore(destPath);
    ASSERT_TRUE(Run(*d, true));
    EXPECT_TRUE(report.sourceEmptied);
    EXPECT_EQ(d->ReadPlainText(kDayC), QStringLiteral("三日の本文"));

    auto s = OpenStore(srcPath, true);
    EXPECT_TRUE(s->ValidateStore());
    // Freed records stay in the file, so its size does not change.
    EXPECT_EQ(QFileInfo(srcPath).size(), size);
    EXPECT_EQ(s->GetPassword(), QStringLiteral("pw"));
    EXPECT_EQ(s->GetMaxPictureSide(), 777u);
    EXPECT_EQ(s->ReadWeatherList()->first(), QStringLiteral("砂嵐"));
    // Only what was not merged is left: the year note (its entry and body).
    std::vector<std::pair<int, QString>> left;
    for (const SLiveRecord& r : LiveRecords(*s))
        if (r.kind != kWeatherList) left.emplace_back(r.kind, r.key.ToText());
    const std::vector<std::pair<int, QString>> expected = {
        {kEntry, QStringLiteral("20240000")}, {kPlainText, QStringLiteral("20240000")}};
    EXPECT_EQ(left, expected);
    EXPECT_FALSE(QFile::exists(QDir(srcFolder).filePath(QStringLiteral("$zqtemp$"))));
}

// CMergeStore::MergeStore works from paths: it opens the destination itself, and the source is
// emptied after the destination has been closed.
TEST_F(Merge, MergeStoreInPlaceEmptiesTheSourceAfterTheDestinationIsClosed) {
    MakeDestination();
    MakeSource();
    CMergeStore merge(ui, fs, CStoreKey::Application());
    ui.answers.push_back(CUiPort::EAnswer::Yes);
    ASSERT_EQ(merge.MergeStore(destPath, srcFolder, true, EMergeMode::Merge),
              EMaintenanceResult::Done);
    EXPECT_TRUE(merge.Report().sourceEmptied);
    auto d = OpenStore(destPath);
    EXPECT_EQ(d->ReadPlainText(kDayA), QStringLiteral("新しい本文"));
    auto s = OpenStore(srcPath, true);
    EXPECT_EQ(s->ReadEntry(kDayA), 0u);
    EXPECT_NE(s->ReadEntry(kYear), 0u);
}

// Without emptying, a read-only source is only read: the merge succeeds, shows no message, and
// leaves the source's bytes as they were.
TEST_F(Merge, AReadOnlySourceIsMergedWhenItIsNotToBeEmptied) {
    MakeDestination();
    MakeSource();
    ASSERT_TRUE(QFile::setPermissions(srcPath, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    const QByteArray src = FileBytes(srcPath);
    ui.answers.push_back(CUiPort::EAnswer::Yes);
    auto d = OpenStore(destPath);
    ASSERT_TRUE(Run(*d, false));
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(d->ReadPlainText(kDayC), QStringLiteral("三日の本文"));
    EXPECT_EQ(FileBytes(srcPath), src);
}

// A plain text whose day has no entry makes the source invalid. The merge is refused with that
// message, even when emptying is asked for.
TEST_F(Merge, APlainTextWithoutAnyEntryIsADamagedSource) {
    CRawStore raw;
    raw.Add(kPlainText, kDayC, 1, RawPlainTextBody(QStringLiteral("迷子")));
    raw.SealCount();
    ASSERT_TRUE(raw.Save(srcPath));
    MakeDestination();
    const QByteArray dest = FileBytes(destPath);
    const QByteArray src = FileBytes(srcPath);
    ui.answers.push_back(CUiPort::EAnswer::Yes);
    auto d = OpenStore(destPath);
    EXPECT_FALSE(Run(*d, true));
    EXPECT_EQ(ui.MessageIds(), std::vector<int>{StrId::StoreInvalid});
    ExpectNothingChanged(*d, dest, src);
}

// A clean run first counts the writes of a merge with emptying. Then, for each kind of fault and
// each write number, the run is repeated from the same two starting files. The outcome must be one
// of the allowed end states, checked below.
TEST_F(Merge, AFaultAtAnyWriteLeavesTheOldStoreOrTheMergedOneAndLosesNothing) {
    MakeDestination();
    MakeSource();
    const QByteArray dest = FileBytes(destPath);
    const QByteArray src = FileBytes(srcPath);
    // The clean run: what the store and the emptied source look like afterwards.
    ui.answers.push_back(CUiPort::EAnswer::Yes);
    auto d = OpenStore(destPath);
    // FailAt with 0 and no fault only counts the writes.
    fs.FailAt(0, EFault::None);
    ASSERT_TRUE(Run(*d, true));
    const int total = fs.Writes();
    d->CloseStore();
    const QByteArray merged = FileBytes(destPath);
    const QByteArray emptied = FileBytes(srcPath);
    ASSERT_NE(merged, dest);
    std::vector<SLiveRecord> sourceRecords;
    {
        // The clean run emptied the source, so its first bytes are put back to list the records it
        // held at the start.
        PutFile(srcPath, src);
        sourceRecords = LiveRecords(*OpenStore(srcPath, true));
    }

    for (EFault fault : {EFault::DiskFull, EFault::IoError, EFault::ShortWrite, EFault::Crash}) {
        for (int n = 1; n <= total; ++n) {
            SCOPED_TRACE(testing::Message()
                         << "fault " << int(fault) << " at write " << n << " of " << total);
            PutFile(destPath, dest);
            PutFile(srcPath, src);
            ui = CQuestionRecordingUiPort();
            ui.answers.push_back(CUiPort::EAnswer::Yes);
            d = OpenStore(destPath);
            fs.FailAt(n, fault);
            const bool ok = Run(*d, true);
            fs.Disarm();
            // Whatever fails, the safety copy of the destination must be gone afterwards.
            EXPECT_FALSE(QFile::exists(CMergeStore::SafetyCopyPathFor(destPath)));
            // After a crash the store may be closed; after any other fault it must still be open.
            if (fault != EFault::Crash) {
                EXPECT_TRUE(d->IsOpen());
            }
            d->CloseStore();
            const QByteArray nowDest = FileBytes(destPath);
            const QByteArray nowSrc = FileBytes(srcPath);
            if (!ok) {
                // Nothing merged: both stores exactly as before.
                EXPECT_EQ(nowDest, dest);
                EXPECT_EQ(nowSrc, src);
                continue;
            }
            // Merged: the store is exactly the result. The source is emptied, or, when
            // emptying it failed (reported), still a valid store whose records are all
            // records it had: some merged records were left in it, none was damaged.
            EXPECT_EQ(nowDest, merged);
            if (report.sourceEmptied) {
                EXPECT_EQ(nowSrc, emptied);
                continue;
            }
            // A source left partly emptied must have been reported with the write-failed message.
            EXPECT_TRUE(ui.Shown(StrId::StoreWriteFailed));
            auto s = OpenStore(srcPath, true);
            EXPECT_TRUE(s->ValidateStore());
            // Every record left in the source must be one it had at the start, so nothing
            // half-written remains.
            for (const SLiveRecord& r : LiveRecords(*s))
                EXPECT_NE(std::find(sourceRecords.begin(), sourceRecords.end(), r),
                          sourceRecords.end())
                    << r;
        }
    }
}

// Like the fault sweep, but the power is cut at each write. The check then allows only the old or
// the merged destination, with the source matching the state the destination shows.
TEST_F(Merge, APowerCutAtAnyPointLeavesTheOldStoreOrTheMergedOneAndLosesNothing) {
    MakeDestination();
    MakeSource();
    const QByteArray dest = FileBytes(destPath);
    const QByteArray src = FileBytes(srcPath);
    ui.answers.push_back(CUiPort::EAnswer::Yes);
    auto d = OpenStore(destPath);
    fs.FailAt(0, EFault::None);
    ASSERT_TRUE(Run(*d, true));
    const int total = fs.Writes();
    d->CloseStore();
    const QByteArray merged = FileBytes(destPath);
    const QByteArray emptied = FileBytes(srcPath);
    std::vector<SLiveRecord> sourceRecords;
    {
        PutFile(srcPath, src);
        sourceRecords = LiveRecords(*OpenStore(srcPath, true));
    }
    // Set by `run` and read by `check`; `ok` stays false when the cut stopped the run before it
    // returned.
    bool ok = false;
    bool emptiedAll = false;
    RunPowerLossSweep(fs, total,
                      {.prepare = [&] {
                           PutFile(destPath, dest);
                           PutFile(srcPath, src);
                           ui = CQuestionRecordingUiPort();
                           ui.answers.push_back(CUiPort::EAnswer::Yes);
                           d = OpenStore(destPath);
                       },
                       .run = [&] {
                           ok = Run(*d, true);
                           emptiedAll = ok && report.sourceEmptied;
                       },
                       .release = [&] { d.reset(); },
                       .check = [&](const SPowerCut& cut) {
                           const QByteArray nowDest = FileBytes(destPath);
                           const QByteArray nowSrc = FileBytes(srcPath);
                           // The store is the old one or the merged one; once the merge said
                           // done, merged.
                           const bool said = cut.ResultCounts();
                           EXPECT_TRUE(nowDest == merged || ((!ok || !said) && nowDest == dest));
                           if (nowDest == dest) {
                               // Nothing merged: nothing may have left the source either.
                               EXPECT_EQ(nowSrc, src);
                               return;
                           }
                           // The exactly emptied source is required only when the run said it was
                           // emptied and that result counts.
                           if (emptiedAll && said) {
                               EXPECT_EQ(nowSrc, emptied);
                               return;
                           }
                           // Merged, the source partly emptied: a valid store holding only its
                           // own records.
                           CDiaryStore s(&ui);
                           s.SetStoreKey(CStoreKey::Application());
                           ASSERT_EQ(s.OpenStore(srcPath, true), CDiaryStore::kOpened);
                           EXPECT_TRUE(s.ValidateStore());
                           for (const SLiveRecord& r : LiveRecords(s))
                               EXPECT_NE(std::find(sourceRecords.begin(), sourceRecords.end(), r),
                                         sourceRecords.end())
                                   << r;
                       }});
}

}  // namespace
