// Fuzz target: the conversion of an old version's store.
//
// Input: one byte that picks the version index (4 to 10), then the deciphered image of the
// old store; the target enciphers it with the application key and merges it into a new
// store in memory, as the direct migration does once the password has been settled. A
// merge that reports success leaves a valid store holding an entry for every date whose
// entry the old store held, and a readable body for every date whose body it held (in
// the current form: whose body read whole before). The
// record conversions are also run on the image alone, as one old record of each kind.
#include <QString>
#include <map>
#include <set>

#include "core/migration/oldrecordconversion.h"
#include "core/migration/oldversionmigration.h"
#include "core/store/diarystore.h"
#include "core/store/storekey.h"
#include "core/store/uiport.h"
#include "tests/fuzz/fuzzsupport.h"
#include "tests/fuzz/memoryfilesystem.h"

namespace {

std::set<CDateKey> KeysOf(const CDiaryStore& store, std::uint8_t kind) {
    std::set<CDateKey> keys;
    StoreFormat::SRecordHeader h;
    for (std::uint64_t pos = store.NextRecord(1, CKindSet{kind}, &h); pos;
         pos = store.NextRecord(pos + 1, CKindSet{kind}, &h))
        keys.insert(h.key);
    return keys;
}

// For every date with a body: whether the body the merge keeps (the last in file order)
// reads whole in the old store as it stands. Stores of version index 9 on keep bodies in
// the current form, and the merge takes them over as they are: one that was damaged
// before stays damaged, and only the others must read.
std::map<CDateKey, bool> ReadableBodies(const CDiaryStore& store) {
    std::map<CDateKey, bool> bodies;
    StoreFormat::SRecordHeader h;
    const CKindSet kinds{StoreFormat::kPlainText};
    for (std::uint64_t pos = store.NextRecord(1, kinds, &h); pos;
         pos = store.NextRecord(pos + 1, kinds, &h))
        bodies[h.key] = store.ReadPlainTextAt(pos).has_value();
    return bodies;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1 || size > (1u << 20)) return 0;
    const int version = 4 + data[0] % 7;
    const QByteArray image = Fuzz::Bytes(data + 1, size - 1);

    // Each conversion on the image as one record.
    QByteArray out;
    (void)COldRecordConversion::ConvertEntry(version, image, out);
    (void)COldRecordConversion::ConvertPlainText(version, image, out);
    (void)COldRecordConversion::ConvertStickyNote(version, image, 800, out);
    (void)COldRecordConversion::ConvertAttachment(version, image, out);

    CMemoryFileSystem fs;
    CSilentUiPort ui;
    const QString oldPath = QStringLiteral("/mem/old/LumVan.dat");
    const QString newPath = QStringLiteral("/mem/store/lumvan.mtemp");
    fs.Put(oldPath, Fuzz::EncipherStore(image));
    CDiaryStore store(&ui, &fs);
    store.SetStoreKey(CStoreKey::Application());
    FUZZ_EXPECT(store.CreateStore(newPath, CDiaryStore::ECreateValues::Migration));

    COldVersionMigration migration(store, COldVersionMigration::SSetup{});
    if (migration.MergeOldStore(version, oldPath, newPath, /*skipPassword=*/true) !=
        COldVersionMigration::kDone)
        return 0;

    CDiaryStore source(&ui, &fs);
    source.SetStoreKey(CStoreKey::Application());
    // The oldest versions keep attachment data further in, as the migration reads them.
    source.SetRecordLayout(version <= COldRecordConversion::kLastAnsiVersion
                               ? StoreFormat::ERecordLayout::AnsiAttachmentNames
                               : StoreFormat::ERecordLayout::Current);
    FUZZ_EXPECT(source.OpenStore(oldPath, true) == CDiaryStore::kOpened);
    FUZZ_EXPECT(source.ValidateStore());
    CDiaryStore merged(&ui, &fs);
    merged.SetStoreKey(CStoreKey::Application());
    FUZZ_EXPECT(merged.OpenStore(newPath, true) == CDiaryStore::kOpened);
    FUZZ_EXPECT(merged.ValidateStore());
    for (const CDateKey& key : KeysOf(source, StoreFormat::kEntry))
        FUZZ_EXPECT(merged.ReadEntry(key) != 0);
    const bool currentBodies = version > COldRecordConversion::kUncompressedTextVersion;
    for (const auto& [key, readable] : ReadableBodies(source))
        if (readable || !currentBodies) FUZZ_EXPECT(merged.ReadPlainText(key).has_value());
    return 0;
}
