/*
 * Implements the export and import commands of the command-line tool. Each parses its options,
 * opens the store named by the first positional argument, and runs the core export or import on
 * the folder named by the second. Each then prints one summary line to `out`. Messages go through
 * the terminal UI port and progress through a CTerminalProgressPort wrapping it. Every option is
 * checked before the store is opened, so a usage error never touches the store. The
 * EExportImportCommand result is mapped onto the tool's exit codes.
 */
#include "tools/cliexportimport.h"

#include <QRegularExpression>

#include "core/resources/stringids.h"
#include "core/store/diarystore.h"
#include "core/maintenance/exportdiary.h"
#include "core/maintenance/exportrange.h"
#include "core/maintenance/importdiary.h"
#include "core/store/storekey.h"
#include "tools/clicommands.h"
#include "tools/clipictures.h"
#include "tools/cliports.h"
#include "tools/terminalprogressport.h"

namespace {

// Writes the text as UTF-8 and flushes at once, so the summary line leaves the buffer before the
// command returns.
void Print(std::FILE* out, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), out);
    std::fflush(out);
}

// Opens the store as every command does; kExitOk or the exit code of the failure.
int OpenStore(CDiaryStore& store, const QString& path, bool readOnly, CTerminalUiPort& ui) {
    store.SetStoreKey(CStoreKey::Application());
    switch (CCliCommands::OpenWaiting(store, path, readOnly)) {
        case CDiaryStore::kOpened:
            break;
        case CDiaryStore::kInUse:
            ui.Error(
                QStringLiteral("%1 is in use by another program; close it there first").arg(path));
            return CCliCommands::kExitInUse;
        default:
            ui.Error(QStringLiteral("cannot open %1").arg(path));
            return CCliCommands::kExitUsage;
    }
    // Refuses a store that opened read-only when writing was asked for. When readOnly is true this
    // check is skipped, so an export can still read a store the file system lets it only read.
    if (!readOnly && store.IsReadOnly()) {
        ui.Error(QStringLiteral("%1 is read-only").arg(path));
        return CCliCommands::kExitFailed;
    }
    if (!store.ValidateStore()) {
        ui.Warn(StrId::StoreInvalid);
        return CCliCommands::kExitFailed;
    }
    // A read-only open leaves the file as found, so interrupted work is cleared only when writing.
    // The result of clearing is ignored, and the open still counts as a success.
    if (!store.IsReadOnly()) (void)store.ClearInterruptedWork();
    return CCliCommands::kExitOk;
}

// Without --utf16 the encoding is MultiByte whether or not --sjis is given. --sjis only takes part
// in the check that the two options are not both set.
bool ParseEncoding(const SCliArgs& a, CTerminalUiPort& ui, CTextEntryFile::EEncoding& encoding) {
    if (a.Has(QStringLiteral("--utf16")) && a.Has(QStringLiteral("--sjis"))) {
        ui.Error(QStringLiteral("--utf16 and --sjis exclude each other"));
        return false;
    }
    encoding = a.Has(QStringLiteral("--utf16")) ? CTextEntryFile::EEncoding::Utf16
                                                : CTextEntryFile::EEncoding::MultiByte;
    return true;
}

// One end of the range: eight digits as a key text, or the fields of a date to be checked.
bool ParseEnd(const SCliArgs& a, const QString& option, CTerminalUiPort& ui,
              CExportRange::SFields& fields, QString& keyText) {
    // An absent option leaves both outputs untouched: the fields keep their defaults and keyText
    // stays empty, which Export reads as no key text for that end.
    if (!a.Has(option)) return true;
    const QString text = a.Value(option);
    static const QRegularExpression eightDigits(QStringLiteral("^[0-9]{8}$"));
    // The eight-digit form is tried first, so "20240315" becomes a key text exactly as given and
    // is never checked as a date. Any other text must pass FieldsFromText.
    if (eightDigits.match(text).hasMatch()) {
        keyText = text;
        return true;
    }
    if (CExportRange::FieldsFromText(text, fields)) return true;
    ui.Error(QStringLiteral("\"%1\" is not a date (YYYY, YYYY-MM, YYYY-MM-DD) nor a key of "
                            "eight digits")
                 .arg(text));
    return false;
}

// Done and NothingToDo end with 0. Failed, Cancelled, Declined and any other value end with 1.
int ExitCodeOf(EExportImportCommand r) {
    switch (r) {
        case EExportImportCommand::Done:
        case EExportImportCommand::NothingToDo:
            return CCliCommands::kExitOk;
        case EExportImportCommand::Failed:
        case EExportImportCommand::Cancelled:
        case EExportImportCommand::Declined:
            break;
    }
    return CCliCommands::kExitFailed;
}

// Decides whether the summary is printed: it is for Done, Failed and Cancelled, so counts are
// reported even after a failure or a cancel. NothingToDo and Declined print nothing.
bool Ran(EExportImportCommand r) {
    return r == EExportImportCommand::Done || r == EExportImportCommand::Failed ||
           r == EExportImportCommand::Cancelled;
}

}  // namespace

