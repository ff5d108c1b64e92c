// Damage the store must find and say, and never write over: a block count that no longer
// covers the file, record lengths that do not fit their kind, bodies and attachments that
// do not read whole or that declare more than any could hold, and the leftovers of killed
// whole-store operations.
#include <sys/resource.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "core/resources/stringids.h"
#include "core/store/attachmentheader.h"
#include "core/store/streamcodec.h"
#include "tests/support/rawstore.h"
#include "tests/support/storefixture.h"

using namespace StoreFormat;

namespace {

// Returns an empty array when the file cannot be opened, so a missing file surfaces as a byte
// mismatch in the calling EXPECT rather than as a failed open.
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

// Truncates before writing so no tail of a longer earlier file survives; an ASSERT failing here
// ends only this helper, and the calling test goes on.
void WriteAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// Rewrites the block count in the enciphered header of the store file at `path`.
void SetHeaderCount(const QString& path, std::uint32_t count) {
    // Only the first 128 bytes are deciphered, patched and enciphered again with the application
    // key; every later byte of the file is written back unchanged.
    QByteArray file = ReadAll(path);
    ASSERT_GE(file.size(), 128);
    CBlowfishCipher c;
    c.SetKey(CStoreKey::Application());
    auto* b = reinterpret_cast<std::uint8_t*>(file.data());
    c.Decipher(b, 128);
    Put32(b + Header::kBlockCount, count);
    c.Encipher(b, 128);
    WriteAll(path, file);
}

// Takes its argument by value and enciphers the whole array in one call; the test appends the
// result as raw bytes after the store's own blocks.
QByteArray Enciphered(QByteArray plain) {
    CBlowfishCipher c;
    c.SetKey(CStoreKey::Application());
    c.Encipher(reinterpret_cast<std::uint8_t*>(plain.data()), std::size_t(plain.size()));
    return plain;
}

// A zlib stream of `size` zero bytes, made without holding them all.
QByteArray ZerosStream(std::uint64_t size) {
    // Each producer call hands over min(want, left) zeros and lowers `left`, so once `size` bytes
    // have gone it returns 0; the sink appends each packed piece, so only the compressed stream is
    // ever held.
    std::uint64_t left = size;
    QByteArray packed;
    EXPECT_TRUE(CStreamCodec::CompressStream(
        [&left](char* buffer, std::size_t want) -> std::int64_t {
            const std::size_t n = std::size_t(std::min<std::uint64_t>(want, left));
            std::memset(buffer, 0, n);
            left -= n;
            return std::int64_t(n);
        },
        [&packed](const char* p, std::size_t n) {
            packed.append(p, qsizetype(n));
            return true;
        }));
    return packed;
}

// The body of an attachment record from byte 24 on (what CRawStore::Add takes): number,
// sizes, the compression fields and the name; `data` from byte 640.
QByteArray AttachmentBody(std::uint32_t number, std::uint64_t size, bool compressed,
                          const QByteArray& data, const QString& name) {
    // Offsets are those of the whole record, from byte 0; `mid(24)` drops the first 24 bytes, so
    // the number written at 24 becomes byte 0 of the result. The stored length at 80 is the data's
    // size only when compressed, else 0.
    QByteArray rec(qsizetype(CAttachmentHeader::kDataOffset) + data.size(), '\0');
    auto* b = reinterpret_cast<std::uint8_t*>(rec.data());
    Put32(b + 24, number);
    Put64(b + 32, size);
    b[72] = compressed ? 1 : 0;
    Put64(b + 80, compressed ? std::uint64_t(data.size()) : 0);
    PutText16(b + 128, CAttachmentHeader::kNameUnits, name);
    std::memcpy(rec.data() + CAttachmentHeader::kDataOffset, data.constData(), std::size_t(data.size()));
    return rec.mid(24);
}

// The five blocks cover the 640 bytes before the data, and BlocksFor adds the data's own blocks.
std::uint32_t AttachmentBlocks(std::uint64_t dataBytes) {
    return std::uint32_t(5 + BlocksFor(dataBytes));
}

// ru_maxrss is a peak and never falls, so a difference of two readings measures only how far an
// operation pushed the peak above any earlier high.
long PeakResidentKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Each test builds a store file, damages it on disk, then reopens it through the same `ui` and
// `fs` to judge what the store reports and what it left alone.
class StoreDamage : public StoreFixture {
protected:
    // A store of a few days with bodies, an attachment and a sticky note, closed.
    void MakeDiary() {
        // Day d gets 200 × d copies of the character d places after 'か', which ExpectDiaryWhole
        // checks again; the store is closed so the tests can alter the file while nothing holds
        // it.
        auto store = NewStore();
        for (int d = 1; d <= 4; ++d) {
            SEntryContent c;
            c.entry.title = QStringLiteral("日%1").arg(d);
            c.plainText = QString(200 * d, QChar(u'か' + d));
            c.richText = QByteArray("{\\rtf1 x}");
            ASSERT_TRUE(store->SaveEntry(CDateKey::Day(2024, 3, d), c));
        }
        ASSERT_TRUE(store->AddAttachment(WriteFile(QStringLiteral("a.txt"), "attached"),
                                         CDateKey::Day(2024, 3, 2), 1));
        CStickyNoteRecord note;
        note.text = QStringLiteral("付箋");
        ASSERT_TRUE(store->WriteStickyNote(CDateKey::Day(2024, 3, 3), note));
        // The positions are reused as wrong block counts, and `count * 128` as a byte offset, so
        // each one names a record boundary.
        for (const auto& [pos, e] : store->Index().Records()) boundaries.push_back(pos);
        blocks = store->BlockCount();
        store->CloseStore();
    }

