// The export dialog by control number: what it shows, which controls are enabled, the
// checks of OK in their order with the focus on the offending field, what OK hands to the
// export engine and writes into the settings, the folder browser, Cancel.
#include "shell/dialogs/exportdlg.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

#include "core/resources/controlids.h"
#include "core/resources/stringids.h"
#include "core/settings/appsettings.h"
#include "tests/support/scriptedui.h"

using namespace Qt::StringLiterals;

namespace {

using EEncoding = CTextEntryFile::EEncoding;

// The order is from year, month, day, then to year, month, day. Tests fill the fields by position,
// so the i-th entered value lands in the i-th id here.
constexpr int kRangeFieldIds[] = {CExportDlg::kFromYearId, CExportDlg::kFromMonthId,
                                  CExportDlg::kFromDayId,  CExportDlg::kToYearId,
                                  CExportDlg::kToMonthId,  CExportDlg::kToDayId};

// Every test gets a fresh temporary folder. It holds a subfolder "out" as a usable target and an
// empty "file.txt" as a path that exists but is not a folder.
class ExportDlgTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        root = tmp.path();
        ASSERT_TRUE(QDir(root).mkpath(u"out"_s));
        // Opening for writing creates the empty file, which closes when the QFile leaves scope. A
        // failed ASSERT in SetUp stops the test before its body runs.
        QFile file(root + u"/file.txt"_s);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

    // Builds a new dialog on each call, destroying the previous one, and reads the current
    // settings, so settings must be set before calling. The folder browser is replaced by a lambda
    // that records its arguments and returns browseResult, so no real picker appears.
    CExportDlg& Open() {
        dlg = std::make_unique<CExportDlg>(settings, ui);
        dlg->browseFolder = [this](const QString& start, const QString& title) {
            browseStart = start;
            browseTitle = title;
            return browseResult;
        };
        dlg->show();
        return *dlg;
    }

    // Looks a control up by its control id. A missing control is reported with its id, but the
    // null pointer is still returned to the caller.
    template <class T>
    T* Control(int id) {
        T* control = FindControl<T>(dlg.get(), id);
        EXPECT_NE(control, nullptr) << id;
        return control;
    }
    QLineEdit* Edit(int id) { return Control<QLineEdit>(id); }
    void Click(int id) { Control<QAbstractButton>(id)->click(); }
    void SetChecked(int id, bool on) { Control<QAbstractButton>(id)->setChecked(on); }
    // Replaces every '@' with the temporary root, for example "@/out" becomes root + "/out". The
    // text is taken by value, so the caller's string stays as it is.
    QString At(QString text) const { return text.replace(u'@', root); }

    QTemporaryDir tmp;
    QString root;
    CAppSettings settings;
    CScriptedUiPort ui;
    std::unique_ptr<CExportDlg> dlg;
    // The arguments of the latest browse call, overwritten on each click.
    QString browseStart;
    QString browseTitle;
    // What the browse stub returns; empty stands for nothing chosen.
    QString browseResult;
};

