#include "core/calendar/checkholiday.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "core/calendar/calendar.h"

namespace {

// The fields of a "holiday" element, in the order they are read.
enum EField { kFromYear, kToYear, kName, kMonth, kKind, kDay, kWeek, kFieldCount };
constexpr std::array<QStringView, kFieldCount> kFieldNames = {
    u"fromYear", u"toYear", u"name", u"month", u"kind", u"day", u"week"};

int FieldOf(QStringView elementName) {
    for (int i = 0; i < kFieldCount; ++i)
        if (kFieldNames[i] == elementName) return i;
    return -1;
}

// A "holiday" element while the document is read: the text of each field element seen.
struct SPendingRule {
    std::array<std::optional<QString>, kFieldCount> fields;
    bool overlong = false;  // a field longer than any sound value: the element is skipped
};

// Field texts nested in one another would each collect the same text again; a cap keeps a
// hostile file from multiplying its size in memory.
constexpr qsizetype kMaxFieldLength = 4096;

bool IsXmlSpace(QChar c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

QString TrimXmlSpace(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && IsXmlSpace(text[begin])) ++begin;
    while (end > begin && IsXmlSpace(text[end - 1])) --end;
    return text.mid(begin, end - begin);
}

// The rule a "holiday" element gives, or none when it is to be skipped.
std::optional<CCheckHoliday::SRule> RuleOf(const SPendingRule& pending) {
    const auto& f = pending.fields;
    CCheckHoliday::SRule rule;
    if (pending.overlong) return std::nullopt;
    if (!f[kFromYear] || !f[kToYear] || !f[kName] || !f[kMonth] || !f[kKind]) return std::nullopt;
    rule.fromYear = CCheckHoliday::ReadInteger(*f[kFromYear]);
    rule.toYear = CCheckHoliday::ReadInteger(*f[kToYear]);
    rule.name = *f[kName];
    if (rule.name.size() > CCheckHoliday::kMaxNameLength) return std::nullopt;
    rule.month = CCheckHoliday::ReadInteger(*f[kMonth]);
    if (rule.month < 1 || rule.month > 12) return std::nullopt;
    rule.kind = CCheckHoliday::ReadInteger(*f[kKind]);
    if (rule.kind < 1 || rule.kind > 4) return std::nullopt;
    if (rule.kind == int(CCheckHoliday::EKind::FixedDate)) {
        if (!f[kDay]) return std::nullopt;
        rule.day = CCheckHoliday::ReadInteger(*f[kDay]);
    } else if (rule.kind == int(CCheckHoliday::EKind::NthMonday)) {
        if (!f[kWeek]) return std::nullopt;
        rule.week = CCheckHoliday::ReadInteger(*f[kWeek]);
    }
    return rule;
}

// The equinox day of a year from its day in 2000 and the mean tropical year, less the
// leap days since 2000 counted as a quarter day a year. The quarter days are rounded
// down, not toward zero, so that years before 2000 come out on their real day (1999's
// vernal equinox was 21 March); from 2000 on both roundings agree.
int EquinoxDay(int year, double dayIn2000) {
    const double years = double(year) - 2000.0;
    const double day = years * 0.242194 + dayIn2000 - std::floor(years * 0.25);
    return int(std::trunc(day));
}

QString ProgramFolder() {
    if (QCoreApplication::instance()) return QCoreApplication::applicationDirPath();
#ifdef Q_OS_LINUX
    // Without an application object (tests, early start-up) ask the system directly.
    const QFileInfo self(QStringLiteral("/proc/self/exe"));
    const QString target = self.canonicalFilePath();
    if (!target.isEmpty()) return QFileInfo(target).absolutePath();
#endif
    return {};
}

}  // namespace

// Without a usable rule file the calendar simply shows no holidays; nobody is told.
CCheckHoliday::CCheckHoliday() { (void)LoadHolidayFile(); }

CCheckHoliday::CCheckHoliday(const QString& ruleFile) { (void)LoadHolidayFile(ruleFile); }

bool CCheckHoliday::LoadHolidayFile() { return LoadHolidayFile(FindHolidayFile()); }

bool CCheckHoliday::LoadHolidayFile(const QString& path) {
    m_rules.clear();
    m_entries.clear();
    m_cachedYear.reset();
    // Only a regular file: a pipe or a device could block or never end.
    if (path.isEmpty() || !QFileInfo(path).isFile()) return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    // Sized by the file rather than by the limit: a buffer of the limit's size would be
    // allocated (and given back) on every load, whatever the file holds.
    const QByteArray bytes = file.read(std::min(file.size(), kMaxFileBytes) + 1);
    if (bytes.size() > kMaxFileBytes || file.error() != QFileDevice::NoError) return false;
    return ParseRules(bytes);
}

