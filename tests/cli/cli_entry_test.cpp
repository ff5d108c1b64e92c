// lumivane-cli on entries: put, cat, list and rm.
#include "core/richtext/rtfreader.h"
#include "tests/cli/clifixture.h"

namespace {

using cliEntries = CliFixture;

const QString kPut = QStringLiteral("put");
const QString kCat = QStringLiteral("cat");

// Builds the exact text `cat` prints. The title line and the weather line come first, then a blank
// line, then the body unchanged. Empty fields still keep their labels: CatText({}, {}, "七夕") gives
// "TITLE:\nWEATHER:\n\n七夕".
QString CatText(const QString& title, const QString& weather, const QString& body) {
    return QStringLiteral("TITLE:") + title + QStringLiteral("\nWEATHER:") + weather +
           QStringLiteral("\n\n") + body;
}

// Whether `rtf` is the rich text a plain body is saved as: the body's text, line ends as
// paragraphs, in one Shift-JIS face.
::testing::AssertionResult IsRtfOfPlainBody(const QByteArray& rtf, QString body) {
    // An empty optional means the bytes did not parse as RTF, so the raw bytes go into the failure
    // message.
    const std::optional<CRichText> read = CRtfReader::Read(rtf);
    if (!read) return ::testing::AssertionFailure() << "unreadable RTF: " << rtf.toStdString();
    // CRLF is replaced before lone CR. Otherwise "a\r\nb" would become "a\n\nb" and gain an empty
    // paragraph. The reader's plain text joins paragraphs with "\n", so the expected body must
    // match that form.
    body.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\r', u'\n');
    if (read->PlainText() != body)
        return ::testing::AssertionFailure() << "text " << read->PlainText().toStdString();
    // Each run of each paragraph is checked, so a single run in another family, another charset or
    // bold fails the whole check.
    for (const SParagraph& p : read->Paragraphs()) {
        for (const STextRun& run : p.runs) {
            if (run.format.family != QLatin1String("MS UI Gothic") ||
                run.format.charset != SCharFormat::kShiftJisCharset || run.format.bold)
                return ::testing::AssertionFailure()
                       << "face " << run.format.family.toStdString() << " " << run.format.charset;
        }
    }
    return ::testing::AssertionSuccess();
}

}  // namespace

// Runs one put and the reads after it for each granularity of key: a day, a month and a year.
TEST_F(cliEntries, PutThenCatGivesBackTitleWeatherAndText) {
    struct SCase {
        const char* date;
        CDateKey key;
        QString title;
        QString weather;
        QString body;
        bool viaStdin;
    };
    // The day case has RTF-special characters (braces, backslash) and a trailing newline. The
    // month case reads its body from standard input and has a tab, a CRLF and an emoji outside the
    // BMP. The year case has an empty weather.
    const SCase cases[] = {
        {"2024-05-01", CDateKey::Day(2024, 5, 1), QStringLiteral("晴れの日の散歩"),
         QStringLiteral("晴れ"),
         QStringLiteral("一行目\n二行目 — 「引用」{括弧} \\ 終わり\n\n～最後の行～\n"), false},
        {"2024-05", CDateKey::Month(2024, 5), QStringLiteral("五月の目標"), QStringLiteral("曇り"),
         QStringLiteral("走る\tこと\r\n読む😀こと"), true},
        {"2024", CDateKey::Year(2024), QStringLiteral("二〇二四年"), QString(),
         QStringLiteral("一年の計"), false},
    };
    // One store serves all three cases. Their keys differ, so no case overwrites another.
    const QString store = NewStore();
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.date);
        // --body-file is placed last so its value, either a path or "-", can be appended below.
        QStringList args = {kPut,
                            store,
                            QString::fromLatin1(c.date),
                            QStringLiteral("--title"),
                            c.title,
                            QStringLiteral("--weather"),
                            c.weather,
                            QStringLiteral("--body-file")};
        QByteArray input;
        // "-" makes put read the body from standard input, which Run feeds with `input`. The other
        // cases pass an empty input.
        if (c.viaStdin) {
            args << QStringLiteral("-");
            input = c.body.toUtf8();
        } else {
            // The same file name is rewritten for each case. Run has returned an exit code, so the
            // previous put is finished with it.
            args << WriteFile(QStringLiteral("body.txt"), c.body.toUtf8());
        }
        // ASSERT rather than EXPECT, because every check below needs the entry that put writes.
        const SRun put = Run(args, input);
        ASSERT_EQ(put.exitCode, 0) << put.err.toStdString();

        const SRun cat = Run({kCat, store, QString::fromLatin1(c.date)});
        EXPECT_EQ(cat.exitCode, 0) << cat.err.toStdString();
        // The plain text comes back byte for byte, including the CRLF and the trailing newline.
        // Only the RTF check normalises line ends.
        EXPECT_EQ(cat.Out(), CatText(c.title, c.weather, c.body));

        // With --rtf the output is compared as raw bytes in `out`, not as decoded text.
        const SRun rtf = Run({kCat, store, QString::fromLatin1(c.date), QStringLiteral("--rtf")});
        EXPECT_EQ(rtf.exitCode, 0) << rtf.err.toStdString();
        EXPECT_TRUE(IsRtfOfPlainBody(rtf.out, c.body));

        // Reading the store directly shows which key the date string named. For example "2024-05"
        // must land on CDateKey::Month(2024, 5), not on a day.
        auto direct = Open(store, true);
        CEntryRecord entry;
        // ReadEntry returns nonzero when the record exists. The rm test expects 0 for a removed
        // date.
        ASSERT_NE(direct->ReadEntry(c.key, &entry), 0u);
        EXPECT_EQ(entry.title, c.title);
        EXPECT_EQ(entry.weather, c.weather);
        EXPECT_EQ(direct->ReadPlainText(c.key), c.body);
    }
}

