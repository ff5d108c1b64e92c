// The import dialog by control number: it starts from the last import, OK trims the folder
// and writes both settings, the folder browser and the other-software button with the page
// it opens, Cancel.
#include "shell/dialogs/importdlg.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "core/settings/appsettings.h"
#include "tests/support/webpagerecorder.h"

using namespace Qt::StringLiterals;

namespace {

using EEncoding = CTextEntryFile::EEncoding;

// Open builds the dialog over the fixture's settings and swaps browseFolder for a lambda. The
// lambda records its start folder and title and returns browseResult, so no real folder dialog
// appears.
class ImportDlgTest : public ::testing::Test {
protected:
    CImportDlg& Open(const CWebPages& pages = CWebPages()) {
        dlg = std::make_unique<CImportDlg>(settings, nullptr, pages);
        dlg->browseFolder = [this](const QString& start, const QString& title) {
            browseStart = start;
            browseTitle = title;
            return browseResult;
        };
        dlg->show();
        return *dlg;
    }

    template <class T>
    T* Control(int id) {
        T* control = FindControl<T>(dlg.get(), id);
        // EXPECT is used, not ASSERT, since ASSERT needs a void function; the id is streamed so a
        // missing control is named.
        EXPECT_NE(control, nullptr) << id;
        return control;
    }
    QLineEdit* Folder() { return Control<QLineEdit>(CImportDlg::kFolderId); }
    void Click(int id) { Control<QAbstractButton>(id)->click(); }

