// The picture pane in a real diary window of the running program: attaching (sorted drops,
// the 50 limit, the file dialog), the row's height, reordering with the body's links,
// deleting with and without renumbering, rotation with the sidebar's thumbnail, renaming,
// links, opening in the viewer, and the read-only rules; the menus' frame commands, copy and
// paste between entries, and the drop marker.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAction>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMenu>
#include <QMimeData>
#include <QUrl>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSplitter>
#include <QTest>

#include "core/pictures/picturefiles.h"
#include "core/resources/commandids.h"
#include "core/resources/stringids.h"
#include "core/settings/appsettings.h"
#include "shell/common/attachmentwork.h"
#include "shell/diary/childframe.h"
#include "shell/diary/diarydocuments.h"
#include "shell/diary/lumivanedoc.h"
#include "shell/diary/lumivaneview.h"
#include "shell/diary/pictureview.h"
#include "shell/diary/picviewerwnd.h"
#include "shell/dialogs/changefilenamedlg.h"
#include "shell/sidebar/daybar.h"
#include "core/calendar/yearindex.h"
#include "tests/support/picturemaker.h"
#include "tests/support/shellfixture.h"

namespace {

// Fixture for tests that run the whole program in a 1000x700 window. Store and Open both read
// m_app, so StartPane must run first in each test. Open, File, Picture and StoredNames let a test
// open a diary date, write source files to disk, make encoded pictures, and read back what the
// store holds for a date.
class PicturePane : public RunningAppFixture {
protected:
    // The fill callback goes to StartRunning along with the window size. Tests use it to seed the
    // store, and what it adds is already there when a window opens: FiftyAttachmentsAtMost sees 49
    // cells straight away.
    void StartPane(const std::function<void(CDiaryStore&)>& fill = {}) { StartRunning(fill, QSize(1000, 700)); }
    CDiaryStore& Store() { return m_app->Store(); }
    // Pending events are flushed before the lookup, so the document list already holds the new
    // frame. Returns null when OpenDiary fails, and each caller stops on that with ASSERT_TRUE.
    CChildFrame* Open(int y, int m, int d) {
        const bool opened = Frame().OpenDiary(y, m, d, true);
        Flush();
        return opened ? m_app->Documents()->Find(y, m, d) : nullptr;
    }
    // Writes the bytes under the "files" folder and returns the full path. Writing the same name
    // again overwrites the file. A failed open is only a non-fatal EXPECT, so the path is returned
    // either way.
    QString File(const QString& name, const QByteArray& bytes) {
        const QString path = Folder(QStringLiteral("files")) + u'/' + name;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    // Draws red and blue bands at the given size. The image is encoded as png when the name ends
    // in ".png" and as jpeg at quality 90 otherwise. The default 120x80 is the size
    // AttachWithTheDialogFromTheMenuCommand reads back.
    QString Picture(const QString& name, QSize size = QSize(120, 80)) {
        return File(name, PictureMaker::Encode(PictureMaker::Bands(size.width(), size.height(), {Qt::red, Qt::blue}),
                                               name.endsWith(QLatin1String(".png")) ? "png" : "jpeg", 90));
    }
    // Pairs are sorted by number first, so the result does not depend on the order ListAttachments
    // returns. For example, {(3,"c"),(1,"A")} gives "1:A", "3:c". Gaps left by a delete stay
    // visible, as in "1:1.txt", "3:3.txt".
    std::vector<QString> StoredNames(const CDateKey& key) {
        std::vector<std::pair<std::uint32_t, QString>> list;
        for (const CAttachmentHeader& h : Store().ListAttachments(key)) list.emplace_back(h.number, h.name);
        std::sort(list.begin(), list.end());
        std::vector<QString> names;
        for (auto& [n, name] : list) names.push_back(QString::number(n) + u':' + name);
        return names;
    }
    // The date most tests open; StoredNames(day) is checked against it.
    const CDateKey day = CDateKey::Day(2024, 4, 1);
};

}  // namespace

// The drop order is b, A, ｃ, but the numbers follow the sorted order A, b, ｃ. Upper and lower case
// do not split A from b.
TEST_F(PicturePane, DroppedFilesAreAttachedInSortedOrderAndTheRowAppears) {
    StartPane();
    CChildFrame* w = Open(2024, 4, 1);
    ASSERT_TRUE(w);
    // With no attachments, both the pane and the splitter's picture row have zero height.
    EXPECT_EQ(w->Pictures().PaneHeight(), 0);
    EXPECT_EQ(w->Splitter().sizes().value(CChildFrame::kPictureRow), 0);
    const QStringList dropped = {File(QStringLiteral("b.txt"), "b"), File(QStringLiteral("A.txt"), "a"),
                                 File(QStringLiteral("ｃ.txt"), "c")};
    // The return value is the count actually attached; compare 1 of 3 in FiftyAttachmentsAtMost.
    EXPECT_EQ(w->Doc().AttachDroppedFiles(dropped), 3);
    Flush();
    EXPECT_EQ(StoredNames(day), (std::vector<QString>{QStringLiteral("1:A.txt"), QStringLiteral("2:b.txt"),
                                                      QStringLiteral("3:ｃ.txt")}));
    ASSERT_EQ(w->Pictures().Count(), 3);
    // The first attachment brings the row up to kRowHeight, both in the pane and in the splitter.
    EXPECT_EQ(w->Pictures().PaneHeight(), CPictureView::kRowHeight);
    EXPECT_EQ(w->Splitter().sizes().value(CChildFrame::kPictureRow), CPictureView::kRowHeight);
    // Tooltips: a compressed attachment shows both sizes, a stored one its size, with commas.
    const CAttachmentHeader& a = w->Pictures().Attachment(0);
    // Even a one-byte text file is stored compressed. Its tooltip therefore shows the original
    // size 1 and the header's storedSize, each on its own CRLF-separated line.
    ASSERT_TRUE(a.compressed);
    EXPECT_EQ(w->Pictures().ToolTipOf(0), QStringLiteral("A.txt\r\n 圧縮前サイズ: 1 バイト\r\n 圧縮後サイズ: %1 バイト")
                                              .arg(a.storedSize));
    // 1234567 bytes of 'z' give a tooltip with a single size line, the form used when no
    // compressed size is shown. The number is grouped as 1,234,567.
    ASSERT_EQ(w->Doc().AttachFiles({File(QStringLiteral("big.zip"), QByteArray(1234567, 'z'))}), 1);
    ASSERT_EQ(w->Pictures().Count(), 4);
    EXPECT_EQ(w->Pictures().ToolTipOf(3), QStringLiteral("big.zip\r\n サイズ: 1,234,567 バイト"));
}

// 49 seeded attachments leave room for one more. Of x, y and z, only x.txt (the first in sorted
// order) is attached. A single TooManyAttachments message covers both refused files.
TEST_F(PicturePane, FiftyAttachmentsAtMost) {
    StartPane([this](CDiaryStore& store) {
        // Numbers 1 to 49 are given explicitly, so the next free number is 50.
        for (int i = 1; i <= 49; ++i) {
            const QString path = Folder(QStringLiteral("many")) + QStringLiteral("/f%1.txt").arg(i);
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("x");
            f.close();
            ASSERT_TRUE(store.AddAttachment(path, CDateKey::Day(2024, 4, 1), std::uint32_t(i)));
        }
    });
    CChildFrame* w = Open(2024, 4, 1);
    ASSERT_TRUE(w);
    ASSERT_EQ(w->Pictures().Count(), 49);
    // Clearing the recorded messages first leaves only those from the drop to compare.
    m_ui->Clear();
    EXPECT_EQ(w->Doc().AttachDroppedFiles({File(QStringLiteral("x.txt"), "1"), File(QStringLiteral("y.txt"), "2"),
                                           File(QStringLiteral("z.txt"), "3")}),
              1);
    EXPECT_EQ(m_ui->MessageIds(), std::vector<int>{StrId::TooManyAttachments});
    EXPECT_EQ(Store().ListAttachments(day).size(), 50u);
    EXPECT_TRUE(Store().FindAttachmentByName(day, QStringLiteral("x.txt")));
    m_ui->Clear();
    // With 50 stored, AttachFiles also attaches nothing, returns 0 and shows the same message
    // again.
    EXPECT_EQ(w->Doc().AttachFiles({File(QStringLiteral("w.txt"), "4")}), 0);
    EXPECT_EQ(m_ui->MessageIds(), std::vector<int>{StrId::TooManyAttachments});
}

TEST_F(PicturePane, AttachWithTheDialogFromTheMenuCommand) {
    StartPane();
    CChildFrame* w = Open(2024, 4, 1);
    ASSERT_TRUE(w);
    const QString path = Picture(QStringLiteral("photo.jpg"));
    QString askedTitle;
    // The hook replaces the file dialog: it records the title it was asked with and returns the
    // prepared path.
    w->Pictures().chooseOpenFile = [&](QWidget*, const QString& title, const QString&, const QString&) {
        askedTitle = title;
        return path;
    };
    // The command goes through the main frame, yet the pane's hook is called. So AttachFile
    // reaches the open window's pane.
    ASSERT_TRUE(Frame().RunCommand(CmdId::AttachFile));
    Flush();
    EXPECT_EQ(askedTitle, QStringLiteral("添付ファイルの読み込み"));
    EXPECT_EQ(StoredNames(day), std::vector<QString>{QStringLiteral("1:photo.jpg")});
    ASSERT_EQ(w->Pictures().Count(), 1);
    ASSERT_TRUE(w->Pictures().Picture(0));
    EXPECT_EQ(w->Pictures().Picture(0)->Size(), QSize(120, 80));
    // FindThumbnail returns 0 when there is none, so non-zero means a thumbnail was made for
    // number 1.
    EXPECT_NE(Store().FindThumbnail(day, 1), 0u);
    // The chosen file's folder is written to etcAttachLoadFolder.
    EXPECT_EQ(m_app->Settings().etcAttachLoadFolder, QFileInfo(path).absolutePath());
}

// Moving cell 2 (c.txt) to index 0 turns a, b, c into c, a, b. Number 1 becomes 2, 2 becomes 3 and
// 3 becomes 1. The body's links follow that mapping: -001 becomes -002 and -003 becomes -001.
TEST_F(PicturePane, DraggingThreeOntoOneRenumbersAndRewritesTheBodysLinks) {
    StartPane();
    CChildFrame* w = Open(2024, 4, 1);
    ASSERT_TRUE(w);
    ASSERT_EQ(w->Doc().AttachFiles({Picture(QStringLiteral("a.jpg")), Picture(QStringLiteral("b.jpg")),
                                    File(QStringLiteral("c.txt"), "c")}),
              3);
    Flush();
    // The body refers to attachments 1 and 3 by date and three-digit number. One link is a picture
    // link and the other a file link.
    w->View().SetBodyText(QStringLiteral("x【添付画像:2024/04/01-001】y【添付ファイル:2024/04/01-003】z"));
    CPictureView& pane = w->Pictures();
    pane.ClickCell(2, Qt::NoModifier);
    pane.MoveSelectionTo(0);
    Flush();
    EXPECT_EQ(StoredNames(day), (std::vector<QString>{QStringLiteral("1:c.txt"), QStringLiteral("2:a.jpg"),
                                                      QStringLiteral("3:b.jpg")}));
    EXPECT_EQ(w->View().toPlainText(),
              QStringLiteral("x【添付画像:2024/04/01-002】y【添付ファイル:2024/04/01-001】z"));
    // Rewriting the links changed the body, so the window counts as modified.
    EXPECT_TRUE(w->IsModified());
    // The thumbnails went with their pictures.
    EXPECT_NE(Store().FindThumbnail(day, 2), 0u);
    EXPECT_NE(Store().FindThumbnail(day, 3), 0u);
    // c.txt, now number 1, is not a picture, so number 1 has no thumbnail after the move.
    EXPECT_EQ(Store().FindThumbnail(day, 1), 0u);
    ASSERT_EQ(pane.Count(), 3);
    // The moved cell stays selected at its new index 0.
    EXPECT_TRUE(pane.IsSelected(0));
    EXPECT_EQ(pane.Attachment(0).name, QStringLiteral("c.txt"));
}

// The command and the Delete key both ask first. The command removes only the chosen number. The
// key also renumbers the rest from 1 without gaps.
TEST_F(PicturePane, DeleteKeyClosesGapsWhileTheCommandLeavesThem) {
    StartPane();
    CChildFrame* w = Open(2024, 4, 1);
    ASSERT_TRUE(w);
    ASSERT_EQ(w->Doc().AttachFiles({File(QStringLiteral("1.txt"), "1"), File(QStringLiteral("2.txt"), "2"),
                                    File(QStringLiteral("3.txt"), "3"), File(QStringLiteral("4.txt"), "4")}),
              4);
    Flush();
    CPictureView& pane = w->Pictures();
    // The command, answered No, then Yes: number 2 goes, 3 and 4 keep their numbers.
    pane.ClickCell(1, Qt::NoModifier);
    // Each answer in the queue is used by the next question. No leaves all four attachments in
    // place.
    m_ui->answers = {EAnswer::No};
    EXPECT_TRUE(pane.RunCommand(CmdId::PicturePaneDelete));
    EXPECT_EQ(Store().ListAttachments(day).size(), 4u);
    m_ui->answers = {EAnswer::Yes};
    EXPECT_TRUE(pane.RunCommand(CmdId::PicturePaneDelete));
    Flush();
    EXPECT_EQ(StoredNames(day), (std::vector<QString>{QStringLiteral("1:1.txt"), QStringLiteral("3:3.txt"),
                                                      QStringLiteral("4:4.txt")}));
    // The Delete key: number 3 goes and the rest become 1 and 2.
    pane.setFocus();
    // Index 1 now holds 3.txt. Deleting it leaves 1.txt and 4.txt, and 4.txt is renumbered to 2.
    pane.ClickCell(1, Qt::NoModifier);
    m_ui->answers = {EAnswer::Yes};
    QTest::keyClick(&pane, Qt::Key_Delete);
    Flush();
    EXPECT_EQ(StoredNames(day), (std::vector<QString>{QStringLiteral("1:1.txt"), QStringLiteral("2:4.txt")}));
    // Three questions were asked, one for each attempt, including the one answered No.
    EXPECT_EQ(m_ui->questions, (std::vector<int>{StrId::AskDeleteAttachment, StrId::AskDeleteAttachment,
                                                 StrId::AskDeleteAttachment}));
}

// A 300x100 picture is turned right four times. Each turn must add one to its rotation, swap its
// sides, change the stored thumbnail and add no record. The fourth turn brings back the upright
// thumbnail exactly.
TEST_F(PicturePane, FourRightTurnsReturnAndEachRebuildsTheSidebarThumbnail) {
    StartPane();
    CChildFrame* w = Open(2024, 4, 1);
    ASSERT_TRUE(w);
    ASSERT_EQ(w->Doc().AttachFiles({Picture(QStringLiteral("wide.png"), QSize(300, 100)),
                                    File(QStringLiteral("n.txt"), "n")}),
              2);
    Flush();
    CPictureView& pane = w->Pictures();
    // The text file is selected too; the check after the loop shows that rotating passes it by.
    pane.SelectAll();
    // value_or gives an empty array when nothing can be read.
    auto thumbnail = [this]() {
        return Store().ReadThumbnailData(Store().FindThumbnail(day, 1)).value_or(QByteArray());
    };
    const QByteArray upright = thumbnail();
    // Turns 1 and 3 swap the sides to 100x300; turns 2 and 4 bring back 300x100.
    const QSize sizes[] = {{100, 300}, {300, 100}, {100, 300}, {300, 100}};
    for (int turn = 1; turn <= 4; ++turn) {
        SCOPED_TRACE(turn);
        ASSERT_TRUE(pane.RunCommand(CmdId::RotateRight));
        Flush();
        CAttachmentHeader h;
        ASSERT_NE(Store().FindAttachment(day, 1, &h), 0u);
        // Rotation counts quarter turns modulo 4: 1, 2, 3 and then 0 on the fourth turn.
        EXPECT_EQ(h.rotation, turn % 4);
        ASSERT_TRUE(pane.Picture(0));
        EXPECT_EQ(pane.Picture(0)->Size(), sizes[turn - 1]);
        EXPECT_EQ(thumbnail() == upright, turn == 4);
        // Each reload after a turn still lists two records, so a turn replaces nothing and adds
        // nothing.
        EXPECT_EQ(Store().ListAttachments(day).size(), 2u);
    }
    // The file is not turned; selection survives the reloads.
    EXPECT_TRUE(pane.IsSelected(1));
    CAttachmentHeader file;
    ASSERT_NE(Store().FindAttachment(day, 2, &file), 0u);
    EXPECT_EQ(file.rotation, 0);
    // Left then 180 degrees: three quarter turns left of upright.
    ASSERT_TRUE(pane.RunCommand(CmdId::RotateLeft));
    ASSERT_TRUE(pane.RunCommand(CmdId::Rotate180));
    CAttachmentHeader h;
    ASSERT_NE(Store().FindAttachment(day, 1, &h), 0u);
    // Rotation starts at 0. Left makes it (0 - 1) mod 4 = 3, and 180 degrees adds 2, giving 5 mod
    // 4 = 1.
    EXPECT_EQ(h.rotation, 1);
}

TEST_F(PicturePane, RenameChecksTheSelectionAndKeepsTheExtension) {
    StartPane();
    CChildFrame* w = Open(2024, 4, 1);
    ASSERT_TRUE(w);
    ASSERT_EQ(w->Doc().AttachFiles({File(QStringLiteral("old.txt"), "1"), File(QStringLiteral("two.txt"), "2")}), 2);
    Flush();
    CPictureView& pane = w->Pictures();
    QString offered;
    // The hook stands in for the rename dialog. It records the name it was offered and answers
    // "new.txt".
    pane.chooseNewName = [&](const QString& name, QWidget*) -> std::optional<QString> {
        offered = name;
        return QStringLiteral("new.txt");
    };
    m_ui->Clear();
    // Right after attaching nothing is selected, so the first call only shows SelectAttachment.
    // With two selected, the second call shows SelectOneAttachment.
    pane.RenameSelection();
    pane.SelectAll();
    pane.RenameSelection();
    EXPECT_EQ(m_ui->MessageIds(), (std::vector<int>{StrId::SelectAttachment, StrId::SelectOneAttachment}));
    pane.ClearSelection();
    pane.ClickCell(0, Qt::NoModifier);
    // With exactly one cell selected, the hook is called with the full current name, old.txt.
    // Number 1 keeps its number under the new name.
    pane.RenameSelection();
    Flush();
    EXPECT_EQ(offered, QStringLiteral("old.txt"));
    EXPECT_EQ(StoredNames(day), (std::vector<QString>{QStringLiteral("1:new.txt"), QStringLiteral("2:two.txt")}));
}

// CheckName returns 0 when the edited name is accepted, and a message id otherwise. The cases show
// that 100 characters pass and 101 fail. Empty text, '*' and '/' are refused, while non-ASCII
// letters are accepted.
TEST(ChangeFilenameDlg, ChecksTheEditedPart) {
    const struct {
        QString edited;
        int message;
    } cases[] = {
        {QString(), StrId::FileNameRequired},
        {QString(100, u'a'), 0},
        {QString(101, u'a'), StrId::FileNameTooLong},
        {QStringLiteral("a*b"), StrId::FileNameInvalid},
        {QStringLiteral("a/b"), StrId::FileNameInvalid},
        {QStringLiteral("写真"), 0},
    };
    for (const auto& c : cases) EXPECT_EQ(CChangeFilenameDlg::CheckName(c.edited), c.message) << c.edited.toStdString();
}

TEST_F(PicturePane, LinksOpeningAndTheReadOnlyRules) {
    StartPane([](CDiaryStore&) {});
    CChildFrame* w = Open(2024, 4, 1);
    ASSERT_TRUE(w);
    ASSERT_EQ(w->Doc().AttachFiles({Picture(QStringLiteral("p.jpg")), File(QStringLiteral("README"), "r")}), 2);
    Flush();
    CPictureView& pane = w->Pictures();
    pane.SelectAll();
    // Links come in cell order, with a picture marker for p.jpg and a file marker for README.
    EXPECT_EQ(pane.SelectedLinks(), QStringLiteral("【添付画像:2024/04/01-001】【添付ファイル:2024/04/01-002】"));
    // Insert link puts them at the body's caret and gives the body the focus.
    ASSERT_TRUE(pane.RunCommand(CmdId::PicturePaneInsertLinks));
    // The body was empty, so after inserting at the caret it holds exactly the selected links.
    EXPECT_EQ(w->View().toPlainText(), pane.SelectedLinks());

    // A name without an extension is not opened; the picture opens in the viewer.
    QStringList opened;
    // Records each path instead of starting a program.
    pane.openWithProgram = [&](const QString& path) { opened << path; };
    pane.ClickCell(1, Qt::NoModifier);
    // README has no extension, so opening it passes nothing to the hook.
    pane.OpenFocused();
    EXPECT_TRUE(opened.isEmpty());
    pane.ClickCell(0, Qt::NoModifier);
    pane.OpenFocused();
    ASSERT_TRUE(Frame().PictureViewer());
    EXPECT_TRUE(Frame().PictureViewer()->IsOpen());
    // The viewer shows attachment number 1, the picture opened from cell 0.
    EXPECT_EQ(Frame().PictureViewer()->Number(), 1u);
    Frame().PictureViewer()->ClosePicture();
    // With the program instead of the viewer, the picture goes out as a file of ours.
    m_app->Settings().etcNoUseInternalPicViewer = 1;
    // Cell 0 is still focused. With etcNoUseInternalPicViewer set, p.jpg goes to the hook as a
    // file under the program's temporary folder, keeping its name.
    pane.OpenFocused();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(opened[0].startsWith(m_app->TemporaryFolder()));
    EXPECT_TRUE(QFileInfo(opened[0]).fileName() == QStringLiteral("p.jpg"));
}

// A store file without write permission must refuse every change: no links, disabled commands, and
// direct calls that do nothing and ask nothing.
TEST_F(PicturePane, ReadOnlyStoreMakesNoLinksAndChangesNothing) {
    const QString picture = Picture(QStringLiteral("p.png"), QSize(200, 100));
    const QString text = File(QStringLiteral("t.txt"), "t");
    // Mode 0444 takes write permission from the program's store file. The test then requires
    // IsReadOnlyStore.
    m_afterStore = [this]() { ASSERT_EQ(::chmod(QFile::encodeName(ProgramStore()).constData(), 0444), 0); };
    StartPane([&](CDiaryStore& store) {
        ASSERT_TRUE(store.AddAttachment(picture, CDateKey::Day(2024, 4, 1), 1));
        ASSERT_TRUE(store.AddAttachment(text, CDateKey::Day(2024, 4, 1), 2));
    });
    ASSERT_TRUE(m_app->IsReadOnlyStore());
    CChildFrame* w = Open(2024, 4, 1);
    ASSERT_TRUE(w);
    CPictureView& pane = w->Pictures();
    ASSERT_EQ(pane.Count(), 2);
    pane.SelectAll();
    m_ui->Clear();
    // Two Yes answers are queued, so any question that was asked would go ahead. The empty
    // questions list shows that none was asked.
    m_ui->answers = {EAnswer::Yes, EAnswer::Yes};
    EXPECT_EQ(pane.SelectedLinks(), QString());
    // Copying a link is disabled as well, in line with SelectedLinks being empty.
    for (int command : {CmdId::PicturePaneDelete, CmdId::PicturePaneRename, CmdId::RotateRight,
                        CmdId::PicturePaneInsertLinks, CmdId::CopyPictureLink, CmdId::EditPaste, CmdId::AttachFile})
        EXPECT_FALSE(pane.IsCommandEnabled(command)) << command;
    // Called directly, bypassing the disabled commands; neither delete nor rotate may touch the
    // store.
    pane.DeleteSelection(true);
    pane.RotateSelection(1);
    EXPECT_EQ(w->Doc().AttachDroppedFiles({File(QStringLiteral("d.txt"), "d")}), 0);
    EXPECT_TRUE(m_ui->questions.empty());
    EXPECT_EQ(StoredNames(day), (std::vector<QString>{QStringLiteral("1:p.png"), QStringLiteral("2:t.txt")}));
    CAttachmentHeader h;
    ASSERT_NE(Store().FindAttachment(day, 1, &h), 0u);
    EXPECT_EQ(h.rotation, 0);
    // Saving an attachment out stays enabled while the store is read-only.
    EXPECT_TRUE(pane.IsCommandEnabled(CmdId::PicturePaneSave));
}

// The sidebar follows: attaching sets the date's marks and brings its thumbnail; a turn
// brings the new thumbnail; deleting the last picture clears the mark.
TEST_F(PicturePane, TheSidebarFollowsAttachRotateAndDelete) {
    // The sidebar's year index must follow each change to the open date: a new picture entry with
    // its thumbnail, a new thumbnail after a turn, and nothing after the delete.
    StartPane();
    CChildFrame* w = Open(2026, 12, 10);
    ASSERT_TRUE(w);
    // The day bar lives inside the frame's sidebar, so it is found by type.
    auto* bar = Frame().SideBar()->findChild<CDayBar*>();
    ASSERT_TRUE(bar);
    ASSERT_EQ(bar->DisplayedYear(), 2026);
    // Collects only the thumbnails of December 10 from the displayed year's index.
    auto thumbnails = [bar]() {
        std::vector<QByteArray> out;
        for (const SYearThumbnail& t : bar->Index().Thumbnails())
            if (t.month == 12 && t.day == 10) out.push_back(t.bitmap);
        return out;
    };
    EXPECT_TRUE(thumbnails().empty());
    ASSERT_EQ(w->Doc().AttachFiles({Picture(QStringLiteral("p.png"), QSize(300, 100))}), 1);
    Flush();
    ASSERT_EQ(bar->Index().AttachmentsOf(12, 10).size(), 1u);
    EXPECT_TRUE(bar->Index().AttachmentsOf(12, 10)[0].isPicture);
    // The thumbnail taken after attaching, used to check both the right turn and the turn back.
    const auto before = thumbnails();
    ASSERT_EQ(before.size(), 1u);
    w->Pictures().SelectAll();
    ASSERT_TRUE(w->Pictures().RunCommand(CmdId::RotateRight));
    Flush();
    const auto after = thumbnails();
    ASSERT_EQ(after.size(), 1u);
    EXPECT_NE(after[0], before[0]);
    // The day list's own rotation reaches the open window's pane.
    bar->RunDateCommand(CmdId::RotateLeft, 2026, 12, 10, 1u);
    Flush();
    ASSERT_TRUE(w->Pictures().Picture(0));
    EXPECT_EQ(w->Pictures().Picture(0)->Size(), QSize(300, 100));
    EXPECT_EQ(thumbnails(), before);
    m_ui->answers = {EAnswer::Yes};
    w->Pictures().SelectAll();
    w->Pictures().DeleteSelection(false);
    Flush();
    EXPECT_TRUE(bar->Index().AttachmentsOf(12, 10).empty());
    // After the only attachment is deleted, the index has no entry for the date and the pane's row
    // collapses to 0.
    EXPECT_EQ(w->Pictures().PaneHeight(), 0);
}

// The pane's menus end with moving the sidebar; that and the window steps go to the frame.
TEST_F(PicturePane, SidebarMoveAndWindowStepsGoToTheFrame) {
    // Two windows are open, so next and previous have somewhere to go. Only the first has an
    // attachment, giving its pane a cell for the menu.
    StartPane();
    CChildFrame* first = Open(2019, 7, 15);
    ASSERT_TRUE(first);
    ASSERT_EQ(first->Doc().AttachFiles({File(QStringLiteral("a.txt"), "a")}), 1);
    CChildFrame* second = Open(2024, 4, 1);
    ASSERT_TRUE(second);
    Flush();
    // Separators are skipped, and each action's data holds its command id.
    auto commands = [](QMenu& menu) {
        std::vector<int> out;
        for (QAction* a : menu.actions())
            if (!a->isSeparator()) out.push_back(a->data().toInt());
        return out;
    };
    CPictureView& pane = first->Pictures();
    pane.ClickCell(0, Qt::NoModifier);
    // true builds the menu for a cell and false the menu for the empty area. The empty-area menu
    // holds exactly four commands.
    const auto onCell = pane.MakeContextMenu(true);
    ASSERT_FALSE(commands(*onCell).empty());
    EXPECT_EQ(commands(*onCell).back(), CmdId::SidebarToEntry);
    EXPECT_EQ(commands(*pane.MakeContextMenu(false)),
              (std::vector<int>{CmdId::PicturePaneSelectAll, CmdId::EditPaste, CmdId::AttachFile, CmdId::SidebarToEntry}));

    auto* bar = Frame().SideBar()->findChild<CDayBar*>();
    ASSERT_TRUE(bar);
    // Opening 2019/7/15 again makes the existing first window active rather than adding one.
    ASSERT_TRUE(Frame().OpenDiary(2019, 7, 15, true));
    Flush();
    ASSERT_EQ(m_app->Documents()->Active(), first);
    // Moving the bar to December 2026 first lets SidebarToEntry be seen bringing it back to July
    // 2019.
    bar->ShowMonth(2026, 12, 13);
    ASSERT_TRUE(pane.RunCommand(CmdId::SidebarToEntry));
    EXPECT_EQ(bar->DisplayedYear(), 2019);
    EXPECT_EQ(bar->DisplayedMonth(), 7);

    // Next and previous window: from the pane by command and by Ctrl+Tab.
    ASSERT_TRUE(pane.RunCommand(CmdId::NextWindow));
    Flush();
    EXPECT_EQ(m_app->Documents()->Active(), second);
    ASSERT_TRUE(second->Pictures().RunCommand(CmdId::PreviousWindow));
    Flush();
    EXPECT_EQ(m_app->Documents()->Active(), first);
    pane.setFocus();
    // Ctrl+Tab on the pane acts like NextWindow.
    QTest::keyClick(&pane, Qt::Key_Tab, Qt::ControlModifier);
    Flush();
    EXPECT_EQ(m_app->Documents()->Active(), second);
}

// Copying in one entry and pasting in another copies the records whole (rotation included);
// a source deleted meanwhile is skipped; the clipboard also offers the files.
TEST_F(PicturePane, PasteOfCopiedAttachmentsCopiesTheRecords) {
    // The source gets a picture, a memo and a file that is deleted before the paste. The paste
    // must append only the two remaining records, after the target's own.txt.
    StartPane();
    CChildFrame* from = Open(2024, 3, 31);
    ASSERT_TRUE(from);
    ASSERT_EQ(from->Doc().AttachFiles({Picture(QStringLiteral("p.png"), QSize(300, 100)),
                                       File(QStringLiteral("memo.txt"), "memo"), File(QStringLiteral("gone.txt"), "x")}),
              3);
    Flush();
    CPictureView& source = from->Pictures();
    source.SelectAll();
    // Rotating first makes rotation 1 part of what the paste has to carry over.
    ASSERT_TRUE(source.RunCommand(CmdId::RotateRight));
    Flush();
    source.SelectAll();
    ASSERT_TRUE(source.RunCommand(CmdId::EditCopy));
    const QMimeData* clip = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(clip);
    // Besides the internal format, the clipboard holds one URL per copied attachment.
    EXPECT_EQ(clip->urls().size(), 3);
    // Each reference is year, month, day and attachment number.
    const std::vector<AttachmentWork::SAttachmentRef> refs = {{2024, 3, 31, 1}, {2024, 3, 31, 2}, {2024, 3, 31, 3}};
    EXPECT_EQ(AttachmentWork::ParseInternalFormat(clip->data(QString::fromLatin1(AttachmentWork::kInternalFormatMime))),
              refs);
    // The third one is deleted before the paste.
    ASSERT_TRUE(Store().DeleteAttachment(CDateKey::Day(2024, 3, 31), 3));

    CChildFrame* to = Open(2024, 4, 1);
    ASSERT_TRUE(to);
    ASSERT_EQ(to->Doc().AttachFiles({File(QStringLiteral("own.txt"), "own")}), 1);
    Flush();
    CPictureView& pane = to->Pictures();
    EXPECT_TRUE(pane.IsCommandEnabled(CmdId::EditPaste));
    // own.txt keeps number 1, and the pasted records take 2 and 3. The deleted gone.txt is left
    // out without stopping the paste.
    ASSERT_TRUE(pane.RunCommand(CmdId::EditPaste));
    Flush();
    EXPECT_EQ(StoredNames(day), (std::vector<QString>{QStringLiteral("1:own.txt"), QStringLiteral("2:p.png"),
                                                      QStringLiteral("3:memo.txt")}));
    CAttachmentHeader h;
    ASSERT_NE(Store().FindAttachment(day, 2, &h), 0u);
    EXPECT_EQ(h.rotation, 1);
    ASSERT_EQ(pane.Count(), 3);
    ASSERT_TRUE(pane.Picture(1));
    // The pasted picture shows already turned, 100x300, and has its own thumbnail under number 2.
    EXPECT_EQ(pane.Picture(1)->Size(), QSize(100, 300));
    EXPECT_NE(Store().FindThumbnail(day, 2), 0u);
    // The stored bytes of memo.txt arrive unchanged.
    const auto bytes = Store().ReadAttachmentData(Store().FindAttachment(day, 3));
    ASSERT_TRUE(bytes);
    EXPECT_EQ(*bytes, QByteArray("memo"));
}

// 49 records leave room for one of the two referenced from May 1. Only s1.txt is pasted, and a
// single TooManyAttachments message is shown.
TEST_F(PicturePane, PasteOfCopiedAttachmentsStopsAtFifty) {
    StartPane([this](CDiaryStore& store) {
        for (int i = 1; i <= 49; ++i)
            ASSERT_TRUE(store.AddAttachment(File(QStringLiteral("f%1.txt").arg(i), "x"), CDateKey::Day(2024, 4, 1),
                                            std::uint32_t(i)));
        for (int i = 1; i <= 2; ++i)
            ASSERT_TRUE(store.AddAttachment(File(QStringLiteral("s%1.txt").arg(i), "s"), CDateKey::Day(2024, 5, 1),
                                            std::uint32_t(i)));
    });
    CChildFrame* w = Open(2024, 4, 1);
    ASSERT_TRUE(w);
    // QClipboard::setMimeData takes ownership of the object, so it is not deleted here.
    auto* mime = new QMimeData;
    mime->setData(QString::fromLatin1(AttachmentWork::kInternalFormatMime),
                  AttachmentWork::InternalFormat({{2024, 5, 1, 1}, {2024, 5, 1, 2}}));
    QGuiApplication::clipboard()->setMimeData(mime);
    m_ui->Clear();
    ASSERT_TRUE(w->Pictures().RunCommand(CmdId::EditPaste));
    Flush();
    EXPECT_EQ(m_ui->MessageIds(), std::vector<int>{StrId::TooManyAttachments});
    EXPECT_EQ(Store().ListAttachments(day).size(), 50u);
    EXPECT_TRUE(Store().FindAttachmentByName(day, QStringLiteral("s1.txt")));
}

// While files are dragged over the pane the marker stands after the last cell, where they
// will land; while cells are moved it stands before the cell under the pointer.
TEST_F(PicturePane, TheDropMarkerShowsWhereTheItemsLand) {
    // DropMarkerIndex is -1 while no marker is shown.
    StartPane();
    CChildFrame* w = Open(2024, 4, 1);
    ASSERT_TRUE(w);
    ASSERT_EQ(w->Doc().AttachFiles({File(QStringLiteral("a.txt"), "a"), File(QStringLiteral("b.txt"), "b"),
                                    File(QStringLiteral("c.txt"), "c")}),
              3);
    Flush();
    CPictureView& pane = w->Pictures();
    QWidget* viewport = pane.viewport();
    // The drag events only borrow the mime data, so a local object is enough.
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(File(QStringLiteral("d.txt"), "d"))});
    const QPoint overFirst = pane.BoxRect(0).center();
    QDragEnterEvent enter(overFirst, Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &enter);
    EXPECT_TRUE(enter.isAccepted());
    // Files are always added after the last cell. The marker stands at Count(), 3, even over cell
    // 0, and stays there over cell 1.
    EXPECT_EQ(pane.DropMarkerIndex(), 3);
    QDragMoveEvent move(pane.BoxRect(1).center(), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &move);
    EXPECT_EQ(pane.DropMarkerIndex(), 3);
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(viewport, &leave);
    EXPECT_EQ(pane.DropMarkerIndex(), -1);
    // Something the pane cannot take shows no marker.
    QMimeData text;
    text.setText(QStringLiteral("words"));
    QDragEnterEvent enterText(overFirst, Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &enterText);
    EXPECT_FALSE(enterText.isAccepted());
    EXPECT_EQ(pane.DropMarkerIndex(), -1);
    // Dropping attaches after the last and takes the marker away.
    QDragEnterEvent again(overFirst, Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &again);
    QDropEvent drop(overFirst, Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &drop);
    Flush();
    EXPECT_EQ(pane.DropMarkerIndex(), -1);
    // The dropped file becomes number 4, after the three already stored.
    EXPECT_EQ(StoredNames(day).back(), QStringLiteral("4:d.txt"));

    // Moving cells: before the cell under the pointer, either half of it; after the last.
    for (int i = 0; i < pane.Count(); ++i) {
        const QRect box = pane.BoxRect(i);
        // Both the left and the right edge of cell i give i, so a move always lands before the
        // cell under the pointer.
        EXPECT_EQ(pane.DropIndexAt(QPoint(box.left() + 1, box.center().y())), i);
        EXPECT_EQ(pane.DropIndexAt(QPoint(box.right() - 1, box.center().y())), i);
    }
    // 40 pixels right of cell 3, past every cell, gives 4: after the last.
    EXPECT_EQ(pane.DropIndexAt(QPoint(pane.BoxRect(3).right() + 40, 20)), 4);
    // A press on cell 0 and a move over cell 2 show the marker before cell 2; releasing
    // there moves a.txt before c.txt.
    pane.ClickCell(0, Qt::NoModifier);
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, pane.BoxRect(0).center());
    // A move with the left button held, sent straight to the viewport so that it counts as a drag
    // started by the press.
    QMouseEvent drag(QEvent::MouseMove, QPointF(pane.BoxRect(2).center()), viewport->mapToGlobal(QPointF(pane.BoxRect(2).center())),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &drag);
    EXPECT_EQ(pane.DropMarkerIndex(), 2);
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, pane.BoxRect(2).center());
    Flush();
    EXPECT_EQ(pane.DropMarkerIndex(), -1);
    // a.txt moved to just before c.txt. b.txt moves up to 1 and a.txt to 2, while c and d keep 3
    // and 4.
    EXPECT_EQ(StoredNames(day), (std::vector<QString>{QStringLiteral("1:b.txt"), QStringLiteral("2:a.txt"),
                                                      QStringLiteral("3:c.txt"), QStringLiteral("4:d.txt")}));
}