int CCliExportImport::Export(const SCliArgs& a, CTerminalUiPort& ui, std::FILE* out) {
    SExportOptions o;
    o.folder = a.positional[1];
    if (!ParseEncoding(a, ui, o.encoding)) return CCliCommands::kExitUsage;
    o.withBodies = !a.Has(QStringLiteral("--no-bodies"));
    o.withAttachments = !a.Has(QStringLiteral("--no-attachments"));

    CExportRange::SFields from;
    CExportRange::SFields to;
    QString fromKey;
    QString toKey;
    if (!ParseEnd(a, QStringLiteral("--from"), ui, from, fromKey) ||
        !ParseEnd(a, QStringLiteral("--to"), ui, to, toKey))
        return CCliCommands::kExitUsage;
    // The field ends are checked together even when an end was given as a key text, so a bad date
    // still stops the command here. After that, a key text replaces the range's own key for its
    // end only.
    const CExportRange::SResult range = CExportRange::Check(from, to);
    if (!range.Ok()) {
        ui.Warn(range.messageId);
        return CCliCommands::kExitUsage;
    }
    o.fromKey = fromKey.isEmpty() ? range.fromKey : fromKey;
    o.toKey = toKey.isEmpty() ? range.toKey : toKey;
    // Plain text comparison decides the order. With --from 20240301 --to 20240215 the first key is
    // greater, so the command stops with kStartAfterEnd before the store is opened.
    if (QString::compare(o.fromKey, o.toKey) > 0) {
        ui.Warn(CExportRange::kStartAfterEnd);
        return CCliCommands::kExitUsage;
    }
    // CheckFolder returns a message id, where 0 means the folder can be used.
    if (const int folderMessage = CExportDiary::CheckFolder(o.folder); folderMessage != 0) {
        ui.Warn(folderMessage);
        return CCliCommands::kExitUsage;
    }

    CTerminalProgressPort port(ui);
    // Ctrl+C becomes a cancel of the running export rather than an abrupt end of the process.
    port.CancelOnInterrupt();
    CDiaryStore store(&port);
    // Export only reads, so the store is opened read-only.
    if (const int rc = OpenStore(store, a.positional[0], true, ui); rc != CCliCommands::kExitOk)
        return rc;
    SExportStats stats;
    const EExportImportCommand r = CExportDiary::RunExport(store, o, &stats);
    if (Ran(r)) {
        QString line = QStringLiteral("exported %1 text files and %2 attachments to %3")
                           .arg(stats.texts)
                           .arg(stats.attachments)
                           .arg(o.folder);
        if (stats.skippedBroken != 0)
            line += QStringLiteral("; %1 broken attachments skipped").arg(stats.skippedBroken);
        if (!stats.unreadable.empty()) {
            QStringList dates;
            // Records that could not be read whole are listed by their date stems, separated by
            // commas, after the counts.
            for (const CDateKey& key : stats.unreadable) dates.append(key.Stem());
            line += QStringLiteral("; could not be read whole, not exported: %1")
                        .arg(dates.join(QStringLiteral(", ")));
        }
        if (stats.skippedBadKeys != 0)
            line += QStringLiteral("; %1 records with an invalid date skipped")
                        .arg(stats.skippedBadKeys);
        Print(out, line + u'\n');
    }
    return ExitCodeOf(r);
}

int CCliExportImport::Import(const SCliArgs& a, CTerminalUiPort& ui, std::FILE* out) {
    SImportOptions o;
    o.folder = a.positional[1];
    if (!ParseEncoding(a, ui, o.encoding)) return CCliCommands::kExitUsage;

    CTerminalProgressPort port(ui);
    port.CancelOnInterrupt();
    CDiaryStore store(&port);
    CCliPictures pictures(&port);
    // Pictures are loaded before the store is opened. If the module cannot be loaded, the command
    // exits with 1 and the store is never opened.
    if (!pictures.Load(ui)) return CCliCommands::kExitFailed;
    pictures.InstallOn(store);
    if (const int rc = OpenStore(store, a.positional[0], false, ui); rc != CCliCommands::kExitOk)
        return rc;
    SImportStats stats;
    EExportImportCommand r = CImportDiary::RunImport(store, o, &stats);
    // Sync runs whatever RunImport returned, so work done before a failure or a cancel is written.
    // A failed sync turns any result into Failed, which gives exit 1 and still prints the counts.
    if (!store.Sync()) {
        ui.Error(QStringLiteral("writing %1 to the disk failed").arg(a.positional[0]));
        r = EExportImportCommand::Failed;
    }
    if (Ran(r)) {
        Print(out, QStringLiteral("imported %1 entries and %2 attachments; %3 files attached "
                                  "already, %4 text files unreadable, %5 entries and %6 files "
                                  "refused\n")
                       .arg(stats.entries)
                       .arg(stats.attachments)
                       .arg(stats.alreadyAttached)
                       .arg(stats.unreadable)
                       .arg(stats.failedEntries)
                       .arg(stats.refusedFiles));
    }
    return ExitCodeOf(r);
}