// The stored export location is shown with a trailing slash, added only when it is missing. An
// empty location stays empty.
TEST_F(ExportDlgTest, StartsFromTheLastFolderWithBothTargetsShiftJisAndNoRange) {
    const struct {
        QString stored;
        QString shown;
    } cases[] = {
        {u"@/out"_s, u"@/out/"_s},
        {u"@/out/"_s, u"@/out/"_s},  // not doubled
        {QString(), QString()},
    };
    for (const auto& c : cases) {
        settings.exportLocation = At(c.stored);
        // A fresh dialog for each case, because the location is read when the dialog is built.
        Open();
        EXPECT_EQ(dlg->windowTitle(), u"日記データのエクスポート"_s);
        EXPECT_EQ(Edit(CExportDlg::kFolderId)->text(), At(c.shown));
        EXPECT_TRUE(Control<QCheckBox>(CExportDlg::kBodiesId)->isChecked());
        EXPECT_TRUE(Control<QCheckBox>(CExportDlg::kAttachmentsId)->isChecked());
        EXPECT_TRUE(Control<QRadioButton>(CExportDlg::kShiftJisId)->isChecked());
        EXPECT_FALSE(Control<QRadioButton>(CExportDlg::kUtf16Id)->isChecked());
        EXPECT_FALSE(Control<QCheckBox>(CExportDlg::kRangeId)->isChecked());
        for (int id : kRangeFieldIds) EXPECT_TRUE(Edit(id)->text().isEmpty()) << id;
    }

    // Ids 1 and 2 are the start and cancel buttons, as their captions show.
    const struct {
        int id;
        QString caption;
    } captions[] = {
        {CExportDlg::kBodiesId, u"日記本文"_s},
        {CExportDlg::kAttachmentsId, u"添付ファイル"_s},
        {CExportDlg::kShiftJisId, u"マルチバイト(Shift-JIS)"_s},
        {CExportDlg::kUtf16Id, u"UNICODE(UTF-16)"_s},
        {CExportDlg::kRangeId, u"期間の指定"_s},
        {CExportDlg::kBrowseId, u"参照"_s},
        {1, u"開始"_s},
        {2, u"キャンセル"_s},
    };
    for (const auto& c : captions) EXPECT_EQ(Control<QAbstractButton>(c.id)->text(), c.caption);
}

// The last case repeats the first, so a control that was switched off must come back when its box
// is ticked again.
TEST_F(ExportDlgTest, RangeFieldsFollowTheRangeBoxAndFormatsFollowTheBodiesBox) {
    const struct {
        bool range;
        bool bodies;
    } cases[] = {{false, true}, {true, true}, {true, false}, {false, false}, {false, true}};
    // One dialog for all cases, so the enabling has to follow each toggle and not only the state
    // at opening.
    Open();
    // One dialog, toggled through every combination and back.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "range " << c.range << ", bodies " << c.bodies);
        SetChecked(CExportDlg::kRangeId, c.range);
        SetChecked(CExportDlg::kBodiesId, c.bodies);
        for (int id : kRangeFieldIds) EXPECT_EQ(Edit(id)->isEnabled(), c.range) << id;
        EXPECT_EQ(Control<QRadioButton>(CExportDlg::kShiftJisId)->isEnabled(), c.bodies);
        EXPECT_EQ(Control<QRadioButton>(CExportDlg::kUtf16Id)->isEnabled(), c.bodies);
        // Rich text is never offered; the other controls stay usable.
        auto* rich = Control<QRadioButton>(CExportDlg::kRichTextId);
        EXPECT_FALSE(rich->isEnabled());
        EXPECT_FALSE(rich->isVisible());
        EXPECT_TRUE(Control<QCheckBox>(CExportDlg::kAttachmentsId)->isEnabled());
        EXPECT_TRUE(Edit(CExportDlg::kFolderId)->isEnabled());
    }
}

