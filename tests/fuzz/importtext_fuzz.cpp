// Fuzz target: an import text file, decoded in both of the import's encodings and
// imported into a store (in memory) as the import does it. Every word the file holds must
// be in the store afterwards: the body read back equals the body decoded, the title the
// title cut to what the entry record keeps. Written out again as UTF-16 and read back, an
// entry file gives the same content.
#include <QString>

#include "core/maintenance/importdiary.h"
#include "core/maintenance/textentryfile.h"
#include "core/store/diarystore.h"
#include "core/store/storekey.h"
#include "core/store/uiport.h"
#include "tests/fuzz/fuzzsupport.h"
#include "tests/fuzz/memoryfilesystem.h"

namespace {

void ImportInto(CDiaryStore& store, const CTextEntryFile::SContent& c, const CDateKey& key) {
    if (!CImportDiary::ImportEntry(store, key, c.title, c.weather, c.body)) return;
    const std::optional<QString> body = store.ReadPlainText(key);
    if (c.body.isEmpty())
        FUZZ_EXPECT(!body || body->isEmpty());
    else
        FUZZ_EXPECT(body == c.body);
    CEntryRecord entry;
    if (c.title.isEmpty() && c.weather.isEmpty() && c.body.isEmpty()) {
        FUZZ_EXPECT(store.ReadEntry(key, &entry) == 0);
    } else {
        FUZZ_EXPECT(store.ReadEntry(key, &entry) != 0);
        FUZZ_EXPECT(entry.title == c.title.left(CEntryRecord::kTitleUnits));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes = Fuzz::Bytes(data, size);
    using EEncoding = CTextEntryFile::EEncoding;
    const CTextEntryFile::SContent multiByte = CTextEntryFile::Decode(bytes, EEncoding::MultiByte);
    const CTextEntryFile::SContent utf16 = CTextEntryFile::Decode(bytes, EEncoding::Utf16);

    // The file's name, as import takes it from the folder.
    CDateKey named;
    (void)CTextEntryFile::ParseDateName(CTextEntryFile::DecodeText(bytes, EEncoding::MultiByte), named);

    // A day entry written out as UTF-16 comes back as it was (an entry file has both header
    // lines, so only content read with both can be compared).
    const CDateKey day = CDateKey::Day(2024, 2, 29);
    if (utf16.hasTitle && utf16.hasWeather && !utf16.title.contains(u'\r') &&
        !utf16.weather.contains(u'\r')) {
        const QByteArray file = CTextEntryFile::Encode(day, utf16.title, utf16.weather,
                                                       utf16.body, EEncoding::Utf16);
        FUZZ_EXPECT(CTextEntryFile::Decode(file, EEncoding::Utf16) == utf16);
    }

    CMemoryFileSystem fs;
    const QString path = QStringLiteral("/mem/store/lumvan.dat");
    CSilentUiPort ui;
    CDiaryStore store(&ui, &fs);
    store.SetStoreKey(CStoreKey::Application());
    FUZZ_EXPECT(store.CreateStore(path));
    FUZZ_EXPECT(store.OpenStore(path) == CDiaryStore::kOpened);
    ImportInto(store, multiByte, day);
    ImportInto(store, utf16, CDateKey::Month(2024, 3));
    FUZZ_EXPECT(store.ValidateStore());
    return 0;
}