// Starts from a directly saved entry with colours and its own RTF. Each put names only some
// fields, and the test checks that the rest stay as saved.
TEST_F(cliEntries, PutReplacesOnlyWhatIsGiven) {
    const CDateKey key = CDateKey::Day(2023, 11, 3);
    // Colours are set only here, and no case passes an option for them, so every case expects them
    // unchanged.
    const STitleColours colours{0x0000FFu, true, 0x00FF00u, 2, true};
    // This RTF has bold text, which put never generates (see IsRtfOfPlainBody). Finding it
    // byte-equal afterwards shows it was not regenerated.
    const QByteArray ownRtf = "{\\rtf1\\ansi {\\b bold} words}";
    struct SCase {
        QStringList options;
        QString title;
        QString weather;
        QString body;
        bool keepsRtf;  // the RTF with its formatting stays when the text is not given
    };
    // newBody is piped to standard input in every case. Only the "--body-file -" case reads it, so
    // the other cases also show that stdin is ignored without that option.
    const QString newBody = QStringLiteral("新しい本文\n二行目");
    // "--title=" and "--weather=" with empty values clear those fields, unlike leaving them out.
    // The last case, with no options, must change nothing.
    const SCase cases[] = {
        {{QStringLiteral("--weather"), QStringLiteral("雨")},
         QStringLiteral("元の題"),
         QStringLiteral("雨"),
         QStringLiteral("元の本文"),
         true},
        {{QStringLiteral("--title"), QStringLiteral("新しい題")},
         QStringLiteral("新しい題"),
         QStringLiteral("晴れ"),
         QStringLiteral("元の本文"),
         true},
        {{QStringLiteral("--title="), QStringLiteral("--weather=")},
         QString(),
         QString(),
         QStringLiteral("元の本文"),
         true},
        {{QStringLiteral("--body-file"), QStringLiteral("-")},
         QStringLiteral("元の題"),
         QStringLiteral("晴れ"),
         newBody,
         false},
        {{}, QStringLiteral("元の題"), QStringLiteral("晴れ"), QStringLiteral("元の本文"), true},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.options.join(u' ').toStdString());
        // Each case gets its own store file named by its index, `&c - cases`. The third case, for
        // example, uses k2.dat, so no case sees another's changes.
        const QString store = NewStore(QStringLiteral("k%1.dat").arg(&c - cases));
        {
            auto direct = Open(store);
            SEntryContent content;
            content.entry.title = QStringLiteral("元の題");
            content.entry.weather = QStringLiteral("晴れ");
            content.entry.colours = colours;
            content.plainText = QStringLiteral("元の本文");
            content.richText = ownRtf;
            ASSERT_TRUE(direct->SaveEntry(key, content));
        }
        // The command is the fixed prefix plus this case's options, always with newBody on
        // standard input.
        const SRun r = Run(QStringList{kPut, store, QStringLiteral("2023-11-03")} + c.options,
                           newBody.toUtf8());
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();

        auto direct = Open(store, true);
        CEntryRecord entry;
        ASSERT_NE(direct->ReadEntry(key, &entry), 0u);
        EXPECT_EQ(entry.title, c.title);
        EXPECT_EQ(entry.weather, c.weather);
        EXPECT_EQ(entry.colours, colours);
        EXPECT_EQ(direct->ReadPlainText(key), c.body);
        const std::optional<QByteArray> rich = direct->ReadRichText(key);
        ASSERT_TRUE(rich.has_value());
        // When the body is replaced, the rich text is rebuilt from the new plain body in the fixed
        // face. Otherwise the saved RTF must be untouched.
        if (c.keepsRtf)
            EXPECT_EQ(*rich, ownRtf);
        else
            EXPECT_TRUE(IsRtfOfPlainBody(*rich, c.body));
    }
}