// Keys are eight digits, yyyymmdd. Missing parts become 00 in the start key and 99 in the end key.
// For example, from 2024 gives 20240000, and to 2024-3 gives 20240399. An unchecked or empty range
// gives 00000000 to 99999999. On an error, the first failing check decides the message.
TEST_F(ExportDlgTest, OkChecksFolderThenRangeAndFocusesTheOffendingField) {
    const struct {
        const char* name;
        // "@" is swapped for the root by At.
        QString folder;  // "@" stands for the temporary folder
        bool range;
        std::vector<QString> fields;  // from year, month, day, to year, month, day
        // The message id is 0 when OK is accepted; then focus is 0 and not looked at.
        int message;                    // 0: accepted
        int focus;                      // the field that gets the focus
        QString fromKey;
        QString toKey;
    } cases[] = {
        {"no range", u"@/out/"_s, false, {}, 0, 0, u"00000000"_s, u"99999999"_s},
        {"bad fields ignored without range",
         u"@/out"_s,
         false,
         {u"1800"_s, u"13"_s, u"40"_s, u"x"_s, {}, u"1"_s},
         0,
         0,
         u"00000000"_s,
         u"99999999"_s},
        {"empty folder", QString(), false, {}, StrId::FolderNameRequired, CExportDlg::kFolderId, {}, {}},
        {"blank folder", u"  "_s, false, {}, StrId::FolderNameRequired, CExportDlg::kFolderId, {}, {}},
        {"missing folder", u"@/missing"_s, false, {}, StrId::FolderNameInvalid, CExportDlg::kFolderId, {}, {}},
        {"a file", u"@/file.txt"_s, false, {}, StrId::FolderNameInvalid, CExportDlg::kFolderId, {}, {}},
        {"folder before range",
         u"@/missing"_s,
         true,
         {{}, u"1"_s},
         StrId::FolderNameInvalid,
         CExportDlg::kFolderId,
         {},
         {}},
        {"range on, empty", u"@/out"_s, true, {}, 0, 0, u"00000000"_s, u"99999999"_s},
        {"year to year and month",
         u"@/out"_s,
         true,
         {u"2024"_s, {}, {}, u"2024"_s, u"3"_s},
         0,
         0,
         u"20240000"_s,
         u"20240399"_s},
        {"full dates",
         u"@/out"_s,
         true,
         {u"2024"_s, u"2"_s, u"29"_s, u"2024"_s, u"12"_s, u"31"_s},
         0,
         0,
         u"20240229"_s,
         u"20241231"_s},
        {"only an end", u"@/out"_s, true, {{}, {}, {}, u"1999"_s}, 0, 0, u"00000000"_s,
         u"19999999"_s},
        {"from month without year",
         u"@/out"_s,
         true,
         {{}, u"1"_s},
         StrId::YearRequired,
         CExportDlg::kFromYearId,
         {},
         {}},
        {"to day without year",
         u"@/out"_s,
         true,
         {u"2024"_s, {}, {}, {}, {}, u"5"_s},
         StrId::YearRequired,
         CExportDlg::kToYearId,
         {},
         {}},
        {"from year 1899", u"@/out"_s, true, {u"1899"_s}, StrId::YearTooEarly, CExportDlg::kFromYearId, {}, {}},
        {"to year not a number",
         u"@/out"_s,
         true,
         {{}, {}, {}, u"abc"_s},
         StrId::YearTooEarly,
         CExportDlg::kToYearId,
         {},
         {}},
        {"from day without month",
         u"@/out"_s,
         true,
         {u"2024"_s, {}, u"1"_s},
         StrId::MonthRequired,
         CExportDlg::kFromMonthId,
         {},
         {}},
        {"to day without month",
         u"@/out"_s,
         true,
         {{}, {}, {}, u"2024"_s, {}, u"1"_s},
         StrId::MonthRequired,
         CExportDlg::kToMonthId,
         {},
         {}},
        {"from month 13",
         u"@/out"_s,
         true,
         {u"2024"_s, u"13"_s},
         StrId::MonthInvalid,
         CExportDlg::kFromMonthId,
         {},
         {}},
        {"to month 0",
         u"@/out"_s,
         true,
         {{}, {}, {}, u"2024"_s, u"0"_s},
         StrId::MonthInvalid,
         CExportDlg::kToMonthId,
         {},
         {}},
        {"from 2023-02-29",
         u"@/out"_s,
         true,
         {u"2023"_s, u"2"_s, u"29"_s},
         StrId::DayInvalid,
         CExportDlg::kFromDayId,
         {},
         {}},
        {"to day 0",
         u"@/out"_s,
         true,
         {{}, {}, {}, u"2024"_s, u"4"_s, u"0"_s},
         StrId::DayInvalid,
         CExportDlg::kToDayId,
         {},
         {}},
        {"to 2024-04-31",
         u"@/out"_s,
         true,
         {{}, {}, {}, u"2024"_s, u"4"_s, u"31"_s},
         StrId::DayInvalid,
         CExportDlg::kToDayId,
         {},
         {}},
        {"start checked before end",
         u"@/out"_s,
         true,
         {u"1800"_s, {}, {}, u"2024"_s, u"13"_s},
         StrId::YearTooEarly,
         CExportDlg::kFromYearId,
         {},
         {}},
        {"start after end",
         u"@/out"_s,
         true,
         {u"2024"_s, u"5"_s, {}, u"2024"_s, u"4"_s},
         StrId::StartAfterEnd,
         CExportDlg::kFromYearId,
         {},
         {}},
        {"same day", u"@/out"_s, true, {u"2024"_s, u"4"_s, u"1"_s, u"2024"_s, u"4"_s, u"1"_s}, 0,
         0, u"20240401"_s, u"20240401"_s},
    };
    // The cases show the order of checks: folder, then start before end. Within each side: a year
    // is required for a month or day, the year must be at least 1900 and numeric, a month is
    // required for a day, then the month is checked, then the day. Start after end comes last.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Settings are reset for each case so that the error path can compare against an exact
        // copy taken before OK.
        settings = CAppSettings();
        settings.exportLocation = u"/before"_s;
        const CAppSettings before = settings;
        // Drops messages left over from the previous case, so MessageIds holds only this case's
        // messages.
        ui.Clear();
        Open();
        Edit(CExportDlg::kFolderId)->setText(At(c.folder));
        // The fields are filled before the range box is ticked. A shorter list leaves the
        // remaining fields empty.
        for (size_t i = 0; i < c.fields.size(); ++i) Edit(kRangeFieldIds[i])->setText(c.fields[i]);
        SetChecked(CExportDlg::kRangeId, c.range);
        // Focus is moved away first, so the focus check below proves the dialog itself moved the
        // focus on error.
        Control<QPushButton>(CtrlId::Cancel)->setFocus();
        // Id 1 is the start (OK) button.
        Click(1);

        if (c.message == 0) {
            EXPECT_TRUE(ui.messages.empty());
            EXPECT_EQ(dlg->result(), QDialog::Accepted);
            EXPECT_FALSE(dlg->isVisible());
            // The folder is stored without a trailing slash, whether "@/out" or "@/out/" was
            // typed.
            EXPECT_EQ(dlg->Options().folder, root + u"/out"_s);
            EXPECT_EQ(dlg->Options().fromKey, c.fromKey);
            EXPECT_EQ(dlg->Options().toKey, c.toKey);
            EXPECT_EQ(settings.exportLocation, root + u"/out"_s);
        } else {
            EXPECT_EQ(ui.MessageIds(), std::vector<int>{c.message});
            EXPECT_EQ(ui.messages[0].icon, CUiPort::EIcon::Warning);
            EXPECT_TRUE(dlg->isVisible());
            EXPECT_NE(dlg->result(), QDialog::Accepted);
            // A rejected OK writes nothing into the settings.
            EXPECT_TRUE(settings == before);
            QLineEdit* field = Edit(c.focus);
            EXPECT_EQ(dlg->focusWidget(), field);
            // The offending field gets the focus with its whole text selected.
            EXPECT_EQ(field->selectedText(), field->text());
        }
    }
}

