// The attachment manager as the main menu runs it on a started application: every diary
// window saved and closed first, the store compacted and the sidebar's attachment marks read
// again after a deletion, nothing touched without one, and the manager's rows opened and
// dragged out through the sidebar's extraction into the temporary folder.
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>

#include "core/resources/commandids.h"
#include "core/resources/stringids.h"
#include "shell/diary/picviewerwnd.h"
#include "shell/sidebar/daybar.h"
#include "tests/support/picturemaker.h"
#include "tests/support/fakeopener.h"
#include "tests/support/shellfixture.h"

namespace {

// The fixture starts an app whose store holds three attachments. On the first day they are the
// noise photo as number 1 and the memo as 2, and on the second day the memo as 1.
class AttachmentManagerTest : public StartedAppFixture {
protected:
    static constexpr CDateKey kFirst = CDateKey::Day(2026, 12, 1);
    static constexpr CDateKey kSecond = CDateKey::Day(2026, 12, 2);

    std::unique_ptr<CLumivaneApp> StartWithAttachments() {
        const QString folder = Folder(QStringLiteral("in"));
        // 40000 bytes from fixed seed 3 are repeatable, do not compress, and do not decode as a
        // picture. Deleting them must therefore shrink the store by well over 30000 bytes.
        QByteArray noise(40000, '\0');
        QRandomGenerator gen(3);
        for (char& c : noise) c = char(gen.bounded(256));
        const QString photo = Write(folder + QStringLiteral("/photo.jpg"), noise);
        const QString memo = Write(folder + QStringLiteral("/memo.txt"), "memo");
        // An ASSERT inside the lambda returns only from the lambda, so a failed AddAttachment
        // shows as a test failure while Start goes on.
        return Start([&](CDiaryStore& store) {
            ASSERT_TRUE(store.AddAttachment(photo, kFirst, 1));
            ASSERT_TRUE(store.AddAttachment(memo, kFirst, 2));
            ASSERT_TRUE(store.AddAttachment(memo, kSecond, 1));
        });
    }
    // A failed open is reported through EXPECT. The path is returned either way, so callers can
    // write and keep the path in one step.
    static QString Write(const QString& path, const QByteArray& bytes) {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    // An unreadable file gives an empty array.
    static QByteArray Bytes(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Reads a day's row through the sidebar's day bar index. RowOf gives the index into Rows.
    static const SDayRow& Row(CLumivaneApp& app, int month, int day) {
        const CYearIndex& index = app.MainFrame()->SideBar()->findChild<CDayBar*>()->Index();
        return index.Rows()[std::size_t(index.RowOf(month, day))];
    }
    // Selects only the row that matches both name and day and deselects the rest. The name alone
    // is not unique, since memo.txt is attached to both days.
    static void SelectName(CFileManageDlg& dlg, const QString& name, const CDateKey& key) {
        CFileManagListCtl* list = dlg.List();
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            const SFileManageRow& row = CFileManagListCtl::RowOf(*list->topLevelItem(i));
            list->topLevelItem(i)->setSelected(row.name == name && row.key == key);
        }
    }
};

TEST_F(AttachmentManagerTest, ClosesDiariesFirstThenCompactsAndRefreshesTheSidebarAfterDeleting) {
    auto app = StartWithAttachments();
    CMainFrame& frame = *app->MainFrame();
    ASSERT_TRUE(Row(*app, 12, 1).hasPicture);
    ASSERT_TRUE(Row(*app, 12, 1).hasFile);
    QPointer<CFakeDiary> diary = AddDiary(frame, 2026, 12, 5);
    // A modified diary must be saved and closed before the manager opens.
    diary->modified = true;
    const qint64 sizeBefore = QFileInfo(ProgramStore()).size();

    bool windowsClosed = false;
    // The queued handler runs when the dialog is shown. It flushes pending events first so that
    // closed windows have left the frame's list.
    m_dialogs->attachmentManager.push_back([&](CFileManageDlg& dlg) {
        Flush();
        windowsClosed = frame.DiaryWindows().isEmpty();
        EXPECT_EQ(dlg.List()->topLevelItemCount(), 3);
        SelectName(dlg, QStringLiteral("photo.jpg"), kFirst);
        // The answer is queued before DeleteSelected asks its question.
        m_ui->answers = {EAnswer::Yes};
        dlg.DeleteSelected();
    });
    ASSERT_TRUE(frame.RunCommand(CmdId::ManageAttachments));
    EXPECT_EQ(m_dialogs->attachmentManagerShown, 1);
    // The manager opened writable, since every diary could be closed.
    EXPECT_EQ(m_dialogs->attachmentManagerReadOnly, std::vector<bool>{false});
    EXPECT_TRUE(windowsClosed);
    EXPECT_EQ(m_ui->questions, std::vector<int>{StrId::AskDeleteSelectedFiles});
    EXPECT_TRUE(m_ui->messages.empty());

    // The store was compacted and opened again; the picture is gone, the rest stays.
    CDiaryStore& store = app->Store();
    ASSERT_TRUE(store.IsOpen());
    // No free records left means the store was compacted, not just marked.
    EXPECT_TRUE(store.Index().FreeRecords().empty());
    EXPECT_LT(QFileInfo(ProgramStore()).size(), sizeBefore - 30000);
    // FindAttachment gives 0 for an attachment that is no longer there.
    EXPECT_EQ(store.FindAttachment(kFirst, 1), 0u);
    EXPECT_NE(store.FindAttachment(kFirst, 2), 0u);
    EXPECT_NE(store.FindAttachment(kSecond, 1), 0u);
    // The sidebar marks follow the store.
    EXPECT_FALSE(Row(*app, 12, 1).hasPicture);
    EXPECT_TRUE(Row(*app, 12, 1).hasFile);
    EXPECT_TRUE(Row(*app, 12, 2).hasFile);
    Finish(app);
}

TEST_F(AttachmentManagerTest, NothingDeletedLeavesTheStoreAsItWas) {
    auto app = StartWithAttachments();
    CMainFrame& frame = *app->MainFrame();
    // The store is snapshotted byte for byte, so a No answer must leave the file identical, not
    // just the attachment present.
    const QByteArray before = Bytes(ProgramStore());
    // Asked, but answered No.
    m_dialogs->attachmentManager.push_back([&](CFileManageDlg& dlg) {
        SelectName(dlg, QStringLiteral("memo.txt"), kSecond);
        m_ui->answers = {EAnswer::No};
        dlg.DeleteSelected();
    });
    ASSERT_TRUE(frame.RunCommand(CmdId::ManageAttachments));
    EXPECT_EQ(m_dialogs->attachmentManagerShown, 1);
    EXPECT_EQ(m_ui->questions, std::vector<int>{StrId::AskDeleteSelectedFiles});
    EXPECT_TRUE(app->Store().IsOpen());
    EXPECT_NE(app->Store().FindAttachment(kSecond, 1), 0u);
    app->Store().CloseStore();
    EXPECT_EQ(Bytes(ProgramStore()), before);
    Finish(app);
}

TEST_F(AttachmentManagerTest, ADiaryThatCannotBeSavedKeepsTheManagerClosed) {
    auto app = StartWithAttachments();
    CMainFrame& frame = *app->MainFrame();
    CFakeDiary* diary = AddDiary(frame, 2026, 12, 5);
    // A failed save stops the command: the manager is never shown and the diary stays open.
    diary->modified = true;
    diary->saveWorks = false;
    ASSERT_TRUE(frame.RunCommand(CmdId::ManageAttachments));
    EXPECT_TRUE(m_dialogs->attachmentManagerReadOnly.empty());
    EXPECT_EQ(frame.DiaryWindows().size(), 1);
    // Saving works again so that Finish can close the diary.
    diary->saveWorks = true;
    Finish(app);
}

TEST_F(AttachmentManagerTest, RowsOpenAndDragOutThroughTheTemporaryFolder) {
    auto app = StartWithAttachments();
    CMainFrame& frame = *app->MainFrame();
    ASSERT_TRUE(frame.RunCommand(CmdId::ManageAttachments));
    // The open and extract actions are the ones the dialog received when the command ran.
    const SAttachmentActions actions = m_dialogs->attachmentActions;
    ASSERT_TRUE(actions.open);
    ASSERT_TRUE(actions.extract);

    // Extracting writes into the app's temporary folder and records the file among its temporary
    // files.
    const QString written = actions.extract(kSecond, 1);
    EXPECT_TRUE(written.startsWith(app->TemporaryFolder()));
    EXPECT_EQ(Bytes(written), QByteArray("memo"));
    EXPECT_TRUE(app->TemporaryFiles().contains(written));

    // The fake opener records the arguments xdg-open is started with. The test waits up to 20
    // seconds for one call, and for the child process to be gone.
    const CFakeOpener opener(QStringLiteral("xdg-open"));
    actions.open(kFirst, 2);
    ASSERT_TRUE(QTest::qWaitFor([&opener] { return opener.Arguments().size() == 1; }, 20000));
    ASSERT_TRUE(QTest::qWaitFor([&frame] { return frame.findChildren<QProcess*>().isEmpty(); }, 20000));
    EXPECT_EQ(Bytes(opener.Arguments()[0]), QByteArray("memo"));
    Finish(app);
}

// A row opens as in the picture pane: a picture in the viewer, which is modal while the
// manager is, so that it takes input above it; with ETC/NOUSE_INTERNAL_PICVIEWER, a picture
// that does not decode, or a file, with its program; a name without an extension not at all.
TEST_F(AttachmentManagerTest, PictureRowsOpenInTheViewerAboveTheManager) {
    // A decodable 320×200 JPEG, and a file with no extension, added on the second day as numbers 2
    // and 3.
    const QString folder = Folder(QStringLiteral("pics"));
    const QString photo = Write(folder + QStringLiteral("/sunset.jpg"),
                                PictureMaker::Encode(PictureMaker::Photo(320, 200, 5), "jpeg", 85));
    const QString bare = Write(folder + QStringLiteral("/README"), "read me");
    auto app = StartWithAttachments();
    CMainFrame& frame = *app->MainFrame();
    ASSERT_TRUE(app->Store().AddAttachment(photo, kSecond, 2));
    ASSERT_TRUE(app->Store().AddAttachment(bare, kSecond, 3));
    ASSERT_TRUE(frame.RunCommand(CmdId::ManageAttachments));
    const SAttachmentActions actions = m_dialogs->attachmentActions;
    ASSERT_TRUE(actions.open);
    QStringList opened;
    // Opening with a program only records the file name here.
    frame.openWithProgram = [&opened](const QString& path) { opened << QFileInfo(path).fileName(); };

    // The manager is up (modal) while a row is opened.
    QDialog manager(&frame);
    manager.setModal(true);
    manager.show();
    Flush();
    ASSERT_EQ(QApplication::activeModalWidget(), &manager);
    actions.open(kSecond, 2);
    CPicViewerWnd* viewer = frame.PictureViewer();
    ASSERT_TRUE(viewer);
    EXPECT_TRUE(viewer->IsOpen());
    EXPECT_EQ(viewer->Number(), 2u);
    EXPECT_EQ(viewer->Picture()->Size(), QSize(320, 200));
    // The viewer is application-modal while the manager is, so it takes input above it.
    EXPECT_EQ(viewer->windowModality(), Qt::ApplicationModal);
    EXPECT_TRUE(opened.isEmpty());
    viewer->ClosePicture();
    manager.hide();
    Flush();

    // Without a modal dialog the viewer is modal no more.
    frame.ShowPicture(2026, 12, 2, 2);
    EXPECT_TRUE(viewer->IsOpen());
    EXPECT_EQ(viewer->windowModality(), Qt::NonModal);
    viewer->ClosePicture();

    // The noise behind photo.jpg does not decode: it goes to its program, as files do.
    actions.open(kFirst, 1);
    actions.open(kFirst, 2);
    actions.open(kSecond, 3);
    EXPECT_EQ(opened, (QStringList{QStringLiteral("photo.jpg"), QStringLiteral("memo.txt")}));
    EXPECT_FALSE(viewer->IsOpen());
    // With the internal viewer switched off, even a decodable picture goes to its program.
    app->Settings().etcNoUseInternalPicViewer = 1;
    actions.open(kSecond, 2);
    EXPECT_FALSE(viewer->IsOpen());
    EXPECT_EQ(opened.size(), 3);
    EXPECT_EQ(opened.value(2), QStringLiteral("sunset.jpg"));
    Finish(app);
}

}  // namespace