bool CCheckHoliday::ParseRules(const QByteArray& xml) {
    // One frame per open element: the "holiday" element it is (index into `pending`) and
    // the field it captures, if any.
    struct SFrame {
        int holiday = -1;
        int capture = -1;
    };
    std::vector<SPendingRule> pending;
    std::vector<SFrame> frames;
    // Field elements still open; their text is the text of everything inside them.
    struct SCapture {
        int holiday;
        int field;
    };
    std::vector<SCapture> captures;
    int holidaysSeen = 0;

    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
            case QXmlStreamReader::DTD:
                // No document type: nothing in it is needed, and entities are a way to make a
                // small file expand or reach out to other files.
                return false;
            case QXmlStreamReader::StartElement: {
                if (int(frames.size()) >= kMaxElementDepth) return false;
                SFrame frame;
                const QStringView name = reader.qualifiedName();
                if (!frames.empty() && frames.back().holiday >= 0) {
                    // Only the first element of each field name directly inside counts.
                    const int holiday = frames.back().holiday;
                    const int field = FieldOf(name);
                    if (field >= 0 && !pending[holiday].fields[field]) {
                        pending[holiday].fields[field] = QString();
                        frame.capture = int(captures.size());
                        captures.push_back({holiday, field});
                    }
                }
                if (name == u"holiday" && ++holidaysSeen <= kMaxRules) {
                    frame.holiday = int(pending.size());
                    pending.emplace_back();
                }
                frames.push_back(frame);
                break;
            }
            case QXmlStreamReader::EndElement:
                if (!frames.empty()) {
                    if (frames.back().capture >= 0) captures.pop_back();
                    frames.pop_back();
                }
                break;
            case QXmlStreamReader::Characters:
                for (const SCapture& c : captures) {
                    SPendingRule& p = pending[c.holiday];
                    QString& text = *p.fields[c.field];
                    if (text.size() + reader.text().size() > kMaxFieldLength)
                        p.overlong = true;
                    else
                        text.append(reader.text());
                }
                break;
            default:
                break;
        }
    }
    if (reader.hasError()) return false;

    for (SPendingRule& p : pending) {
        for (auto& field : p.fields)
            if (field) *field = TrimXmlSpace(*field);
        if (auto rule = RuleOf(p)) m_rules.push_back(std::move(*rule));
    }
    return true;
}

