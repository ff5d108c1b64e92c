// Rescuing a damaged store: a corpus of damaged copies of one diary (truncated, bytes flipped
// in record headers and in compressed data, a zeroed run of blocks, lengths that lie, a
// damaged store header and block count). From each, every record the damage did not touch
// comes back byte for byte, the report names the dates that lost something, and the damaged
// file is never changed.
#include <QCryptographicHash>
#include <algorithm>
#include <functional>

#include "core/maintenance/storerepair.h"
#include "core/resources/stringids.h"
#include "core/store/blowfishcipher.h"
#include "tests/core/maintenance/maintenancefixture.h"

using namespace StoreFormat;

namespace {

// Every dated record of the corpus falls in March 2024.
CDateKey Day(int d) { return CDateKey::Day(2024, 3, d); }

// Letters in no pattern deflate can shorten much, so bodies take several blocks.
QString Scrambled(int units, std::uint32_t seed) {
    QString s;
    for (int i = 0; i < units; ++i) {
        // A linear congruential step: the same seed always gives the same text, so later tests
        // rebuild the expected body, such as Scrambled(60 * 7, 7) for day 7.
        seed = seed * 1664525u + 1013904223u;
        // The top byte of the state, taken modulo 80, picks one of the 80 code units starting at
        // ぁ.
        s += QChar(char16_t(u'ぁ' + (seed >> 24) % 80));
    }
    return s;
}

// The same generator, but giving lowercase ASCII letters, for attachment data.
QByteArray ScrambledBytes(int size, std::uint32_t seed) {
    QByteArray b(size, '\0');
    for (char& c : b) {
        seed = seed * 1664525u + 1013904223u;
        c = char('a' + (seed >> 24) % 26);
    }
    return b;
}

// Compares the damaged file before and after the repair through its SHA-256 hash.
QByteArray Digest(const QByteArray& bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

// A record of the corpus: where it lies in the undamaged file.
struct SPlaced {
    // The position and the length are both counted in 128-byte blocks; byte offsets are pos * 128.
    std::uint64_t pos = 0;
    std::uint32_t length = 0;
};

class StoreRepairTest : public MaintenanceFixture {
protected:
    QString StorePath() const { return StoreIn(Folder(QStringLiteral("data"))); }

    // Twelve days with title, body and RTF, attachments (compressed, and an archive stored
    // as it is), a sticky note, a month note, a year note, the weather list and a password;
    // the last record written is an attachment of day 12.
    void MakeDiary() {
        // The write order fixes the block layout that the damage cases rely on, such as day 8's
        // rich text lying directly before day 9's entry.
        auto s = NewStore(StorePath());
        ASSERT_TRUE(s->WriteWeatherList(CDiaryStore::DefaultWeatherList()));
        // The password travels in the store header, so it survives the repair only while the
        // header can be read.
        ASSERT_TRUE(s->SetPassword(QStringLiteral("ひみつ")));
        SaveDay(*s, CDateKey::Year(2024), QStringLiteral("今年"), QStringLiteral("年の目標"));
        SaveDay(*s, CDateKey::Month(2024, 3), QStringLiteral("三月"), QStringLiteral("月の予定"));
        // Day d gets a body of 60 * d code units seeded with d, so later days span more blocks,
        // plus the same rich text every day.
        for (int d = 1; d <= 12; ++d)
            SaveDay(*s, Day(d), QStringLiteral("%1日の日記").arg(d), Scrambled(60 * d, std::uint32_t(d)),
                    "{\\rtf1\\ansi body with some words in it}");
        Attach(*s, Day(2), 1, QStringLiteral("notes.txt"), ScrambledBytes(3000, 2));
        Attach(*s, Day(7), 1, QStringLiteral("memo.txt"), ScrambledBytes(900, 7));
        Attach(*s, Day(7), 2, QStringLiteral("archive.zip"), ScrambledBytes(700, 8));
        SaveNote(*s, Day(4), QStringLiteral("付箋"));
        Attach(*s, Day(12), 1, QStringLiteral("last.txt"), ScrambledBytes(5000, 12));
        // Records where each record lies, keyed by kind, date sort value and number. Position 0
        // holds the store header, whose block count the last damage case edits, so it is left out.
        for (const auto& [pos, e] : s->Index().Records())
            if (pos != 0) placed[std::make_tuple(int(e.kind), e.key.SortValue(), e.number)] = {pos, e.length};
        // The expected content of every repair; `pristine` is the file each damage case starts
        // from.
        original = VisibleRecords(*s);
        blocks = s->BlockCount();
        s->CloseStore();
        pristine = FileBytes(StorePath());
        // The damage offsets below assume the file is exactly `blocks` whole blocks long.
        ASSERT_EQ(pristine.size(), qsizetype(blocks * 128));
    }

    // A missing record fails the test and yields a zero position; non-attachment records use
    // number 0.
    SPlaced At(std::uint8_t kind, const CDateKey& key, std::uint32_t number = 0) {
        const auto it = placed.find(std::make_tuple(int(kind), key.SortValue(), number));
        EXPECT_NE(it, placed.end()) << "no record of kind " << int(kind) << " for " << key.ToText().toStdString();
        return it == placed.end() ? SPlaced{} : it->second;
    }

    // Rewrites the record header at `pos` of the enciphered `file` through `change`.
    static void EditHeader(QByteArray& file, std::uint64_t pos, const std::function<void(std::uint8_t*)>& change) {
        // Flipping a byte of the enciphered file changes the deciphered block unpredictably. This
        // helper instead deciphers the record's first block with the application key, sets exact
        // field values and enciphers it again.
        CBlowfishCipher c;
        c.SetKey(CStoreKey::Application());
        auto* b = reinterpret_cast<std::uint8_t*>(file.data()) + pos * 128;
        c.Decipher(b, 128);
        change(b);
        c.Encipher(b, 128);
    }

    std::map<std::tuple<int, std::uint64_t, std::uint32_t>, SPlaced> placed;
    RecordMap original;
    std::uint64_t blocks = 0;
    QByteArray pristine;
};

// Each damage case is applied to a fresh copy of the pristine file and repaired. Every untouched
// record must come back byte for byte, the destroyed ones must stay gone, the report must name the
// right dates, and the damaged file must stay as it was.
TEST_F(StoreRepairTest, EveryRecordTheDamageDidNotTouchComesBackAndTheLossesAreNamed) {
    MakeDiary();
    const SPlaced last = At(kAttachment, Day(12), 1);
    const SPlaced entry3 = At(kEntry, Day(3));
    const SPlaced plain5 = At(kPlainText, Day(5));
    const SPlaced plain6 = At(kPlainText, Day(6));
    const SPlaced attach2 = At(kAttachment, Day(2), 1);
    const SPlaced entry8 = At(kEntry, Day(8));
    const SPlaced entry9 = At(kEntry, Day(9));
    const SPlaced entry10 = At(kEntry, Day(10));
    const SPlaced rich11 = At(kRichText, Day(11));
    // A body of more than two blocks keeps block pos+1 inside its data, and makes a declared
    // length of 1 too short.
    ASSERT_GT(plain6.length, 2u);
    // The truncation six blocks into day 12's attachment has to fall inside that record.
    ASSERT_GT(last.length, 8u);
    // With day 8's rich text ending exactly where day 9's entry starts, the zeroed run covers four
    // whole records and nothing else.
    ASSERT_EQ(entry9.pos, At(kRichText, Day(8)).pos + At(kRichText, Day(8)).length);

    // Expected outcome per case: `lost` names dates with nothing left, `partlyLost` names dates
    // that kept something, and the two flags must match the report.
    struct SCase {
        const char* what;
        std::function<void(QByteArray&)> damage;
        // Records the damage destroys, by kind, date and number.
        std::vector<std::tuple<int, CDateKey, std::uint32_t>> destroyed;
        std::vector<CDateKey> lost;
        std::vector<CDateKey> partlyLost;
        bool headerRebuilt = false;
        bool someBlocksUnreadable = false;
    };
    const SCase cases[] = {
        {"truncated inside the last record",
         [&](QByteArray& f) { f.truncate(qsizetype((last.pos + 6) * 128)); },
         {{kAttachment, Day(12), 1}}, {}, {Day(12)}, false, true},
        {"byte flipped in the kind and date of an entry record",
         [&](QByteArray& f) { f[qsizetype(entry3.pos * 128 + 2)] ^= 0x40; },
         {{kEntry, Day(3), 0}}, {}, {Day(3)}, false, true},
        {"byte flipped in the length of a plain text",
         [&](QByteArray& f) { f[qsizetype(plain5.pos * 128 + 9)] ^= 0x21; },
         {}, {}, {}},
        {"byte flipped in a compressed body",
         [&](QByteArray& f) { f[qsizetype((plain6.pos + 1) * 128 + 40)] ^= 0x08; },
         {{kPlainText, Day(6), 0}}, {}, {Day(6)}},
        {"byte flipped in a compressed attachment",
         [&](QByteArray& f) { f[qsizetype((attach2.pos + 7) * 128 + 5)] ^= 0x80; },
         {{kAttachment, Day(2), 1}}, {}, {Day(2)}},
        {"zeroed run of blocks in the middle",
         [&](QByteArray& f) {
             // Byte range from the start of day 8's entry to the end of day 9's entry.
             const qsizetype from = qsizetype(entry8.pos * 128);
             const qsizetype to = qsizetype((entry9.pos + entry9.length) * 128);
             // Zeroes that range in place, so the file keeps its length.
             f.replace(from, to - from, QByteArray(to - from, '\0'));
         },
         // Day 8 leaves nothing to name; day 9 keeps its body without its entry.
         {{kEntry, Day(8), 0}, {kPlainText, Day(8), 0}, {kRichText, Day(8), 0}, {kEntry, Day(9), 0}},
         {}, {Day(9)}, false, true},
        {"entry record whose length swallows the rest of the file",
         [&](QByteArray& f) {
             // The entry now claims every block to the end of the file. Nothing is expected to be
             // lost, so the repair must recover this entry and every record after it.
             EditHeader(f, entry10.pos, [&](std::uint8_t* b) { Put32(b + 8, std::uint32_t(blocks - entry10.pos)); });
         },
         {}, {}, {}},
        {"rich text whose length swallows the rest of the file",
         [&](QByteArray& f) {
             // The same lie in a rich-text header; again every record, this one included, must
             // come back.
             EditHeader(f, rich11.pos, [&](std::uint8_t* b) { Put32(b + 8, std::uint32_t(blocks - rich11.pos)); });
         },
         {}, {}, {}},
        {"plain text whose length is too short for its data",
         [&](QByteArray& f) { EditHeader(f, plain6.pos, [](std::uint8_t* b) { Put32(b + 8, 1); }); },
         {}, {}, {}},
        {"store header unreadable",
         [](QByteArray& f) { f[45] ^= 0x11; },
         {}, {}, {}, true},
        {"block count below the file",
         [](QByteArray& f) { EditHeader(f, 0, [](std::uint8_t* b) { Put32(b + Header::kBlockCount, 9); }); },
         {}, {}, {}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from the undamaged bytes, so the cases never stack.
        QByteArray damaged = pristine;
        c.damage(damaged);
        PutFile(StorePath(), damaged);
        {
            // Confirms the damage is detectable before the repair runs; the scope closes the store
            // before the repair opens the file.
            auto check = OpenStore(StorePath(), true);
            ASSERT_FALSE(check->ValidateStore() && check->VerifyAllData()) << "the damage is no damage";
        }
        const QString out = PathOf(QStringLiteral("repaired.dat"));
        // Removed because an existing target is refused unless overwriting is asked for.
        QFile::remove(out);
        ui.Clear();
        SRepairReport report;
        CStoreRepair repair(ui, &fs);
        ASSERT_EQ(repair.Repair(StorePath(), out, report), CStoreRepair::EResult::Repaired);
        // The repair must only read the damaged file.
        EXPECT_EQ(Digest(FileBytes(StorePath())), Digest(damaged)) << "the damaged file was changed";

        auto repaired = OpenStore(out, true);
        ASSERT_TRUE(repaired->ValidateStore());
        EXPECT_TRUE(repaired->VerifyAllData());
        const RecordMap got = VisibleRecords(*repaired);
        for (const auto& [id, bytes] : original) {
            const int kind = std::get<0>(id);
            const std::uint64_t sortValue = std::get<1>(id);
            const std::uint32_t number = std::get<2>(id);
            // A record counts as destroyed when kind, date sort value and number all match an
            // entry of the case.
            const bool gone = std::any_of(c.destroyed.begin(), c.destroyed.end(), [&](const auto& d) {
                return std::get<0>(d) == kind && std::get<1>(d).SortValue() == sortValue && std::get<2>(d) == number;
            });
            const auto it = got.find(id);
            if (gone) {
                EXPECT_EQ(it, got.end()) << "a destroyed record came back: kind " << kind;
                continue;
            }
            ASSERT_NE(it, got.end()) << "lost: kind " << kind << " key " << sortValue << " number " << number;
            EXPECT_TRUE(it->second == bytes) << "changed: kind " << kind << " key " << sortValue;
        }
        // Nothing extra may appear: the visible records are the originals minus exactly the
        // destroyed ones.
        EXPECT_EQ(got.size(), original.size() - c.destroyed.size());
        EXPECT_EQ(report.lostDates, c.lost);
        EXPECT_EQ(report.partlyLostDates, c.partlyLost);
        EXPECT_EQ(report.headerRebuilt, c.headerRebuilt);
        // Only whether any blocks were unreadable is checked, not how many.
        EXPECT_EQ(report.unreadableBlocks != 0, c.someBlocksUnreadable);
        EXPECT_EQ(report.recordsRecovered, got.size());
        // The password and settings travel with the header when it reads.
        EXPECT_EQ(repaired->GetPassword(), c.headerRebuilt ? QString() : QStringLiteral("ひみつ"));
    }
}

TEST_F(StoreRepairTest, ARecordCutOffByTheEndOfTheFileNamesItsDate) {
    MakeDiary();
    // The file ends after the header and name blocks of day 7's first attachment: its
    // data and every record after it are gone.
    const SPlaced memo = At(kAttachment, Day(7), 1);
    QByteArray damaged = pristine;
    // Keeps five blocks of day 7's first attachment and drops everything after them.
    damaged.truncate(qsizetype((memo.pos + 5) * 128));
    PutFile(StorePath(), damaged);
    SRepairReport report;
    CStoreRepair repair(ui, &fs);
    const QString out = PathOf(QStringLiteral("repaired.dat"));
    ASSERT_EQ(repair.Repair(StorePath(), out, report), CStoreRepair::EResult::Repaired);
    // Day 7 keeps its entry and body; what lay wholly past the end leaves no date behind.
    EXPECT_EQ(report.partlyLostDates, std::vector<CDateKey>{Day(7)});
    EXPECT_TRUE(report.lostDates.empty());
    // The five blocks of the cut-off record that remain count as unreadable; the blocks that were
    // cut away do not.
    EXPECT_EQ(report.unreadableBlocks, 5u);
    auto repaired = OpenStore(out, true);
    // A zero position means the attachment is absent from the repaired store.
    EXPECT_EQ(repaired->FindAttachment(Day(7), 1), 0u);
    EXPECT_EQ(repaired->ReadPlainText(Day(7)), Scrambled(60 * 7, 7));
}

TEST_F(StoreRepairTest, ADateWithNothingLeftIsLost) {
    MakeDiary();
    // Every record of day 5 has a length its kind cannot have; the entry's header still reads.
    QByteArray damaged = pristine;
    const SPlaced entry5 = At(kEntry, Day(5));
    // Declares a length of 7 blocks on the entry and 1 on the plain and rich text, lengths these
    // kinds cannot have, so day 5 keeps nothing.
    EditHeader(damaged, entry5.pos, [](std::uint8_t* b) { Put32(b + 8, 7); });
    for (std::uint8_t kind : {kPlainText, kRichText})
        EditHeader(damaged, At(kind, Day(5)).pos, [](std::uint8_t* b) { Put32(b + 8, 1); });
    PutFile(StorePath(), damaged);
    SRepairReport report;
    CStoreRepair repair(ui, &fs);
    const QString out = PathOf(QStringLiteral("r.dat"));
    ASSERT_EQ(repair.Repair(StorePath(), out, report), CStoreRepair::EResult::Repaired);
    EXPECT_EQ(report.lostDates, std::vector<CDateKey>{Day(5)});
    EXPECT_TRUE(report.partlyLostDates.empty());
    // Every block from day 5's entry up to day 6's entry is counted unreadable, which is exactly
    // the span of day 5's records.
    EXPECT_EQ(report.unreadableBlocks, At(kEntry, Day(6)).pos - entry5.pos);
    auto repaired = OpenStore(out, true);
    EXPECT_EQ(repaired->ReadEntry(Day(5)), 0u);
    EXPECT_EQ(repaired->ReadPlainText(Day(6)), Scrambled(60 * 6, 6));
}

TEST_F(StoreRepairTest, NothingToRescueAndWhatIsNeverWrittenOver) {
    MakeDiary();
    CStoreRepair repair(ui, &fs);
    SRepairReport report;
    // Nothing but noise: no record to rescue, no file left behind.
    const QString noise = PathOf(QStringLiteral("noise.dat"));
    // 4096 bytes of one repeated value, with no record header in them.
    PutFile(noise, QByteArray(4096, '\x5c'));
    EXPECT_FALSE(repair.LooksRepairable(noise));
    const QString out = PathOf(QStringLiteral("out.dat"));
    // Nothing found means no output file is created at all.
    EXPECT_EQ(repair.Repair(noise, out, report), CStoreRepair::EResult::NothingFound);
    EXPECT_FALSE(QFileInfo::exists(out));
    // An existing target is refused unless asked for, and the store itself never.
    PutFile(out, "keep");
    EXPECT_TRUE(repair.LooksRepairable(StorePath()));
    // The existing target is refused without the overwrite flag and keeps its contents.
    EXPECT_EQ(repair.Repair(StorePath(), out, report), CStoreRepair::EResult::Failed);
    EXPECT_EQ(FileBytes(out), QByteArray("keep"));
    // Even with overwriting allowed, the repair refuses to write over its own source.
    EXPECT_EQ(repair.Repair(StorePath(), StorePath(), report, true), CStoreRepair::EResult::Failed);
    EXPECT_EQ(FileBytes(StorePath()), pristine);
    // A sound store comes through whole, with nothing reported lost.
    EXPECT_EQ(repair.Repair(StorePath(), out, report, true), CStoreRepair::EResult::Repaired);
    EXPECT_FALSE(report.AnythingLost());
    auto copy = OpenStore(out, true);
    EXPECT_EQ(VisibleRecords(*copy), original);
    copy->CloseStore();
    // A cancel leaves no file.
    QFile::remove(out);
    // The recording UI answers cancel at pump 3; a cancelled repair must leave no output file.
    ui.cancelAtPump = 3;
    EXPECT_EQ(repair.Repair(StorePath(), out, report), CStoreRepair::EResult::Cancelled);
    EXPECT_TRUE(ui.Shown(StrId::Cancelled));
    EXPECT_FALSE(QFileInfo::exists(out));
}

TEST_F(StoreRepairTest, TheRepairedStoreReplacesTheDamagedOneWhichIsKept) {
    MakeDiary();
    QByteArray damaged = pristine;
    // Dropping the final block cuts into day 12's attachment, the last record written.
    damaged.truncate(damaged.size() - 128);
    PutFile(StorePath(), damaged);
    const QString repairedPath = CStoreRepair::RepairedPathFor(StorePath());
    EXPECT_EQ(QFileInfo(repairedPath).fileName(), QStringLiteral("LumVan42.repaired"));
    SRepairReport report;
    CStoreRepair repair(ui, &fs);
    ASSERT_EQ(repair.Repair(StorePath(), repairedPath, report), CStoreRepair::EResult::Repaired);
    // A ".damaged" file already exists, so the kept copy must take the next free name,
    // ".damaged2", and leave the earlier one untouched.
    const QString earlier = QFileInfo(StorePath()).dir().filePath(QStringLiteral("LumVan42.damaged"));
    PutFile(earlier, "an earlier one");
    QString keptAs;
    // Puts the repaired file in the store's place, keeps the damaged one aside, and reports its
    // name through `keptAs`.
    ASSERT_TRUE(CStoreRepair::ReplaceWithRepaired(StorePath(), repairedPath, fs, &keptAs));
    EXPECT_EQ(QFileInfo(keptAs).fileName(), QStringLiteral("LumVan42.damaged2"));
    EXPECT_EQ(FileBytes(keptAs), damaged);
    EXPECT_EQ(FileBytes(earlier), QByteArray("an earlier one"));
    EXPECT_FALSE(QFileInfo::exists(repairedPath));
    auto store = OpenStore(StorePath());
    EXPECT_TRUE(store->ValidateStore());
    EXPECT_EQ(store->ReadPlainText(Day(1)), Scrambled(60, 1));
    // The report as the question shows it.
    const QString text = CStringTable::Format(StrId::AskReplaceRepaired,
                                              CStoreRepair::ReportArguments(report, keptAs));
    // The report formatted into the replace question must name 2024/03/12, the date that lost its
    // attachment.
    EXPECT_TRUE(text.contains(QStringLiteral("2024/03/12"))) << text.toStdString();
}

TEST_F(StoreRepairTest, LongDateListsAreCut) {
    std::vector<CDateKey> dates;
    for (int d = 1; d <= 25; ++d) dates.push_back(Day(d));
    // With 25 dates and a limit of 20, the first 20 are joined with "、" and the rest are summed up
    // as "5 more" through RepairMoreDates.
    const QString text = CStoreRepair::DatesText(dates, 20);
    EXPECT_TRUE(text.startsWith(QStringLiteral("2024/03/01、2024/03/02")));
    EXPECT_TRUE(text.contains(QStringLiteral("2024/03/20")));
    EXPECT_FALSE(text.contains(QStringLiteral("2024/03/21")));
    EXPECT_TRUE(text.endsWith(CStringTable::Format(StrId::RepairMoreDates, {QStringLiteral("5")})));
    // An empty list gives the RepairNoDates text instead of an empty string.
    EXPECT_EQ(CStoreRepair::DatesText({}), CStringTable::Text(StrId::RepairNoDates));
}

}  // namespace
