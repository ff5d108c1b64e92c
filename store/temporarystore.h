// A whole-store rewrite that never risks the store it replaces.
//
// The new store is built in "lumvan.tmp" beside the store file (same folder, so the same
// file system): created with the source's key, given a copy of the source's header (so
// password and store-wide settings carry over) with a block count of 1, filled with
// records appended in the order they are copied, then synced and renamed over the store
// file in one step. If anything fails, the temporary file is removed and the store file is
// left exactly as it was; the failure is reported with message 167.
#pragma once

#include <QString>
#include <memory>

#include "store/diarystore.h"

class CTemporaryStore {
public:
    explicit CTemporaryStore(CDiaryStore& source);
    ~CTemporaryStore();

    static QString TemporaryPathFor(const QString& storePath);

    // Creates and opens the temporary store. False (message 167 shown) when it cannot.
    [[nodiscard]] bool Begin();
    CDiaryStore& Store() { return *m_temp; }
    // Copies the record at `position` of the source as ciphertext.
    [[nodiscard]] bool CopyRecord(std::uint64_t position);
    // Closes both stores and puts the temporary file in the place of the store file. The
    // source store is closed afterwards in every outcome; the caller reopens it.
    [[nodiscard]] bool Commit();
    // Removes the temporary file; the source is untouched.
    void Abandon();

private:
    CDiaryStore& m_source;
    std::unique_ptr<CDiaryStore> m_temp;
    QString m_tempPath;
    bool m_active = false;
};
