// A whole-store rewrite that never risks the store it replaces.
//
// The new store is built in "lumvan.tmp" beside the store file (same folder, so the same
// file system): it starts with a copy of the source's header (so password and store-wide
// settings carry over) with a block count of 1, then records are appended one after the
// other in the order they are given, either copied from the source as ciphertext or
// written from a deciphered image. The temporary file is created with the store file's
// permissions, held exclusively and written in large sequential writes; the header's block
// count is written last. Commit syncs it, opens it as the store (the walk that checks it is
// a valid store of exactly what was appended) and renames it over the store file in one
// step: at every moment the store path names either the old store or the complete new one.
//
// Contract on failure: every call returns false on failure and the store file is left
// exactly as it was; Begin and Commit show message StrId::StoreWriteFailed themselves and remove
// the temporary file, a failed append shows 123 for a full disk or 226 for the size limit and
// leaves the temporary store unusable, to be removed by Abandon (or the destructor).
// LastFailure says what went wrong.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>

#include "core/store/blowfishcipher.h"
#include "core/store/diarystore.h"
#include "core/store/writebehind.h"

class CFileHandle;

class CTemporaryStore {
public:
    enum class EFailure { None, Read, Write, Memory, TooLarge, Invalid };

    explicit CTemporaryStore(CDiaryStore& source);
    ~CTemporaryStore();
    CTemporaryStore(const CTemporaryStore&) = delete;
    CTemporaryStore& operator=(const CTemporaryStore&) = delete;

    static QString TemporaryPathFor(const QString& storePath);
    const QString& Path() const { return m_tempPath; }

    // Creates the temporary store and writes its header. False (message StrId::StoreWriteFailed
    // shown) when it cannot; the source stays open.
    [[nodiscard]] bool Begin();
    // Reserves room on the disk for a store of `blocks` blocks, so that a full disk shows
    // before the copying starts (message StrId::DiskFull) and the file is laid out in one piece.
    // The store may still end up shorter or longer; Commit cuts it to what was appended.
    [[nodiscard]] bool Preallocate(std::uint64_t blocks);
    // Appends the record at `position` of the source as it stands (ciphertext), copied file
    // to file (in the kernel where it can), so a record never has to fit in memory. Records
    // that follow each other in the source are gathered and copied as one run; a failure may
    // thus show at a later append or at Commit.
    [[nodiscard]] bool CopyRecord(std::uint64_t position);
    // Appends a complete deciphered record image (its first 24 bytes a record header whose
    // length matches the image); it is enciphered in place.
    [[nodiscard]] bool AppendRecord(QByteArray&& image);
    // Blocks and records in the temporary store so far, the header included.
    std::uint64_t BlockCount() const { return m_blocks; }
    std::uint64_t RecordCount() const { return m_records; }
    EFailure LastFailure() const { return m_failure; }

    // Completes the temporary store, closes the source and puts the temporary file in the
    // place of the store file. On success the source store is open on the new file under
    // the store's path (opening it was the check); on failure it is closed, and the caller
    // reopens it.
    [[nodiscard]] bool Commit();
    // Removes the temporary file; the source is untouched.
    void Abandon();

private:
    bool Fail(EFailure failure);
    bool Reserve(std::uint64_t blocks);
    bool AppendCipher(const char* data, std::size_t size);
    // Writes what is gathered: the pending run of copied records or the pending bytes.
    bool Flush();
    bool FlushRun();
    bool WriteHeader(std::uint64_t blockCount);
    // One write to the file; a full disk shows message StrId::DiskFull.
    bool WriteAt(std::uint64_t offset, const char* data, std::size_t size);
    // Opens the written file as the source store, as a new run would open it: false unless it
    // is a valid store of exactly what was appended (Commit then closes the source).
    bool OpenWritten();

    CDiaryStore& m_source;
    QString m_tempPath;
    std::unique_ptr<CFileHandle> m_file;
    CBlowfishCipher m_cipher;
    QByteArray m_header;            // deciphered block 0 of the new store
    QByteArray m_pending;           // enciphered bytes not yet written
    std::uint64_t m_runStart = 0;   // first block in the source of the records not yet copied
    std::uint64_t m_runBlocks = 0;  // their length (0: none)
    std::uint64_t m_written = 0;    // bytes written to the file so far
    CWriteBehind m_writeBehind;     // sends them to the disk while the copy goes on
    std::uint64_t m_blocks = 0;
    std::uint64_t m_records = 0;
    EFailure m_failure = EFailure::None;
    bool m_active = false;
};
