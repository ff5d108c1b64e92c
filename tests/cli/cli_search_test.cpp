// lumivane-cli search, run as a separate process: the rows and their order, the options onto
// the query, the period checks and the exit codes.
#include "tests/cli/clifixture.h"

namespace {

// Each test starts from a new store holding five entries and one attachment, made by the CLI
// itself in SetUp.
class cliSearch : public CliFixture {
protected:
    void SetUp() override {
        CliFixture::SetUp();
        store = NewStore();
        struct SEntry {
            const char* date;
            const char* title;
            const char* body;
        };
        // The dates come at day, month and year precision. 雨 occurs in three bodies and one title,
        // and the year entry has no 雨, so it only shows up in searches for other words.
        const SEntry entries[] = {
            {"2024-01-05", "雨の日", "朝から雨。\n傘を忘れた。"},
            {"2024-01", "", "一月は雨が多い"},
            {"2024", "", "今年の目標"},
            {"2024-02-01", "晴れ", "サクラの下で　ＡＢＣ"},
            {"2023-12-31", "大晦日", "雨"},
        };
        // Every put rewrites the same body.txt with the next body before the call reads it, so
        // each entry gets its own text.
        for (const auto& e : entries) {
            const SRun r = Run({QStringLiteral("put"), store, QString::fromUtf8(e.date),
                                QStringLiteral("--title"), QString::fromUtf8(e.title),
                                QStringLiteral("--body-file"),
                                WriteFile(QStringLiteral("body.txt"), QByteArray(e.body))});
            ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        }
        // The attachment's file name contains 雨, which makes it a search hit of its own.
        const SRun a = Run({QStringLiteral("attach"), store, QStringLiteral("2024-01-05"),
                            WriteFile(QStringLiteral("src/雨の日.txt"), QByteArray("memo"))});
        ASSERT_EQ(a.exitCode, 0) << a.err.toStdString();
    }
    // Prepending the store first and then "search" gives the argument order "search <store>
    // <args…>".
    SRun Search(QStringList args) {
        args.prepend(store);
        args.prepend(QStringLiteral("search"));
        return Run(args);
    }
    QString store;
};

}  // namespace

