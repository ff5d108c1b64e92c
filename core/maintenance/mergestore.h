// CMergeStore: merging another store into this one, and taking over a store brought from
// another computer.
//
// The source is the store file "LumVan42.dat" in a folder the user chose. Six passes over
// it copy, in this order, its entry, plain-text, rich-text, sticky-note, attachment and
// thumbnail records whose date key is a real date from 1900 on (year notes and damaged
// keys are never merged) into the destination, each replacing what the destination holds
// for the same date (and attachment number); records move as ciphertext, since every store
// has the same key. Of several records of one kind and key in the source only the one a
// reader sees (the first) is merged. In takeover mode the destination also takes the
// source's store-wide settings and its password. A source with a password other than the
// destination's is opened only with that password, asked through the UI port (three
// attempts). With delete from source, the records merged (and only those) are freed in the
// source once the merge is safely in the store; the source keeps its header, password,
// settings, weather list and whatever was not merged.
//
// MergeStore works in place on the destination file it is given. RunMerge is what the
// program calls: it merges into a ".mtemp" copy of the open store and renames that copy
// over the store file only when the merge is done and synced, so a failed or cancelled
// merge leaves the store file byte for byte as it was.
//
// Contract on failure: results are values (done, failed, cancelled; RunMerge: true only
// when done). Messages, questions, the password prompt and progress go through the UI
// port: 246 merge into itself, 247 no source, 142 damaged source (or destination), 248
// source not writable, 249 empty source, 251/250 the question, 252 and 143 the password,
// 253 the progress title, 217 cancelled, 166 a read that failed, 196 memory, 167 the
// store could not be replaced (or the source could not be emptied after a merge that
// succeeded). The caller shows 138 or 137.
#pragma once

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "core/store/datekey.h"
#include "core/maintenance/storemaintenance.h"

class CDiaryStore;
class CFileSystem;
class CUiPort;
struct SIndexEntry;

enum class EMergeMode { Merge, Takeover };

// The store-wide settings of a store header, as a takeover adopts them.
struct SStoreWideSettings {
    std::uint8_t plainTextMode = 0;  // 0 never chosen, 1 on, 2 off
    bool passwordWithoutEnter = false;
    bool shrinkPictures = false;
    std::uint32_t maxPictureSide = 0;  // 0: not set, read as 1280
};

// What a merge did, for the caller's messages and the process-wide settings.
struct SMergeReport {
    EMaintenanceResult result = EMaintenanceResult::Failed;
    std::array<std::uint64_t, 8> merged{};  // records merged, by kind
    bool sourceEmptied = false;             // delete from source: the merged records were freed
    std::optional<SStoreWideSettings> adoptedSettings;  // takeover: the settings now in the store
    bool passwordAdopted = false;                       // takeover: the source's password was taken
};

class CMergeStore {
public:
    // `fs` reaches the files; `storeKey` is the main store's key, given to the source.
    CMergeStore(CUiPort& ui, CFileSystem& fs, const QByteArray& storeKey);
    ~CMergeStore();
    CMergeStore(const CMergeStore&) = delete;
    CMergeStore& operator=(const CMergeStore&) = delete;

    // Merges the store in `sourceFolder` into the store file `destinationPath` (not open
    // elsewhere), in place. `openStorePath` is the file of the program's open store, which
    // the source may not be (the destination itself when empty). With delete from source,
    // the source is emptied of what was merged after the destination was synced and closed.
    [[nodiscard]] EMaintenanceResult MergeStore(const QString& destinationPath,
                                                const QString& sourceFolder, bool deleteFromSource,
                                                EMergeMode mode,
                                                const QString& openStorePath = QString());

    // Runs the merge for the open store `store`: closes it, copies its file to the ".mtemp"
    // name, merges into the copy, renames the copy over the store file when the merge is
    // done, then (delete from source) empties the source, and reopens `store` in every
    // outcome (it stays closed only when it cannot be reopened). True when done. The
    // store's messages go to `ui` while it runs.
    [[nodiscard]] static bool RunMerge(CDiaryStore& store, const QString& sourceFolder,
                                       bool deleteFromSource, EMergeMode mode, CUiPort& ui,
                                       SMergeReport* report = nullptr);

    const SMergeReport& Report() const { return m_report; }

    // "LumVan42.dat" in `sourceFolder`.
    static QString SourcePathFor(const QString& sourceFolder);
    // The store path with ".dat" replaced by ".mtemp" (appended when it has no ".dat").
    static QString SafetyCopyPathFor(const QString& storePath);
    // A key the merge takes: year 1900 to 9999, month 1 to 12, day 0 or a day of that month.
    static bool IsMergeableDate(const CDateKey& key);

private:
    EMaintenanceResult Merge(const QString& destinationPath, const QString& sourceFolder,
                             bool deleteFromSource, EMergeMode mode, const QString& openStorePath,
                             bool emptySourceNow);
    EMaintenanceResult OpenSource(const QString& sourcePath, const QString& openStorePath,
                                  const QString& destinationPath, bool deleteFromSource);
    bool SourceFolderWritable(const QString& sourceFolder);
    bool AskSourcePassword(const QString& sourcePassword);
    bool AdoptSettings(CDiaryStore& destination);
    EMaintenanceResult RunPasses(CDiaryStore& destination);
    bool IsFirstOfItsKey(std::uint64_t position, const SIndexEntry& e) const;
    // 0 when done, -1 for a silent failure, else the message to show.
    int MergeRecord(CDiaryStore& destination, std::uint64_t position, const SIndexEntry& e);
    bool CopyRecord(CDiaryStore& destination, std::uint64_t position, const SIndexEntry& e);
    bool EmptySource();
    void CloseSource();

    CUiPort& m_ui;
    CFileSystem& m_fs;
    QByteArray m_key;
    std::unique_ptr<CDiaryStore> m_source;
    std::vector<std::uint64_t> m_copied;  // positions in the source of the records merged
    bool m_readFailed = false;            // the last copy failed reading the source
    bool m_destinationIsCopy = false;     // the destination becomes the store by a rename
    SMergeReport m_report;
};