    // Every reopen uses the application key and the fixture's `ui` and `fs`, and expects kOpened
    // whatever damage the file holds.
    std::unique_ptr<CDiaryStore> OpenOnly(bool readOnly = false) {
        auto store = std::make_unique<CDiaryStore>(&ui, &fs);
        store->SetStoreKey(CStoreKey::Application());
        EXPECT_EQ(store->OpenStore(StorePath(), readOnly), CDiaryStore::kOpened);
        return store;
    }

    // Checks every body and the attachment MakeDiary wrote, as well as the store's own validation.
    void ExpectDiaryWhole(CDiaryStore& store) {
        EXPECT_TRUE(store.ValidateStore());
        for (int d = 1; d <= 4; ++d) {
            EXPECT_EQ(store.ReadPlainText(CDateKey::Day(2024, 3, d)),
                      QString(200 * d, QChar(u'か' + d)));
        }
        const std::uint64_t pos = store.FindAttachment(CDateKey::Day(2024, 3, 2), 1);
        ASSERT_NE(pos, 0u);
        EXPECT_EQ(store.ReadAttachmentData(pos), QByteArray("attached"));
    }

    // Index positions of the records MakeDiary left, in index order.
    std::vector<std::uint64_t> boundaries;
    // The block count of the undamaged store, which mends the header later.
    std::uint64_t blocks = 0;
};

TEST_F(StoreDamage, ABlockCountBelowTheFileIsDamageAndNothingIsCutOff) {
    MakeDiary();
    const QString pristine = PathOf(QStringLiteral("pristine.dat"));
    ASSERT_TRUE(QFile::copy(StorePath(), pristine));
    // Every record boundary the count could wrongly name, the first block included.
    std::vector<std::uint64_t> counts = {1};
    for (std::uint64_t b : boundaries)
        if (b > 1) counts.push_back(b);
    // At least six counts, so that several record boundaries as well as the first block are tried.
    ASSERT_GE(counts.size(), 6u);
    for (std::uint64_t count : counts) {
        SCOPED_TRACE(testing::Message() << "count " << count << " of " << blocks);
        // QFile::copy does not overwrite an existing file, so the damaged copy of the last round
        // is removed first.
        QFile::remove(StorePath());
        ASSERT_TRUE(QFile::copy(pristine, StorePath()));
        SetHeaderCount(StorePath(), std::uint32_t(count));
        // Taken after the count is damaged, so the comparison below ignores the header change and
        // catches only writes by the store.
        const QByteArray damaged = ReadAll(StorePath());
        {
            auto store = OpenOnly();
            EXPECT_FALSE(store->ValidateStore());
            // Writes that would have to grow the file are refused; none cuts it.
            SEntryContent c;
            c.entry.title = QStringLiteral("新");
            c.plainText = QStringLiteral("本文");
            EXPECT_FALSE(store->SaveEntry(CDateKey::Day(2025, 1, 1), c));
            // A return of 0 is the refusal: growing from a count that is too low would write over
            // the records lying past it.
            EXPECT_EQ(store->GrowStore(count + 3), 0u);
            store->CloseStore();
        }
        const QByteArray after = ReadAll(StorePath());
        // Equal size shows nothing was cut off; with count 1, for example, every byte from 128 on
        // must match.
        ASSERT_EQ(after.size(), damaged.size());
        EXPECT_TRUE(after.mid(qsizetype(count * 128)) == damaged.mid(qsizetype(count * 128)))
            << "records past the count were written over";
        // With the count mended, every entry is still there.
        SetHeaderCount(StorePath(), std::uint32_t(blocks));
        auto mended = OpenOnly();
        ExpectDiaryWhole(*mended);
    }
}

TEST_F(StoreDamage, TheFreeTailOfAnInterruptedGrowIsTakenBack) {
    MakeDiary();
    const QString pristine = PathOf(QStringLiteral("pristine.dat"));
    ASSERT_TRUE(QFile::copy(StorePath(), pristine));
    // The 3 at byte 8 matches the three blocks (one header block plus two zero blocks) of the
    // third case and not the four blocks of the fourth.
    QByteArray freeHeader(128, '\0');
    auto* f = reinterpret_cast<std::uint8_t*>(freeHeader.data());
    Put32(f + 8, 3);
    struct SCase {
        const char* what;
        QByteArray tail;
        bool isFree;
    };
    const SCase cases[] = {
        {"file lengthened, nothing written", QByteArray(5 * 128, '\0'), true},
        {"lengthened by part of a block", QByteArray(50, '\0'), true},
        {"free record over the new blocks", Enciphered(freeHeader) + QByteArray(2 * 128, '\0'), true},
        {"free record of another length", Enciphered(freeHeader) + QByteArray(3 * 128, '\0'), false},
        {"bytes that are no free space", QByteArray(3 * 128, '\x37'), false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(StorePath());
        ASSERT_TRUE(QFile::copy(pristine, StorePath()));
        WriteAll(StorePath(), ReadAll(pristine) + c.tail);
        // The size with the tail attached, which a read-only open must leave as it is.
        const qint64 longer = QFileInfo(StorePath()).size();
        {
            // Read-only, nothing is changed, but the verdict is the same.
            auto reader = OpenOnly(true);
            EXPECT_EQ(reader->ValidateStore(), c.isFree);
        }
        EXPECT_EQ(QFileInfo(StorePath()).size(), longer);
        auto store = OpenOnly();
        // Opened for writing, a tail judged free is cut back to exactly `blocks * 128` bytes, and
        // the store then takes new entries at the cut end.
        if (c.isFree) {
            EXPECT_EQ(QFileInfo(StorePath()).size(), qint64(blocks * 128));
            ExpectDiaryWhole(*store);
            SEntryContent e;
            e.plainText = QStringLiteral("後から");
            EXPECT_TRUE(store->SaveEntry(CDateKey::Day(2025, 2, 2), e));
            EXPECT_TRUE(store->IndexMatchesFile());
        } else {
            // A tail that is not free space stays: the store reports damage, refuses to grow and
            // leaves the length as found.
            EXPECT_FALSE(store->ValidateStore());
            EXPECT_EQ(store->GrowStore(blocks + 2), 0u);
            store->CloseStore();
            EXPECT_EQ(QFileInfo(StorePath()).size(), longer);
        }
    }
}

TEST_F(StoreDamage, RecordLengthsMustFitTheirKind) {
    const CDateKey k = CDateKey::Day(2024, 7, 1);
    // Bodies are given from byte 24 on. A packed plain text declares three times its stored length
    // unpacked, an unpacked one the same length, and the data starts at byte 44, so 84 bytes fit
    // in the first block and 85 need a second.
    auto plainText = [](std::uint32_t stored, bool packed = true) {
        QByteArray b(20, '\0');
        auto* p = reinterpret_cast<std::uint8_t*>(b.data());
        Put32(p, stored * 3);  // unpacked length at 24
        p[4] = packed ? 1 : 0;
        Put32(p + 8, stored);  // stored length at 32
        if (!packed) Put32(p, stored);
        return b;
    };
    // The unpacked length is twice the stored one, the packed flag is at byte 28 and the 64-bit
    // stored length at 32.
    auto richText = [](std::uint64_t stored) {
        QByteArray b(16, '\0');
        auto* p = reinterpret_cast<std::uint8_t*>(b.data());
        Put32(p, std::uint32_t(stored * 2));
        p[4] = 1;
        Put64(p + 8, stored);
        return b;
    };
    // Same field offsets as AttachmentBody: number at 24, size at 32, flag at 72, stored length at
    // 80. With 200 bytes stored, two data blocks follow the five header blocks, so 5 + 2 fits and
    // 5 + 1 is short; 1000 bytes stored as they are need 5 + 8.
    auto attachment = [](std::uint64_t size, bool compressed, std::uint64_t stored) {
        QByteArray b(64, '\0');
        auto* p = reinterpret_cast<std::uint8_t*>(b.data());
        Put32(p, 1);
        Put64(p + 8, size);
        p[48] = compressed ? 1 : 0;
        Put64(p + 56, stored);
        return b;
    };
    struct SCase {
        const char* what;
        std::uint8_t kind;
        std::uint32_t length;
        QByteArray body;
        bool valid;
        bool trailing = true;
        ERecordLayout layout = ERecordLayout::Current;
    };
    const SCase cases[] = {
        {"store header in the middle", kStoreHeader, 1, {}, false},
        {"store header of two blocks in the middle", kStoreHeader, 2, {}, false},
        {"entry of three blocks", kEntry, 3, {}, false},
        {"entry swallowing the rest of the file", kEntry, 6, {}, false, false},
        {"sticky note of four blocks", kStickyNote, 4, {}, false},
        {"weather list of four blocks", kWeatherList, 4, {}, false},
        {"weather list of six blocks", kWeatherList, 6, {}, false},
        {"plain text too short for its data", kPlainText, 1, plainText(85), false},
        {"plain text declaring 4 GiB", kPlainText, 3, plainText(0xFFFFFFF0u), false},
        {"rich text too short for its data", kRichText, 2, richText(129), false},
        {"attachment too short for its data", kAttachment, 5 + 1, attachment(1000, true, 200), false},
        {"attachment of its header block only", kAttachment, 1, attachment(10, false, 0), false},
        {"attachment declaring 4 GiB it does not hold", kAttachment, 7, attachment(std::uint64_t(1) << 32, false, 0), false},
        {"thumbnail too short for its data", kThumbnail, 7, attachment(300, false, 0), false},
        {"attachment of the oldest layout, read as such", kAttachment, 3 + 2, attachment(200, false, 0), true,
         true, ERecordLayout::AnsiAttachmentNames},
        {"attachment of the oldest layout, read as a current one", kAttachment, 3 + 2, attachment(200, false, 0),
         false},
        {"entry of two blocks", kEntry, 2, {}, true},
        {"entry of one block (older versions)", kEntry, 1, {}, true},
        {"sticky note of three blocks", kStickyNote, 3, {}, true},
        {"sticky note of one block", kStickyNote, 1, {}, true},
        {"weather list of five blocks", kWeatherList, 5, {}, true},
        {"plain text in its first block", kPlainText, 1, plainText(84), true},
        {"plain text one byte past it", kPlainText, 2, plainText(85), true},
        {"plain text with the writer's extra block", kPlainText, 3, plainText(84 + 128), true},
        {"plain text with blocks to spare", kPlainText, 5, plainText(10), false},
        {"rich text as written", kRichText, 3, richText(128), true},
        {"rich text with blocks to spare", kRichText, 9, richText(10), false},
        {"attachment as written", kAttachment, 5 + 2, attachment(1000, true, 200), true},
        {"attachment stored as it is", kAttachment, 5 + 8, attachment(1000, false, 0), true},
        {"attachment with blocks to spare", kAttachment, 20, attachment(1000, true, 200), false},
        {"thumbnail as written", kThumbnail, 8, attachment(300, false, 0), true},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        CRawStore raw;
        // The case record sits between valid records, so a verdict of damage can come from that
        // record alone.
        raw.Add(kWeatherList, CDateKey(), 5);
        raw.Add(kEntry, k, 2);
        raw.Add(c.kind, k, c.length, c.body);
        // Records after the case, which a record too long would swallow; the entry that
        // swallows them ends the file, so that only its kind refuses it.
        if (c.trailing) {
            raw.Add(kEntry, CDateKey::Day(2024, 7, 2), 2);
            raw.Add(kFree, CDateKey(), 1);
        }
        // The count then covers exactly the records added, so no finding comes from the header's
        // count.
        raw.SealCount();
        const QString path = WriteFile(QStringLiteral("kinds.dat"), raw.Enciphered());
        CDiaryStore store(&ui);
        store.SetStoreKey(CStoreKey::Application());
        // The same bytes give opposite verdicts under the two layouts, as the two oldest-layout
        // cases show, since the header blocks before the data differ.
        store.SetRecordLayout(c.layout);
        ASSERT_EQ(store.OpenStore(path, true), CDiaryStore::kOpened);
        EXPECT_EQ(store.ValidateStore(), c.valid);
        // Counting walks the same records and must agree with validation.
        std::array<std::uint64_t, 8> counts{};
        EXPECT_EQ(store.CountRecords(QString(), QString(), counts), c.valid);
    }
}

TEST_F(StoreDamage, RecordsThatBreakTheLengthRulesAreNeverWritten) {
    auto store = NewStore();
    const CDateKey k = CDateKey::Day(2024, 7, 3);
    // Builds a whole record image of `length` blocks; for plain text, byte 28 marks it packed and
    // byte 32 holds its stored length.
    auto image = [&](std::uint8_t kind, std::uint32_t length, std::uint32_t stored = 0) {
        QByteArray r(qsizetype(length) * 128, '\0');
        SRecordHeader h;
        h.kind = kind;
        h.key = k;
        h.length = length;
        h.Encode(reinterpret_cast<std::uint8_t*>(r.data()));
        if (kind == kPlainText) {
            r[28] = 1;
            Put32(reinterpret_cast<std::uint8_t*>(r.data()) + 32, stored);
        }
        return r;
    };
    const std::uint64_t before = store->BlockCount();
    EXPECT_FALSE(store->WriteRecord(image(kEntry, 3)));
    EXPECT_FALSE(store->WriteRecord(image(kStoreHeader, 1)));
    // 300 stored bytes from byte 44 run to byte 344, past one block; four blocks allow for them
    // and for the writer's extra block.
    EXPECT_FALSE(store->WriteRecord(image(kPlainText, 1, 300)));
    // The refused writes grew nothing.
    EXPECT_EQ(store->BlockCount(), before);
    EXPECT_TRUE(store->WriteRecord(image(kEntry, 2)));
    EXPECT_TRUE(store->WriteRecord(image(kPlainText, 4, 300)));
    EXPECT_TRUE(store->ValidateStore());
    EXPECT_TRUE(store->IndexMatchesFile());
}

TEST_F(StoreDamage, BodiesThatDeclareMoreThanAnyDiaryHoldsAreRefused) {
    // A plain text that really inflates to 100 MiB: reading it would take that much memory.
    const std::uint64_t declared = std::uint64_t(100) << 20;
    const QByteArray stream = ZerosStream(declared);
    QByteArray body(20, '\0');
    auto* p = reinterpret_cast<std::uint8_t*>(body.data());
    Put32(p, std::uint32_t(declared));
    p[4] = 1;
    // The stored length is the stream's real size, so the record is sound to validation and fails
    // only when read.
    Put32(p + 8, std::uint32_t(stream.size()));
    body += stream;
    CRawStore raw;
    raw.Add(kWeatherList, CDateKey(), 5);
    const CDateKey key = CDateKey::Day(2024, 8, 8);
    raw.Add(kEntry, key, 2);
    // 84 stream bytes fit in the first block and the rest fill whole blocks after it; a 1000-byte
    // stream, for instance, gives 2 + 7 = 9 blocks.
    raw.Add(kPlainText, key,
            std::uint32_t(2 + (std::uint64_t(stream.size()) - 84) / 128), body);
    raw.SealCount();
    ASSERT_TRUE(raw.Save(StorePath()));
    {
        auto store = OpenOnly(true);
        ASSERT_TRUE(store->ValidateStore());
        const long before = PeakResidentKiB();
        EXPECT_EQ(store->ReadPlainText(key), std::nullopt);
        EXPECT_TRUE(ui.Shown(StrId::DecompressFailed));
        // Under 32 MiB of new peak for a body declaring 100 MiB shows the declared length was
        // refused before it was inflated.
        EXPECT_LT(PeakResidentKiB() - before, 32 * 1024) << "KiB taken by a refused body";
        std::vector<std::uint64_t> damaged;
        EXPECT_FALSE(store->VerifyAllData(&damaged));
        // The data check names exactly this record and no other.
        EXPECT_EQ(damaged, std::vector<std::uint64_t>{store->FindRecord(kPlainText, key)});
    }
    // And no such body is ever saved.
    ui.Clear();
    auto store = NewStore();
    SEntryContent small;
    small.plainText = QStringLiteral("前の本文");
    ASSERT_TRUE(store->SaveEntry(key, small));
    SEntryContent huge;
    // Half as many UTF-16 characters as the limit has bytes.
    huge.plainText = QString(qsizetype(CDiaryStore::kMaxBodyBytes / 2), QChar(u'x'));
    EXPECT_FALSE(store->SaveEntry(key, huge));
    EXPECT_TRUE(ui.Shown(StrId::BodyTooLarge));
    // The refused save left the earlier body in place.
    EXPECT_EQ(store->ReadPlainText(key), QStringLiteral("前の本文"));
}

TEST_F(StoreDamage, AttachmentsStreamToTheirFilesWhateverTheyDeclare) {
    const CDateKey key = CDateKey::Day(2024, 9, 9);
    const std::uint64_t big = std::uint64_t(200) << 20;
    const QByteArray bigStream = ZerosStream(big);
    const QByteArray shortStream = ZerosStream(1 << 20);
    // Letters in no pattern deflate can shorten to a run, with one byte of the stream flipped.
    const QByteArray damagedStream = [&] {
        QByteArray text(1 << 20, '\0');
        std::uint32_t x = 12345;
        for (char& c : text) {
            // Pseudo-random letters from 16 choices, so the deflated stream is long enough that a
            // byte flipped in its middle lands inside the data.
            x = x * 1664525u + 1013904223u;
            c = char('a' + (x >> 24) % 16);
        }
        QByteArray s;
        EXPECT_TRUE(CStreamCodec::Compress(text.constData(), std::size_t(text.size()), s));
        s[s.size() / 2] = char(s[s.size() / 2] ^ 0x55);
        return s;
    }();
    CRawStore raw;
    raw.Add(kWeatherList, CDateKey(), 5);
    raw.Add(kAttachment, key, AttachmentBlocks(bigStream.size()),
            AttachmentBody(1, big, true, bigStream, QStringLiteral("big.bin")));
    // Declares 4 GiB but its stream ends after 1 MiB.
    raw.Add(kAttachment, key, AttachmentBlocks(shortStream.size()),
            AttachmentBody(2, std::uint64_t(4) << 30, true, shortStream, QStringLiteral("liar.bin")));
    raw.Add(kAttachment, key, AttachmentBlocks(damagedStream.size()),
            AttachmentBody(3, 1 << 20, true, damagedStream, QStringLiteral("flipped.bin")));
    raw.SealCount();
    ASSERT_TRUE(raw.Save(StorePath()));
    const QString folder = PathOf(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(folder));

    auto store = OpenOnly(true);
    ASSERT_TRUE(store->ValidateStore());
    const long before = PeakResidentKiB();
    QString written;
    // 200 MiB streamed to disk with a peak rise under 64 MiB shows the data never sat whole in
    // memory.
    ASSERT_TRUE(store->SaveAttachmentToFile(key, 1, folder, false, &written));
    EXPECT_EQ(QFileInfo(written).size(), qint64(big));
    EXPECT_LT(PeakResidentKiB() - before, 64 * 1024) << "KiB taken by saving a 200 MiB attachment";
    QFile::remove(written);
    // Held in memory, a size no attachment can have is refused before any of it is read.
    EXPECT_EQ(store->ReadAttachmentData(store->FindAttachment(key, 1)), std::nullopt);

    for (std::uint32_t number : {2u, 3u}) {
        SCOPED_TRACE(number);
        ui.Clear();
        // Number 2 ends 4 GiB early and number 3 is corrupt; each must fail with the decompression
        // message.
        EXPECT_FALSE(store->SaveAttachmentToFile(key, number, folder, false));
        EXPECT_TRUE(ui.Shown(StrId::DecompressFailed));
    }
    // Lists hidden files too, so no partly written file of either failed save escapes the check.
    EXPECT_TRUE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty())
        << "an attachment that does not read whole leaves no file behind";
    std::vector<std::uint64_t> damaged;
    EXPECT_FALSE(store->VerifyAllData(&damaged));
    // Only the two broken attachments are named; the 200 MiB one reads whole.
    EXPECT_EQ(damaged, (std::vector<std::uint64_t>{store->FindAttachment(key, 2),
                                                   store->FindAttachment(key, 3)}));
}

TEST_F(StoreDamage, LeftoversOfKilledOperationsGoWhenTheStoreIsOpenedForWriting) {
    MakeDiary();
    const QStringList leftovers = CDiaryStore::StaleTemporaryPaths(StorePath());
    ASSERT_EQ(leftovers.size(), 3);
    EXPECT_EQ(QFileInfo(leftovers[0]).fileName(), QStringLiteral("lumvan.tmp"));
    EXPECT_EQ(QFileInfo(leftovers[1]).fileName(), QStringLiteral("LumVan42.mtemp"));
    EXPECT_EQ(QFileInfo(leftovers[2]).fileName(), QStringLiteral("LumVan42.dat.lvpart"));
    // 4096 bytes give each leftover real contents, so removal cannot depend on a file being empty.
    for (const QString& path : leftovers) WriteAll(path, QByteArray(4096, 'l'));
    // Same folder and suffix as one leftover but another store's name; it must survive every
    // removal.
    const QString other = WriteFile(QStringLiteral("other.mtemp"), "not this store's");
    {
        // Read-only, nothing is removed.
        auto reader = OpenOnly(true);
        EXPECT_EQ(reader->RemoveStaleTemporaries(), 0);
    }
    for (const QString& path : leftovers) EXPECT_TRUE(QFileInfo::exists(path));
    {
        // One that another opener holds is in use, not left over.
        EIoError err = EIoError::Ok;
        // Held exclusively for the whole block, so this store's writing open must skip it.
        auto held = CFileSystem::Native().OpenExclusive(leftovers[0], CFileSystem::EOpenMode::ReadWrite, &err);
        ASSERT_TRUE(held);
        auto store = OpenOnly();
        EXPECT_EQ(store->RemoveStaleTemporaries(), 2);
        EXPECT_TRUE(QFileInfo::exists(leftovers[0]));
        EXPECT_FALSE(QFileInfo::exists(leftovers[1]));
        EXPECT_FALSE(QFileInfo::exists(leftovers[2]));
    }
    // Once `held` goes out of scope, the one file it kept is the only leftover to remove.
    auto store = OpenOnly();
    EXPECT_EQ(store->RemoveStaleTemporaries(), 1);
    EXPECT_FALSE(QFileInfo::exists(leftovers[0]));
    EXPECT_TRUE(QFileInfo::exists(other));
    ExpectDiaryWhole(*store);
}

}  // namespace
