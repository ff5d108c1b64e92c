#include "core/state/startupsequence.h"

#include <QDir>
#include <QFileInfo>

#include "core/settings/appsettings.h"
#include "core/state/backupfiles.h"
#include "core/maintenance/storerepair.h"
#include "core/migration/oldversionmigration.h"
#include "core/resources/stringids.h"
#include "core/calendar/calendar.h"
#include "core/store/diarystore.h"
#include "core/store/filecopy.h"
#include "core/store/storekey.h"
#include "core/store/uiport.h"

namespace {

using EAnswer = CUiPort::EAnswer;
using EIcon = CUiPort::EIcon;

// Lowers the start-up counter and removes the wait cursor on every way out.
class CStartupScope {
public:
    CStartupScope(int& counter, CStartupHost& host) : m_counter(counter), m_host(host) {
        m_host.SetWaitCursor(true);
        ++m_counter;
    }
    ~CStartupScope() {
        --m_counter;
        m_host.SetWaitCursor(false);
    }
    CStartupScope(const CStartupScope&) = delete;
    CStartupScope& operator=(const CStartupScope&) = delete;

private:
    int& m_counter;
    CStartupHost& m_host;
};

QString WithSlash(const QString& folder) {
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

}  // namespace

CStartupSequence::CStartupSequence(CDiaryStore& store, CAppSettings& settings, CUiPort& ui,
                                   CFileSystem& fs, CStartupHost& host,
                                   const QString& programFolder, FClock now)
    : m_store(store),
      m_settings(settings),
      m_ui(ui),
      m_fs(fs),
      m_host(host),
      m_programFolder(WithSlash(programFolder)),
      m_now(std::move(now)) {}

QDateTime CStartupSequence::Now() const { return m_now ? m_now() : QDateTime::currentDateTime(); }

bool CStartupSequence::SameFolder(const QString& a, const QString& b) const {
    const QString ca = QFileInfo(a).canonicalFilePath();
    const QString cb = QFileInfo(b).canonicalFilePath();
    if (!ca.isEmpty() && !cb.isEmpty()) return ca == cb;
    return QDir::cleanPath(a) == QDir::cleanPath(b);
}

bool CStartupSequence::OpenDataAtStartup() {
    CStartupScope scope(m_startupCounter, m_host);
    for (;;) {
        m_host.CloseStickyNotes();
        m_host.HideSidebar();
        m_store.SetStoreKey(CStoreKey::Application());

        EOutcome outcome = ResolveDataFolder();
        if (outcome == EOutcome::Exit) return false;
        if (outcome == EOutcome::Retry) continue;

        m_store.CloseStore();
        outcome = OpenStoreAtStartup();
        if (outcome == EOutcome::Exit) return false;
        if (outcome == EOutcome::Retry) continue;

        // The store was just validated and is still open; a store created just now is
        // opened here (it can still vanish or be taken by another process before this
        // open, which the next pass then reports).
        if (!ReadHeaderSettings()) continue;
        m_host.SetWaitCursor(false);

        const QString password = m_store.GetPassword();
        if (!password.isEmpty() && !CheckPassword(password)) {
            m_store.CloseStore();
            return false;
        }
        // The prompt's data-settings button may have switched stores and closed this one.
        if (!m_store.IsOpen() && m_store.OpenStore(m_storePath) != CDiaryStore::kOpened) continue;
        m_readOnly = m_store.IsReadOnly();

        if (m_settings.backupAutoBackup != 0 && !m_readOnly) {
            m_store.CloseStore();
            if (!RunBackup(false) &&
                m_ui.AskYesNo(StrId::AskContinueWithoutBackup, {}, false) != EAnswer::Yes)
                return false;
            if (m_store.OpenStore(m_storePath) != CDiaryStore::kOpened) continue;
        }

        if (!m_readOnly) {
            // The store is opened afresh after a migration, which may have changed it.
            const bool oldData = COldVersionMigration::HoldsOldData(m_dataFolder);
            m_host.OfferMigration(m_dataFolder);
            if (oldData || !m_store.IsOpen()) {
                m_store.CloseStore();
                if (m_store.OpenStore(m_storePath) != CDiaryStore::kOpened) continue;
            }
        }

        // A read-only store cannot record the answer, so it is not asked there.
        if (!m_readOnly && !m_store.IsPlainTextModeChosen()) {
            const EAnswer answer = m_ui.AskYesNoCancel(StrId::AskPlainTextMode, {});
            if (answer != EAnswer::Cancel) (void)m_store.SetPlainTextMode(answer == EAnswer::Yes);
        }

        m_host.LoadStickyNotes();
        if (!m_readOnly && !m_store.ReadWeatherList())
            (void)m_store.WriteWeatherList(CDiaryStore::DefaultWeatherList());

        m_host.FinishStartup(m_settings.etcTodayOpen == 1);
        return true;
    }
}

bool CStartupSequence::ReadHeaderSettings() {
    if (!(m_store.IsOpen() && m_store.Path() == m_storePath) &&
        m_store.OpenStore(m_storePath) != CDiaryStore::kOpened)
        return false;
    m_readOnly = m_store.IsReadOnly();
    m_withoutEnter = m_store.GetPasswordWithoutEnter();
    m_plainTextMode = m_store.GetPlainTextMode();
    if (m_plainTextMode) m_settings.editBarVisible = 0;
    m_shrinkPictures = m_store.GetShrinkPictures();
    const std::uint32_t side = m_store.GetMaxPictureSide();
    m_maxPictureSide = side == 0 ? int(CDiaryStore::kDefaultMaxPictureSide) : int(std::min<std::uint32_t>(side, 1u << 30));
    return true;
}

bool CStartupSequence::CheckPassword(const QString& stored) {
    QString checked = stored;
    CStartupHost::FDataSettings dataSettings;
    if (m_initialStartup)
        dataSettings = [this, &checked]() { return SwitchDataLocationFromPrompt(checked); };
    for (int attempt = 1; attempt <= kPasswordAttempts; ++attempt) {
        const auto answer = m_host.ShowPasswordDialog(checked, m_withoutEnter, dataSettings);
        if (!answer) return false;
        if (answer->noComparison || answer->text == checked) return true;
        m_ui.ShowMessage(StrId::WrongPassword, {}, EIcon::Warning);
    }
    return false;
}

std::optional<QString> CStartupSequence::SwitchDataLocationFromPrompt(QString& checked) {
    (void)ChooseDataLocation(false);
    if (ResolveDataFolder() != EOutcome::Continue) return std::nullopt;
    m_store.CloseStore();
    if (OpenStoreAtStartup() != EOutcome::Continue) return std::nullopt;
    if (m_store.OpenStore(m_storePath) != CDiaryStore::kOpened) return std::nullopt;
    const QString password = m_store.GetPassword();
    m_readOnly = m_store.IsReadOnly();
    m_store.CloseStore();
    checked = password;
    return password;
}

CStartupSequence::EOutcome CStartupSequence::ResolveDataFolder() {
    if (m_settings.fileLocationDefault != 0) {
        m_dataFolder = m_programFolder;
    } else {
        const QString folder = m_settings.fileLocation;
        if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
            m_ui.ShowMessage(StrId::LocationInvalid, {}, EIcon::Warning);
            return ChooseDataLocation(true) ? EOutcome::Retry : EOutcome::Exit;
        }
        m_dataFolder = WithSlash(folder);
    }
    m_storePath = m_dataFolder + QLatin1String(kStoreFileName);
    return EOutcome::Continue;
}