// A store switched to plain text mode gets only a plain text from put. `cat --rtf` then has
// nothing to print.
TEST_F(cliEntries, PutInPlainTextModeWritesNoRichText) {
    const QString store = NewStore();
    // The mode is set directly before the tool runs, through a handle that is released at the end
    // of this statement.
    ASSERT_TRUE(Open(store)->SetPlainTextMode(true));
    ASSERT_EQ(Run({kPut, store, QStringLiteral("2024-07-07"), QStringLiteral("--body-file"),
                   QStringLiteral("-")},
                  "七夕")
                  .exitCode,
              0);
    {
        auto direct = Open(store, true);
        // FindRichText returns 0 when no rich text record exists for the key.
        EXPECT_EQ(direct->FindRichText(CDateKey::Day(2024, 7, 7)), 0u);
        EXPECT_EQ(direct->ReadPlainText(CDateKey::Day(2024, 7, 7)), QStringLiteral("七夕"));
    }
    // No title or weather was given, so both labels print with empty values.
    EXPECT_EQ(Run({kCat, store, QStringLiteral("2024-07-07")}).Out(),
              CatText({}, {}, QStringLiteral("七夕")));
    const SRun rtf = Run({kCat, store, QStringLiteral("2024-07-07"), QStringLiteral("--rtf")});
    // With no rich text for the date, --rtf exits 1 and writes nothing to standard output.
    EXPECT_EQ(rtf.exitCode, 1);
    EXPECT_TRUE(rtf.out.isEmpty());
}

TEST_F(cliEntries, PutCutsTitleAndWeatherToTheirFields) {
    const QString store = NewStore();
    QString title;
    // Seventy consecutive characters starting at あ, each one UTF-16 unit. left() therefore cuts at
    // exactly the number of units the fields hold.
    for (int i = 0; i < 70; ++i) title += QChar(u'あ' + i);
    const QString weather = QStringLiteral("晴れのち曇り時々雨一時雪");  // twelve units
    ASSERT_EQ(Run({kPut, store, QStringLiteral("2024-08-01"), QStringLiteral("--title"), title,
                   QStringLiteral("--weather"), weather})
                  .exitCode,
              0);
    // The expected text is cut with the record's own limits, so the test follows whatever
    // kTitleUnits and kWeatherUnits are. No body was given, so the body part is empty.
    EXPECT_EQ(Run({kCat, store, QStringLiteral("2024-08-01")}).Out(),
              CatText(title.left(CEntryRecord::kTitleUnits),
                      weather.left(CEntryRecord::kWeatherUnits), {}));
}

// Only the day 2024-01-01 gets an entry.
TEST_F(cliEntries, CatOfADateWithoutAnEntryFails) {
    const QString store = NewStore();
    ASSERT_EQ(Run({kPut, store, QStringLiteral("2024-01-01"), QStringLiteral("--title"),
                   QStringLiteral("t")})
                  .exitCode,
              0);
    // The month and the year that contain the stored day also fail. Month and year keys are
    // separate entries, not views of their days.
    for (const char* date : {"2024-01-02", "2024-01", "2024"}) {
        const SRun r = Run({kCat, store, QString::fromLatin1(date)});
        EXPECT_EQ(r.exitCode, 1) << date;
        EXPECT_TRUE(r.out.isEmpty());
        EXPECT_TRUE(r.Err().contains(QLatin1String("has no entry"))) << r.err.toStdString();
    }
}

