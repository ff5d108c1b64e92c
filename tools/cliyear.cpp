// lumivane-cli year STORE YEAR [--entries-only] [--pictures-only]
//
// Prints the year index the sidebar builds for YEAR (with the rows' first lines of text), one
// line per row left by the filters:
//   MM-DD <TAB> flags <TAB> title <TAB> body <TAB> colours <TAB> attachment numbers
// then one line per month note (MM-00) and the year note (00-00):
//   MM-00 <TAB> flags <TAB> attachment numbers
// Flags are three characters, E (an entry or note exists), F (a file), P (a picture), each
// '-' when absent. Colours are text colour / background flag / background colour / blink
// mode / own colours, the colours as #RRGGBB. Attachment numbers are in number order,
// separated by commas, a picture's followed by '*'.
#include <QStringList>

#include "core/store/picturenames.h"
#include "core/calendar/calendar.h"
#include "core/calendar/yearindex.h"
#include "core/store/diarystore.h"
#include "tools/clicommands.h"
#include "tools/cliports.h"

namespace {

QString Flags(bool entry, bool file, bool picture) {
    return QString(entry ? u'E' : u'-') + (file ? u'F' : u'-') + (picture ? u'P' : u'-');
}

QString Colour(std::uint32_t colorRef) {
    const std::uint32_t r = colorRef & 0xFF;
    const std::uint32_t g = (colorRef >> 8) & 0xFF;
    const std::uint32_t b = (colorRef >> 16) & 0xFF;
    return QStringLiteral("#%1").arg((r << 16) | (g << 8) | b, 6, 16, QLatin1Char('0')).toUpper();
}

QString Colours(const STitleColours& c) {
    return Colour(c.text) + u'/' + QString::number(c.hasBackground ? 1 : 0) + u'/' +
           Colour(c.background) + u'/' + QString::number(c.blink) + u'/' +
           QString::number(c.own ? 1 : 0);
}

QString Numbers(const CYearIndex& index, int month, int day) {
    QStringList numbers;
    for (const SYearAttachment& a : index.AttachmentsOf(month, day))
        numbers.append(QString::number(a.number) + (a.isPicture ? QStringLiteral("*") : QString()));
    return numbers.join(u',');
}

// A field of a tab-separated line: tabs and line breaks would split it.
QString OneLine(QString text) {
    for (QChar& c : text)
        if (c == u'\t' || c == u'\n' || c == u'\r') c = u' ';
    return text;
}

QString TwoDigits(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

}  // namespace

int CCliCommands::Year(const SArgs& a) {
    bool isNumber = false;
    const int year = a.positional[1].toInt(&isNumber);
    if (!isNumber || year < CCalendar::kFirstYear || year > CCalendar::kLastYear)
        return Usage(QStringLiteral("\"%1\" is not a year (%2..%3)")
                         .arg(a.positional[1])
                         .arg(CCalendar::kFirstYear)
                         .arg(CCalendar::kLastYear));
    CDiaryStore store(&m_ui);
    if (const int rc = OpenStore(store, a.positional[0], true, true); rc != kExitOk) return rc;

    CYearIndex::SFilter filter;
    filter.entriesOnly = a.Has(QStringLiteral("--entries-only"));
    filter.picturesOnly = a.Has(QStringLiteral("--pictures-only"));
    CYearIndex index;
    index.Reload(store, year, /*textInSidebar=*/true, filter, PictureNames::IsAttachmentPicture);

    QString text;
    for (const SDayRow& row : index.Rows()) {
        text += TwoDigits(row.month) + u'-' + TwoDigits(row.day) + u'\t' +
                Flags(row.hasEntry, row.hasFile, row.hasPicture) + u'\t' + OneLine(row.title) +
                u'\t' + OneLine(row.body) + u'\t' + Colours(row.colours) + u'\t' +
                Numbers(index, row.month, row.day) + u'\n';
    }
    for (int month = 1; month <= 12; ++month) {
        const SNoteFlags& note = index.MonthNote(month);
        text += TwoDigits(month) + QStringLiteral("-00\t") +
                Flags(note.note, note.file, note.picture) + u'\t' + Numbers(index, month, 0) +
                u'\n';
    }
    const SNoteFlags& note = index.YearNote();
    text += QStringLiteral("00-00\t") + Flags(note.note, note.file, note.picture) + u'\t' +
            Numbers(index, 0, 0) + u'\n';
    Out(text);
    return kExitOk;
}