TEST_F(cliSearch, PrintsSortedRows) {
    const SRun r = Search({QStringLiteral("雨")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Each row holds a date, a column number and the hit text. Rows are sorted by date, with the
    // month 2024年01月 before its days, and within a day by the second column: 0 for the title, 1
    // for the body and 3 for the attachment name. A newline in the body is printed as a space.
    EXPECT_EQ(r.OutLines(),
              (QStringList{QStringLiteral("2023年12月31日\t1\t雨"),
                           QStringLiteral("2024年01月\t1\t一月は雨が多い"),
                           QStringLiteral("2024年01月05日\t0\t雨の日"),
                           QStringLiteral("2024年01月05日\t1\t朝から雨。 傘を忘れた。"),
                           QStringLiteral("2024年01月05日\t3\t雨の日.txt")}));
}

TEST_F(cliSearch, OptionsReachTheQuery) {
    struct SCase {
        QStringList args;
        QStringList dates;  // the date column of the rows; empty: exit 1 with 218
    };
    // Worked cases: --not 傘 drops only the 01-05 body row, leaving 4 rows. --and keeps just that
    // row. さくら finds サクラ and abc finds ＡＢＣ by default, but --kana, --case and --width make those
    // comparisons strict, so those searches find nothing. --from 2024-01 --to 2024-01-04 keeps the
    // month entry but not the 5th.
    const SCase cases[] = {
        {{QStringLiteral("雨"), QStringLiteral("--not"), QStringLiteral("傘")},
         {QStringLiteral("2023年12月31日"), QStringLiteral("2024年01月"), QStringLiteral("2024年01月05日"),
          QStringLiteral("2024年01月05日")}},
        {{QStringLiteral("雨"), QStringLiteral("--and"), QStringLiteral("傘")}, {QStringLiteral("2024年01月05日")}},
        {{QStringLiteral("目標"), QStringLiteral("--or"), QStringLiteral("晴れ")},
         {QStringLiteral("2024年"), QStringLiteral("2024年02月01日")}},
        {{QStringLiteral("さくら")}, {QStringLiteral("2024年02月01日")}},
        {{QStringLiteral("さくら"), QStringLiteral("--kana")}, {}},
        {{QStringLiteral("abc")}, {QStringLiteral("2024年02月01日")}},
        {{QStringLiteral("abc"), QStringLiteral("--case")}, {}},
        {{QStringLiteral("ABC"), QStringLiteral("--width")}, {}},
        {{QStringLiteral("雨"), QStringLiteral("--from"), QStringLiteral("2024"), QStringLiteral("--to"),
          QStringLiteral("2024-01")},
         {QStringLiteral("2024年01月"), QStringLiteral("2024年01月05日"), QStringLiteral("2024年01月05日"),
          QStringLiteral("2024年01月05日")}},
        {{QStringLiteral("雨"), QStringLiteral("--from"), QStringLiteral("2024-01"), QStringLiteral("--to"),
          QStringLiteral("2024-01-04")},
         {QStringLiteral("2024年01月")}},
        {{QStringLiteral("雨"), QStringLiteral("--to"), QStringLiteral("2023")}, {QStringLiteral("2023年12月31日")}},
    };
    for (const auto& c : cases) {
        const SRun r = Search(c.args);
        const std::string what = c.args.join(u' ').toStdString();
        QStringList dates;
        // Only the first tab-separated column, the date, is compared.
        for (const QString& line : r.OutLines()) dates << line.section(u'\t', 0, 0);
        EXPECT_EQ(dates, c.dates) << what;
        // An empty expected list means no hits, which search reports as exit 1 with [218] on
        // standard error rather than as an empty success.
        if (c.dates.isEmpty()) {
            EXPECT_EQ(r.exitCode, 1) << what;
            EXPECT_TRUE(r.Err().contains(QStringLiteral("[218]"))) << what << r.err.toStdString();
        } else {
            EXPECT_EQ(r.exitCode, 0) << what << r.err.toStdString();
        }
    }
}

TEST_F(cliSearch, UsageErrors) {
    struct SCase {
        QStringList args;
        const char* message;
    };
    // Each case is refused before any searching: exit 2, the given message on standard error and
    // nothing on standard output. 2023-02-29 fails because 2023 is not a leap year.
    const SCase cases[] = {
        {{QString()}, "[193]"},
        {{QStringLiteral("雨"), QStringLiteral("--and"), QStringLiteral("a"), QStringLiteral("--or"), QStringLiteral("b")},
         "exclude each other"},
        {{QStringLiteral("雨"), QStringLiteral("--from"), QStringLiteral("1899")}, "[58114]"},
        {{QStringLiteral("雨"), QStringLiteral("--from"), QStringLiteral("2024-13")}, "[205]"},
        {{QStringLiteral("雨"), QStringLiteral("--to"), QStringLiteral("2023-02-29")}, "[207]"},
        {{QStringLiteral("雨"), QStringLiteral("--from"), QStringLiteral("2024-02"), QStringLiteral("--to"),
          QStringLiteral("2024-01")},
         "[110]"},
        {{QStringLiteral("雨"), QStringLiteral("--from"), QStringLiteral("yesterday")}, "not a date"},
    };
    for (const auto& c : cases) {
        const SRun r = Search(c.args);
        EXPECT_EQ(r.exitCode, 2) << c.args.join(u' ').toStdString();
        EXPECT_TRUE(r.Err().contains(QString::fromUtf8(c.message))) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty());
    }
    // A store that does not exist is also reported with exit 2, like the argument errors.
    EXPECT_EQ(Run({QStringLiteral("search"), PathOf(QStringLiteral("missing.dat")), QStringLiteral("雨")}).exitCode, 2);
}
