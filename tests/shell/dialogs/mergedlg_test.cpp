// The merge dialog by control number: the folder box with its five remembered folders, the
// checks of OK with the focus on the box, how the remembered folders move, the delete flag,
// the folder browser, Cancel.
#include "shell/dialogs/mergedlg.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include "core/resources/controlids.h"
#include "core/resources/stringids.h"
#include "core/settings/appsettings.h"
#include "tests/support/scriptedui.h"

using namespace Qt::StringLiterals;

namespace {

using History = std::array<QString, 5>;

// SetUp makes folders a to f and new, plus an empty file.txt, under a temporary folder. Hist fills
// the five history slots from the front and leaves the rest empty, and Open swaps browseFolder for
// a recording lambda.
class MergeDlgTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        root = tmp.path();
        for (const char* name : {"a", "b", "c", "d", "e", "f", "new"})
            ASSERT_TRUE(QDir(root).mkpath(QString::fromLatin1(name)));
        // A plain file, so a path naming it can be refused as not a folder.
        QFile file(Path("file.txt"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

    QString Path(const char* name) const { return root + u'/' + QString::fromLatin1(name); }
    // The history written with names: "" stays empty, "x/" keeps its slash.
    History Hist(std::initializer_list<const char*> names) const {
        History h;
        size_t i = 0;
        // An empty name leaves its slot empty; a name like a/ becomes root/a/ and keeps its slash.
        for (const char* n : names) h[i++] = *n ? Path(n) : QString();
        return h;
    }

    CMergeDlg& Open() {
        dlg = std::make_unique<CMergeDlg>(settings, ui);
        dlg->browseFolder = [this](const QString& start, const QString& title) {
            browseStart = start;
            browseTitle = title;
            return browseResult;
        };
        dlg->show();
        return *dlg;
    }

    QComboBox* Box() {
        auto* box = FindControl<QComboBox>(dlg.get(), CMergeDlg::kFolderId);
        EXPECT_NE(box, nullptr);
        return box;
    }
    QCheckBox* DeleteBox() {
        auto* box = FindControl<QCheckBox>(dlg.get(), CMergeDlg::kDeleteFromSourceId);
        EXPECT_NE(box, nullptr);
        return box;
    }
    void Click(int id) { FindControl<QPushButton>(dlg.get(), id)->click(); }

    QTemporaryDir tmp;
    QString root;
    CAppSettings settings;
    CScriptedUiPort ui;
    std::unique_ptr<CMergeDlg> dlg;
    QString browseStart;
    QString browseTitle;
    QString browseResult;
};

TEST_F(MergeDlgTest, ShowsTheLastFolderTheRememberedOnesAndTheDeleteFlag) {
    settings.mergeLocation = Path("b");
    settings.mergeLocationHist = Hist({"b", "", "a/", "", "c"});
    settings.mergeDaiartDelete = 1;
    Open();
    EXPECT_EQ(dlg->windowTitle(), u"日記データのマージ"_s);
    QComboBox* box = Box();
    // The last folder is shown with one slash appended.
    EXPECT_EQ(box->currentText(), Path("b") + u'/');
    ASSERT_EQ(box->count(), 3);  // empty entries are left out, each shown with one slash
    EXPECT_EQ(box->itemText(0), Path("b") + u'/');
    EXPECT_EQ(box->itemText(1), Path("a") + u'/');
    EXPECT_EQ(box->itemText(2), Path("c") + u'/');
    // A stored 1 checks the box.
    EXPECT_TRUE(DeleteBox()->isChecked());
    EXPECT_EQ(DeleteBox()->text(), u"マージした日記、添付ファイルはマージ元から削除する"_s);
    EXPECT_EQ(FindControl<QPushButton>(dlg.get(), CMergeDlg::kBrowseId)->text(), u"参照"_s);
    EXPECT_EQ(FindControl<QPushButton>(dlg.get(), CtrlId::Ok)->text(), u"開始"_s);
    EXPECT_EQ(FindControl<QPushButton>(dlg.get(), CtrlId::Cancel)->text(), u"キャンセル"_s);

    settings = CAppSettings();  // nothing remembered yet
    Open();
    // The box is empty with no entries, and the flag is unchecked.
    EXPECT_EQ(Box()->currentText(), QString());
    EXPECT_EQ(Box()->count(), 0);
    EXPECT_FALSE(DeleteBox()->isChecked());
}

TEST_F(MergeDlgTest, OkChecksTheFolder) {
    // Blanks at both ends and any trailing slashes or backslashes are dropped. An empty or blank
    // entry is refused with its message, and so is a path that is missing or names a file.
    const struct {
        const char* name;
        QString typed;  // "@" stands for the temporary folder
        int message;    // 0: accepted
        QString folder;
    } cases[] = {
        {"padded, slashes", u"  @/a// "_s, 0, u"@/a"_s},
        {"backslashes", u"@/a\\\\"_s, 0, u"@/a"_s},
        {"empty", QString(), StrId::FolderNameRequired, {}},
        {"blanks", u" \t "_s, StrId::FolderNameRequired, {}},
        {"missing", u"@/missing"_s, StrId::FolderNameInvalid, {}},
        {"a file", u"@/file.txt/"_s, StrId::FolderNameInvalid, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        settings = CAppSettings();
        settings.mergeLocation = Path("b");
        settings.mergeLocationHist = Hist({"b", "c"});
        const CAppSettings before = settings;
        ui.Clear();
        Open();
        QString typed = c.typed;
        // replace works on the copy, so the table keeps its @.
        Box()->setEditText(typed.replace(u'@', root));
        // Focus is moved away first, so a refusal must put it back on the box itself.
        FindControl<QPushButton>(dlg.get(), CtrlId::Cancel)->setFocus();
        Click(1);
        if (c.message == 0) {
            QString folder = c.folder;
            folder.replace(u'@', root);
            EXPECT_TRUE(ui.messages.empty());
            EXPECT_EQ(dlg->result(), QDialog::Accepted);
            EXPECT_FALSE(dlg->isVisible());
            EXPECT_EQ(dlg->Choice().folder, folder);
            EXPECT_EQ(settings.mergeLocation, folder);
        } else {
            // A refusal shows one warning, keeps the dialog open and writes nothing. It also puts
            // the focus on the box or its edit, with the whole text selected.
            EXPECT_EQ(ui.MessageIds(), std::vector<int>{c.message});
            EXPECT_EQ(ui.messages[0].icon, CUiPort::EIcon::Warning);
            EXPECT_TRUE(dlg->isVisible());
            EXPECT_NE(dlg->result(), QDialog::Accepted);
            EXPECT_TRUE(settings == before);
            QWidget* focus = dlg->focusWidget();
            EXPECT_TRUE(focus == Box() || Box()->isAncestorOf(focus));
            EXPECT_EQ(Box()->lineEdit()->selectedText(), Box()->currentText());
        }
    }
}

TEST_F(MergeDlgTest, ChosenFolderMovesToTheTopOfTheFive) {
    // The chosen folder moves to slot 0 and the entries above it shift down one, while a folder
    // not yet listed pushes out the fifth. Slashes are dropped: a, b/, c with b chosen becomes b,
    // a, c.
    const struct {
        const char* name;
        History before;
        int pick;         // index of the list entry chosen; -1: `typed` is typed
        const char* typed;
        History after;
    } cases[] = {
        {"first stays first", Hist({"a", "b", "c", "d", "e"}), 0, "", Hist({"a", "b", "c", "d", "e"})},
        {"third moves up", Hist({"a", "b", "c", "d", "e"}), 2, "", Hist({"c", "a", "b", "d", "e"})},
        {"last moves up", Hist({"a", "b", "c", "d", "e"}), 4, "", Hist({"e", "a", "b", "c", "d"})},
        {"typed entry of the list", Hist({"a", "b", "c", "d", "e"}), -1, "d",
         Hist({"d", "a", "b", "c", "e"})},
        {"new folder drops the oldest", Hist({"a", "b", "c", "d", "e"}), -1, "new",
         Hist({"new", "a", "b", "c", "d"})},
        {"new folder, list not full", Hist({"a", "b"}), -1, "new", Hist({"new", "a", "b"})},
        {"new folder, empty list", Hist({}), -1, "new", Hist({"new"})},
        {"entry kept with a slash", Hist({"a", "b/", "c"}), 1, "", Hist({"b", "a", "c"})},
        {"typed with a slash, kept without", Hist({"a", "b", "c"}), -1, "c/",
         Hist({"c", "a", "b"})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        settings = CAppSettings();
        settings.mergeLocationHist = c.before;
        Open();
        // Picking by index chooses the entry as the box shows it, with its slash.
        if (c.pick >= 0)
            Box()->setCurrentIndex(c.pick);
        else
            Box()->setEditText(Path(c.typed));
        Click(1);
        ASSERT_EQ(dlg->result(), QDialog::Accepted);
        EXPECT_EQ(settings.mergeLocationHist, c.after);
        // The setting and Choice both take the new first entry.
        EXPECT_EQ(settings.mergeLocation, c.after[0]);
        EXPECT_EQ(dlg->Choice().folder, c.after[0]);
    }
}

TEST_F(MergeDlgTest, OkTakesTheDeleteFlag) {
    const struct {
        int stored;
        bool checked;
    } cases[] = {{0, false}, {0, true}, {1, false}, {1, true}};
    // Settings are not reset between cases; mergeLocation is set each time to the existing folder
    // a so OK passes its check.
    for (const auto& c : cases) {
        settings.mergeDaiartDelete = c.stored;
        settings.mergeLocation = Path("a");
        Open();
        DeleteBox()->setChecked(c.checked);
        Click(1);
        ASSERT_EQ(dlg->result(), QDialog::Accepted);
        EXPECT_EQ(dlg->Choice().deleteFromSource, c.checked);
        // The check box alone decides: 1 when checked and 0 when not, whatever was stored.
        EXPECT_EQ(settings.mergeDaiartDelete, c.checked ? 1 : 0);
    }
}

TEST_F(MergeDlgTest, CancelChangesNothing) {
    settings.mergeLocation = Path("a");
    settings.mergeLocationHist = Hist({"a", "b", "c", "d", "e"});
    const CAppSettings before = settings;
    Open();
    // A different entry and flag are chosen before Cancel, so unchanged settings show that Cancel
    // discards them.
    Box()->setCurrentIndex(3);
    DeleteBox()->setChecked(true);
    Click(2);
    EXPECT_EQ(dlg->result(), QDialog::Rejected);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_TRUE(settings == before);
    EXPECT_TRUE(dlg->Choice().folder.isEmpty());
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(MergeDlgTest, BrowseStartsAtTheBoxFolderAndShowsTheChoiceWithASlash) {
    Open();
    Box()->setEditText(u" "_s + Path("a") + u"//"_s);
    browseResult = Path("f");
    FindControl<QPushButton>(dlg.get(), CMergeDlg::kBrowseId)->click();
    // The browser starts at the box text, trimmed and without its trailing slashes.
    EXPECT_EQ(browseStart, Path("a"));
    EXPECT_EQ(browseTitle, u"フォルダの選択"_s);
    // The choice is shown with one slash, and an empty result leaves it there.
    EXPECT_EQ(Box()->currentText(), Path("f") + u'/');
    browseResult.clear();
    FindControl<QPushButton>(dlg.get(), CMergeDlg::kBrowseId)->click();
    EXPECT_EQ(Box()->currentText(), Path("f") + u'/');
    Click(1);
    // OK drops the shown slash again.
    EXPECT_EQ(dlg->Choice().folder, Path("f"));
}

TEST_F(MergeDlgTest, InputMethodOffWhileOpen) {
    Open();
    QLineEdit* edit = Box()->lineEdit();
    // Input methods are off on the box's edit while the dialog shows, and back on after hide.
    EXPECT_FALSE(edit->testAttribute(Qt::WA_InputMethodEnabled));
    dlg->hide();
    EXPECT_TRUE(edit->testAttribute(Qt::WA_InputMethodEnabled));
}

}  // namespace
