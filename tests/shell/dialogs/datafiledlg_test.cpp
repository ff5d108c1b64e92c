// The data settings dialog by control number: what it shows, the checks and writes of OK,
// the folder histories, the folder browser and opening folders, Cancel.
#include "shell/dialogs/datafiledlg.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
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

using EIcon = CUiPort::EIcon;

// Fixture for the data settings tests: SetUp creates folders a to e for the histories, data and
// backup as valid targets, program as the program folder and file.txt as a plain file; Open
// rebuilds the dialog on settings at each call.
class DataFileDlgTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        root = tmp.path();
        for (const char* name : {"program", "data", "backup", "a", "b", "c", "d", "e"})
            ASSERT_TRUE(QDir(root).mkpath(QString::fromLatin1(name)));
        // A plain file, used where a path exists but is not a folder.
        QFile file(Path("file.txt"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

    // Joins root and a name with one slash, e.g. Path("data") is root + "/data"; cases written
    // with @ reach the same paths by replacing it with root.
    QString Path(const char* name) const { return root + u'/' + QString::fromLatin1(name); }

    // Builds and shows the dialog on the current settings, with seams that record calls.
    CDataFileDlg& Open() {
        // The openFolder seam records every folder the dialog asks to open and answers
        // openSucceeds as read at call time, so a case can script a failing open; browseFolder
        // records its start and title and returns browseResult.
        dlg = std::make_unique<CDataFileDlg>(settings, Path("program"), ui);
        dlg->openFolder = [this](const QString& folder) {
            opened.push_back(folder);
            return openSucceeds;
        };
        dlg->browseFolder = [this](const QString& start, const QString& title) {
            browseStart = start;
            browseTitle = title;
            return browseResult;
        };
        dlg->show();
        return *dlg;
    }

    // EXPECT_NE streams the id, so a missing control is reported by its number.
    template <class T>
    T* Control(int id) {
        T* control = FindControl<T>(dlg.get(), id);
        EXPECT_NE(control, nullptr) << id;
        return control;
    }
    QComboBox* Box(int id) { return Control<QComboBox>(id); }
    // Takes any QAbstractButton, so the same helper presses push buttons, radios and check boxes.
    void Click(int id) { Control<QAbstractButton>(id)->click(); }
    void Choose(int radioId) { Control<QRadioButton>(radioId)->setChecked(true); }

    QTemporaryDir tmp;
    QString root;
    CAppSettings settings;
    CScriptedUiPort ui;
    std::unique_ptr<CDataFileDlg> dlg;
    // Grows by one per call of the openFolder seam; the OpenFolder test clears it per case.
    std::vector<QString> opened;
    bool openSucceeds = true;
    QString browseStart;
    QString browseTitle;
    QString browseResult;
};

// A locationDefault of 0 checks the below-folder radio and 1 the program-folder radio; the check
// boxes follow the 0 and 1 of their settings. Only the non-empty history slots are listed, in
// their order.
TEST_F(DataFileDlgTest, ShowsTheSettings) {
    settings.fileLocationDefault = 0;
    settings.fileLocation = Path("data");
    settings.fileLocationHist = {Path("a"), Path("b"), QString(), Path("d"), QString()};
    settings.backupLocationDefault = 1;
    settings.backupLocation = QString();
    settings.backupLocationHist = {Path("e")};
    settings.backupAutoBackup = 0;
    settings.backupOnceDay = 1;
    settings.backupWeekday = 0;
    Open();

    EXPECT_EQ(dlg->windowTitle(), u"日記データの設定"_s);
    for (int id : {CDataFileDlg::kDataProgramFolderId, CDataFileDlg::kBackupProgramFolderId})
        EXPECT_EQ(Control<QRadioButton>(id)->text(), u"アプリと同じフォルダ"_s);
    EXPECT_EQ(Control<QRadioButton>(CDataFileDlg::kDataBelowFolderId)->text(), u"下記フォルダ"_s);
    EXPECT_FALSE(Control<QRadioButton>(CDataFileDlg::kDataProgramFolderId)->isChecked());
    EXPECT_TRUE(Control<QRadioButton>(CDataFileDlg::kDataBelowFolderId)->isChecked());
    EXPECT_TRUE(Control<QRadioButton>(CDataFileDlg::kBackupProgramFolderId)->isChecked());
    EXPECT_FALSE(Control<QRadioButton>(CDataFileDlg::kBackupBelowFolderId)->isChecked());

    QComboBox* data = Box(CDataFileDlg::kDataFolderId);
    EXPECT_EQ(data->currentText(), Path("data") + u'/');  // with a trailing slash
    ASSERT_EQ(data->count(), 3);                          // the empty entries are not listed
    EXPECT_EQ(data->itemText(0), Path("a"));
    EXPECT_EQ(data->itemText(1), Path("b"));
    EXPECT_EQ(data->itemText(2), Path("d"));
    QComboBox* backup = Box(CDataFileDlg::kBackupFolderId);
    // An empty location is shown empty, with no slash added.
    EXPECT_EQ(backup->currentText(), QString());
    ASSERT_EQ(backup->count(), 1);
    EXPECT_EQ(backup->itemText(0), Path("e"));

    EXPECT_FALSE(Control<QCheckBox>(CDataFileDlg::kAutoBackupId)->isChecked());
    EXPECT_TRUE(Control<QCheckBox>(CDataFileDlg::kOnceADayId)->isChecked());
    EXPECT_FALSE(Control<QCheckBox>(CDataFileDlg::kWeekdayId)->isChecked());
    EXPECT_EQ(Control<QCheckBox>(CDataFileDlg::kAutoBackupId)->text(),
              u"起動時にバックアップを作成"_s);
    EXPECT_EQ(Control<QPushButton>(CDataFileDlg::kDataOpenId)->text(), u"フォルダを開く"_s);
    EXPECT_EQ(Control<QPushButton>(CDataFileDlg::kBackupBrowseId)->text(), u"参照"_s);
    EXPECT_EQ(Control<QPushButton>(CtrlId::Cancel)->text(), u"キャンセル"_s);
}

// OK with one folder box set up per case; the other box stays on the program folder.
TEST_F(DataFileDlgTest, OkChecksTheFolderOfTheBelowFolderChoice) {
    // Data and backup follow the same rules: with the below-folder radio the text is trimmed of
    // blanks and trailing slashes or backslashes and must name an existing folder; with the
    // program-folder radio no check is made, yet the trimmed text is still stored, e.g. "
    // @/missing/ " becomes "@/missing" with locationDefault 1.
    enum class EBox { Data, Backup };
    const struct {
        const char* name;
        EBox which;
        bool below;      // "下記フォルダ" chosen
        QString typed;   // "@" stands for the temporary folder
        int message;     // 0: accepted
        QString stored;  // the setting after an accepted OK
    } cases[] = {
        {"padded with two slashes", EBox::Data, true, u"  @/data// "_s, 0, u"@/data"_s},
        {"backslashes", EBox::Data, true, u"@/data\\\\"_s, 0, u"@/data"_s},
        {"empty", EBox::Data, true, QString(), StrId::FolderNameRequired, {}},
        {"blanks only", EBox::Data, true, u"   "_s, StrId::FolderNameRequired, {}},
        {"missing", EBox::Data, true, u"@/missing/"_s, StrId::FolderNameInvalid, {}},
        {"a file", EBox::Data, true, u"@/file.txt"_s, StrId::FolderNameInvalid, {}},
        {"program folder, missing", EBox::Data, false, u" @/missing/ "_s, 0, u"@/missing"_s},
        {"program folder, empty", EBox::Data, false, QString(), 0, QString()},
        {"backup padded", EBox::Backup, true, u"\t@/backup/"_s, 0, u"@/backup"_s},
        {"backup empty", EBox::Backup, true, QString(), StrId::FolderNameRequired, {}},
        {"backup missing", EBox::Backup, true, u"@/nowhere"_s, StrId::FolderNameInvalid, {}},
        {"backup program folder", EBox::Backup, false, u"@/nowhere"_s, 0, u"@/nowhere"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        settings = CAppSettings();
        // A full five-slot history, so an accepted new folder shows both the new first entry and
        // the old first pushed to second.
        settings.fileLocationHist = {u"/h1"_s, u"/h2"_s, u"/h3"_s, u"/h4"_s, u"/h5"_s};
        settings.backupLocationHist = {u"/k1"_s};
        const CAppSettings before = settings;
        ui.Clear();
        Open();
        const bool data = c.which == EBox::Data;
        const int boxId = data ? CDataFileDlg::kDataFolderId : CDataFileDlg::kBackupFolderId;
        // Without this the box stays on the program-folder radio, as the cases with below false
        // expect locationDefault 1 without choosing anything.
        if (c.below)
            Choose(data ? CDataFileDlg::kDataBelowFolderId : CDataFileDlg::kBackupBelowFolderId);
        QString typed = c.typed;
        Box(boxId)->setEditText(typed.replace(u'@', root));
        // Focus is put on OK first, so the focus checks below prove the dialog moves it to the
        // refused box.
        Control<QPushButton>(CtrlId::Ok)->setFocus();
        Click(1);

        QString stored = c.stored;
        stored.replace(u'@', root);
        if (c.message == 0) {
            EXPECT_TRUE(ui.messages.empty());
            EXPECT_EQ(dlg->result(), QDialog::Accepted);
            EXPECT_FALSE(dlg->isVisible());
            const QString& location = data ? settings.fileLocation : settings.backupLocation;
            const int locationDefault =
                data ? settings.fileLocationDefault : settings.backupLocationDefault;
            const auto& history = data ? settings.fileLocationHist : settings.backupLocationHist;
            const auto& oldHistory = data ? before.fileLocationHist : before.backupLocationHist;
            EXPECT_EQ(location, stored);
            EXPECT_EQ(locationDefault, c.below ? 0 : 1);
            // An empty stored folder leaves the history untouched; any other goes to the front.
            if (stored.isEmpty()) {
                EXPECT_EQ(history, oldHistory);
            } else {
                EXPECT_EQ(history[0], stored);
                EXPECT_EQ(history[1], oldHistory[0]);
            }
        } else {
            EXPECT_EQ(ui.MessageIds(), std::vector<int>{c.message});
            EXPECT_EQ(ui.messages[0].icon, EIcon::Warning);
            EXPECT_TRUE(dlg->isVisible());
            EXPECT_NE(dlg->result(), QDialog::Accepted);
            // A refusal writes nothing at all, neither the other box nor the radios.
            EXPECT_TRUE(settings == before);
            QComboBox* box = Box(boxId);
            QWidget* focus = dlg->focusWidget();
            // The focus may land on the combo box or on its inner line edit, so either is
            // accepted.
            EXPECT_TRUE(focus == box || box->isAncestorOf(focus));
            // The whole text is selected, ready to be typed over.
            EXPECT_EQ(box->lineEdit()->selectedText(), box->currentText());
        }
    }
}

// The data folder is checked before the backup folder and only the first failure is reported: the
// empty backup text goes unmentioned until the data folder passes.
TEST_F(DataFileDlgTest, OkStopsAtTheFirstBadFolder) {
    Open();
    Choose(CDataFileDlg::kDataBelowFolderId);
    Choose(CDataFileDlg::kBackupBelowFolderId);
    Box(CDataFileDlg::kDataFolderId)->setEditText(Path("missing"));
    Box(CDataFileDlg::kBackupFolderId)->setEditText(QString());
    Click(1);
    EXPECT_EQ(ui.MessageIds(), std::vector<int>{StrId::FolderNameInvalid});

    // With the data folder corrected, the backup folder is next.
    ui.Clear();
    Box(CDataFileDlg::kDataFolderId)->setEditText(Path("data"));
    Click(1);
    EXPECT_EQ(ui.MessageIds(), std::vector<int>{StrId::FolderNameRequired});
    QWidget* focus = dlg->focusWidget();
    QComboBox* backup = Box(CDataFileDlg::kBackupFolderId);
    EXPECT_TRUE(focus == backup || backup->isAncestorOf(focus));

    ui.Clear();
    // The trailing slash is dropped on storing, as the final checks show.
    Box(CDataFileDlg::kBackupFolderId)->setEditText(Path("backup") + u'/');
    Click(1);
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
    EXPECT_EQ(settings.fileLocation, Path("data"));
    EXPECT_EQ(settings.backupLocation, Path("backup"));
}

// Each check box is written as 1 or 0, each program-folder radio as locationDefault 1 and each
// below-folder radio as 0; both locations are preset to existing folders so the below-folder
// choices pass their check.
TEST_F(DataFileDlgTest, OkWritesTheCheckBoxesAndRadios) {
    const struct {
        bool auto_, onceADay, weekday, dataProgram, backupProgram;
    } cases[] = {
        {true, false, true, true, false},
        {false, true, false, false, true},
        {false, false, false, false, false},
        {true, true, true, true, true},
    };
    for (const auto& c : cases) {
        settings = CAppSettings();
        settings.fileLocation = Path("data");
        settings.backupLocation = Path("backup");
        Open();
        Control<QCheckBox>(CDataFileDlg::kAutoBackupId)->setChecked(c.auto_);
        Control<QCheckBox>(CDataFileDlg::kOnceADayId)->setChecked(c.onceADay);
        Control<QCheckBox>(CDataFileDlg::kWeekdayId)->setChecked(c.weekday);
        Choose(c.dataProgram ? CDataFileDlg::kDataProgramFolderId
                             : CDataFileDlg::kDataBelowFolderId);
        Choose(c.backupProgram ? CDataFileDlg::kBackupProgramFolderId
                               : CDataFileDlg::kBackupBelowFolderId);
        Click(1);
        ASSERT_EQ(dlg->result(), QDialog::Accepted);
        EXPECT_EQ(settings.backupAutoBackup, c.auto_ ? 1 : 0);
        EXPECT_EQ(settings.backupOnceDay, c.onceADay ? 1 : 0);
        EXPECT_EQ(settings.backupWeekday, c.weekday ? 1 : 0);
        EXPECT_EQ(settings.fileLocationDefault, c.dataProgram ? 1 : 0);
        EXPECT_EQ(settings.backupLocationDefault, c.backupProgram ? 1 : 0);
    }
}

// Picking history entry c moves it to the front and shifts a and b down with no duplicate, giving
// c a b d e; the new backup folder, typed with a slash and a blank, is trimmed and pushed in
// front, and e falls off the end of the five slots.
TEST_F(DataFileDlgTest, ChosenHistoryEntryMovesToTheTop) {
    settings.fileLocationDefault = 0;
    settings.fileLocation = Path("a");
    settings.fileLocationHist = {Path("a"), Path("b"), Path("c"), Path("d"), Path("e")};
    settings.backupLocationDefault = 0;
    settings.backupLocation = Path("a");
    settings.backupLocationHist = {Path("a"), Path("b"), Path("c"), Path("d"), Path("e")};
    Open();
    Box(CDataFileDlg::kDataFolderId)->setCurrentIndex(2);                       // the third entry
    Box(CDataFileDlg::kBackupFolderId)->setEditText(Path("backup") + u"/ "_s);  // a new one
    Click(1);
    ASSERT_EQ(dlg->result(), QDialog::Accepted);
    EXPECT_EQ(settings.fileLocation, Path("c"));
    EXPECT_EQ(settings.fileLocationHist,
              (std::array<QString, 5>{Path("c"), Path("a"), Path("b"), Path("d"), Path("e")}));
    EXPECT_EQ(settings.backupLocation, Path("backup"));
    EXPECT_EQ(settings.backupLocationHist,
              (std::array<QString, 5>{Path("backup"), Path("a"), Path("b"), Path("c"), Path("d")}));
}

// Cancel writes nothing even after both radios, both boxes and two check boxes were changed to
// values that OK would accept.
TEST_F(DataFileDlgTest, CancelChangesNothing) {
    settings.fileLocationHist = {Path("a")};
    const CAppSettings before = settings;
    Open();
    Choose(CDataFileDlg::kDataBelowFolderId);
    Choose(CDataFileDlg::kBackupBelowFolderId);
    Box(CDataFileDlg::kDataFolderId)->setEditText(Path("data"));
    Box(CDataFileDlg::kBackupFolderId)->setEditText(Path("backup"));
    Control<QCheckBox>(CDataFileDlg::kAutoBackupId)->setChecked(false);
    Control<QCheckBox>(CDataFileDlg::kWeekdayId)->setChecked(false);
    Click(2);
    EXPECT_EQ(dlg->result(), QDialog::Rejected);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_TRUE(settings == before);
    EXPECT_TRUE(ui.messages.empty());
}

// Each press first shows the information message about closing the program, then: with the
// program-folder radio the program folder is opened whatever is typed; otherwise the trimmed text
// must name an existing folder, an empty text also giving FolderNameInvalid, and nothing is opened
// on refusal. A failed open adds FolderCannotOpen after the attempt. The dialog stays open in
// every case.
TEST_F(DataFileDlgTest, OpenFolder) {
    const struct {
        const char* name;
        int buttonId;
        bool program;
        QString typed;  // "@" stands for the temporary folder
        bool openSucceeds;
        std::vector<int> messages;
        QString opened;  // empty: nothing opened
    } cases[] = {
        {"data, program folder",
         CDataFileDlg::kDataOpenId,
         true,
         u"@/missing"_s,
         true,
         {StrId::CloseProgramFirst},
         u"@/program"_s},
        {"data, typed folder",
         CDataFileDlg::kDataOpenId,
         false,
         u" @/data// "_s,
         true,
         {StrId::CloseProgramFirst},
         u"@/data"_s},
        {"data, missing", CDataFileDlg::kDataOpenId, false, u"@/missing"_s, true, {StrId::CloseProgramFirst, StrId::FolderNameInvalid}, {}},
        {"data, empty", CDataFileDlg::kDataOpenId, false, QString(), true, {StrId::CloseProgramFirst, StrId::FolderNameInvalid}, {}},
        {"data, shell fails",
         CDataFileDlg::kDataOpenId,
         false,
         u"@/data"_s,
         false,
         {StrId::CloseProgramFirst, StrId::FolderCannotOpen},
         u"@/data"_s},
        {"backup, program folder fails",
         CDataFileDlg::kBackupOpenId,
         true,
         QString(),
         false,
         {StrId::CloseProgramFirst, StrId::FolderCannotOpen},
         u"@/program"_s},
        {"backup, typed folder",
         CDataFileDlg::kBackupOpenId,
         false,
         u"@/backup\\"_s,
         true,
         {StrId::CloseProgramFirst},
         u"@/backup"_s},
        {"backup, a file",
         CDataFileDlg::kBackupOpenId,
         false,
         u"@/file.txt"_s,
         true,
         {StrId::CloseProgramFirst, StrId::FolderNameInvalid},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ui.Clear();
        // The recorder and the message list are shared by all cases, so both are emptied first.
        opened.clear();
        openSucceeds = c.openSucceeds;
        Open();
        const bool data = c.buttonId == CDataFileDlg::kDataOpenId;
        Choose(data ? (c.program ? CDataFileDlg::kDataProgramFolderId
                                 : CDataFileDlg::kDataBelowFolderId)
                    : (c.program ? CDataFileDlg::kBackupProgramFolderId
                                 : CDataFileDlg::kBackupBelowFolderId));
        QString typed = c.typed;
        Box(data ? CDataFileDlg::kDataFolderId : CDataFileDlg::kBackupFolderId)
            ->setEditText(typed.replace(u'@', root));
        Click(c.buttonId);

        EXPECT_EQ(ui.MessageIds(), c.messages);
        // Fatal here so that messages[0] is never read on an empty list.
        ASSERT_FALSE(ui.messages.empty());
        EXPECT_EQ(ui.messages[0].icon, EIcon::Information);
        EXPECT_EQ(ui.messages[0].text,
                  u"データファイルを操作する際はルミヴェインを終了してください。"_s);
        for (size_t i = 1; i < ui.messages.size(); ++i)
            EXPECT_EQ(ui.messages[i].icon, EIcon::Warning);
        QString expected = c.opened;
        expected.replace(u'@', root);
        // At most one folder is opened per press.
        EXPECT_EQ(opened,
                  expected.isEmpty() ? std::vector<QString>{} : std::vector<QString>{expected});
        EXPECT_TRUE(dlg->isVisible());
    }
}

// The browser starts at the box text trimmed of blanks and its trailing slash; the chosen folder
// replaces the text as returned, with no slash added.
TEST_F(DataFileDlgTest, BrowseStartsAtTheBoxFolderAndReplacesItsText) {
    Open();
    QComboBox* data = Box(CDataFileDlg::kDataFolderId);
    data->setEditText(u" "_s + Path("data") + u"/"_s);
    browseResult = Path("a");
    Click(CDataFileDlg::kDataBrowseId);
    EXPECT_EQ(browseStart, Path("data"));
    EXPECT_EQ(browseTitle, u"フォルダの選択"_s);
    EXPECT_EQ(data->currentText(), Path("a"));

    // Nothing chosen: the box keeps its text.
    QComboBox* backup = Box(CDataFileDlg::kBackupFolderId);
    backup->setEditText(Path("backup"));
    browseResult.clear();
    // An empty answer leaves the backup box as typed and does not touch the data box.
    Click(CDataFileDlg::kBackupBrowseId);
    EXPECT_EQ(browseStart, Path("backup"));
    EXPECT_EQ(backup->currentText(), Path("backup"));
    EXPECT_EQ(data->currentText(), Path("a"));
    EXPECT_TRUE(ui.messages.empty());
}

// The input method is off on the box's line edit while the dialog is shown, on again when hidden,
// and off again when shown anew.
TEST_F(DataFileDlgTest, InputMethodOffWhileOpen) {
    Open();
    QLineEdit* edit = Box(CDataFileDlg::kDataFolderId)->lineEdit();
    EXPECT_FALSE(edit->testAttribute(Qt::WA_InputMethodEnabled));
    dlg->hide();
    EXPECT_TRUE(edit->testAttribute(Qt::WA_InputMethodEnabled));
    dlg->show();
    EXPECT_FALSE(edit->testAttribute(Qt::WA_InputMethodEnabled));
}

}  // namespace