    CAppSettings settings;
    std::unique_ptr<CImportDlg> dlg;
    QString browseStart;
    QString browseTitle;
    QString browseResult;
    CWebPageRecorder pages;  // no browser starts
};

TEST_F(ImportDlgTest, StartsFromTheLastImport) {
    // importTextKind 1 selects UTF-16, while 0 and the unknown 7 select Shift-JIS. The folder
    // shows as stored, trailing slash and all.
    const struct {
        QString location;
        int textKind;
        bool utf16;
    } cases[] = {
        {u"/home/u/export"_s, 0, false},
        {u"/home/u/export/"_s, 1, true},
        {QString(), 1, true},
        {u"/x"_s, 7, false},  // an unknown kind reads as Shift-JIS
    };
    for (const auto& c : cases) {
        settings.importLocation = c.location;
        settings.importTextKind = c.textKind;
        Open();
        EXPECT_EQ(dlg->windowTitle(), u"日記データのインポート"_s);
        EXPECT_EQ(Folder()->text(), c.location);
        EXPECT_EQ(Control<QRadioButton>(CImportDlg::kUtf16Id)->isChecked(), c.utf16);
        EXPECT_EQ(Control<QRadioButton>(CImportDlg::kShiftJisId)->isChecked(), !c.utf16);
        auto* rich = Control<QRadioButton>(CImportDlg::kRichTextId);
        // The rich-text choice exists under its id but is disabled and hidden.
        EXPECT_FALSE(rich->isEnabled());
        EXPECT_FALSE(rich->isVisible());
    }
    const struct {
        int id;
        QString caption;
    } captions[] = {
        {CImportDlg::kShiftJisId, u"マルチバイト(Shift-JIS)"_s},
        {CImportDlg::kUtf16Id, u"UNICODE(UTF-16)"_s},
        {CImportDlg::kOtherSoftwareId, u"他のソフトのデータをインポート"_s},
        {CImportDlg::kBrowseId, u"参照"_s},
        {1, u"開始"_s},
        {2, u"キャンセル"_s},
    };
    for (const auto& c : captions) EXPECT_EQ(Control<QAbstractButton>(c.id)->text(), c.caption);
}

// OK trims blanks at both ends only, and writes 1 to importTextKind for UTF-16 and 0 for
// Shift-JIS.
TEST_F(ImportDlgTest, OkTrimsTheFolderAndWritesTheSettings) {
    const struct {
        QString typed;
        bool utf16;
        QString folder;
        int textKind;
        EEncoding encoding;
    } cases[] = {
        {u"  /home/u/export \t"_s, false, u"/home/u/export"_s, 0, EEncoding::MultiByte},
        {u"/home/u/export/"_s, true, u"/home/u/export/"_s, 1, EEncoding::Utf16},
        {u"/a b/c "_s, true, u"/a b/c"_s, 1, EEncoding::Utf16},  // inner blanks stay
        {u"   "_s, false, QString(), 0, EEncoding::MultiByte},  // the command finds nothing
    };
    for (const auto& c : cases) {
        settings = CAppSettings();
        // Setting the other encoding first shows that OK writes the radio button's choice, not the
        // stored setting.
        settings.importTextKind = c.utf16 ? 0 : 1;  // the choice differs from the setting
        Open();
        Folder()->setText(c.typed);
        Control<QRadioButton>(c.utf16 ? CImportDlg::kUtf16Id : CImportDlg::kShiftJisId)
            ->setChecked(true);
        Click(1);
        ASSERT_EQ(dlg->result(), QDialog::Accepted);
        EXPECT_FALSE(dlg->isVisible());
        // Options carries the trimmed folder and the chosen encoding.
        EXPECT_EQ(dlg->Options().folder, c.folder);
        EXPECT_EQ(dlg->Options().encoding, c.encoding);
        EXPECT_EQ(settings.importLocation, c.folder);
        EXPECT_EQ(settings.importTextKind, c.textKind);
    }
}

TEST_F(ImportDlgTest, CancelChangesNothing) {
    settings.importLocation = u"/home/u/export"_s;
    settings.importTextKind = 0;
    const CAppSettings before = settings;
    Open();
    Folder()->setText(u"/elsewhere"_s);
    Control<QRadioButton>(CImportDlg::kUtf16Id)->setChecked(true);
    Click(2);
    EXPECT_EQ(dlg->result(), QDialog::Rejected);
    EXPECT_FALSE(dlg->isVisible());
    // Nothing is written, and Options keeps an empty folder after Cancel.
    EXPECT_TRUE(settings == before);
    EXPECT_TRUE(dlg->Options().folder.isEmpty());
}

TEST_F(ImportDlgTest, BrowseAndOtherSoftwareButton) {
    Open();
    Folder()->setText(u" /home/u/export/ "_s);
    browseResult = u"/home/u/old"_s;
    Click(CImportDlg::kBrowseId);
    // The browser starts at the box text, trimmed and without its trailing slash.
    EXPECT_EQ(browseStart, u"/home/u/export"_s);
    EXPECT_EQ(browseTitle, u"フォルダの選択"_s);
    EXPECT_EQ(Folder()->text(), u"/home/u/old"_s);
    browseResult.clear();
    // An empty result leaves the box text as it was.
    Click(CImportDlg::kBrowseId);
    EXPECT_EQ(Folder()->text(), u"/home/u/old"_s);

    // As the program shows it: with the pages of the build's product address.
    if (!CWebPages().HasPages()) {
        EXPECT_FALSE(Control<QPushButton>(CImportDlg::kOtherSoftwareId)->isVisible());
        return;
    }
    EXPECT_TRUE(pages.opened.isEmpty());
    Click(CImportDlg::kOtherSoftwareId);
    ASSERT_EQ(pages.opened.size(), 1);
    EXPECT_TRUE(pages.opened[0].toString().startsWith(CWebPages::BuiltProductUrl()));
    // Opening the page leaves the dialog open.
    EXPECT_TRUE(dlg->isVisible());
}

// The page is the product address with import/ appended, after adding a slash when the address
// lacks one; an empty address hides the button.
TEST_F(ImportDlgTest, OtherSoftwareButtonOpensThePageUnderTheProductAddressOrIsHidden) {
    const struct {
        QString product;
        QString page;  // empty: the button is hidden
    } cases[] = {
        {u"https://lumivane.example/"_s, u"https://lumivane.example/import/"_s},
        {u"https://maker.example/diary"_s, u"https://maker.example/diary/import/"_s},
        {QString(), QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.product.toStdString());
        pages.opened.clear();
        Open(CWebPages(c.product));
        auto* other = Control<QPushButton>(CImportDlg::kOtherSoftwareId);
        ASSERT_NE(other, nullptr);
        EXPECT_EQ(other->isVisible(), !c.page.isEmpty());
        if (c.page.isEmpty()) continue;
        other->click();
        EXPECT_EQ(pages.opened, QList<QUrl>{QUrl(c.page)});
        EXPECT_TRUE(dlg->isVisible());
    }
}

TEST_F(ImportDlgTest, InputMethodOffWhileOpen) {
    Open();
    // The folder box has input methods off while the dialog is shown, and back on once it is
    // hidden.
    EXPECT_FALSE(Folder()->testAttribute(Qt::WA_InputMethodEnabled));
    dlg->hide();
    EXPECT_TRUE(Folder()->testAttribute(Qt::WA_InputMethodEnabled));
}

}  // namespace
