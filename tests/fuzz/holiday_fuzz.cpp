// Fuzz target: the holiday rule file "holiday.xml", on any bytes. The file is read from
// the disk (the calculator takes a path), written once per input to a file of this
// process in the temporary folder. Whatever the file holds, the rule table and every year
// list stay within their limits.
#include <QDir>
#include <QFile>
#include <QString>
#include <unistd.h>

#include "core/calendar/checkholiday.h"
#include "tests/fuzz/fuzzsupport.h"

namespace {

const QString& RuleFilePath() {
    static const QString path = [] {
        const QString shm = QStringLiteral("/dev/shm");
        const QString folder = QDir(shm).exists() ? shm : QDir::tempPath();
        return folder + QStringLiteral("/lumivane-holiday-fuzz-%1.xml").arg(::getpid());
    }();
    return path;
}

struct SRemoveAtExit {
    ~SRemoveAtExit() { QFile::remove(RuleFilePath()); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static SRemoveAtExit removeAtExit;
    {
        QFile file(RuleFilePath());
        FUZZ_EXPECT(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        FUZZ_EXPECT(file.write(Fuzz::Bytes(data, size)) == qint64(size));
    }
    CCheckHoliday holidays(RuleFilePath());
    FUZZ_EXPECT(holidays.Rules().size() <= std::size_t(CCheckHoliday::kMaxRules));
    for (const CCheckHoliday::SRule& rule : holidays.Rules())
        FUZZ_EXPECT(rule.name.size() <= CCheckHoliday::kMaxNameLength);
    for (const int year : {1, 1948, 1973, 2007, 2024, 2099, 9999}) {
        FUZZ_EXPECT(holidays.YearList(year).size() <= std::size_t(CCheckHoliday::kMaxEntries));
        (void)holidays.FormatYear(year);
        (void)holidays.GetHolidayName(QDate(year, 5, 6));
    }
    return 0;
}