CStartupSequence::EOpenState CStartupSequence::ProbeStore() {
    if (!QFileInfo::exists(m_storePath)) return EOpenState::Missing;
    const int opened = m_store.OpenStore(m_storePath);
    if (opened == CDiaryStore::kInUse) return EOpenState::InUse;
    if (opened != CDiaryStore::kOpened) return EOpenState::Damaged;
    const bool valid = m_store.ValidateStore();
    m_readOnly = m_store.IsReadOnly();
    // With the lock held, what a killed compaction, merge or copy left beside a sound store
    // can only be a leftover, and so can the old record of a rename cut short. Beside a
    // damaged store a temporary may be the last good copy: kept.
    if (valid && !m_readOnly) (void)m_store.ClearInterruptedWork();
    // A sound store stays open (and locked) for the steps that follow: opening walks every
    // record, which on a large diary is worth doing once.
    if (!valid) m_store.CloseStore();
    return valid ? EOpenState::Valid : EOpenState::Damaged;
}

CStartupSequence::EOutcome CStartupSequence::OpenStoreAtStartup() {
    switch (ProbeStore()) {
    case EOpenState::Missing: {
        const bool userFolder = !SameFolder(m_dataFolder, m_programFolder);
        const bool askFirst = userFolder && !COldVersionMigration::HoldsOldData(m_dataFolder);
        return CreateMissingStore(askFirst);
    }
    case EOpenState::InUse:
        if (m_ui.AskYesNo(StrId::AskChangeLocationInUse, {}, false) == EAnswer::Yes && ChooseDataLocation(true))
            return EOutcome::Retry;
        return EOutcome::Exit;
    case EOpenState::Valid:
        if (m_readOnly) m_ui.ShowMessage(StrId::StoreReadOnly, {}, EIcon::Information);
        return EOutcome::Continue;
    case EOpenState::Damaged:
        break;
    }
    m_ui.ShowMessage(StrId::StoreInvalid, {}, EIcon::Warning);
    if (OfferRestoreFromBackup()) return EOutcome::Retry;
    if (OfferRepair()) return EOutcome::Retry;
    return AskChangeLocation();
}

CStartupSequence::EOutcome CStartupSequence::CreateMissingStore(bool askFirst) {
    bool create = true;
    if (askFirst)
        create = m_ui.AskYesNo(StrId::AskCreateStore, {QString::fromLatin1(kStoreFileName)}, false) == EAnswer::Yes;
    if (OfferRestoreFromBackup()) return EOutcome::Retry;
    if (!create) return AskChangeLocation();
    if (!m_store.CreateStore(m_storePath)) {
        m_ui.ShowMessage(StrId::StoreCreateFailed, {}, EIcon::Warning);
        return AskChangeLocation();
    }
    m_store.CloseStore();
    m_readOnly = false;
    return EOutcome::Continue;
}

