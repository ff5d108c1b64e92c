// The merge of an old store into the safety copy (COldVersionMigration::MergeOldStore):
// four passes over the old store, one per record kind, each record converted by version
// index and written into the copy.
#include <QFileInfo>
#include <algorithm>
#include <array>
#include <cstring>

#include "core/migration/oldrecordconversion.h"
#include "core/migration/oldversionmigration.h"
#include "core/resources/stringids.h"
#include "core/store/attachmentheader.h"
#include "core/store/diarystore.h"
#include "core/store/filesystem.h"
#include "core/store/picturesupport.h"
#include "core/store/uiport.h"

using namespace StoreFormat;

namespace {

// Wrong passwords allowed before the merge gives up; closing the prompt ends it at once.
constexpr int kPasswordAttempts = 3;
// Byte offset of the attachment number inside a converted attachment image.
constexpr int kAttachmentNumber = 24;

// Equal texts, compared without an early exit.
bool SameText(const QString& a, const QString& b) {
    // Different lengths end at once. For equal lengths every pair is XORed into `diff` over the
    // full length, e.g. "abc" and "abd" leave 0x63 ^ 0x64 = 7, so the result is false.
    if (a.size() != b.size()) return false;
    char16_t diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i) diff |= char16_t(a[i].unicode() ^ b[i].unicode());
    return diff == 0;
}

// What became of one record: written, or the message that ends the merge (0 when the
// store has shown its own).
struct SStep {
    bool ok = true;
    // The text end() shows; 0 when the store has already reported the failure, such as a failed
    // write.
    int message = 0;
    static SStep Done() { return {}; }
    static SStep Fail(int message = 0) { return {false, message}; }
};

SStep FromConversion(COldRecordConversion::EResult r) {
    switch (r) {
        case COldRecordConversion::EResult::Converted:
            return SStep::Done();
        case COldRecordConversion::EResult::Damaged:
            return SStep::Fail(StrId::StoreInvalid);
        case COldRecordConversion::EResult::CompressFailed:
            return SStep::Fail(StrId::CompressFailed);
    }
    // Reached only for a value outside the three cases; it is treated like a damaged record.
    return SStep::Fail(StrId::StoreInvalid);
}

// Frees every record of `kind` and `key` in `store`.
bool FreeAll(CDiaryStore& store, std::uint8_t kind, const CDateKey& key) {
    // Stops when FindRecord returns 0, relying on a freed record no longer being found; a failed
    // free returns false at once.
    while (const std::uint64_t pos = store.FindRecord(kind, key)) {
        if (!store.FreeRecord(pos)) return false;
    }
    return true;
}

}  // namespace

bool COldVersionMigration::AskOldPassword(const QString& password) {
    CUiPort& ui = m_store.Ui();
    ui.ShowMessage(StrId::OldDataPassword, {}, CUiPort::EIcon::Information);
    for (int attempt = 0; attempt < kPasswordAttempts; ++attempt) {
        std::optional<QString> typed = ui.AskPassword(StrId::OldDataPassword, password);
        // Closing the prompt fails the merge, and no further message is shown.
        if (!typed) return false;
        const bool right = SameText(*typed, password);
        // The typed text is overwritten with zeros before it is dropped, whatever the outcome.
        typed->fill(QChar(0));
        if (right) return true;
        ui.Warn(StrId::WrongPassword);
    }
    return false;
}

