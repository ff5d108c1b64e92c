// Bulk writes of CDiaryStore: entries and attachments packed (compressed and enciphered) on
// any thread, then written in order with the messages SaveEntry and AddAttachment show.
#include <QFileInfo>
#include <algorithm>
#include <cstring>
#include <limits>

#include "core/resources/stringids.h"
#include "core/store/diarystore.h"
#include "core/store/filesystem.h"
#include "core/store/picturesupport.h"
#include "core/store/streamcodec.h"

using namespace StoreFormat;

namespace {

// Writable unsigned view of the array's bytes for the header codecs and the cipher; non-const
// data() detaches a shared QByteArray first, so enciphering in place leaves other copies
// untouched.
std::uint8_t* Bytes(QByteArray& a) { return reinterpret_cast<std::uint8_t*>(a.data()); }

// Enciphers a complete record image and keeps its header for the write.
std::pair<QByteArray, SRecordHeader> Enciphered(QByteArray image, const CBlowfishCipher& cipher) {
    // The header is decoded before Encipher runs because enciphering works in place, and
    // afterwards these bytes no longer read as a header, while the write still needs kind, key and
    // length in the clear.
    const SRecordHeader h = SRecordHeader::Decode(Bytes(image));
    cipher.Encipher(Bytes(image), std::size_t(image.size()));
    return {std::move(image), h};
}

QString FileNameOf(const QString& path) {
    // Either separator counts, whichever comes last: for "dir\sub/c.txt" the backslash is at 3 and
    // the slash at 7, so the name is "c.txt".
    const qsizetype slash = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    // With no separator both searches give -1 and the whole path is the name.
    return slash < 0 ? path : path.mid(slash + 1);
}

}  // namespace

// ---- Entries ---------------------------------------------------------------------------

CDiaryStore::SPackedEntry CDiaryStore::PackEntry(const CDateKey& key, const SEntryContent& content,
                                                 bool plainTextMode,
                                                 const CBlowfishCipher& cipher) {
    SPackedEntry packed;
    // Empty content packs no records and no message, so the save that follows has only the
    // previous version's records to free.
    if (content.IsEmpty()) {
        packed.empty = true;
        return packed;
    }
    CEntryRecord entry = content.entry;
    // The title is cut exactly as SaveEntry cuts it, so both paths store the same entry record.
    entry.title.truncate(CEntryRecord::kTitleUnits);
    QByteArray plain;
    QByteArray rich;
    // The image builders return a message id instead of showing it, so nothing is shown while
    // packing; SavePackedEntry shows it later.
    packed.message = PlainTextImage(key, content.plainText, plain);
    if (packed.message != 0) return packed;
    // The plain-text mode comes in as a parameter rather than being read from the store; in that
    // mode the rich text is dropped.
    if (content.richText.has_value() && !plainTextMode) {
        packed.message = RichTextImage(key, *content.richText, rich);
        if (packed.message != 0) return packed;
    }
    // Entry, plain text, then rich text: the order SaveEntry writes them in.
    packed.records.push_back(Enciphered(entry.Encode(key), cipher));
    packed.records.push_back(Enciphered(std::move(plain), cipher));
    if (!rich.isEmpty()) packed.records.push_back(Enciphered(std::move(rich), cipher));
    return packed;
}

bool CDiaryStore::SavePackedEntry(const CDateKey& key, const SPackedEntry& packed) {
    if (!CanWrite()) return false;
    // A failure found while packing is shown only now, before the index is read, and nothing is
    // written.
    if (packed.message != 0) {
        Message(packed.message);
        return false;
    }
    // As SaveEntry: the records of the previous version are freed only once the new
    // version is complete.
    std::vector<std::uint64_t> old;
    for (std::uint8_t kind : {kEntry, kPlainText, kRichText}) {
        if (const auto* s = Index().Find(kind, key)) old.insert(old.end(), s->begin(), s->end());
    }
    // The new records as one step: their data, one sync, their headers.
    std::vector<std::uint64_t> written;
    // The images are already enciphered, so the raw write takes them with the headers Enciphered
    // kept; if it fails the old records are never freed.
    if (!WriteRawRecords(packed.records, &written)) return false;
    return CommitReplacement(old, written);
}

// ---- Attachments -----------------------------------------------------------------------

