// CExportDiary: export of diary entries as text files with their attachments.
//
// It owns nothing beyond one run. ExportDiary writes, into the chosen folder, one text file
// per entry record of the range named after the entry's date stem ("2024-01-15.txt",
// "2024-01.txt", "2024.txt"; content as CTextEntryFile says) and one folder per date stem
// holding that date's attachments. RunExport is the export command after its dialog: it
// counts, asks, runs and reports. Everything the user sees goes through the store's UI port
// (progress titled 228, cancel with 217).
//
// The records are read in large reads and deciphered and decoded on all cores
// (CBulkRecordReader); files, messages and progress follow in record order, exactly as a
// pass that reads one record after the other would give them.
//
// Names never leave the folder: stems are made only from keys that are real dates (records
// with other keys, which only damaged stores hold, are skipped), attachment names are made
// safe (no separators, never "." or ".."), and attachments of one date that would get the
// same file name get distinct ones, so that no exported file overwrites another.
//
// Contract on failure: results are values, nothing throws. A text file or folder that
// cannot be written ends the export as failed after message StrId::DiskFull (disk full) or 124;
// files are written under a temporary name and renamed, so a failure never leaves a partial file
// nor destroys a file of an earlier export. An attachment that cannot be read asks 168
// (skip it? No is the default, and ends the export as failed). A body that cannot be read
// does not stop the export: the date is left out and reported (SExportStats::unreadable),
// and RunExport then shows StrId::ExportEntriesUnreadable with those dates and reports
// failure. What was written before a failure or a cancel stays.
#pragma once

#include <QString>
#include <cstdint>
#include <map>
#include <vector>

#include "core/store/attachmentheader.h"
#include "core/store/bulkpipeline.h"
#include "core/maintenance/exportimportport.h"
#include "core/maintenance/textentryfile.h"

class CDiaryStore;

// What to export, as chosen in the export dialog.
struct SExportOptions {
    QString folder;
    bool withBodies = true;       // 1021 "日記本文"
    bool withAttachments = true;  // 1022 "添付ファイル"
    CTextEntryFile::EEncoding encoding = CTextEntryFile::EEncoding::MultiByte;
    QString fromKey;  // inclusive key texts (CExportRange); empty means "00000000"
    QString toKey;    // empty means "99999999"
    // How the records are read: worker threads (CBulkPipeline::kAllCores: one per core;
    // 0: one record after the other on the calling thread) and the bytes in flight.
    unsigned threads = CBulkPipeline::kAllCores;
    std::uint64_t windowBytes = CBulkPipeline::kDefaultWindowBytes;
};

// What an export did.
struct SExportStats {
    std::uint64_t texts = 0;           // text files written
    std::uint64_t attachments = 0;     // attachment files written
    std::uint64_t skippedBroken = 0;   // attachments skipped after question StrId::AskSkipBrokenFile
    std::uint64_t skippedBadKeys = 0;  // records whose key is no real date
    // Dates whose body or an attachment could not be read whole: their text file is not
    // written (so a later import cannot put an empty body in place of the lost one), and
    // their broken attachments are skipped. In key order, each once.
    std::vector<CDateKey> unreadable;
};

class CExportDiary {
public:
    // The dialog's check of the folder: 0 when it is an existing folder, else the message
    // to show (202 when empty, 194 when it is not an existing folder).
    [[nodiscard]] static int CheckFolder(const QString& folder);

    // Writes the entries and attachments of the range into `options.folder`; a folder that
    // does not exist fails at once with the message of CheckFolder.
    [[nodiscard]] static EExportImportResult ExportDiary(CDiaryStore& store,
                                                         const SExportOptions& options,
                                                         SExportStats* stats = nullptr);

    // The export command once its dialog is confirmed: checks the folder (202, 194),
    // counts the entry and attachment
    // records of the range (139 when counting fails, 147 when there is nothing), asks 148,
    // runs ExportDiary and shows 141 when done or 140 when it failed.
    [[nodiscard]] static EExportImportCommand RunExport(CDiaryStore& store,
                                                        const SExportOptions& options,
                                                        SExportStats* stats = nullptr);

    // The file names the attachments of one date get in its folder, by attachment number:
    // the safe form of the stored name; the n-th attachment of a name (by number) gets
    // "name(n).ext"; a name taken already (in any case) gets the next free "(n)".
    static std::map<std::uint32_t, QString> AttachmentFileNames(
        std::vector<CAttachmentHeader> attachments);
};