TEST_F(cliEntries, ListShowsTheDatesOfARangeInKeyOrder) {
    const QString store = NewStore();
    // The entries are in no particular order, so the order of the listing must come from the keys,
    // not from insertion.
    const struct {
        const char* date;
        const char* title;
        const char* weather;
    } entries[] = {
        {"2024-02-29", "閏日", "雪"},     {"2023", "年の題", ""},
        {"2023-12-31", "大晦日", "晴れ"}, {"2023-12", "師走", ""},
        {"2024-01-01", "元日", "曇り"},
    };
    for (const auto& e : entries) {
        ASSERT_EQ(Run({kPut, store, QString::fromLatin1(e.date), QStringLiteral("--title"),
                       QString::fromUtf8(e.title), QStringLiteral("--weather"),
                       QString::fromUtf8(e.weather)})
                      .exitCode,
                  0);
    }
    // 2024-03-03 gets the same file attached twice and has no entry. 2024-01-01 gets one
    // attachment next to its entry.
    const QString file = WriteFile(QStringLiteral("a.txt"), "attached");
    ASSERT_EQ(
        Run({QStringLiteral("attach"), store, QStringLiteral("2024-03-03"), file, file}).exitCode,
        0);
    ASSERT_EQ(Run({QStringLiteral("attach"), store, QStringLiteral("2024-01-01"), file}).exitCode,
              0);
    {
        // A plain text without an entry record, as older stores may hold.
        auto direct = Open(store);
        QByteArray image;
        // The record image is built and then written raw, so the store gains a plain text at
        // 2024-04-04 with no entry record.
        ASSERT_TRUE(direct->BuildPlainTextRecord(CDateKey::Day(2024, 4, 4),
                                                 QStringLiteral("本文だけ"), image));
        ASSERT_TRUE(direct->WriteRecord(image));
    }

    const SRun all = Run({QStringLiteral("list"), store});
    ASSERT_EQ(all.exitCode, 0) << all.err.toStdString();
    // Each line is the eight-digit key, title, weather and attachment count, separated by tabs.
    // Month and year keys carry zeros, so 2023 becomes 20230000 and 2023-12 becomes 20231200, and
    // a year sorts before its months and days. Dates with only attachments or only a plain text
    // are listed with empty fields.
    EXPECT_EQ(all.Out(), QStringLiteral("20230000\t年の題\t\t0\n"
                                        "20231200\t師走\t\t0\n"
                                        "20231231\t大晦日\t晴れ\t0\n"
                                        "20240101\t元日\t曇り\t1\n"
                                        "20240229\t閏日\t雪\t0\n"
                                        "20240303\t\t\t2\n"
                                        "20240404\t\t\t0\n"));

    struct SRange {
        QStringList bounds;
        QStringList keys;
    };
    // Bounds take dashed dates, eight-digit keys and the --opt=value form. A month bound stands
    // for its own key only: --to 2023-12 keeps 20231200 but not 20231231, and --from 2024-02 --to
    // 2024-02 matches nothing, even though 20240229 is in February.
    const SRange ranges[] = {
        {{QStringLiteral("--from"), QStringLiteral("2024-01-01")},
         {"20240101", "20240229", "20240303", "20240404"}},
        {{QStringLiteral("--to"), QStringLiteral("2023-12")}, {"20230000", "20231200"}},
        {{QStringLiteral("--from"), QStringLiteral("20231201"), QStringLiteral("--to"),
          QStringLiteral("20240101")},
         {"20231231", "20240101"}},
        {{QStringLiteral("--from=2024-02-29"), QStringLiteral("--to=2024-03-03")},
         {"20240229", "20240303"}},
        {{QStringLiteral("--from"), QStringLiteral("2023"), QStringLiteral("--to"),
          QStringLiteral("2023")},
         {"20230000"}},
        {{QStringLiteral("--from"), QStringLiteral("2024-02"), QStringLiteral("--to"),
          QStringLiteral("2024-02")},
         {}},
        {{QStringLiteral("--from"), QStringLiteral("2025")}, {}},
        {{QStringLiteral("--from"), QStringLiteral("00000000"), QStringLiteral("--to"),
          QStringLiteral("99999999")},
         {"20230000", "20231200", "20231231", "20240101", "20240229", "20240303", "20240404"}},
    };
    for (const SRange& r : ranges) {
        SCOPED_TRACE(r.bounds.join(u' ').toStdString());
        const SRun list = Run(QStringList{QStringLiteral("list"), store} + r.bounds);
        ASSERT_EQ(list.exitCode, 0) << list.err.toStdString();
        QStringList keys;
        // Only the first tab-separated field, the key, is compared. Empty lines from the trailing
        // newline are skipped.
        for (const QString& line : list.Out().split(u'\n', Qt::SkipEmptyParts))
            keys << line.section(u'\t', 0, 0);
        EXPECT_EQ(keys, r.keys);
    }
}

