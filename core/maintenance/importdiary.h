// CImportDiary: import of a folder of text files and attachment folders into the store.
//
// It owns nothing beyond one run. The folder is what export writes: "*.txt" files named
// after a date (CTextEntryFile::ParseDateName) become the entries of those dates, and the
// files in subfolders named after a date are attached to that date unless an attachment of
// the same name is there already. RunImport is the import command after its dialog: it
// counts, asks, runs and reports. Everything the user sees goes through the store's UI port
// (progress titled 300, cancel with 217). Files are read and written in order while their
// decoding, compression and enciphering run on all cores (CBulkPipeline); pictures, which
// the picture support prepares, are attached one after the other.
//
// Contract on failure: results are values, nothing throws. An entry that cannot be written
// keeps the date's previous entry, shows 133 (or the store's own 125) and the import goes on;
// a file that cannot be attached shows the store's attaching message (165 for a file of
// 20,000,000 bytes or more, 164 empty, ...) and the import goes on; a date that has 50
// attachments takes no more (126, once per folder). A text file that cannot be opened or
// read completely is skipped. The import ends as failed when a text file is too large to be
// held in memory (196) or when the store cannot grow any more (the store's 123 or 226), and
// at once on a store that cannot be written (133). What was imported before stays.
#pragma once

#include <QString>
#include <cstdint>
#include <vector>

#include "core/store/bulkpipeline.h"
#include "core/store/datekey.h"
#include "core/store/diarystore.h"
#include "core/maintenance/exportimportport.h"
#include "core/maintenance/textentryfile.h"

class CDiaryStore;

// What to import, as chosen in the import dialog.
struct SImportOptions {
    // Text files larger than this are refused as too large to be held in memory.
    static constexpr std::uint64_t kDefaultMaxTextFileBytes = 256ull << 20;

    QString folder;
    CTextEntryFile::EEncoding encoding = CTextEntryFile::EEncoding::MultiByte;
    std::uint64_t maxTextFileBytes = kDefaultMaxTextFileBytes;
    // How the files are worked: worker threads (CBulkPipeline::kAllCores: one per core; 0:
    // one file after the other on the calling thread) and the bytes read and not yet written.
    unsigned threads = CBulkPipeline::kAllCores;
    std::uint64_t windowBytes = CBulkPipeline::kDefaultWindowBytes;
};

// What an import did.
struct SImportStats {
    std::uint64_t entries = 0;          // text files imported
    std::uint64_t unreadable = 0;       // text files that could not be read
    std::uint64_t failedEntries = 0;    // entries that could not be written
    std::uint64_t attachments = 0;      // files attached
    std::uint64_t alreadyAttached = 0;  // files skipped: the date has that name already
    std::uint64_t refusedFiles = 0;     // files the store refused or that found no room
};

class CImportDiary {
public:
    // The most attachments one date holds (a diary window shows at most that many).
    static constexpr std::size_t kMaxAttachmentsPerDate = 50;

    // The "*.txt" files of `folder` whose names are valid date names.
    static std::uint64_t CountImportTexts(const QString& folder);
    // The files in the subfolders of `folder` whose names are valid date names.
    static std::uint64_t CountImportFiles(const QString& folder);

    // Writes one imported entry over what the store holds for `key`, except attachments and
    // sticky notes: entry record (title cut to 64 code units, weather to 20 of which the
    // record keeps 10, default title colours) and plain text; no rich text. All three empty:
    // the date's entry is deleted and nothing is written. The previous entry is freed only
    // once the new one is written, so a failure (133, or the store's 125) keeps it.
    [[nodiscard]] static bool ImportEntry(CDiaryStore& store, const CDateKey& key,
                                          const QString& title, const QString& weather,
                                          const QString& body);

    // Imports the text files, then the attachment folders, of `options.folder`.
    [[nodiscard]] static EExportImportResult ImportDiary(CDiaryStore& store,
                                                         const SImportOptions& options,
                                                         SImportStats* stats = nullptr);

    // The import command once its dialog is confirmed: trims the folder, counts (297 when
    // there is nothing), asks 299, runs ImportDiary and shows 302 when done.
    [[nodiscard]] static EExportImportCommand RunImport(CDiaryStore& store, SImportOptions options,
                                                        SImportStats* stats = nullptr);

private:
    // ImportEntry with the records packed already.
    static bool ImportPackedEntry(CDiaryStore& store, const CDateKey& key,
                                  const CDiaryStore::SPackedEntry& packed);
    struct SSource {
        QString path;
        QString name;
        CDateKey key;
    };
    static std::vector<SSource> TextFiles(const QString& folder);
    // Per date folder, in name order, the files in it in name order.
    static std::vector<std::vector<SSource>> AttachmentFiles(const QString& folder);
};
