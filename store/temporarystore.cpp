/*
 * Rebuilds a diary store in a temporary file beside it and swaps that file in by rename. Begin
 * creates the temporary store from the source's key and header. CopyRecord appends source records
 * as raw blocks in the order it is called. Commit syncs, closes both stores and renames. Every
 * failure path goes through Abandon, which closes the temporary store and deletes its file.
 */
#include "store/temporarystore.h"

#include <QDir>
#include <QFileInfo>

#include "resources/stringids.h"
#include "store/filesystem.h"
#include "store/uiport.h"

using namespace StoreFormat;

CTemporaryStore::CTemporaryStore(CDiaryStore& source)
    : m_source(source), m_temp(std::make_unique<CDiaryStore>(&source.Ui(), &source.FileSystem())) {}

CTemporaryStore::~CTemporaryStore() {
    // m_active turns true in Begin before any step that can fail, and false only in Abandon or a
    // successful Commit, so a store dropped after Begin still loses its temporary file.
    if (m_active) Abandon();
}

QString CTemporaryStore::TemporaryPathFor(const QString& storePath) {
    return QFileInfo(storePath).absoluteDir().filePath(QStringLiteral("lumvan.tmp"));
}

bool CTemporaryStore::Begin() {
    m_tempPath = TemporaryPathFor(m_source.Path());
    CFileSystem& fs = m_source.FileSystem();
    (void)fs.Remove(m_tempPath);
    m_temp->SetStoreKey(m_source.StoreKey());
    m_active = true;
    QByteArray header = m_source.CachedHeader();
    // The copied header still carries the source's block count, so the new file is reset to 1
    // before any record is appended to it.
    Put32(reinterpret_cast<std::uint8_t*>(header.data()) + Header::kBlockCount, 1);
    if (!m_temp->CreateStore(m_tempPath) || m_temp->OpenStore(m_tempPath) != CDiaryStore::kOpened ||
        !m_temp->WriteStoreHeader(header)) {
        Abandon();
        m_source.Ui().Warn(StrId::StoreWriteFailed);
        return false;
    }
    return true;
}

bool CTemporaryStore::CopyRecord(std::uint64_t position) {
    const SIndexEntry* e = m_source.Index().At(position);
    if (!e) return false;
    QByteArray raw;
    if (!m_source.ReadRawBlocks(position, e->length, raw)) return false;
    StoreFormat::SRecordHeader h;
    h.kind = e->kind;
    h.key = e->key;
    h.length = e->length;
    return m_temp->WriteRawRecord(raw, h);
}

bool CTemporaryStore::Commit() {
    const QString storePath = m_source.Path();
    CFileSystem& fs = m_source.FileSystem();
    const bool synced = m_temp->Sync();
    m_temp->CloseStore();
    m_source.CloseStore();
    if (!synced || fs.Rename(m_tempPath, storePath) != EIoError::Ok) {
        Abandon();
        m_source.Ui().Warn(StrId::StoreWriteFailed);
        return false;
    }
    m_active = false;
    (void)fs.SyncFolder(QFileInfo(storePath).absolutePath());
    return true;
}

void CTemporaryStore::Abandon() {
    m_temp->CloseStore();
    if (!m_tempPath.isEmpty()) (void)m_source.FileSystem().Remove(m_tempPath);
    m_active = false;
}
