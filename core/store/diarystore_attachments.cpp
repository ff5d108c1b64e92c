// Attachments and thumbnails of CDiaryStore: attaching files, reading them back, saving
// them to files, renaming, renumbering, rotating and deleting.
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>

#include "core/resources/stringids.h"
#include "core/store/diarystore.h"
#include "core/store/filesystem.h"
#include "core/store/picturesupport.h"
#include "core/store/recordcontent.h"
#include "core/store/streamcodec.h"
#include "core/store/uiport.h"

using namespace StoreFormat;

namespace {

// Hands out a writable unsigned byte pointer into the array's own storage. Calling data() on a
// non-const QByteArray detaches it first, so the cipher and Put helpers change this array and no
// other array sharing its data.
std::uint8_t* Bytes(QByteArray& a) { return reinterpret_cast<std::uint8_t*>(a.data()); }

// Archives are stored as they are: compressing them again gains nothing.
bool ShouldCompress(const QString& name) {
    // The suffix is the text after the last dot, so "backup.tar.zip" gives "zip" and is stored as
    // it is. A name without a dot gives an empty suffix and is compressed. The test ignores case,
    // so "ZIP" matches too.
    const QString ext = QFileInfo(name).suffix();
    return ext.compare(QLatin1String("zip"), Qt::CaseInsensitive) != 0 &&
           ext.compare(QLatin1String("lzh"), Qt::CaseInsensitive) != 0;
}

// The longest file name, in bytes of the file system's encoding, that folders take.
constexpr qsizetype kMaxNameBytes = 255;
// An attachment or thumbnail record up to this size is read in one piece when its data is
// held in memory.
constexpr std::uint64_t kOneReadBytes = std::uint64_t(1) << 20;

// `name` shortened (its part before the extension first) until it fits in kMaxNameBytes.
QString FitFileName(const QString& name) {
    // The name is measured after encodeName, not in characters. A 120-character name whose
    // characters each take three bytes in that encoding is 360 bytes and must be shortened.
    if (QFile::encodeName(name).size() <= kMaxNameBytes) return name;
    const QString suffix = QFileInfo(name).suffix();
    // The extension keeps its dot, so it can be cut down to nothing but never left as a bare dot
    // plus part of the base.
    QString ext = suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix;
    QString base = name.left(name.size() - ext.size());
    auto bytes = [&] { return QFile::encodeName(base + ext).size(); };
    // When the last unit is a low surrogate, the whole surrogate pair is removed, so a character
    // outside the basic plane is never split into a lone high surrogate.
    auto chopOne = [](QString& s) {
        s.chop(s.size() >= 2 && s[s.size() - 1].isLowSurrogate() ? 2 : 1);
    };
    while (bytes() > kMaxNameBytes && base.size() > 1) chopOne(base);
    while (bytes() > kMaxNameBytes && !ext.isEmpty()) chopOne(ext);
    // The base is cut down to one unit before the extension is touched. For example, a 300-byte
    // base with ".txt" loses units from its end until the total is 255 bytes or less, and ".txt"
    // survives.
    return base + ext;
}

// A short temporary name beside `path` for writing it: ".lv" and a hash of the name, so
// that it fits the file system however long the name is, and a second save of the same
// file reuses (and so replaces) what a killed first one left.
QString TemporaryPathFor(const QString& path) {
    // Only the file name is hashed, not the folder. The temporary file always sits in the target's
    // own folder, so the final rename stays inside one folder.
    const QFileInfo info(path);
    const QByteArray hash =
        QCryptographicHash::hash(info.fileName().toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    // The result is always 26 characters: ".lv", 16 hex digits and ".lvpart". Two different
    // targets in one folder get different temporary names unless the first 16 hex digits of their
    // hashes agree.
    return info.dir().filePath(QStringLiteral(".lv") + QString::fromLatin1(hash) +
                               QStringLiteral(".lvpart"));
}

QString FileNameOf(const QString& path) {
    // Both separators count whatever the platform, so "a\\b/c.txt" gives "c.txt". lastIndexOf
    // gives -1 when a separator is absent, and max picks whichever separator comes later.
    const qsizetype slash = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    // A path with no separator is returned whole. A path ending in a separator gives an empty
    // name.
    return slash < 0 ? path : path.mid(slash + 1);
}

}  // namespace

// ---- Names ---------------------------------------------------------------------------

bool CDiaryStore::IsValidFileName(const QString& name) {
    if (name.isEmpty()) return false;
    for (QChar c : name) {
        const char16_t u = c.unicode();
        // Every code unit below 0x20 is rejected, including NUL, tab and newline.
        if (u < 0x20) return false;
        // These nine characters are rejected anywhere in the name. Names such as "." or "..", or
        // names ending in a dot or space, pass this test.
        switch (u) {
            case u'\\':
            case u'/':
            case u':':
            case u'*':
            case u'?':
            case u'"':
            case u'<':
            case u'>':
            case u'|':
                return false;
            default:
                break;
        }
    }
    return true;
}

// The folder part is dropped first, so "..\\..\\x.txt" becomes "x.txt". Each remaining unit is
// then tested on its own, so "a:b*c" becomes "a_b_c".
QString CDiaryStore::SafeFileName(const QString& storedName) {
    // Never let a name read from a store choose the folder it is written to.
    QString name = FileNameOf(storedName);
    for (QChar& c : name) {
        // A lone surrogate unit is at least 0x20 and is none of the listed characters, so it
        // passes and is kept.
        if (!IsValidFileName(QString(c))) c = u'_';
    }
    // A stored name that ends in a separator is empty after FileNameOf. That case, "." and ".."
    // all become "attachment".
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        name = QStringLiteral("attachment");
    return name;
}

// ---- Attaching -------------------------------------------------------------------------

std::unique_ptr<CFileHandle> CDiaryStore::OpenFileForAttach(const QString& path,
                                                            SFileStatus& status, bool limits) {
    EIoError err = EIoError::Ok;
    auto file = FileSystem().Open(path, CFileSystem::EOpenMode::ReadOnly, &err);
    // On failure the path is shown in the message. The error code filled in by Open does not
    // change which message is shown.
    if (!file) {
        Message(StrId::FileOpenFailed, {path});
        return nullptr;
    }
    // The length is counted in UTF-16 units of the last path component. It is checked after the
    // open, and returning nullptr closes the handle through unique_ptr.
    if (FileNameOf(path).size() > kMaxAttachmentNameUnits) {
        Message(StrId::FileNameTooLong);
        return nullptr;
    }
    // Times and attributes come from Status. The size is taken from the open handle instead, so
    // the buffers sized from it match the file that is actually read.
    status = FileSystem().Status(path);
    const std::uint64_t size = file->Length();
    status.size = size;
    // With limits off, as for thumbnails, empty files and files of any size up to the int bound
    // are accepted.
    if (limits && size == 0) {
        Message(StrId::EmptyFile);
        return nullptr;
    }
    // The test uses >=, so a file of exactly kMaxAttachmentBytes is refused.
    if (limits && size >= kMaxAttachmentBytes) {
        Message(StrId::FileTooLarge);
        return nullptr;
    }
    // This bound holds whether or not limits is set, and a file above it is reported as out of
    // memory.
    if (size > std::uint64_t(std::numeric_limits<int>::max())) {
        Message(StrId::OutOfMemory);
        return nullptr;
    }
    return file;
}

std::optional<QByteArray> CDiaryStore::ReadFileForAttach(const QString& path, SFileStatus& status,
                                                         bool limits) {
    auto file = OpenFileForAttach(path, status, limits);
    if (!file) return std::nullopt;
    QByteArray bytes;
    // The whole file is read at once into a buffer of status.size bytes. A zero-size file,
    // possible only when limits is off, reads nothing and succeeds.
    bytes.resize(qsizetype(status.size));
    if (!file->ReadAt(0, bytes.data(), status.size).Ok()) {
        Message(StrId::FileReadFailed);
        return std::nullopt;
    }
    return bytes;
}

// The caller must hand in at least kDataOffset bytes. The header room is overwritten in place, and
// everything after it counts as data.
bool CDiaryStore::WriteAttachmentRecord(CAttachmentHeader header, QByteArray&& image) {
    // `image` holds the data after CAttachmentHeader::kDataOffset bytes of room for the
    // header and name; both are filled in here and the data is never copied.
    const std::uint64_t dataBytes = std::uint64_t(image.size()) - CAttachmentHeader::kDataOffset;
    header.recordLength = std::uint32_t(CAttachmentHeader::RecordBlocks(dataBytes));
    const QByteArray fixed = header.EncodeFixedPart();
    // The encoded header and name are copied over the zeroed room at the front of image.
    std::memcpy(image.data(), fixed.constData(), std::size_t(fixed.size()));
    // The record is padded with NULs to a whole number of blocks. Because image was moved in, the
    // same buffer goes on to WriteRecord.
    image.resize(qsizetype(std::uint64_t(header.recordLength) * kBlockSize), '\0');
    if (!WriteRecord(std::move(image))) {
        Message(StrId::StoreWriteFailed);
        return false;
    }
    return true;
}

bool CDiaryStore::AddAttachment(const QString& sourcePath, const CDateKey& key,
                                std::uint32_t number, SAttachmentInfo* info, bool copy) {
    if (!CanWrite()) return false;
    // The source is checked before any picture processing, so a missing path or a folder gets its
    // own message instead of a failure from the picture code.
    const SFileStatus first = FileSystem().Status(sourcePath);
    if (!first.exists) {
        Message(StrId::FileOpenFailed, {sourcePath});
        return false;
    }
    if (first.isFolder) {
        Message(StrId::NotAFile, {sourcePath});
        return false;
    }
    QString path = sourcePath;
    bool temporary = false;
    // A picture is recognised from the file name alone, and only when a picture helper is set.
    const bool isPicture = m_pictures && m_pictures->IsPicture(FileNameOf(sourcePath));
    if (isPicture) {
        // A maximum side of zero means no value was set, so the default is used.
        const std::uint32_t side =
            GetMaxPictureSide() ? GetMaxPictureSide() : kDefaultMaxPictureSide;
        // Prepare may return another path, such as a shrunk copy, and sets temporary when that
        // path is a file it made. A nullopt ends here with no message of its own.
        auto prepared = m_pictures->Prepare(sourcePath, GetShrinkPictures(), side, copy, temporary);
        if (!prepared) return false;
        path = *prepared;
    }
    // The destructor runs on every return from this point, success included, and removes a
    // prepared temporary file. When active is false, the user's own file is left alone.
    struct STempCleanup {
        CFileSystem* fs;
        QString path;
        bool active;
        ~STempCleanup() {
            if (active) (void)fs->Remove(path);
        }
    } cleanup{&FileSystem(), path, temporary};

    SFileStatus status;
    // Declared after cleanup, this handle is destroyed first, so the file is closed before the
    // temporary is removed. With limits on, a prepared picture that is empty or still too large is
    // refused.
    auto file = OpenFileForAttach(path, status, true);
    if (!file) return false;

    CAttachmentHeader h;
    h.kind = kAttachment;
    h.key = key;
    h.number = number;
    h.size = status.size;
    h.created = status.created;
    h.modified = status.modified;
    h.accessed = status.accessed;
    h.attributes = status.attributes;
    // The name comes from the prepared path, so a picture that was shrunk to a new file is stored
    // under that file's name.
    h.name = FileNameOf(path);
    // Pictures are kept in memory for their thumbnail; other files are compressed as they
    // are read, so a large file never sits in memory twice.
    QByteArray bytes;
    // These leading zero bytes are the header room that WriteAttachmentRecord fills in later.
    QByteArray image(qsizetype(CAttachmentHeader::kDataOffset), '\0');
    const bool compress = ShouldCompress(h.name);
    // Here only pictures and archives are read whole. Other files stay unread until the streaming
    // compressor below reads them.
    if (isPicture || !compress) {
        bytes.resize(qsizetype(h.size));
        if (!file->ReadAt(0, bytes.data(), h.size).Ok()) {
            Message(StrId::FileReadFailed);
            return false;
        }
    }
    if (compress) {
        // The reserve is a guess of half the size plus 4096 bytes. Output larger than that still
        // grows the array as it is appended.
        image.reserve(image.size() + qsizetype(h.size / 2 + 4096));
        bool ok = false;
        bool readFailed = false;
        // Attachments are never empty here, so a non-empty buffer means a picture already in
        // memory. Every other compressed file takes the streaming branch.
        if (!bytes.isEmpty()) {
            ok = CStreamCodec::CompressAppend(bytes.constData(), std::size_t(bytes.size()), image);
        } else {
            std::uint64_t offset = 0;
            auto reader = [&](char* buffer, std::size_t want) -> std::int64_t {
                // Each read is clamped to the bytes left, and returning 0 marks the end of input.
                // A failed read returns -1 and sets readFailed, so the message names the read, not
                // the compressor.
                const std::size_t n = std::size_t(std::min<std::uint64_t>(want, h.size - offset));
                if (n == 0) return 0;
                if (!file->ReadAt(offset, buffer, n).Ok()) {
                    readFailed = true;
                    return -1;
                }
                offset += n;
                return std::int64_t(n);
            };
            auto writer = [&image](const char* p, std::size_t n) {
                image.append(p, qsizetype(n));
                return true;
            };
            // offset == h.size confirms that the codec consumed every byte. A stream that stopped
            // early counts as a failure.
            ok = CStreamCodec::CompressStream(reader, writer) && offset == h.size;
        }
        if (!ok) {
            Message(readFailed ? StrId::FileReadFailed : StrId::CompressFailed);
            return false;
        }
        h.compressed = true;
        // The stored size leaves out the header room. For example, 4096 compressed bytes after the
        // room give a storedSize of 4096.
        h.storedSize = std::uint64_t(image.size()) - CAttachmentHeader::kDataOffset;
    } else {
        image.append(bytes);
    }
    // The source handle is closed before the record is written to the store.
    file.reset();
    // A failed write has already been reported inside WriteAttachmentRecord.
    if (!WriteAttachmentRecord(h, std::move(image))) return false;

    if (info) {
        info->name = h.name;
        info->number = number;
        info->isPicture = isPicture;
        info->created = h.created;
        info->modified = h.modified;
        info->accessed = h.accessed;
        info->size = h.size;
        info->compressed = h.compressed;
        info->storedSize = h.storedSize;
        info->rotation = 0;
        // pictureBytes holds the prepared picture that was stored, which may be a shrunk copy, not
        // the original file.
        if (isPicture) info->pictureBytes = bytes;
    }
    if (isPicture) {
        // A thumbnail that cannot be made leaves the attachment without one.
        if (auto thumb = m_pictures->MakeThumbnail(bytes))
            (void)AddThumbnailData(*thumb, h.name, key, number);
    }
    return Durable(true);
}

bool CDiaryStore::AddThumbnail(const QString& bitmapPath, const QString& attachmentName,
                               const CDateKey& key, std::uint32_t number) {
    if (!CanWrite()) return false;
    SFileStatus status;
    // Limits are off, so a thumbnail file of any size up to the int bound is accepted.
    auto bytes = ReadFileForAttach(bitmapPath, status, false);
    if (!bytes) return false;
    return AddThumbnailData(*bytes, attachmentName, key, number);
}

bool CDiaryStore::AddThumbnailData(const QByteArray& bitmap, const QString& attachmentName,
                                   const CDateKey& key, std::uint32_t number) {
    if (!CanWrite()) return false;
    CAttachmentHeader h;
    h.kind = kThumbnail;
    h.key = key;
    h.number = number;
    // Thumbnails are stored uncompressed, with compressed left at its default.
    h.size = std::uint64_t(bitmap.size());
    // A name longer than the header holds is cut to kNameUnits units here. AddAttachment refuses
    // such names instead.
    h.name = attachmentName.left(CAttachmentHeader::kNameUnits);
    QByteArray image(qsizetype(CAttachmentHeader::kDataOffset), '\0');
    image.append(bitmap);
    return Durable(WriteAttachmentRecord(h, std::move(image)));
}

// ---- Finding and reading -----------------------------------------------------------------

std::uint64_t CDiaryStore::FindAttachment(const CDateKey& key, std::uint32_t number,
                                          CAttachmentHeader* header, bool withName) const {
    const auto* blocks = Index().Find(kAttachment, key);
    // A key with no attachments gives 0, which callers treat as "not found".
    if (!blocks) return 0;
    for (std::uint64_t pos : *blocks) {
        const SIndexEntry* e = Index().At(pos);
        // A number of 0 matches the first attachment under the key, whatever its number.
        if (number != 0 && e->number != number) continue;
        if (header) {
            QByteArray fixed;
            // With a name wanted, up to 5 blocks are read so the name can be decoded. Otherwise
            // only the first block is read. Clamping to e->length keeps the read inside a short
            // record.
            const std::uint64_t count = withName ? std::min<std::uint64_t>(5, e->length) : 1;
            // A read or decode failure returns 0 at once, even if a later record under the key
            // would match.
            if (!ReadBlocks(pos, count, fixed) || !CAttachmentHeader::Decode(fixed, *header))
                return 0;
        }
        return pos;
    }
    return 0;
}

std::uint64_t CDiaryStore::FindThumbnail(const CDateKey& key, std::uint32_t number,
                                         CAttachmentHeader* header) const {
    const auto* blocks = Index().Find(kThumbnail, key);
    if (!blocks) return 0;
    for (std::uint64_t pos : *blocks) {
        // Here the number must match exactly, so 0 is not a wildcard for thumbnails.
        if (Index().At(pos)->number != number) continue;
        if (header) {
            QByteArray fixed;
            if (!ReadBlocks(pos, 1, fixed) || !CAttachmentHeader::Decode(fixed, *header)) return 0;
        }
        return pos;
    }
    return 0;
}

std::optional<QByteArray> CDiaryStore::ReadAttachmentRecordData(std::uint64_t position,
                                                                std::uint8_t kind) const {
    const SIndexEntry* e = Index().At(position);
    // The position must be indexed, of the asked kind and long enough to hold the header and the
    // name area.
    if (!e || e->kind != kind || e->length < CAttachmentHeader::kFixedBlocks) return std::nullopt;
    // A small record (a thumbnail, most pictures) is read whole in one call and inflated
    // straight into the result; streaming it would cost three reads, two chunk buffers and
    // a fresh inflater.
    const bool small = std::uint64_t(e->length) * kBlockSize <= kOneReadBytes;
    QByteArray fixed;
    CAttachmentHeader h;
    // Only the first block (sizes and flags) and the data are deciphered: the name between
    // them is not needed here.
    bool read = ReadRawBlocks(position, small ? e->length : 1, fixed);
    if (read) Cipher().Decipher(Bytes(fixed), kBlockSize);
    // fromRawData gives Decode a view of the first block without copying it.
    if (!read || !CAttachmentHeader::Decode(QByteArray::fromRawData(fixed.constData(), qsizetype(kBlockSize)), h)) {
        Message(StrId::AttachmentBroken);
        return std::nullopt;
    }
    // Held whole in memory: a size no attachment can have is damage, not a reason to try.
    if (h.size > kMaxInMemoryAttachmentBytes) {
        Message(StrId::AttachmentBroken);
        return std::nullopt;
    }
    if (small) {
        constexpr std::uint64_t kDataOffset = CAttachmentHeader::kFixedBlocks * kBlockSize;
        // Only the data after the fixed blocks is deciphered. The name blocks are left as they
        // were read.
        Cipher().Decipher(Bytes(fixed) + kDataOffset, std::size_t(fixed.size()) - kDataOffset);
        const std::uint64_t stored = h.DataBytes();
        QByteArray out;
        // The stored bytes must fit in what was read. Compressed data must inflate to exactly
        // h.size, and uncompressed data must have a stored size equal to its size.
        const bool ok =
            stored <= std::uint64_t(fixed.size()) - kDataOffset &&
            (h.compressed ? CStreamCodec::Expand(fixed.constData() + kDataOffset, std::size_t(stored), out, h.size) &&
                                std::uint64_t(out.size()) == h.size
                          : stored == h.size);
        if (!ok) {
            Message(StrId::DecompressFailed);
            return std::nullopt;
        }
        // mid copies just the stored bytes and drops the block padding after them.
        return h.compressed ? out : fixed.mid(qsizetype(kDataOffset), qsizetype(stored));
    }
    QByteArray out;
    // Large records reserve the full size once and are then streamed into out.
    out.reserve(qsizetype(h.size));
    const bool ok = StreamAttachmentData(position, [&out](const char* p, std::size_t n) {
        out.append(p, qsizetype(n));
        return true;
    });
    if (!ok) return std::nullopt;
    return out;
}

bool CDiaryStore::StreamAttachmentData(std::uint64_t position, const DataSink& sink) const {
    const SIndexEntry* e = Index().At(position);
    // Both attachments and thumbnails are accepted, so VerifyAllData can check either kind.
    if (!e || (e->kind != kAttachment && e->kind != kThumbnail) ||
        e->length < CAttachmentHeader::kFixedBlocks)
        return false;
    QByteArray fixed;
    CAttachmentHeader h;
    // Only the first block is read and deciphered, and the name area is skipped.
    if (!ReadBlocks(position, 1, fixed) || !CAttachmentHeader::Decode(fixed, h)) {
        Message(StrId::AttachmentBroken);
        return false;
    }
    const std::uint64_t dataBlocks = e->length - CAttachmentHeader::kFixedBlocks;
    const std::uint64_t stored = h.DataBytes();
    // A stored size larger than the record's data blocks means a damaged header, and it is
    // reported before any data is read.
    if (stored > dataBlocks * kBlockSize) {
        Message(StrId::DecompressFailed);
        return false;
    }
    // The data is read and deciphered a piece at a time.
    constexpr std::uint64_t kPieceBlocks = 8192;  // 1 MiB
    const std::uint64_t first = position + CAttachmentHeader::kFixedBlocks;
    std::uint64_t readBytes = 0;  // stored bytes handed on so far
    QByteArray piece;
    qsizetype pieceAt = 0;
    bool readFailed = false;
    auto reader = [&](char* buffer, std::size_t want) -> std::int64_t {
        // A new piece is read only when the current one is used up. Every piece before the last is
        // whole blocks, so each refill starts on a block boundary at first + readBytes /
        // kBlockSize.
        if (pieceAt == piece.size()) {
            // Once every stored byte has been handed on, returning 0 tells the codec that the
            // input has ended.
            if (readBytes >= stored) return 0;
            const std::uint64_t block = first + readBytes / kBlockSize;
            const std::uint64_t left = BlocksFor(stored - readBytes);
            if (!ReadBlocks(block, std::min(left, kPieceBlocks), piece)) {
                readFailed = true;
                return -1;
            }
            // Only the last piece is cut, to drop the padding in its final block. For example,
            // stored = 3 blocks + 10 bytes gives a 4-block read truncated to 3 blocks + 10 bytes.
            piece.truncate(qsizetype(std::min<std::uint64_t>(piece.size(), stored - readBytes)));
            pieceAt = 0;
        }
        const std::size_t n = std::min<std::size_t>(want, std::size_t(piece.size() - pieceAt));
        std::memcpy(buffer, piece.constData() + pieceAt, n);
        pieceAt += qsizetype(n);
        readBytes += n;
        return std::int64_t(n);
    };
    bool sinkRefused = false;
    std::uint64_t produced = 0;
    auto writer = [&](const char* p, std::size_t n) {
        // produced is counted before the sink sees the bytes. sinkRefused records that the caller
        // stopped the stream, so no store error is reported for that.
        produced += n;
        if (!sink(p, n)) {
            sinkRefused = true;
            return false;
        }
        return true;
    };
    bool ok = true;
    if (h.compressed) {
        // Inflation is given the expected size, and the output must also total exactly h.size.
        ok = CStreamCodec::ExpandStream(reader, writer, h.size) && produced == h.size;
    } else {
        std::unique_ptr<char[]> buffer(new char[CStreamCodec::kChunk]);
        for (;;) {
            // A negative count is a read error, zero is the end of the stored bytes, and anything
            // else is passed to the writer.
            const std::int64_t n = reader(buffer.get(), CStreamCodec::kChunk);
            if (n < 0) ok = false;
            if (n <= 0) break;
            if (!writer(buffer.get(), std::size_t(n))) {
                ok = false;
                break;
            }
        }
        // Uncompressed data that ends before h.size bytes is a failure too.
        ok = ok && produced == h.size;
    }
    // A message is shown only for faults on the store side. A read failure reads as a broken
    // attachment, and anything else as a failed decompression.
    if (!ok && !sinkRefused) Message(readFailed ? StrId::AttachmentBroken : StrId::DecompressFailed);
    return ok;
}

bool CDiaryStore::VerifyAllData(std::vector<std::uint64_t>* damaged) const {
    bool allOk = true;
    // Every record is checked and the loop does not stop at the first damage. damaged receives
    // positions in the order Records yields them. Kinds other than the four listed count as
    // intact.
    for (const auto& [pos, e] : Index().Records()) {
        bool ok = true;
        switch (e.kind) {
            case kPlainText:
                ok = ReadPlainTextAt(pos).has_value();
                break;
            case kRichText:
                ok = ReadRichTextAt(pos).has_value();
                break;
            case kAttachment:
            case kThumbnail:
                // The sink throws the bytes away, so each attachment is fully read and inflated
                // without being kept in memory.
                ok = StreamAttachmentData(pos, [](const char*, std::size_t) { return true; });
                break;
            default:
                break;
        }
        if (!ok) {
            allOk = false;
            if (damaged) damaged->push_back(pos);
        }
    }
    return allOk;
}

bool CDiaryStore::ReadAttachmentHead(std::uint64_t position, CAttachmentHeader& header) const {
    QByteArray fixed;
    // All fixed blocks are read raw, header and name area, and are deciphered one by one below.
    if (!ReadRawBlocks(position, CAttachmentHeader::kFixedBlocks, fixed)) return false;
    // The header block, then the name's blocks until one holds its terminating NUL: the name
    // is read up to that NUL, so the blocks after it are never looked at.
    std::uint8_t* b = Bytes(fixed);
    Cipher().Decipher(b, kBlockSize);
    // Each name block is deciphered and then scanned in 16-bit steps. A zero unit ends the loop,
    // so later name blocks stay enciphered and Decode never needs them.
    for (std::uint64_t at = kBlockSize; at < CAttachmentHeader::kDataOffset; at += kBlockSize) {
        Cipher().Decipher(b + at, kBlockSize);
        bool ends = false;
        for (std::uint64_t u = at; u < at + kBlockSize && !ends; u += 2) ends = Get16(b + u) == 0;
        if (ends) break;
    }
    return CAttachmentHeader::Decode(fixed, header);
}

std::optional<QByteArray> CDiaryStore::ReadAttachmentData(std::uint64_t position) const {
    return ReadAttachmentRecordData(position, kAttachment);
}

std::optional<QByteArray> CDiaryStore::ReadThumbnailData(std::uint64_t position) const {
    return ReadAttachmentRecordData(position, kThumbnail);
}

// Records that fail to read or decode are silently left out, so the list may be shorter than the
// index entry count for the key.
std::vector<CAttachmentHeader> CDiaryStore::ListAttachments(const CDateKey& key) const {
    std::vector<CAttachmentHeader> out;
    const auto* blocks = Index().Find(kAttachment, key);
    if (!blocks) return out;
    for (std::uint64_t pos : *blocks) {
        QByteArray fixed;
        CAttachmentHeader h;
        const SIndexEntry* e = Index().At(pos);
        // As in FindAttachment with a name wanted, up to 5 blocks are read, clamped to the
        // record's length.
        if (ReadBlocks(pos, std::min<std::uint64_t>(5, e->length), fixed) &&
            CAttachmentHeader::Decode(fixed, h))
            out.push_back(h);
    }
    return out;
}

std::vector<CAttachmentHeader> CDiaryStore::ListAllAttachments() const {
    std::vector<CAttachmentHeader> out;
    // Every record in the store is scanned, and only attachments are kept. Thumbnails are skipped.
    for (const auto& [pos, e] : Index().Records()) {
        if (e.kind != kAttachment) continue;
        QByteArray fixed;
        CAttachmentHeader h;
        if (ReadBlocks(pos, std::min<std::uint64_t>(5, e.length), fixed) &&
            CAttachmentHeader::Decode(fixed, h))
            out.push_back(h);
    }
    return out;
}

bool CDiaryStore::FindAttachmentByName(const CDateKey& key, const QString& name) const {
    for (const CAttachmentHeader& h : ListAttachments(key))
        if (h.name == name) return true;
    return false;
}

// ---- Changing and deleting ---------------------------------------------------------------

bool CDiaryStore::DeleteAttachment(const CDateKey& key, std::uint32_t number) {
    // Number 0 is refused because FindAttachment treats 0 as "any number", which would delete an
    // arbitrary attachment.
    if (!CanWrite() || number == 0) return false;
    const std::uint64_t pos = FindAttachment(key, number);
    // The attachment is freed first. A missing thumbnail is not an error. If freeing the thumbnail
    // fails, false is returned with the attachment already gone.
    if (pos == 0 || !FreeRecord(pos)) return false;
    const std::uint64_t thumb = FindThumbnail(key, number);
    return Durable(thumb == 0 || FreeRecord(thumb));
}

bool CDiaryStore::SetRecordNumber(std::uint64_t position, std::uint32_t number) {
    const SIndexEntry* e = Index().At(position);
    if (!CanWrite() || !e || (e->kind != kAttachment && e->kind != kThumbnail)) return false;
    QByteArray block;
    if (!ReadBlocks(position, 1, block)) return false;
    // The number sits at byte 24 of the first block. The block is written before the index entry
    // is changed, so the index follows the stored record.
    Put32(Bytes(block) + 24, number);
    if (!WriteBlocks(position, block)) return false;
    SetIndexedNumber(position, number);
    return Durable(true);
}

bool CDiaryStore::SetThumbnailNumber(const CDateKey& key, std::uint32_t oldNumber,
                                     std::uint32_t newNumber) {
    // The thumbnail is found by its old number, which must match exactly.
    const std::uint64_t pos = FindThumbnail(key, oldNumber);
    return pos != 0 && SetRecordNumber(pos, newNumber);
}

bool CDiaryStore::SetAttachmentRotation(const CDateKey& key, std::uint32_t number,
                                        std::uint8_t quarterTurns) {
    // Only 0 to 3 quarter turns are accepted.
    if (!CanWrite() || quarterTurns > 3) return false;
    const std::uint64_t pos = FindAttachment(key, number);
    if (pos == 0) return false;
    QByteArray block;
    if (!ReadBlocks(pos, 1, block)) return false;
    // Byte 88 of the attachment's first block holds the rotation. The thumbnail's record is not
    // changed.
    Bytes(block)[88] = quarterTurns;
    return Durable(WriteBlocks(pos, block));
}

bool CDiaryStore::RenameAttachment(const CDateKey& key, std::uint32_t number,
                                   const QString& newName) {
    // The length is counted in UTF-16 units. Names with separators or control characters are
    // refused before the store is searched.
    if (!CanWrite() || newName.size() > CAttachmentHeader::kNameUnits || !IsValidFileName(newName))
        return false;
    const std::uint64_t pos = FindAttachment(key, number);
    if (pos == 0 || Index().At(pos)->length < CAttachmentHeader::kFixedBlocks) return false;
    // The first block as it is and the whole 512-byte name area anew, so no tail of a
    // longer old name survives. The name area spans two disk sectors unless the record
    // happens to start just before a sector, so rewriting it in place could leave a name
    // torn by a power cut: the record is written anew and the old one freed after it.
    QByteArray head;
    if (!ReadBlocks(pos, 1, head)) return false;
    // The copied first block is extended with zeros to cover the whole fixed area, so every unit
    // after the new name is zero.
    head.resize(qsizetype(CAttachmentHeader::kFixedBlocks * kBlockSize), '\0');
    PutText16(Bytes(head) + kBlockSize, CAttachmentHeader::kNameUnits, newName);
    return ReplaceRecordHead(pos, std::move(head));
}

bool CDiaryStore::SameAttachmentButName(std::uint64_t a, std::uint64_t b) const {
    const SIndexEntry* ea = Index().At(a);
    const SIndexEntry* eb = Index().At(b);
    // Records of different lengths can never be a renamed copy of one another.
    if (!ea || !eb || ea->length != eb->length) return false;
    const std::uint64_t length = ea->length;
    const std::uint64_t fixed = CAttachmentHeader::kFixedBlocks;
    // The first block, then the data after the name area, a bounded piece at a time.
    const std::uint64_t step = CStreamCodec::kChunk / kBlockSize;
    QByteArray x;
    QByteArray y;
    auto same = [&](std::uint64_t from, std::uint64_t count) {
        // Raw stored blocks are compared as they lie on disk. x and y are reused at each step.
        return ReadRawBlocks(a + from, count, x) && ReadRawBlocks(b + from, count, y) && x == y;
    };
    // The first block is compared, then the name area is skipped by starting the loop at the fixed
    // block count.
    if (!same(0, 1)) return false;
    for (std::uint64_t at = fixed; at < length; at += step)
        if (!same(at, std::min(step, length - at))) return false;
    return true;
}

int CDiaryStore::ClearInterruptedWork() {
    if (!CanWrite()) return 0;
    int removed = RemoveStaleTemporaries();
    // The rename writes the renamed record in full before it frees the old one.
    std::map<std::pair<CDateKey, std::uint32_t>, std::uint64_t> first;
    std::vector<std::uint64_t> leftovers;
    for (const auto& [pos, e] : Index().Records()) {
        // Records with number 0 are skipped and never freed here.
        if (e.kind != kAttachment || e.number == 0) continue;
        const auto [it, isFirst] = first.try_emplace({e.key, e.number}, pos);
        // Each later record is compared only with the first one. For example, three attachments
        // under one key numbered 3 are each tested against the first, and the ones that match it
        // apart from the name are collected.
        if (!isFirst && SameAttachmentButName(it->second, pos)) leftovers.push_back(pos);
    }
    // The count grows only when freeing succeeded.
    if (!leftovers.empty() && Durable(FreeRecords(leftovers))) removed += int(leftovers.size());
    return removed;
}

// ---- Saving to a file --------------------------------------------------------------------

bool CDiaryStore::SaveAttachmentToFile(const CDateKey& key, std::uint32_t number,
                                       const QString& target, bool isFullPath,
                                       QString* writtenPath) {
    CAttachmentHeader h;
    // A name is wanted here, so h.name is decoded and can be used for the file name.
    const std::uint64_t pos = FindAttachment(key, number, &h, true);
    if (pos == 0) {
        Message(StrId::AttachmentBroken);
        return false;
    }
    QString path;
    if (isFullPath) {
        path = target;
    } else {
        // SafeFileName strips any folder part before the name is joined to the target folder.
        QString name = SafeFileName(h.name);
        // Earlier-numbered attachments with the same stored name are counted. For example, with
        // three "a.jpg" attachments numbered 1, 2 and 5, number 5 is saved as "a(3).jpg" and
        // number 1 as plain "a.jpg".
        int same = 0;
        for (const CAttachmentHeader& other : ListAttachments(key))
            if (other.number < number && other.name == h.name) ++same;
        if (same > 0) {
            const QFileInfo fi(name);
            const QString suffix =
                fi.suffix().isEmpty() ? QString() : QLatin1Char('.') + fi.suffix();
            const QString base = suffix.isEmpty() ? name : name.left(name.size() - suffix.size());
            name = QStringLiteral("%1(%2)%3").arg(base).arg(same + 1).arg(suffix);
        }
        // FitFileName is applied after the "(n)" has been added, so the combined name fits
        // kMaxNameBytes.
        path = QDir(target).filePath(FitFileName(name));
    }
    // Full paths given by the caller are also checked, counted in UTF-16 units.
    if (path.size() >= kMaxPathUnits) {
        Message(StrId::PathTooLong, {key.Stem(), h.name});
        return false;
    }

    // The data flows straight from the store into the temporary file, so a large attachment is
    // never held whole in memory.
    const bool ok = WriteAttachmentFile(path, [&](const DataSink& sink) {
        return StreamAttachmentData(pos, sink);
    });
    if (!ok) return false;
    // writtenPath is set only on success.
    if (writtenPath) *writtenPath = path;
    return true;
}

bool CDiaryStore::SaveAttachmentContentToFile(const CDateKey& key,
                                              const RecordContent::SAttachment& content,
                                              const QString& path) {
    using EState = RecordContent::SAttachment::EState;
    const CAttachmentHeader& h = content.header;
    if (content.state == EState::NoHeader) {
        Message(StrId::AttachmentBroken);
        return false;
    }
    // Data too large to have been held in memory is streamed from the store instead.
    if (content.state == EState::TooLarge) return SaveAttachmentToFile(key, h.number, path, true);
    if (path.size() >= kMaxPathUnits) {
        Message(StrId::PathTooLong, {key.Stem(), h.name});
        return false;
    }
    // State Ok with empty data writes an empty file.
    return WriteAttachmentFile(path, [&](const DataSink& sink) {
        switch (content.state) {
            case EState::Ok:
                return content.data.isEmpty() ||
                       sink(content.data.constData(), std::size_t(content.data.size()));
            case EState::Damaged:
                // Damage is reported inside the stream, so WriteAttachmentFile removes the
                // temporary file without adding a write-failure message.
                Message(StrId::DecompressFailed);
                return false;
            default:
                return false;  // too short to hold data: nothing to say, as when streamed
        }
    });
}

bool CDiaryStore::WriteAttachmentFile(const QString& path,
                                      const std::function<bool(const DataSink&)>& stream) {
    // Written to a temporary name beside the target and renamed over it, so a failure
    // never leaves a partial file and never destroys an existing one. The temporary name is
    // short whatever the target's name, so it always fits the file system.
    const QString temp = TemporaryPathFor(path);
    // Used only after the temporary file may exist: it removes that file and reports a full disk
    // apart from other write errors.
    auto fail = [&](EIoError err) {
        (void)FileSystem().Remove(temp);
        Message(err == EIoError::DiskFull ? StrId::DiskFull : StrId::FileWriteFailed);
        return false;
    };
    EIoError err = EIoError::Ok;
    // CreateTruncate empties any leftover file under the same temporary name before writing.
    auto file = FileSystem().Open(temp, CFileSystem::EOpenMode::CreateTruncate, &err);
    if (!file) {
        Message(err == EIoError::DiskFull ? StrId::DiskFull : StrId::FileWriteFailed);
        return false;
    }
    std::uint64_t at = 0;
    EIoError writeError = EIoError::Ok;
    const bool streamed = stream([&](const char* p, std::size_t n) {
        const SIoResult w = file->WriteAt(at, p, n);
        // at advances by the bytes actually written. writeError keeps the result of the last
        // write, which is the one that stopped the stream.
        at += w.bytes;
        writeError = w.error;
        return w.Ok();
    });
    if (!streamed) {
        // A write error gives its own message. Otherwise the stream side has already reported the
        // fault, or chose to say nothing, so only the temporary file is removed.
        if (writeError != EIoError::Ok) return fail(writeError);
        file.reset();
        (void)FileSystem().Remove(temp);  // the data did not read whole: the stream said so
        return false;
    }
    // The data is synced before the rename, so the target name is moved onto a file whose contents
    // are already on disk.
    if (const EIoError s = file->Sync(); s != EIoError::Ok) return fail(s);
    // The handle is closed before the rename.
    file.reset();
    if (const EIoError r = FileSystem().Rename(temp, path); r != EIoError::Ok) return fail(r);
    return true;
}
