// CStoreRepair: rescues what still reads whole from a damaged store into a new store.
//
// Repair walks the damaged file by its block structure, never through its (possibly wrong)
// block count: it follows the chain of record headers while each header fits its kind and
// the file, and where the chain breaks it looks block by block for the next record header
// that validates strictly (known kind, reserved bytes zero, a possible date key, a length
// that fits its kind and the file, and a chain that goes on after it), so that damage costs
// only the records it touches. Every record found is checked deeply before it is taken:
// bodies and compressed attachments must inflate whole, within the sizes they declare. A
// record whose own length field is what was damaged is taken with the length the next
// record header gives it, when its data then reads whole. What reads whole is copied as it
// stands (ciphertext, in pieces, so memory stays bounded) into a new store at the target
// path, behind the old store header (password and store-wide settings) or, when that is
// unreadable, a new store's header. The source file is only read.
//
// The report says how many records were rescued and which dates were lost (records of the
// date found but unreadable, nothing of it rescued) or partly lost (some of its records
// unreadable, or a body without its entry, a rich text without its plain text, a thumbnail
// without its picture). Records that lay wholly inside an unreadable run leave no date
// behind; the report counts the blocks of such runs instead.
//
// ReplaceWithRepaired puts the rescued store in the place of the damaged one, which is kept
// beside it under DamagedPathFor's name.
//
// Contract on failure: Repair returns its result and shows its own messages through the UI
// port only for a cancel (StrId::Cancelled) and a full disk (StrId::DiskFull); the caller says
// the rest. On any result but Repaired no target file is left behind. Nothing throws.
#pragma once

#include <QByteArray>
#include <QString>
#include <QList>
#include <QStringList>
#include <QVariant>
#include <cstdint>
#include <vector>

#include "core/store/datekey.h"

class CFileSystem;
class CUiPort;

struct SRepairReport {
    std::uint64_t blocks = 0;             // whole blocks in the damaged file
    std::uint64_t recordsRecovered = 0;   // records copied into the new store
    std::uint64_t recordsDamaged = 0;     // records found whose data did not read whole
    std::uint64_t unreadableBlocks = 0;   // blocks in which no record could be made out
    bool headerRebuilt = false;           // block 0 was unreadable: a new store's header
    std::vector<CDateKey> lostDates;      // in date order
    std::vector<CDateKey> partlyLostDates;

    bool AnythingLost() const {
        return recordsDamaged != 0 || unreadableBlocks != 0 || headerRebuilt ||
               !lostDates.empty() || !partlyLostDates.empty();
    }
};

class CStoreRepair {
public:
    enum class EResult { Repaired, NothingFound, Failed, Cancelled };

    // `fs` is the file system (the native one when null); `key` the store key (the
    // application's when empty). Progress goes to `ui` titled StrId::Repairing.
    CStoreRepair(CUiPort& ui, CFileSystem* fs = nullptr, const QByteArray& key = QByteArray());

    // Writes the records of `sourcePath` that read whole into a new store at `targetPath`.
    // An existing target is refused (Failed) unless `overwrite`. NothingFound when not one
    // record could be rescued and the store header was unreadable too.
    [[nodiscard]] EResult Repair(const QString& sourcePath, const QString& targetPath,
                                 SRepairReport& report, bool overwrite = false);

    // Whether the file at `path` looks like a store a repair can rescue something from: its
    // header's magic reads, or a record header validates among its first blocks. Cheap.
    [[nodiscard]] bool LooksRepairable(const QString& path) const;

    // "<folder>/<stem>.repaired": where the program writes the rescued store.
    static QString RepairedPathFor(const QString& storePath);
    // "<folder>/<stem>.damaged" (then .damaged2, .damaged3...): the first name not in use,
    // under which the damaged store is kept when it is replaced.
    static QString DamagedPathFor(const QString& storePath, CFileSystem& fs);
    // Renames the damaged store to DamagedPathFor and the repaired store to `storePath`;
    // when the second rename fails the first is undone. `keptAs` receives the kept name.
    [[nodiscard]] static bool ReplaceWithRepaired(const QString& storePath,
                                                  const QString& repairedPath, CFileSystem& fs,
                                                  QString* keptAs = nullptr);
    // Dates as "YYYY/MM/DD" ("YYYY/MM", "YYYY" for notes) joined by "、": at most `max`
    // of them, then StrId::RepairMoreDates with the count of the rest; StrId::RepairNoDates
    // when there are none.
    static QString DatesText(const std::vector<CDateKey>& dates, int max = 20);
    // The report as the question StrId::AskReplaceRepaired asks it, `keptAs` being the name
    // the damaged store would be kept under.
    static QList<QVariant> ReportArguments(const SRepairReport& report, const QString& keptAs);

private:
    CUiPort& m_ui;
    CFileSystem* m_fs;
    QByteArray m_key;
};