int CCheckHoliday::ReadInteger(QStringView text) {
    qsizetype i = 0;
    const auto isSpace = [](QChar c) {
        return c == u' ' || c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r';
    };
    while (i < text.size() && isSpace(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
    // Accumulate towards the sign so that the lowest int is reachable, and stop at the ends.
    constexpr qint64 kLimit = qint64(std::numeric_limits<int>::max()) + 1;
    qint64 value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        value = value * 10 + (text[i].unicode() - u'0');
        if (value > kLimit) value = kLimit;
    }
    if (negative) return int(-value);
    return int(std::min<qint64>(value, std::numeric_limits<int>::max()));
}

int CCheckHoliday::VernalEquinoxDay(int year) { return EquinoxDay(year, 20.69115); }

int CCheckHoliday::AutumnalEquinoxDay(int year) { return EquinoxDay(year, 23.09); }

QDate CCheckHoliday::RuleDate(const SRule& rule, int year) {
    if (rule.month < 1 || rule.month > 12) return {};
    switch (EKind(rule.kind)) {
        case EKind::FixedDate:
            return CCalendar::MakeDate(year, rule.month, rule.day);
        case EKind::NthMonday: {
            if (rule.week < 1) return {};
            const QDate first = CCalendar::MakeDate(year, rule.month, 1);
            if (!first.isValid()) return {};
            const int firstMonday = 1 + (8 - CCalendar::WeekdayOf(first)) % 7;
            const qint64 day = firstMonday + 7 * qint64(rule.week - 1);
            if (day > CCalendar::DaysInMonth(year, rule.month)) return {};
            return CCalendar::MakeDate(year, rule.month, int(day));
        }
        case EKind::VernalEquinox:
            return CCalendar::MakeDate(year, 3, VernalEquinoxDay(year));
        case EKind::AutumnalEquinox:
            return CCalendar::MakeDate(year, 9, AutumnalEquinoxDay(year));
    }
    return {};
}

bool CCheckHoliday::InList(const QDate& date) const { return FirstEntryOn(date) != nullptr; }

const CCheckHoliday::SEntry* CCheckHoliday::FirstEntryOn(const QDate& date) const {
    if (!date.isValid()) return nullptr;
    for (const SEntry& e : m_entries)
        if (e.date.isValid() && e.date == date) return &e;
    return nullptr;
}

void CCheckHoliday::BuildHolidayYear(int year) const {
    m_entries.clear();
    m_entries.reserve(kMaxEntries);
    m_cachedYear = year;
    const auto append = [this](std::vector<SEntry>& noted) {
        for (SEntry& e : noted) {
            if (int(m_entries.size()) >= kMaxEntries) return;
            m_entries.push_back(std::move(e));
        }
    };

    for (const SRule& rule : m_rules) {
        if (year < rule.fromYear || year > rule.toYear) continue;
        if (rule.month < 1 || rule.month > 12 || rule.kind < 1 || rule.kind > 4) continue;
        if (int(m_entries.size()) >= kMaxEntries) break;
        m_entries.push_back({RuleDate(rule, year), EEntryType::Rule, rule.name});
    }
    const size_t ruleCount = m_entries.size();

    // A holiday on a Sunday moves to the first following day that is no holiday itself.
    std::vector<SEntry> noted;
    for (size_t i = 0; i < ruleCount; ++i) {
        const QDate date = m_entries[i].date;
        if (CCalendar::WeekdayOf(date) != 0) continue;
        QDate day = CCalendar::AddDays(date, 1);
        while (InList(day)) day = CCalendar::AddDays(day, 1);
        if (day.isValid())
            noted.push_back({day, EEntryType::Substitute, QString::fromUtf16(kSubstituteName)});
    }
    append(noted);

    // A day that is no holiday, no Sunday, and lies between two holidays of the rules.
    noted.clear();
    for (size_t i = 0; i < ruleCount; ++i) {
        const QDate date = m_entries[i].date;
        if (!date.isValid()) continue;
        const SEntry* after = FirstEntryOn(CCalendar::AddDays(date, 2));
        if (!after || after->type != EEntryType::Rule) continue;
        const QDate between = CCalendar::AddDays(date, 1);
        if (CCalendar::WeekdayOf(between) == 0 || InList(between)) continue;
        noted.push_back({between, EEntryType::National, QString::fromUtf16(kNationalName)});
    }
    append(noted);
}

const std::vector<CCheckHoliday::SEntry>& CCheckHoliday::YearList(int year) const {
    if (m_cachedYear != year) BuildHolidayYear(year);
    return m_entries;
}

bool CCheckHoliday::IsHoliday(const QDate& date) const {
    if (!CCalendar::IsValidDate(date)) return false;
    YearList(date.year());
    return InList(date);
}

std::optional<QString> CCheckHoliday::GetHolidayName(const QDate& date) const {
    if (!CCalendar::IsValidDate(date)) return std::nullopt;
    YearList(date.year());
    if (const SEntry* e = FirstEntryOn(date)) return e->name;
    return std::nullopt;
}

QString CCheckHoliday::EntryTypeName(EEntryType type) {
    switch (type) {
        case EEntryType::Rule:
            return QStringLiteral("祝日");
        case EEntryType::Substitute:
            return QString::fromUtf16(kSubstituteName);
        case EEntryType::National:
            return QString::fromUtf16(kNationalName);
    }
    return {};
}

QStringList CCheckHoliday::FormatYear(int year) const {
    std::vector<const SEntry*> shown;
    for (const SEntry& e : YearList(year)) {
        // A substitute day of a Sunday 31 December lies in the next year.
        if (!e.date.isValid() || e.date.year() != year) continue;
        const bool seen = std::any_of(shown.begin(), shown.end(),
                                      [&](const SEntry* s) { return s->date == e.date; });
        if (!seen) shown.push_back(&e);
    }
    std::stable_sort(shown.begin(), shown.end(),
                     [](const SEntry* a, const SEntry* b) { return a->date < b->date; });
    QStringList lines;
    for (const SEntry* e : shown)
        lines << QStringLiteral("%1\t%2\t%3\t%4")
                     .arg(e->date.toString(QStringLiteral("yyyy-MM-dd")),
                          CCalendar::WeekdayName(CCalendar::WeekdayOf(e->date)), e->name,
                          EntryTypeName(e->type));
    return lines;
}

QStringList CCheckHoliday::HolidayFileCandidates() {
    const QString file = QString::fromUtf16(kFileName);
    QStringList candidates;
    const QString programFolder = ProgramFolder();
    if (!programFolder.isEmpty()) {
        candidates << QDir(programFolder).filePath(file);
        candidates << QDir::cleanPath(programFolder + QStringLiteral("/../share/lumivane/") + file);
    }
#ifdef LUMIVANE_HOLIDAY_SHARE_DIR
    const QString installed =
        QDir::cleanPath(QStringLiteral(LUMIVANE_HOLIDAY_SHARE_DIR "/") + file);
    if (!candidates.contains(installed)) candidates << installed;
#endif
    return candidates;
}

QString CCheckHoliday::FindHolidayFile() {
    for (const QString& path : HolidayFileCandidates())
        if (QFileInfo(path).isFile()) return path;
    return {};
}
