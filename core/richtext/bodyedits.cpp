#include "core/richtext/bodyedits.h"

#include <QByteArray>
#include <QDate>
#include <array>

#include "core/resources/commandids.h"
#include "core/store/datekey.h"

namespace BodyEdits {

namespace {

constexpr qsizetype kLongSeparator = 30;
constexpr qsizetype kShortSeparator = 19;
constexpr qsizetype kMinWebLinkLength = 15;
constexpr qsizetype kMaxSearchBytes = 260;

constexpr std::array<const char16_t*, 7> kWeekdays = {u"日", u"月", u"火", u"水",
                                                      u"木", u"金", u"土"};

constexpr QStringView kLinkOpen = u"【";
constexpr QStringView kLinkClose = u"】";
constexpr QStringView kDiaryPrefix = u"【日記:";
constexpr QStringView kPicturePrefix = u"【添付画像:";
constexpr QStringView kFilePrefix = u"【添付ファイル:";

// A line break as the editor's text gives it ('\n'), or as other sources may still hold it.
bool IsBreak(QChar c) {
    const char16_t u = c.unicode();
    return u == u'\n' || u == u'\r' || u == 0x2028 || u == 0x2029;
}

// Where a word of the text ends: a space or a line break.
bool IsWordEnd(QChar c) { return c == u' ' || IsBreak(c); }

// The length of the run of line breaks that ends the text.
qsizetype TrailingBreaks(QStringView text) {
    qsizetype run = 0;
    while (run < text.size() && IsBreak(text[text.size() - 1 - run])) ++run;
    return run;
}

// The non-negative number written by the `count` ASCII digits at `from`; -1 when any of them
// is not a digit (full-width digits included) or the span is too short.
int Digits(QStringView text, qsizetype from, qsizetype count) {
    if (from < 0 || from + count > text.size()) return -1;
    int value = 0;
    for (qsizetype i = from; i < from + count; ++i) {
        const char16_t u = text[i].unicode();
        if (u < u'0' || u > u'9') return -1;
        value = value * 10 + (u - u'0');
    }
    return value;
}

// Reads a date part "YYYY", "YYYY/MM" or "YYYY/MM/DD" (as `length` tells) at `from`, then
// checks it is a valid year, month or day; the month and day not written are 0.
bool ReadDatePart(QStringView text, qsizetype from, qsizetype length, SBodyLink& link) {
    if (length != 4 && length != 7 && length != 10) return false;
    link.year = Digits(text, from, 4);
    link.month = 0;
    link.day = 0;
    if (length >= 7) {
        if (text[from + 4] != u'/') return false;
        link.month = Digits(text, from + 5, 2);
    }
    if (length == 10) {
        if (text[from + 7] != u'/') return false;
        link.day = Digits(text, from + 8, 2);
    }
    if (link.year < 0 || link.month < 0 || link.day < 0) return false;
    // A written month or day of 00 would read as a note; only real months and days count.
    if ((length >= 7 && link.month == 0) || (length == 10 && link.day == 0)) return false;
    return CDateKey::Day(link.year, link.month, link.day).IsValidDate();
}

// Attachment numbers in links: three digits, 001..999. The store keeps attachments under
// numbers from 1 on and reads number 0 as "the first attachment of the entry", so a link
// "000" names no attachment.
int AttachmentNumber(QStringView span) {
    const int number = Digits(span, span.size() - 4, 3);
    return number > 0 ? number : -1;
}

// An attachment link after its prefix: "<date part>-NNN】" or, for pictures only, "NNN】".
std::optional<SBodyLink> ParseAttachmentLink(QStringView span, qsizetype prefixLength,
                                             SBodyLink::EKind kind) {
    SBodyLink link;
    link.kind = kind;
    link.number = AttachmentNumber(span);
    if (link.number < 0) return std::nullopt;
    if (span[span.size() - 5] == u'-') {
        // The date part stands between the prefix and "-NNN】".
        if (!ReadDatePart(span, prefixLength, span.size() - 5 - prefixLength, link))
            return std::nullopt;
        return link;
    }
    if (kind != SBodyLink::kPicture || span.size() != prefixLength + 4) return std::nullopt;
    link.kind = SBodyLink::kShortPicture;
    return link;
}

// "%XX" for every byte of the UTF-8 form of `text`, stopping before the first character
// whose bytes would pass `maxBytes`. A lone surrogate is written as U+FFFD.
QByteArray PercentEncodedUtf8(QStringView text, qsizetype maxBytes) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    QByteArray out;
    qsizetype bytes = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t cp = text[i].unicode();
        if (QChar::isHighSurrogate(cp) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        } else if (QChar::isSurrogate(cp)) {
            cp = 0xFFFD;
        }
        std::array<unsigned char, 4> utf8{};
        int n = 0;
        if (cp < 0x80) {
            utf8[n++] = static_cast<unsigned char>(cp);
        } else if (cp < 0x800) {
            utf8[n++] = static_cast<unsigned char>(0xC0 | (cp >> 6));
            utf8[n++] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            utf8[n++] = static_cast<unsigned char>(0xE0 | (cp >> 12));
            utf8[n++] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
            utf8[n++] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
        } else {
            utf8[n++] = static_cast<unsigned char>(0xF0 | (cp >> 18));
            utf8[n++] = static_cast<unsigned char>(0x80 | ((cp >> 12) & 0x3F));
            utf8[n++] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
            utf8[n++] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
        }
        if (bytes + n > maxBytes) break;
        bytes += n;
        for (int k = 0; k < n; ++k) {
            out += '%';
            out += kHex[utf8[k] >> 4];
            out += kHex[utf8[k] & 0x0F];
        }
    }
    return out;
}

}  // namespace

