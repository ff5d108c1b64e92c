/*
 * Shared helpers for attachments. They order dropped paths and pack and unpack date-and-number
 * references. They also turn stored pictures, write attachments out for other programs and pick
 * the next number. All store access goes through the diary context.
 */
#include "shell/common/attachmentwork.h"

#include <QDir>
#include <QtEndian>
#include <algorithm>

#include "core/pictures/picturefiles.h"
#include "core/pictures/qtpicturesupport.h"
#include "core/richtext/searchnormaliser.h"
#include "core/store/diarystore.h"
#include "shell/common/diarycontext.h"

namespace AttachmentWork {

QStringList SortDroppedPaths(QStringList paths) {
    const CSearchNormaliser::SOptions ignoreAll{};  // case, width and kana all ignored
    std::vector<std::pair<QString, QString>> keyed;
    keyed.reserve(std::size_t(paths.size()));
    for (const QString& p : paths) keyed.emplace_back(CSearchNormaliser::Normalise(p, ignoreAll), p);
    // A stable sort keeps paths whose normalised keys are equal in the order they were dropped.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    QStringList out;
    for (auto& k : keyed) out.append(std::move(k.second));
    return out;
}

QByteArray InternalFormat(const std::vector<SAttachmentRef>& refs) {
    // Sixteen bytes per reference, allocated up front and filled in place.
    QByteArray data(qsizetype(refs.size() * 16), '\0');
    char* out = data.data();
    for (const SAttachmentRef& r : refs) {
        const qint32 values[4] = {r.year, r.month, r.day, qint32(r.number)};
        for (qint32 v : values) {
            qToLittleEndian<qint32>(v, out);
            out += 4;
        }
    }
    return data;
}

std::vector<SAttachmentRef> ParseInternalFormat(const QByteArray& data) {
    std::vector<SAttachmentRef> refs;
    for (qsizetype at = 0; at + 16 <= data.size(); at += 16) {
        const char* p = data.constData() + at;
        SAttachmentRef r;
        r.year = qFromLittleEndian<qint32>(p);
        r.month = qFromLittleEndian<qint32>(p + 4);
        r.day = qFromLittleEndian<qint32>(p + 8);
        // A group with a bad number is skipped while later groups are still read.
        const qint32 number = qFromLittleEndian<qint32>(p + 12);
        if (number <= 0) continue;  // no attachment has such a number
        r.number = std::uint32_t(number);
        refs.push_back(r);
    }
    return refs;
}

// The added 4 and second % 4 bring negative sums into 0 to 3: rotation 0 turned by -1 gives -1,
// then 3; rotation 3 turned by 2 gives 1.
int TurnedRotation(int rotation, int turns) { return (((rotation + turns) % 4) + 4) % 4; }

bool RotateStoredPicture(CDiaryContext& context, const CDateKey& key, std::uint32_t number,
                         int turns) {
    CDiaryStore& store = context.Store();
    if (!store.IsOpen() || store.IsReadOnly()) return false;
    CAttachmentHeader header;
    // A zero result from FindAttachment ends with false before anything is written.
    if (store.FindAttachment(key, number, &header, true) == 0) return false;
    if (!PictureFiles::IsPictureName(header.name)) return false;
    const int rotation = TurnedRotation(header.rotation, turns);
    // The rotation is stored first, and the thumbnail step's result does not change the answer.
    if (!store.SetAttachmentRotation(key, number, std::uint8_t(rotation))) return false;
    CQtPictureSupport pictures(&context.Ui(), context.TemporaryFolder(), context.Dpi() / 96.0);
    // A picture that does not decode keeps its old thumbnail; the rotation is stored.
    (void)pictures.RebuildThumbnail(store, key, number, rotation);
    return true;
}

QString ExtractForProgram(CDiaryContext& context, const CDateKey& key, std::uint32_t number) {
    const QString folder = QDir(context.TemporaryFolder()).filePath(key.Stem());
    // Each date gets its own folder named by the key's stem; an empty temporary folder setting
    // gives an empty answer without writing.
    if (context.TemporaryFolder().isEmpty() || !QDir().mkpath(folder)) return {};
    QString written;
    // The store makes the stored name safe before it becomes a file name in the folder.
    if (!context.Store().SaveAttachmentToFile(key, number, folder, false, &written)) return {};
    // The path joins the clean-up list once, even when the same attachment is extracted again.
    if (!context.TemporaryFiles().contains(written)) context.TemporaryFiles().append(written);
    return written;
}

std::uint32_t NextNumber(CDiaryContext& context, const CDateKey& key) {
    // Starting at 0 gives a date without attachments number 1; gaps are not reused, so numbers 1,
    // 2 and 5 give 6.
    std::uint32_t number = 0;
    for (const CAttachmentHeader& h : context.Store().ListAttachments(key))
        number = std::max(number, h.number);
    return number + 1;
}

}  // namespace AttachmentWork
