// The old-version migration dialog by control number: it starts at the data folder, OK
// checks the folder and that it holds old data, the folder browser, Cancel.
#include "shell/dialogs/convertolddlg.h"

#include <gtest/gtest.h>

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

// Fixture for the tests below: SetUp lays out a temporary tree under root, and Open builds the
// dialog on settings with its folder browser replaced by a lambda that records its start and title
// and answers browseResult.
class ConvertOldDlgTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        root = tmp.path();
        // Each case of OkChecksTheFolderAndItsOldData names one of these folders; empty holds
        // nothing, so it is the plain no-old-data case.
        for (const char* name : {"program", "data", "empty", "current", "v31", "lower", "fake"})
            ASSERT_TRUE(QDir(root).mkpath(QString::fromLatin1(name)));
        // A plain file at the top, so typing its path tests a refusal of something that exists but
        // is no folder.
        Touch("file.txt");
        Touch("current/LumVan42.dat");  // the current store is no old data
        Touch("v31/LumVan31.dat");
        Touch("lower/lumvoria.mdb");                       // copied from a case-blind disk
        ASSERT_TRUE(QDir(root).mkpath(u"fake/LumVan40.dat"_s));  // a folder, not a file
    }

    // Opening for writing creates an empty file, closed when the QFile leaves scope; a failed
    // ASSERT here returns only from this helper, not from the test.
    void Touch(const char* name) {
        QFile file(root + u'/' + QString::fromLatin1(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // Replaces every @ with the temporary root, e.g. "@/v31" on root /tmp/x gives "/tmp/x/v31"; an
    // empty or null text stays empty, which is how the {} folders of refused cases compare.
    QString At(QString text) const { return text.replace(u'@', root); }

    CConvertOldDlg& Open() {
        // Each call builds a fresh dialog and the unique_ptr destroys the previous one, so no case
        // sees a dialog left from the last; the seam is set before show.
        dlg = std::make_unique<CConvertOldDlg>(settings, root + u"/program"_s, ui);
        dlg->browseFolder = [this](const QString& start, const QString& title) {
            browseStart = start;
            browseTitle = title;
            return browseResult;
        };
        dlg->show();
        return *dlg;
    }
    QLineEdit* Folder() {
        auto* edit = FindControl<QLineEdit>(dlg.get(), CConvertOldDlg::kFolderId);
        EXPECT_NE(edit, nullptr);
        return edit;
    }
    void Click(int id) { FindControl<QPushButton>(dlg.get(), id)->click(); }

    QTemporaryDir tmp;
    QString root;
    CAppSettings settings;
    CScriptedUiPort ui;
    std::unique_ptr<CConvertOldDlg> dlg;
    QString browseStart;
    QString browseTitle;
    QString browseResult;
};

// With fileLocationDefault 1 the field shows the program folder and ignores fileLocation; with 0
// it shows fileLocation with exactly one trailing slash, so "@/data" and "@/data/" both give
// "@/data/", and an empty location stays empty.
TEST_F(ConvertOldDlgTest, StartsAtTheDataFolder) {
    const struct {
        int locationDefault;
        QString location;
        QString shown;
    } cases[] = {
        {1, u"@/data"_s, u"@/program/"_s},  // the program folder, whatever FILE/LOCATION says
        {0, u"@/data"_s, u"@/data/"_s},
        {0, u"@/data/"_s, u"@/data/"_s},
        {0, QString(), QString()},
    };
    for (const auto& c : cases) {
        settings.fileLocationDefault = c.locationDefault;
        settings.fileLocation = At(c.location);
        Open();
        EXPECT_EQ(Folder()->text(), At(c.shown));
    }
    EXPECT_EQ(dlg->windowTitle(), u"旧バージョンデータの移行"_s);
    EXPECT_EQ(FindControl<QPushButton>(dlg.get(), CConvertOldDlg::kBrowseId)->text(), u"参照"_s);
    EXPECT_EQ(FindControl<QPushButton>(dlg.get(), CtrlId::Ok)->text(), u"開始"_s);
    EXPECT_EQ(FindControl<QPushButton>(dlg.get(), CtrlId::Cancel)->text(), u"キャンセル"_s);
}

// OK trims blanks, drops trailing slashes and backslashes, then requires an existing folder
// holding an old data file: the current store file does not count, nor does a folder named like an
// old file, while a lower-case old name does.
TEST_F(ConvertOldDlgTest, OkChecksTheFolderAndItsOldData) {
    const struct {
        const char* name;
        QString typed;  // "@" stands for the temporary folder
        int message;    // 0: accepted
        QString folder;
    } cases[] = {
        {"old store", u"@/v31"_s, 0, u"@/v31"_s},
        {"padded, slashes", u" \t@/v31\\\\// "_s, 0, u"@/v31"_s},
        {"old name in other case", u"@/lower/"_s, 0, u"@/lower"_s},
        {"empty", QString(), StrId::FolderNameRequired, {}},
        {"blanks", u"   "_s, StrId::FolderNameRequired, {}},
        {"missing", u"@/missing"_s, StrId::FolderNameInvalid, {}},
        {"a file", u"@/file.txt"_s, StrId::FolderNameInvalid, {}},
        {"no old data", u"@/empty"_s, StrId::NoOldData, {}},
        {"only the current store", u"@/current"_s, StrId::NoOldData, {}},
        {"old name on a folder", u"@/fake"_s, StrId::NoOldData, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        settings = CAppSettings();
        const CAppSettings before = settings;
        ui.Clear();
        Open();
        Folder()->setText(At(c.typed));
        // Focus starts on Cancel, so finding it on the field after a refusal shows the dialog
        // moved it there.
        FindControl<QPushButton>(dlg.get(), CtrlId::Cancel)->setFocus();
        Click(1);
        if (c.message == 0) {
            EXPECT_TRUE(ui.messages.empty());
            EXPECT_EQ(dlg->result(), QDialog::Accepted);
            EXPECT_FALSE(dlg->isVisible());
            EXPECT_EQ(dlg->Folder(), At(c.folder));
            // After acceptance the field is rewritten with one trailing slash, while Folder()
            // keeps none.
            EXPECT_EQ(Folder()->text(), At(c.folder) + u'/');
        } else {
            EXPECT_EQ(ui.MessageIds(), std::vector<int>{c.message});
            EXPECT_EQ(ui.messages[0].icon, CUiPort::EIcon::Warning);
            EXPECT_TRUE(dlg->isVisible());
            EXPECT_NE(dlg->result(), QDialog::Accepted);
            EXPECT_TRUE(dlg->Folder().isEmpty());
            EXPECT_EQ(Folder()->text(), At(c.typed));  // the field keeps what was typed
            EXPECT_EQ(dlg->focusWidget(), Folder());
            EXPECT_EQ(Folder()->selectedText(), Folder()->text());
        }
        EXPECT_TRUE(settings == before);  // the dialog writes no settings
    }
}

// A typed folder that would pass OK is dropped: Cancel leaves Folder() empty and shows no message.
TEST_F(ConvertOldDlgTest, CancelChoosesNothing) {
    settings.fileLocationDefault = 0;
    settings.fileLocation = root + u"/data"_s;
    const CAppSettings before = settings;
    Open();
    Folder()->setText(root + u"/v31"_s);
    Click(2);
    EXPECT_EQ(dlg->result(), QDialog::Rejected);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_TRUE(dlg->Folder().isEmpty());
    EXPECT_TRUE(settings == before);
    EXPECT_TRUE(ui.messages.empty());
}

// The browser starts at the field text without its trailing slash; a chosen folder is written back
// with one, and an empty answer leaves the field alone, so the second browse starts at v31.
TEST_F(ConvertOldDlgTest, BrowseStartsAtTheFieldFolder) {
    settings.fileLocationDefault = 0;
    settings.fileLocation = root + u"/data"_s;
    Open();
    browseResult = root + u"/v31"_s;
    Click(CConvertOldDlg::kBrowseId);
    EXPECT_EQ(browseStart, root + u"/data"_s);
    EXPECT_EQ(browseTitle, u"フォルダの選択"_s);
    EXPECT_EQ(Folder()->text(), root + u"/v31/"_s);
    browseResult.clear();
    Click(CConvertOldDlg::kBrowseId);
    EXPECT_EQ(browseStart, root + u"/v31"_s);
    EXPECT_EQ(Folder()->text(), root + u"/v31/"_s);
    Click(1);
    EXPECT_EQ(dlg->Folder(), root + u"/v31"_s);
}

// The field refuses the input method while the dialog is shown and gets it back once hidden.
TEST_F(ConvertOldDlgTest, InputMethodOffWhileOpen) {
    Open();
    EXPECT_FALSE(Folder()->testAttribute(Qt::WA_InputMethodEnabled));
    dlg->hide();
    EXPECT_TRUE(Folder()->testAttribute(Qt::WA_InputMethodEnabled));
}

}  // namespace
