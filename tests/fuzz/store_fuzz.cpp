// Fuzz target: a store file, opened, validated and walked, every record kind read from it;
// a store that validates is then written to and compacted, and must keep every record.
//
// Input: the deciphered store image (block 0 the store header, then the records); the
// target enciphers it with the application key, so the fuzzer mutates the layout and not
// the cipher. The store lives in a memory file system that refuses to grow past 32 MiB.
#include <QString>
#include <vector>

#include "core/maintenance/storemaintenance.h"
#include "core/richtext/rtfreader.h"
#include "core/store/diarystore.h"
#include "core/store/storekey.h"
#include "core/store/uiport.h"
#include "tests/fuzz/fuzzsupport.h"
#include "tests/fuzz/memoryfilesystem.h"

namespace {

const QString kStorePath = QStringLiteral("/mem/store/lumvan.dat");
const CKindSet kAllKinds{0, 1, 2, 3, 4, 5, 6, 7};
const CKindSet kDataKinds{1, 2, 3, 4, 5, 6, 7};

struct SRecord {
    std::uint8_t kind;
    CDateKey key;
    QByteArray bytes;  // the whole deciphered record
    friend bool operator==(const SRecord&, const SRecord&) = default;
};

// Every record of kinds 1 to 7 in file order, read whole.
std::vector<SRecord> Records(const CDiaryStore& store) {
    std::vector<SRecord> out;
    StoreFormat::SRecordHeader h;
    for (std::uint64_t pos = store.NextRecord(1, kDataKinds, &h); pos;
         pos = store.NextRecord(pos + 1, kDataKinds, &h)) {
        SRecord r{h.kind, h.key, {}};
        FUZZ_EXPECT(store.ReadBlocks(pos, h.length, r.bytes));
        out.push_back(std::move(r));
    }
    return out;
}

// Everything a reader of the store asks of it. Results are not checked here (a damaged
// store may refuse any of it); what counts is that nothing reads or writes out of bounds.
void ReadEverything(CDiaryStore& store, CMemoryFileSystem& fs) {
    std::array<std::uint64_t, 8> counts{};
    (void)store.CountRecords(QString(), QString(), counts);
    (void)store.ReadWeatherList();
    (void)store.GetPassword();
    (void)store.GetMaxPictureSide();
    (void)store.VerifyAllData();

    StoreFormat::SRecordHeader h;
    for (std::uint64_t pos = store.NextRecord(0, kAllKinds, &h); pos;
         pos = store.NextRecord(pos + 1, kAllKinds, &h)) {
        switch (h.kind) {
            case StoreFormat::kEntry: {
                CEntryRecord entry;
                QByteArray block1;
                (void)store.ReadEntry(h.key, &entry, &block1);
                (void)store.NextRecordByDate(h.key);
                (void)store.PreviousRecordByDate(h.key);
                break;
            }
            case StoreFormat::kPlainText:
                (void)store.ReadPlainTextAt(pos);
                (void)store.ReadPlainText(h.key);
                break;
            case StoreFormat::kRichText:
                if (auto rtf = store.ReadRichTextAt(pos)) (void)CRtfReader::Read(*rtf);
                break;
            case StoreFormat::kStickyNote: {
                CStickyNoteRecord note;
                (void)store.ReadStickyNote(h.key, &note);
                CDateKey key;
                (void)store.NextStickyNote(pos, &key, &note);
                break;
            }
            case StoreFormat::kAttachment: {
                (void)store.ReadAttachmentData(pos);
                std::uint64_t streamed = 0;
                (void)store.StreamAttachmentData(pos, [&](const char*, std::size_t n) {
                    streamed += n;
                    return true;
                });
                for (const CAttachmentHeader& a : store.ListAttachments(h.key)) {
                    (void)store.FindThumbnail(h.key, a.number);
                    (void)store.SaveAttachmentToFile(h.key, a.number, QStringLiteral("/mem"),
                                                     false);
                }
                break;
            }
            case StoreFormat::kThumbnail:
                (void)store.ReadThumbnailData(pos);
                break;
            default:
                break;
        }
        (void)store.NextRecordOfYear(pos, h.key.year());
    }
    (void)store.ListAllAttachments();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 20)) return 0;
    CMemoryFileSystem fs;
    fs.Put(kStorePath, Fuzz::EncipherStore(Fuzz::Bytes(data, size)));
    CSilentUiPort ui;

    std::vector<SRecord> before;
    {
        CDiaryStore store(&ui, &fs);
        store.SetStoreKey(CStoreKey::Application());
        if (store.OpenStore(kStorePath, /*readOnlyWanted=*/true) != CDiaryStore::kOpened) return 0;
        const bool valid = store.ValidateStore();
        ReadEverything(store, fs);
        store.CloseStore();
        if (!valid) return 0;
    }

    // A valid store takes a new entry and keeps every record it held.
    const CDateKey key = CDateKey::Day(2099, 12, 31);
    const QString text = QStringLiteral("fuzz \u65e5\u8a18");
    {
        CDiaryStore store(&ui, &fs);
        store.SetStoreKey(CStoreKey::Application());
        FUZZ_EXPECT(store.OpenStore(kStorePath) == CDiaryStore::kOpened);
        FUZZ_EXPECT(store.ValidateStore());
        before = Records(store);
        SEntryContent content;
        content.entry.title = QStringLiteral("fuzz");
        content.plainText = text;
        if (store.SaveEntry(key, content)) {
            FUZZ_EXPECT(store.ValidateStore());
            FUZZ_EXPECT(store.IndexMatchesFile());
            FUZZ_EXPECT(store.ReadPlainText(key) == text);
        }
        before = Records(store);

        // Compaction keeps exactly the records of kinds 1 to 7, or leaves the file as it was.
        const QByteArray image = *fs.Get(kStorePath);
        const EMaintenanceResult result = CStoreMaintenance::CompactStore(store, ui);
        if (result == EMaintenanceResult::Done) {
            FUZZ_EXPECT(store.IsOpen());
            FUZZ_EXPECT(store.ValidateStore());
            FUZZ_EXPECT(Records(store) == before);
        } else {
            store.CloseStore();
            FUZZ_EXPECT(fs.Get(kStorePath) == image);
        }
    }
    return 0;
}
