// BodyEdits: the text work behind the body editor's commands, free of widgets.
//
// Every function here works on "the text" of a body as the editor's document gives it: one
// character per position, each paragraph or line break a single '\n' (QTextDocument's
// toPlainText(), whose positions are the cursor's positions). Insertions use '\n' for a line
// break too; the editor turns each into a new paragraph.
//
// The commands: separator lines (F9, F8), the date-and-time stamp (F5), the timeline (F11)
// and continue writing (F12) as one replacement of the body's end; the diary link of an
// entry; the links a double click activates (web addresses, diary, picture, file and short
// picture links in full-width brackets); the web-search address of a selection.
//
// Contract on failure: nothing here fails; a link that is not one, or whose date is not a
// valid date, is answered with nothing; a search text that is too long is answered with
// nothing (the caller shows message StrId::TextTooLong).
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringView>
#include <QTime>
#include <QUrl>
#include <cstdint>
#include <optional>

namespace BodyEdits {

// Replace the characters [start, end) of the text with `insertion`; the caret ends after it.
struct SReplacement {
    qsizetype start = 0;
    qsizetype end = 0;
    QString insertion;
    bool operator==(const SReplacement&) const = default;
};

// The long (30 hyphens) or short (19 hyphens) separator line with its line break, with a
// line break before it and/or after it as the settings ETC/SEP_BEFORE_LINE and
// ETC/SEP_AFTER_LINE ask.
QString SeparatorLine(bool longLine, bool breakBefore, bool breakAfter);

// "%04d/%02d/%02d(%s) %02d:%02d:%02d" with the Japanese weekday name, Sunday "日" first.
QString DateTimeStamp(const QDateTime& now);

// F11: the run of line breaks at the end of `text` is replaced by (when any text stands
// before it) two breaks and the short separator line, then the time "%02d:%02d:%02d" and two
// breaks.
SReplacement Timeline(QStringView text, const QTime& now);
// F12: the run of line breaks at the end is replaced by one break when text stands before it,
// otherwise by nothing.
SReplacement ContinueWriting(QStringView text);

// "%04d/%02d/%02d" for a day entry, "%04d/%02d" for a month note (day 0), "%04d" for a year
// note (month and day 0).
QString DatePart(int year, int month, int day);
// "【日記:<date part>】".
QString DiaryLink(int year, int month, int day);
// "【添付画像:<date part>-NNN】" for a picture, "【添付ファイル:<date part>-NNN】" otherwise.
QString AttachmentLink(int year, int month, int day, std::uint32_t number, bool picture);

// A span of the text: [start, start + length).
struct SSpan {
    qsizetype start = 0;
    qsizetype length = 0;
    bool operator==(const SSpan&) const = default;
};

// The web address around `caret`: the word between the nearest space or line break on
// either side, at least 15 characters long and starting with the lower-case letters "http".
std::optional<SSpan> FindWebLink(QStringView text, qsizetype caret);
// The bracketed span around `caret`: from the nearest "【" on the left to the nearest "】" on
// the right within the same line, stopping at a space or line break, crossing no "】" on
// the left and no "【" on the right; the caret lies inside it.
std::optional<SSpan> FindBracketSpan(QStringView text, qsizetype caret);

struct SBodyLink {
    enum EKind { kDiary, kPicture, kFile, kShortPicture };
    EKind kind = kDiary;
    int year = 0, month = 0, day = 0;  // month, day 0 for notes; all 0 for a short picture link
    int number = 0;                    // attachment number; 0 for a diary link
    bool operator==(const SBodyLink&) const = default;
};
// What the bracketed span names: a diary link of 9, 12 or 15 characters; a picture link
// (21/18/15 characters with a date, or the short form) or a file link (23/20/17). Nothing
// when the span is none of these or its date is not a valid date.
std::optional<SBodyLink> ParseLink(QStringView span);

enum class ESearchService { kGoogle, kYahooJapan, kBing };
// Commands CmdId::SearchGoogle, CmdId::SearchYahooJapan and CmdId::SearchBing.
std::optional<ESearchService> SearchServiceOfCommand(int command);
// The longest selection a web search takes.
constexpr qsizetype kMaxSearchLength = 100;
// The search page address with the selection as its query: UTF-8, at most 260 bytes (cut
// before a character that would not fit whole), every byte written as "%XX" (upper-case
// hexadecimal). Nothing when the selection has more than 100 characters.
std::optional<QUrl> WebSearchUrl(ESearchService service, QStringView selection);

}  // namespace BodyEdits