int COldVersionMigration::MergeOldStore(int version, const QString& sourcePath,
                                        const QString& destinationPath, bool skipPassword) {
    CUiPort& ui = m_store.Ui();
    CFileSystem& fs = m_store.FileSystem();
    // With skipPassword the converter's window is already open, so end() closes it in that case
    // too.
    bool progressOpen = skipPassword;  // the converter's window is open already
    CDiaryStore source(&ui, &fs);
    CDiaryStore destination(&ui, &fs);
    // Closes everything; then shows `message` (when not 0) with `icon`.
    auto end = [&](int result, int message = 0, CUiPort::EIcon icon = CUiPort::EIcon::Warning) {
        // Closes both stores and the progress window (only once, since the flag is then cleared)
        // before any message is shown.
        source.CloseStore();
        destination.CloseStore();
        if (progressOpen) ui.ProgressClose();
        progressOpen = false;
        if (message) ui.ShowMessage(message, {}, icon);
        return result;
    };

    // 1. The source, whose attachments have the layout of its version.
    source.SetStoreKey(m_store.StoreKey());
    // Versions up to kLastAnsiVersion keep attachment names in the ANSI layout; later ones use the
    // current layout.
    source.SetRecordLayout(version <= COldRecordConversion::kLastAnsiVersion
                               ? ERecordLayout::AnsiAttachmentNames
                               : ERecordLayout::Current);
    // A missing path or a folder fails before any open.
    const SFileStatus status = fs.Status(sourcePath);
    if (!status.exists || status.isFolder) return end(kFailed, StrId::OldDataMissing);
    if (source.OpenStore(sourcePath, /*readOnlyWanted=*/true) != CDiaryStore::kOpened ||
        !source.ValidateStore())
        return end(kFailed, StrId::StoreInvalid);

    // 2. Its password.
    const QString password = source.GetPassword();
    // A source without a password, or a merge after the converter, asks nothing.
    if (!password.isEmpty() && !skipPassword && !AskOldPassword(password)) return end(kFailed);

    // 3. The amount of work.
    std::array<std::uint64_t, 8> counts{};
    // Counts every date from "00000000" to "99999999" into slots by kind.
    if (!source.CountRecords(QStringLiteral("00000000"), QStringLiteral("99999999"), counts))
        return end(kFailed, StrId::StoreInvalid);
    // Only the four kinds the passes handle count, so `handled` reaches `work` at the end; e.g. 10
    // entries, 10 texts, 2 notes and 3 attachments give 25.
    const std::uint64_t work =
        counts[kEntry] + counts[kPlainText] + counts[kStickyNote] + counts[kAttachment];

    // 4. The progress window.
    if (!skipPassword) {
        // Opened only after the source has opened and its password is known.
        ui.ProgressOpen(StrId::Migrating);
        progressOpen = true;
    }

    // 5. The destination, which takes the source's password when it has none.
    destination.SetStoreKey(m_store.StoreKey());
    // The copy must be writable, so a read-only open also fails.
    if (destination.OpenStore(destinationPath) != CDiaryStore::kOpened ||
        destination.IsReadOnly() || !destination.ValidateStore())
        return end(kFailed, StrId::StoreInvalid);
    // A password the copy already has is kept.
    if (destination.GetPassword().isEmpty() && !password.isEmpty()) {
        // The stored bytes as they are, so that the password reads back exactly.
        QByteArray header = destination.CachedHeader();
        // Overwrites the password range of the copy's cached header with the source's bytes, then
        // writes the whole header.
        std::memcpy(header.data() + Header::kPassword,
                    source.CachedHeader().constData() + Header::kPassword, Header::kPasswordSize);
        if (!destination.WriteStoreHeader(header)) return end(kFailed);
    }

    // 6. Four passes, one record kind each.
    auto entry = [&](std::uint64_t pos, const SIndexEntry& e) {
        QByteArray record;
        if (!source.ReadBlocks(pos, std::min<std::uint64_t>(2, e.length), record))
            return SStep::Fail(StrId::StoreInvalid);
        QByteArray image;
        if (const SStep s =
                FromConversion(COldRecordConversion::ConvertEntry(version, record, image));
            !s.ok)
            return s;
        // An entry the copy already holds for the date goes with its day before the converted one
        // is written.
        if (destination.FindRecord(kEntry, e.key) != 0 &&
            !destination.DeleteDay(e.key, false, false))
            return SStep::Fail();
        return destination.WriteRecord(std::move(image)) ? SStep::Done() : SStep::Fail();
    };
    auto plainText = [&](std::uint64_t pos, const SIndexEntry& e) {
        // Entries pass first, so a text whose date has no entry marks the old store invalid.
        if (destination.FindRecord(kEntry, e.key) == 0) return SStep::Fail(StrId::StoreInvalid);
        QByteArray record;
        if (!source.ReadBlocks(pos, e.length, record)) return SStep::Fail(StrId::StoreInvalid);
        QByteArray image;
        if (const SStep s =
                FromConversion(COldRecordConversion::ConvertPlainText(version, record, image));
            !s.ok)
            return s;
        // One body per date: a body the copy still holds for the date gives way.
        if (!FreeAll(destination, kPlainText, e.key) || !FreeAll(destination, kRichText, e.key))
            return SStep::Fail();
        return destination.WriteRecord(std::move(image)) ? SStep::Done() : SStep::Fail();
    };
    auto stickyNote = [&](std::uint64_t pos, const SIndexEntry& e) {
        QByteArray record;
        if (!source.ReadBlocks(pos, std::min<std::uint64_t>(3, e.length), record))
            return SStep::Fail(StrId::StoreInvalid);
        QByteArray image;
        // Old note positions are measured on the main window height.
        const auto r = COldRecordConversion::ConvertStickyNote(version, record,
                                                               m_setup.mainWindowHeight, image);
        if (const SStep s = FromConversion(r); !s.ok) return s;
        // One sticky note per date: earlier ones are freed.
        if (!FreeAll(destination, kStickyNote, e.key)) return SStep::Fail();
        return destination.WriteRecord(std::move(image)) ? SStep::Done() : SStep::Fail();
    };
    auto attachment = [&](std::uint64_t pos, const SIndexEntry& e) {
        QByteArray record;
        if (!source.ReadBlocks(pos, e.length, record)) return SStep::Fail(StrId::StoreInvalid);
        QByteArray image;
        if (const SStep s =
                FromConversion(COldRecordConversion::ConvertAttachment(version, record, image));
            !s.ok)
            return s;
        const std::uint32_t number =
            Get32(reinterpret_cast<const std::uint8_t*>(image.constData()) + kAttachmentNumber);
        // Number 0 skips the search; otherwise every same-numbered attachment of the date is
        // deleted, so the new one is the only one.
        while (number != 0 && destination.FindAttachment(e.key, number) != 0) {
            if (!destination.DeleteAttachment(e.key, number)) return SStep::Fail();
        }
        std::uint64_t written = 0;
        if (!destination.WriteRecord(std::move(image), &written)) return SStep::Fail();
        if (!m_setup.pictures) return SStep::Done();
        // A picture gets its sidebar thumbnail made anew from the migrated data.
        CAttachmentHeader header;
        // The header is looked up again; a different position or a name that is not a picture ends
        // here.
        if (destination.FindAttachment(e.key, number, &header, true) != written ||
            !m_setup.pictures->IsPicture(header.name))
            return SStep::Done();
        const auto data = destination.ReadAttachmentData(written);
        // Missing or empty data fails, with the store's own message.
        if (!data || data->isEmpty()) return SStep::Fail();
        // No thumbnail is not an error: the attachment stays without one.
        if (const auto thumbnail = m_setup.pictures->MakeThumbnail(*data)) {
            if (!destination.AddThumbnailData(*thumbnail, header.name, e.key, number))
                return SStep::Fail();
        }
        return SStep::Done();
    };

    struct SPass {
        std::uint8_t kind;
        std::function<SStep(std::uint64_t, const SIndexEntry&)> step;
    };
    // The order matters: the text pass needs the entries of the first pass.
    const SPass passes[] = {{kEntry, entry},
                            {kPlainText, plainText},
                            {kStickyNote, stickyNote},
                            {kAttachment, attachment}};
    std::uint64_t handled = 0;
    for (const SPass& pass : passes) {
        // Each pass walks the whole index and takes only its kind; position 0 is skipped.
        for (const auto& [pos, e] : source.Index().Records()) {
            if (pos == 0 || e.kind != pass.kind) continue;
            // The first failing record ends the merge, leaving what was written in the copy.
            if (const SStep s = pass.step(pos, e); !s.ok) return end(kFailed, s.message);
            // 7. Progress after each record.
            ++handled;
            // For example, 5 of 25 handled gives 20; after the converter this becomes 20 / 2 + 50
            // = 60, so its window goes from 50 to 100.
            int percent = work == 0 ? 100 : int(std::min<std::uint64_t>(100, handled * 100 / work));
            if (skipPassword) percent = percent / 2 + 50;
            // True means the user cancelled.
            if (ui.ProgressPump(percent))
                return end(kCancelled, StrId::Cancelled, CUiPort::EIcon::Information);
        }
    }

    // 8. The copy is complete only once it is on the disk.
    if (!destination.Sync()) return end(kFailed);
    return end(kDone);
}