QString SeparatorLine(bool longLine, bool breakBefore, bool breakAfter) {
    QString line;
    if (breakBefore) line += u'\n';
    line += QString(longLine ? kLongSeparator : kShortSeparator, u'-');
    line += u'\n';
    if (breakAfter) line += u'\n';
    return line;
}

QString DateTimeStamp(const QDateTime& now) {
    const QDate d = now.date();
    const QTime t = now.time();
    const QString weekday = QString::fromUtf16(kWeekdays[d.dayOfWeek() % 7]);
    return QString::asprintf("%04d/%02d/%02d(", d.year(), d.month(), d.day()) + weekday +
           QString::asprintf(") %02d:%02d:%02d", t.hour(), t.minute(), t.second());
}

SReplacement Timeline(QStringView text, const QTime& now) {
    const qsizetype start = text.size() - TrailingBreaks(text);
    SReplacement r{start, text.size(), {}};
    if (start > 0) r.insertion = QStringLiteral("\n\n") + QString(kShortSeparator, u'-') + u'\n';
    r.insertion += QString::asprintf("%02d:%02d:%02d\n\n", now.hour(), now.minute(), now.second());
    return r;
}

SReplacement ContinueWriting(QStringView text) {
    const qsizetype start = text.size() - TrailingBreaks(text);
    return {start, text.size(), start > 0 ? QStringLiteral("\n") : QString()};
}

QString DatePart(int year, int month, int day) {
    if (month == 0) return QString::asprintf("%04d", year);
    if (day == 0) return QString::asprintf("%04d/%02d", year, month);
    return QString::asprintf("%04d/%02d/%02d", year, month, day);
}

QString DiaryLink(int year, int month, int day) {
    return kDiaryPrefix.toString() + DatePart(year, month, day) + kLinkClose[0];
}

QString AttachmentLink(int year, int month, int day, std::uint32_t number, bool picture) {
    const QStringView prefix = picture ? kPicturePrefix : kFilePrefix;
    return prefix.toString() + DatePart(year, month, day) + QString::asprintf("-%03u", unsigned(number)) +
           kLinkClose[0];
}

