// lumivane-cli on the calendar and the settings file: the year's holidays and a settings
// file shown as INI text.
#include "core/settings/appsettings.h"
#include "core/settings/settingsfile.h"
#include "tests/cli/clifixture.h"

namespace {

class cliCalendarSettings : public CliFixture {};

// The year is printed one holiday per line as date, tab, weekday, tab, name: 22 lines for 2019,
// and the first line is the first day of the year.
TEST_F(cliCalendarSettings, HolidaysListsTheYearFromTheShippedRules) {
    const SRun r = Run({QStringLiteral("holidays"), QStringLiteral("2019")});
    ASSERT_EQ(r.exitCode, 0) << r.Err().toStdString();
    const QStringList lines = r.Out().split(u'\n', Qt::SkipEmptyParts);
    EXPECT_EQ(lines.size(), 22);
    for (const char* expected : {"2019-04-30\t火\t", "2019-05-01\t水\t", "2019-05-02\t木\t", "2019-10-22\t火\t"})
        EXPECT_TRUE(r.Out().contains(QString::fromUtf8(expected))) << expected;
    EXPECT_TRUE(lines.first().startsWith(QStringLiteral("2019-01-01\t火\t元日")));

    // A year with two digits, with five digits, a word or a fraction is a usage error: exit 2 with
    // nothing on stdout.
    for (const char* bad : {"99", "10000", "year", "2019.5"}) {
        SCOPED_TRACE(bad);
        const SRun e = Run({QStringLiteral("holidays"), QString::fromLatin1(bad)});
        EXPECT_EQ(e.exitCode, 2);
        EXPECT_TRUE(e.out.isEmpty());
    }
}

// The settings are saved as setting.dat in the fixture's folder. The command prints them as INI
// text, so the changed value 5 shows as TODAYRANGE under the [ETC] section. A file that does not
// exist makes it exit 1.
TEST_F(cliCalendarSettings, SettingsShowsTheDecipheredFile) {
    CAppSettings settings = CAppSettings::Defaults();
    settings.etcTodayRange = 5;
    ASSERT_TRUE(CSettingsFile(m_dir.path()).SaveSettings(settings));
    const QString file = QDir(m_dir.path()).filePath(QStringLiteral("setting.dat"));
    const SRun r = Run({QStringLiteral("settings"), file});
    ASSERT_EQ(r.exitCode, 0) << r.Err().toStdString();
    EXPECT_TRUE(r.Out().contains(QStringLiteral("[ETC]")));
    EXPECT_TRUE(r.Out().contains(QStringLiteral("TODAYRANGE=5")));

    const SRun missing = Run({QStringLiteral("settings"), QDir(m_dir.path()).filePath(QStringLiteral("none.dat"))});
    EXPECT_EQ(missing.exitCode, 1);
}

}  // namespace