// rm always removes the entry, plain text and rich text of one date. Attachments and the sticky
// note go only with their flags, and the next day is never touched.
TEST_F(cliEntries, RmDeletesTheEntryAndWhatItIsAskedTo) {
    const CDateKey key = CDateKey::Day(2024, 6, 1);
    const CDateKey other = CDateKey::Day(2024, 6, 2);
    struct SCase {
        QStringList flags;
        bool attachmentsStay;
        bool stickyStays;
    };
    // With no flags, rm keeps both attachments and the sticky note. Each flag removes only its own
    // kind.
    const SCase cases[] = {
        {{}, true, true},
        {{QStringLiteral("--attachments")}, false, true},
        {{QStringLiteral("--sticky")}, true, false},
        {{QStringLiteral("--sticky"), QStringLiteral("--attachments")}, false, false},
    };
    // One file is attached twice to each date, so each date starts with two attachments.
    const QString file = WriteFile(QStringLiteral("a.bin"), BinaryBytes(400, 3));
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.flags.join(u' ').toStdString());
        // Each case gets a fresh store (r0.dat, r1.dat, …), because rm changes it.
        const QString store = NewStore(QStringLiteral("r%1.dat").arg(&c - cases));
        for (const char* date : {"2024-06-01", "2024-06-02"}) {
            ASSERT_EQ(
                Run({kPut, store, QString::fromLatin1(date), QStringLiteral("--title"),
                     QStringLiteral("題"), QStringLiteral("--body-file"), QStringLiteral("-")},
                    "本文")
                    .exitCode,
                0);
            ASSERT_EQ(Run({QStringLiteral("attach"), store, QString::fromLatin1(date), file, file})
                          .exitCode,
                      0);
        }
        {
            // Sticky notes are written directly, on both dates, through a handle released at the
            // end of the block.
            auto direct = Open(store);
            CStickyNoteRecord note;
            note.text = QStringLiteral("付箋");
            ASSERT_TRUE(direct->WriteStickyNote(key, note));
            ASSERT_TRUE(direct->WriteStickyNote(other, note));
        }
        const SRun r =
            Run(QStringList{QStringLiteral("rm"), store, QStringLiteral("2024-06-01")} + c.flags);
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();

        auto direct = Open(store, true);
        EXPECT_EQ(direct->ReadEntry(key), 0u);
        EXPECT_FALSE(direct->ReadPlainText(key).has_value());
        EXPECT_EQ(direct->FindRichText(key), 0u);
        EXPECT_EQ(direct->ListAttachments(key).size(), c.attachmentsStay ? 2u : 0u);
        // ReadStickyNote returns nonzero when a note exists for the key.
        EXPECT_EQ(direct->ReadStickyNote(key) != 0, c.stickyStays);
        // The other date is untouched.
        EXPECT_NE(direct->ReadEntry(other), 0u);
        EXPECT_EQ(direct->ReadPlainText(other), QStringLiteral("本文"));
        EXPECT_EQ(direct->ListAttachments(other).size(), 2u);
        EXPECT_NE(direct->ReadStickyNote(other), 0u);
        // After the deletions the store's index must still agree with its file.
        EXPECT_TRUE(direct->IndexMatchesFile());
    }
}
