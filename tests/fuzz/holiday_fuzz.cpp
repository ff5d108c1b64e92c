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

// The rule file of this process, removed at exit. The path lives in the same object as the
// removal, so it is still there when the removal runs.
struct SRuleFile {
    QString path;
    SRuleFile() {
        const QString shm = QStringLiteral("/dev/shm");
        const QString folder = QDir(shm).exists() ? shm : QDir::tempPath();
        path = folder + QStringLiteral("/lumivane-holiday-fuzz-%1.xml").arg(::getpid());
    }
    ~SRuleFile() { QFile::remove(path); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const SRuleFile ruleFile;
    {
        QFile file(ruleFile.path);
        FUZZ_EXPECT(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        FUZZ_EXPECT(file.write(Fuzz::Bytes(data, size)) == qint64(size));
    }
    CCheckHoliday holidays(ruleFile.path);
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