// Shift-JIS maps to MultiByte and UTF-16 to Utf16. OK is accepted even with neither target ticked.
TEST_F(ExportDlgTest, OkHandsTargetsAndEncodingToTheEngine) {
    const struct {
        bool bodies;
        bool attachments;
        bool utf16;
        EEncoding encoding;
    } cases[] = {
        {true, true, false, EEncoding::MultiByte},
        {true, false, true, EEncoding::Utf16},
        {false, true, false, EEncoding::MultiByte},
        {false, false, true, EEncoding::Utf16},  // nothing chosen: the command says 147
    };
    for (const auto& c : cases) {
        settings.exportLocation = root + u"/out"_s;
        Open();
        // Only the chosen encoding's radio button is checked explicitly.
        SetChecked(c.utf16 ? CExportDlg::kUtf16Id : CExportDlg::kShiftJisId, true);
        SetChecked(CExportDlg::kBodiesId, c.bodies);
        SetChecked(CExportDlg::kAttachmentsId, c.attachments);
        Click(1);
        ASSERT_EQ(dlg->result(), QDialog::Accepted);
        EXPECT_EQ(dlg->Options().withBodies, c.bodies);
        EXPECT_EQ(dlg->Options().withAttachments, c.attachments);
        EXPECT_EQ(dlg->Options().encoding, c.encoding);
    }
}