CDiaryStore::SAttachSource CDiaryStore::ReadAttachSource(const QString& sourcePath) {
    SAttachSource source;
    source.path = sourcePath;
    // Each refusal stores the message with its arguments and drops the image, so PackAttachSource
    // skips the source and AddPackedAttachment shows the message.
    auto refuse = [&](int message, QList<QVariant> args = {}) {
        source.message = message;
        source.args = std::move(args);
        source.image.clear();
        return source;
    };
    // A missing path and a folder are told apart before any open, each with its own message.
    const SFileStatus first = FileSystem().Status(sourcePath);
    if (!first.exists) return refuse(StrId::FileOpenFailed, {sourcePath});
    if (first.isFolder) return refuse(StrId::NotAFile, {sourcePath});
    // Pictures are not read here; only the flag is set, and AddPackedAttachment passes the path on
    // to AddAttachment. Without m_pictures every file takes the generic path.
    if (m_pictures && m_pictures->IsPicture(FileNameOf(sourcePath))) {
        source.picture = true;
        return source;
    }
    // The checks of OpenFileForAttach, in its order, without showing anything yet.
    EIoError err = EIoError::Ok;
    auto file = FileSystem().Open(sourcePath, CFileSystem::EOpenMode::ReadOnly, &err);
    if (!file) return refuse(StrId::FileOpenFailed, {sourcePath});
    if (FileNameOf(sourcePath).size() > kMaxAttachmentNameUnits) return refuse(StrId::FileNameTooLong);
    // Status is taken again after the open for the timestamps and attributes stored in the header.
    const SFileStatus status = FileSystem().Status(sourcePath);
    const std::uint64_t size = file->Length();
    // A zero-byte file is refused, and so is any size of kMaxAttachmentBytes or more.
    if (size == 0) return refuse(StrId::EmptyFile);
    if (size >= kMaxAttachmentBytes) return refuse(StrId::FileTooLarge);
    CAttachmentHeader& h = source.header;
    h.kind = kAttachment;
    h.size = size;
    h.created = status.created;
    h.modified = status.modified;
    h.accessed = status.accessed;
    h.attributes = status.attributes;
    h.name = FileNameOf(sourcePath);
    // The first kDataOffset bytes stay zero for the header filled in at add time; the file's bytes
    // are read straight behind them.
    source.image = QByteArray(qsizetype(CAttachmentHeader::kDataOffset + size), '\0');
    if (!file->ReadAt(0, source.image.data() + CAttachmentHeader::kDataOffset, size).Ok())
        return refuse(StrId::FileReadFailed);
    return source;
}

void CDiaryStore::PackAttachSource(SAttachSource& source, const CBlowfishCipher& cipher) {
    if (source.message != 0 || source.picture) return;
    CAttachmentHeader& h = source.header;
    const char* data = source.image.constData() + CAttachmentHeader::kDataOffset;
    const std::uint64_t size = std::uint64_t(source.image.size()) - CAttachmentHeader::kDataOffset;
    // Archives are stored as they are: compressing them again gains nothing.
    const QString ext = QFileInfo(h.name).suffix();
    // QFileInfo::suffix is the text after the last dot and is compared without case, so
    // "report.ZIP" is stored uncompressed.
    const bool compress = ext.compare(QLatin1String("zip"), Qt::CaseInsensitive) != 0 &&
                          ext.compare(QLatin1String("lzh"), Qt::CaseInsensitive) != 0;
    if (compress) {
        // The packed image starts with the same zeroed header area, so compressed data sits at
        // kDataOffset just as the raw data did.
        QByteArray packed(qsizetype(CAttachmentHeader::kDataOffset), '\0');
        packed.reserve(packed.size() + qsizetype(size / 2 + 4096));
        if (!CStreamCodec::CompressAppend(data, std::size_t(size), packed)) {
            source.message = StrId::CompressFailed;
            source.image.clear();
            return;
        }
        h.compressed = true;
        // storedSize counts the compressed bytes only; size keeps the file's own length.
        h.storedSize = std::uint64_t(packed.size()) - CAttachmentHeader::kDataOffset;
        source.image = std::move(packed);
    }
    // Whole blocks; the data is enciphered now, the header and name once the number is known
    // (units are independent, and the data starts on a unit).
    const std::uint64_t dataBytes = std::uint64_t(source.image.size()) - CAttachmentHeader::kDataOffset;
    h.recordLength = std::uint32_t(CAttachmentHeader::RecordBlocks(dataBytes));
    // Zero padding fills out the last block, so the image is a whole number of blocks.
    source.image.resize(qsizetype(std::uint64_t(h.recordLength) * kBlockSize), '\0');
    // Only the data is enciphered here; the header area stays clear until AddPackedAttachment
    // knows the key and number.
    cipher.Encipher(Bytes(source.image) + CAttachmentHeader::kDataOffset,
                    std::size_t(source.image.size()) - CAttachmentHeader::kDataOffset);
}

bool CDiaryStore::AddPackedAttachment(SAttachSource&& source, const CDateKey& key,
                                      std::uint32_t number) {
    if (!CanWrite()) return false;
    // Pictures take the ordinary attachment path, which works from the path again.
    if (source.picture) return AddAttachment(source.path, key, number);
    if (source.message != 0) {
        Message(source.message, source.args);
        return false;
    }
    CAttachmentHeader h = source.header;
    h.key = key;
    h.number = number;
    // The fixed part is enciphered with the store's own cipher and then copied over the zeroed
    // area ReadAttachSource left in front of the data.
    QByteArray fixed = h.EncodeFixedPart();
    Cipher().Encipher(Bytes(fixed), std::size_t(fixed.size()));
    QByteArray image = std::move(source.image);
    std::memcpy(image.data(), fixed.constData(), std::size_t(fixed.size()));
    // The record header is built by hand because the image's own header bytes are already
    // enciphered.
    SRecordHeader rh;
    rh.kind = kAttachment;
    rh.key = key;
    rh.length = h.recordLength;
    if (!WriteRawRecord(image, rh)) {
        Message(StrId::StoreWriteFailed);
        return false;
    }
    return true;
}
