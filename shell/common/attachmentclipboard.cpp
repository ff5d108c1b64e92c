/*
 * Builds and reads clipboard data for copied attachments. The files go out as URLs and as a GNOME
 * copy list. When given, the entry's date and attachment numbers go out too, as 32-bit
 * little-endian integers.
 */
#include "shell/common/attachmentclipboard.h"

#include <QList>
#include <QMimeData>
#include <QUrl>
#include <QtEndian>

namespace {

constexpr int kIntBytes = 4;

void Append(QByteArray& bytes, std::int32_t value) {
    char buffer[kIntBytes];
    qToLittleEndian(value, buffer);
    bytes.append(buffer, kIntBytes);
}

// index counts integers, not bytes; the caller keeps it within the data.
std::int32_t At(const QByteArray& bytes, qsizetype index) {
    return qFromLittleEndian<std::int32_t>(bytes.constData() + index * kIntBytes);
}

}  // namespace

QString CAttachmentClipboard::OwnFormat() { return QStringLiteral("application/x-lumivane-attachments"); }

QMimeData* CAttachmentClipboard::MakeData(const QStringList& files, const std::optional<SCopied>& copied) {
    auto* data = new QMimeData;
    QList<QUrl> urls;
    // The GNOME list is the word copy followed by one encoded file URL per line.
    QByteArray gnome("copy");
    for (const QString& file : files) {
        const QUrl url = QUrl::fromLocalFile(file);
        urls.append(url);
        gnome.append('\n').append(url.toEncoded());
    }
    data->setUrls(urls);
    data->setData(QStringLiteral("x-special/gnome-copied-files"), gnome);

    if (!copied) return data;
    QByteArray own;
    Append(own, copied->key.year());
    Append(own, copied->key.month());
    Append(own, copied->key.day());
    for (std::uint32_t number : copied->numbers) Append(own, std::int32_t(number));
    data->setData(OwnFormat(), own);
    return data;
}

std::optional<CAttachmentClipboard::SCopied> CAttachmentClipboard::ReadCopied(const QMimeData* data) {
    if (!data || !data->hasFormat(OwnFormat())) return std::nullopt;
    const QByteArray own = data->data(OwnFormat());
    // The date and at least one number, in whole integers.
    if (own.size() % kIntBytes != 0 || own.size() < 4 * kIntBytes) return std::nullopt;
    const std::int32_t year = At(own, 0), month = At(own, 1), day = At(own, 2);
    if (year < 0 || year > 9999 || month < 0 || month > 12 || day < 0 || day > 31) return std::nullopt;
    SCopied copied{CDateKey::Day(year, month, day), {}};
    for (qsizetype i = 3; i < own.size() / kIntBytes; ++i) {
        const std::int32_t number = At(own, i);
        // A single number of zero or below rejects the whole block.
        if (number <= 0) return std::nullopt;
        copied.numbers.push_back(std::uint32_t(number));
    }
    return copied;
}
