// A temporary folder for hand-written rule files and helpers that write "holiday" elements.
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "core/calendar/calendar.h"
#include "core/calendar/checkholiday.h"

// Writes one kind-1 element that names a single month and day. The year bounds default to 0 and
// 9999, which is wider than any year the tests pass.
inline QString FixedRule(const QString& name, int month, int day, int from = 0, int to = 9999) {
    return QStringLiteral(
               "<holiday><fromYear>%1</fromYear><toYear>%2</toYear><name>%3</name><month>%4</month>"
               "<kind>1</kind><day>%5</day></holiday>\n")
        .arg(from)
        .arg(to)
        .arg(name)
        .arg(month)
        .arg(day);
}

// Has the same layout as FixedRule, but with kind 2 and a week element in place of the day.
inline QString MondayRule(const QString& name, int month, int week, int from = 0, int to = 9999) {
    return QStringLiteral(
               "<holiday><fromYear>%1</fromYear><toYear>%2</toYear><name>%3</name><month>%4</month>"
               "<kind>2</kind><week>%5</week></holiday>\n")
        .arg(from)
        .arg(to)
        .arg(name)
        .arg(month)
        .arg(week);
}

// Kind 3 (vernal) or 4 (autumnal); the month must be in range although it is not used.
inline QString EquinoxRule(int kind, const QString& name, int month = 3, int from = 0,
                           int to = 9999) {
    return QStringLiteral(
               "<holiday><fromYear>%1</fromYear><toYear>%2</toYear><name>%3</name><month>%4</month>"
               "<kind>%5</kind></holiday>\n")
        .arg(from)
        .arg(to)
        .arg(name)
        .arg(month)
        .arg(kind);
}

inline QDate Ymd(int y, int m, int d) { return CCalendar::MakeDate(y, m, d); }

inline QString NameOn(const CCheckHoliday& holidays, const QDate& date) {
    return holidays.GetHolidayName(date).value_or(QStringLiteral("<none>"));
}

class RuleFileFixture : public ::testing::Test {
protected:
    // If the folder cannot be made, the test ends here, before any file is written.
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    QString PathOf(const QString& name) const { return QDir(m_dir.path()).filePath(name); }

    // Uses EXPECT rather than ASSERT because gtest's fatal assertions only compile in functions
    // that return void. A failed open or a short write still fails the test, and the path is
    // returned anyway. Truncate lets a test rewrite a file under the same name.
    QString WriteFile(const QByteArray& bytes,
                      const QString& name = QStringLiteral("holiday.xml")) {
        const QString path = PathOf(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        EXPECT_EQ(file.write(bytes), bytes.size());
        return path;
    }

    // A UTF-8 rule file whose root holds `elements`.
    QString WriteRules(const QString& elements) {
        // The declaration names UTF-8, and the elements are converted with toUtf8, so the bytes
        // match the declared encoding even for names outside ASCII.
        return WriteFile("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<holidays>\n" +
                         elements.toUtf8() + "</holidays>\n");
    }

    // A calculator that has read nothing.
    static CCheckHoliday Unloaded() { return CCheckHoliday(QString()); }

    // The path goes to the constructor, in the same way that Unloaded passes an empty one.
    CCheckHoliday Load(const QString& elements) {
        CCheckHoliday holidays(WriteRules(elements));
        return holidays;
    }

    // QTemporaryDir removes the folder and its contents when the fixture is destroyed, and gtest
    // makes a new fixture for each test, so every test starts with an empty folder.
    QTemporaryDir m_dir;
};