std::optional<SSpan> FindWebLink(QStringView text, qsizetype caret) {
    if (caret < 0 || caret > text.size()) return std::nullopt;
    qsizetype start = caret;
    while (start > 0 && !IsWordEnd(text[start - 1])) --start;
    qsizetype end = caret;
    while (end < text.size() && !IsWordEnd(text[end])) ++end;
    const QStringView word = text.sliced(start, end - start);
    if (word.size() < kMinWebLinkLength || !word.startsWith(u"http", Qt::CaseSensitive))
        return std::nullopt;
    return SSpan{start, end - start};
}

// The caret counts as standing on the character to its right: from just before "【" to just
// before "】" it is inside the span; just after "】" it is not (a "【" there starts a span of
// its own).
std::optional<SSpan> FindBracketSpan(QStringView text, qsizetype caret) {
    if (caret < 0 || caret > text.size()) return std::nullopt;
    qsizetype start = -1;
    if (caret < text.size() && text[caret] == kLinkOpen[0]) {
        start = caret;
    } else {
        for (qsizetype i = caret - 1; i >= 0; --i) {
            const QChar c = text[i];
            if (c == kLinkOpen[0]) {
                start = i;
                break;
            }
            if (c == kLinkClose[0] || IsWordEnd(c)) return std::nullopt;
        }
    }
    if (start < 0) return std::nullopt;
    for (qsizetype j = std::max(caret, start + 1); j < text.size(); ++j) {
        const QChar c = text[j];
        if (c == kLinkClose[0]) return SSpan{start, j + 1 - start};
        if (c == kLinkOpen[0] || IsWordEnd(c)) return std::nullopt;
    }
    return std::nullopt;
}

std::optional<SBodyLink> ParseLink(QStringView span) {
    if (!span.startsWith(kLinkOpen) || !span.endsWith(kLinkClose)) return std::nullopt;
    if (span.startsWith(kDiaryPrefix)) {
        SBodyLink link;
        link.kind = SBodyLink::kDiary;
        const qsizetype dateLength = span.size() - kDiaryPrefix.size() - 1;
        if (!ReadDatePart(span, kDiaryPrefix.size(), dateLength, link)) return std::nullopt;
        return link;
    }
    // The shortest attachment link is the short picture link, "【添付画像:NNN】".
    if (span.startsWith(kPicturePrefix) && span.size() >= kPicturePrefix.size() + 4)
        return ParseAttachmentLink(span, kPicturePrefix.size(), SBodyLink::kPicture);
    if (span.startsWith(kFilePrefix) && span.size() >= kFilePrefix.size() + 4)
        return ParseAttachmentLink(span, kFilePrefix.size(), SBodyLink::kFile);
    return std::nullopt;
}

std::optional<ESearchService> SearchServiceOfCommand(int command) {
    switch (command) {
        case CmdId::SearchGoogle:
            return ESearchService::kGoogle;
        case CmdId::SearchYahooJapan:
            return ESearchService::kYahooJapan;
        case CmdId::SearchBing:
            return ESearchService::kBing;
        default:
            return std::nullopt;
    }
}

std::optional<QUrl> WebSearchUrl(ESearchService service, QStringView selection) {
    if (selection.size() > kMaxSearchLength) return std::nullopt;
    QByteArray address;
    switch (service) {
        case ESearchService::kGoogle:
            address = "https://www.google.co.jp/search?q=";
            break;
        case ESearchService::kYahooJapan:
            address = "https://search.yahoo.co.jp/search?p=";
            break;
        case ESearchService::kBing:
            address = "https://www.bing.com/search?q=";
            break;
    }
    // Strict mode takes the "%XX" bytes as they are. QUrl shows the unreserved characters
    // (letters, digits, "-._~") literally, which RFC 3986 counts as the same address.
    return QUrl::fromEncoded(address + PercentEncodedUtf8(selection, kMaxSearchBytes),
                             QUrl::StrictMode);
}

}  // namespace BodyEdits