// After a warning the dialog stays open, and a second OK reads the fields afresh. From 2024-12
// gives 20241200; no end gives 99999999.
TEST_F(ExportDlgTest, OkAfterAnErrorTakesTheCorrectedInput) {
    settings.exportLocation = root + u"/out"_s;
    Open();
    SetChecked(CExportDlg::kRangeId, true);
    Edit(CExportDlg::kFromYearId)->setText(u"2024"_s);
    Edit(CExportDlg::kFromMonthId)->setText(u"13"_s);
    Click(1);
    EXPECT_EQ(ui.MessageIds(), std::vector<int>{StrId::MonthInvalid});
    ui.Clear();
    Edit(CExportDlg::kFromMonthId)->setText(u"12"_s);
    Click(1);
    EXPECT_TRUE(ui.messages.empty());
    ASSERT_EQ(dlg->result(), QDialog::Accepted);
    EXPECT_EQ(dlg->Options().fromKey, u"20241200"_s);
    EXPECT_EQ(dlg->Options().toKey, u"99999999"_s);
}

// Cancel validates nothing: a changed folder and the invalid year 1800 raise no warning. Options
// stay at their defaults, shown by an empty folder.
TEST_F(ExportDlgTest, CancelChangesNothing) {
    settings.exportLocation = root + u"/out"_s;
    const CAppSettings before = settings;
    Open();
    Edit(CExportDlg::kFolderId)->setText(root);
    SetChecked(CExportDlg::kRangeId, true);
    Edit(CExportDlg::kFromYearId)->setText(u"1800"_s);
    SetChecked(CExportDlg::kUtf16Id, true);
    // Id 2 is the cancel button.
    Click(2);
    EXPECT_EQ(dlg->result(), QDialog::Rejected);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_TRUE(settings == before);
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_TRUE(dlg->Options().folder.isEmpty());
}

// The field text is trimmed and its trailing slash dropped before it is passed as the start
// folder, so " root/out/" starts at root/out. The chosen folder is written back with one slash
// added.
TEST_F(ExportDlgTest, BrowseStartsAtTheFieldFolderAndShowsTheChoiceWithASlash) {
    Open();
    QLineEdit* folder = Edit(CExportDlg::kFolderId);
    folder->setText(u" "_s + root + u"/out/"_s);
    browseResult = root;
    Click(CExportDlg::kBrowseId);
    EXPECT_EQ(browseStart, root + u"/out"_s);
    EXPECT_EQ(browseTitle, u"フォルダの選択"_s);
    EXPECT_EQ(folder->text(), root + u'/');

    // The start folder now comes from the field's current text, root + "/", with the slash dropped
    // again.
    browseResult.clear();  // nothing chosen: the field keeps its text
    Click(CExportDlg::kBrowseId);
    EXPECT_EQ(browseStart, root);
    EXPECT_EQ(folder->text(), root + u'/');
    EXPECT_TRUE(ui.messages.empty());
}

// The input method is off for the edits while the dialog is shown. The folder field shows it is
// restored once the dialog is hidden.
TEST_F(ExportDlgTest, InputMethodOffWhileOpen) {
    Open();
    for (int id : {CExportDlg::kFolderId, CExportDlg::kFromYearId, CExportDlg::kToDayId}) {
        EXPECT_FALSE(Edit(id)->testAttribute(Qt::WA_InputMethodEnabled)) << id;
    }
    dlg->hide();
    EXPECT_TRUE(Edit(CExportDlg::kFolderId)->testAttribute(Qt::WA_InputMethodEnabled));
}

}  // namespace