CStartupSequence::EOutcome CStartupSequence::AskChangeLocation() {
    if (m_ui.AskYesNo(StrId::AskChangeLocation, {}, false) == EAnswer::Yes && ChooseDataLocation(true))
        return EOutcome::Retry;
    return EOutcome::Exit;
}

bool CStartupSequence::OfferRestoreFromBackup() {
    const auto newest = NewestBackupFile();
    if (!newest) return false;
    if (m_ui.AskYesNo(StrId::AskRestoreBackup, {}, false) != EAnswer::Yes) return false;
    m_host.WaitForBackgroundBackup();
    if (CFileCopy::CopyFile(m_fs, *newest, m_storePath, m_ui, std::nullopt) == CFileCopy::EResult::Copied)
        return true;
    m_ui.ShowMessage(StrId::RestoreFailed, {}, EIcon::Warning);
    return false;
}

bool CStartupSequence::OfferRepair() {
    CStoreRepair repair(m_ui, &m_fs, m_store.StoreKey());
    // Only a file in which something can still be made out is worth the question.
    if (!repair.LooksRepairable(m_storePath)) return false;
    if (m_ui.AskYesNo(StrId::AskRepairStore, {}, false) != EAnswer::Yes) return false;
    const QString repaired = CStoreRepair::RepairedPathFor(m_storePath);
    SRepairReport report;
    // A file of that name can only be left from an earlier repair that was not taken.
    switch (repair.Repair(m_storePath, repaired, report, /*overwrite=*/true)) {
    case CStoreRepair::EResult::Repaired:
        break;
    case CStoreRepair::EResult::NothingFound:
        m_ui.ShowMessage(StrId::RepairNothingFound, {}, EIcon::Warning);
        return false;
    case CStoreRepair::EResult::Failed:
        m_ui.ShowMessage(StrId::RepairFailed, {}, EIcon::Warning);
        return false;
    case CStoreRepair::EResult::Cancelled:
        return false;
    }
    // The damaged store stays as it is until the user has seen what was lost.
    const QString keptAs = CStoreRepair::DamagedPathFor(m_storePath, m_fs);
    if (m_ui.AskYesNo(StrId::AskReplaceRepaired, CStoreRepair::ReportArguments(report, keptAs), true) !=
        EAnswer::Yes) {
        (void)m_fs.Remove(repaired);
        return false;
    }
    if (CStoreRepair::ReplaceWithRepaired(m_storePath, repaired, m_fs)) return true;
    m_ui.ShowMessage(StrId::RepairFailed, {}, EIcon::Warning);
    (void)m_fs.Remove(repaired);
    return false;
}

std::optional<QString> CStartupSequence::BackupFilePath() const {
    return CBackupFiles::BackupFilePath(m_settings, m_programFolder, Now().date());
}

std::optional<QString> CStartupSequence::NewestBackupFile() const {
    return CBackupFiles::NewestBackupFile(m_settings, m_programFolder);
}

bool CStartupSequence::RunBackup(bool manual) {
    m_host.WaitForBackgroundBackup();
    const auto path = BackupFilePath();
    if (!path) return false;
    if (!manual && m_settings.backupOnceDay != 0 &&
        CBackupFiles::IsUpToDate(*path, CCalendar::LogicalToday(m_settings.etcTodayRange, Now())))
        return true;
    if (manual)
        return CFileCopy::CopyFile(m_fs, m_storePath, *path, m_ui, StrId::BackingUp) ==
               CFileCopy::EResult::Copied;
    // The automatic backup holds the start-up only while the store's bytes are copied, or,
    // where the host finishes it in the background, not at all: the store's first write
    // then waits for the copy's bytes, so the backup is the store as it was at start.
    if (m_host.BacksUpInBackground()) {
        std::unique_ptr<CUnfinishedCopy> copy = CFileCopy::StartCopy(m_fs, m_storePath, *path, m_ui);
        if (!copy) return false;
        if (m_host.FinishBackupInBackground(copy)) {
            m_store.SetWriteGate([&host = m_host] { host.WaitForBackupBytes(); });
            return true;
        }
        return CFileCopy::Finish(*copy, m_ui) == CFileCopy::EResult::Copied;
    }
    std::unique_ptr<CUnfinishedCopy> copy =
        CFileCopy::CopyUnfinished(m_fs, m_storePath, *path, m_ui, StrId::BackingUp);
    if (!copy) return false;
    return CFileCopy::Finish(*copy, m_ui) == CFileCopy::EResult::Copied;
}

bool CStartupSequence::ChooseDataLocation(bool atStartup) {
    const int oldDefault = m_settings.fileLocationDefault;
    const QString oldLocation = m_settings.fileLocation;
    if (!m_host.ShowDataFileDialog(m_settings)) return false;
    if (atStartup) return true;
    return m_settings.fileLocationDefault != oldDefault || m_settings.fileLocation != oldLocation;
}