// Several dropped pictures are scaled on the other cores while they are attached in turn:
// each is stored scaled, and nothing of the work stays in the temporary folder.
TEST_F(PicturePane, DroppedPicturesAreScaledAheadAndLeaveNothingBehind) {
    // With shrinking on and the longest side limited to 100, a drop of three pictures and a text
    // file is checked for sorted numbering, each stored size, an empty temporary folder, and
    // untouched originals.
    StartPane();
    ASSERT_TRUE(Store().SetShrinkPictures(true));
    ASSERT_TRUE(Store().SetMaxPictureSide(100));
    CChildFrame* w = Open(2024, 4, 1);
    ASSERT_TRUE(w);
    const QStringList dropped = {Picture(QStringLiteral("b.jpg"), QSize(400, 200)), Picture(QStringLiteral("a.png"), QSize(300, 300)),
                                 Picture(QStringLiteral("c.jpg"), QSize(80, 60)), File(QStringLiteral("d.txt"), "d")};
    ASSERT_EQ(w->Doc().AttachDroppedFiles(dropped), 4);
    Flush();
    EXPECT_EQ(StoredNames(day), (std::vector<QString>{QStringLiteral("1:a.png"), QStringLiteral("2:b.jpg"),
                                                      QStringLiteral("3:c.jpg"), QStringLiteral("4:d.txt")}));
    // Indexed by number: a.png 300x300 becomes 100x100 and b.jpg 400x200 becomes 100x50. c.jpg at
    // 80x60 is already within 100 and stays as it is.
    const std::vector<QSize> sizes = {{100, 100}, {100, 50}, {80, 60}};
    for (std::uint32_t n = 1; n <= 3; ++n) {
        const auto bytes = Store().ReadAttachmentData(Store().FindAttachment(day, n));
        ASSERT_TRUE(bytes);
        EXPECT_EQ(PictureFiles::PictureSize(*bytes), std::optional<QSize>(sizes[n - 1])) << n;
    }
    QStringList left;
    // Folders are listed too, and searched recursively, so even an empty leftover subfolder fails
    // the check.
    QDirIterator it(m_app->TemporaryFolder(), QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) left << it.next();
    EXPECT_TRUE(left.isEmpty()) << left.join(u',').toStdString();
    // Scaling works on copies; the dropped files are still in place.
    for (const QString& f : dropped) EXPECT_TRUE(QFileInfo::exists(f));
}
