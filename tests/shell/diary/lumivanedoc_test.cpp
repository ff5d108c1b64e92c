// The diary document through the real main frame: opening, typing, the save triggers, what
// lands in the store, reopening, notes, navigation, save with another date and delete.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAction>
#include <QFile>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QSplitter>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>

#include "core/resources/commandids.h"
#include "core/resources/stringids.h"
#include "shell/common/commandtable.h"
#include "shell/frame/lumivaneapp.h"
#include "shell/frame/mainframe.h"
#include "core/state/tablist.h"
#include "shell/diary/childframe.h"
#include "shell/diary/diarydocuments.h"
#include "shell/diary/headview.h"
#include "shell/diary/lumivanedoc.h"
#include "shell/diary/lumivaneview.h"
#include "shell/diary/tabstrip.h"
#include "core/richtext/rtfreader.h"
#include "core/richtext/rtfwriter.h"
#include "core/settings/appsettings.h"
#include "core/calendar/titlestyles.h"
#include "shell/common/shellevents.h"
#include "core/resources/stringtable.h"
#include "tests/support/shellfixture.h"
#include "core/store/stickynoterecord.h"
#include "tests/support/deflatefault.h"
#include "tests/support/faultyfilesystem.h"

namespace {

// What an input method hands over when the user confirms a composition.
void Commit(QWidget* widget, const QString& text) {
    QInputMethodEvent event;
    event.setCommitString(text);
    QCoreApplication::sendEvent(widget, &event);
}

class DocumentTest : public RunningAppFixture {
protected:
    void TearDown() override {
        RunningAppFixture::TearDown();
        m_fs = nullptr;
    }
    void StartDocs(const std::function<void(CDiaryStore&)>& fill = {}) { StartRunning(fill, QSize(900, 700)); }
    CDiaryDocuments& Docs() { return *m_app->Documents(); }
    CDiaryStore& Store() { return m_app->Store(); }
    CChildFrame* Open(int y, int m, int d, bool pin = false) {
        const bool opened = Frame().OpenDiary(y, m, d, pin);
        Flush();
        return opened ? Docs().Find(y, m, d) : nullptr;
    }
    // Leaves a window the way a user does: another date opened pinned takes its place.
    void LeaveFor(int y, int m, int d) { ASSERT_TRUE(Open(y, m, d, true)); }
    QString StoredTitle(int y, int m, int d) {
        CEntryRecord entry;
        if (Store().ReadEntry(CDateKey::Day(y, m, d), &entry) == 0) return QStringLiteral("<none>");
        return entry.title;
    }
    bool HasEntry(int y, int m, int d) { return Store().ReadEntry(CDateKey::Day(y, m, d)) != 0; }

    CFaultyFileSystem m_faulty;  // handed to the application through m_fs; reset in TearDown
};

TEST_F(DocumentTest, TypedEntryIsStoredWhenLeftAndComesBackWithItsFormatting) {
    StartDocs();
    CChildFrame* w = Open(2026, 12, 10, true);
    ASSERT_TRUE(w);
    Commit(w->Header().TitleField(), QStringLiteral("冬の散歩"));
    Commit(w->Header().WeatherField(), QStringLiteral("晴れ"));
    CLumivaneView& view = w->View();
    view.setFocus();
    Commit(&view, QStringLiteral("公園を歩いた。"));
    QTest::keyClick(&view, Qt::Key_Return);
    Commit(&view, QStringLiteral("寒い"));
    // The second paragraph in bold.
    QTextCursor cursor = view.textCursor();
    cursor.movePosition(QTextCursor::StartOfBlock, QTextCursor::KeepAnchor);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    cursor.mergeCharFormat(bold);
    EXPECT_TRUE(w->IsModified());
    EXPECT_TRUE(w->Doc().Kept());

    LeaveFor(2026, 12, 11);

    const CDateKey key = CDateKey::Day(2026, 12, 10);
    CEntryRecord entry;
    ASSERT_NE(Store().ReadEntry(key, &entry), 0u);
    EXPECT_EQ(entry.title, QStringLiteral("冬の散歩"));
    EXPECT_EQ(entry.weather, QStringLiteral("晴れ"));
    EXPECT_EQ(Store().ReadPlainText(key).value_or(QString()), QStringLiteral("公園を歩いた。\r\n寒い"));
    const auto rtf = Store().ReadRichText(key);
    ASSERT_TRUE(rtf);
    const auto rich = CRtfReader::Read(*rtf);
    ASSERT_TRUE(rich);
    EXPECT_EQ(rich->PlainText(), QStringLiteral("公園を歩いた。\n寒い"));
    EXPECT_FALSE(w->IsModified());

    // Closed and opened again: the same text with the bold second paragraph.
    ASSERT_TRUE(Frame().CloseAllDiaries());
    Flush();
    CChildFrame* again = Open(2026, 12, 10);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->Header().Title(), QStringLiteral("冬の散歩"));
    EXPECT_EQ(again->Header().Weather(), QStringLiteral("晴れ"));
    const QTextDocument& doc = *again->View().document();
    ASSERT_EQ(doc.blockCount(), 2);
    EXPECT_EQ(doc.findBlockByNumber(1).text(), QStringLiteral("寒い"));
    QTextCursor second(doc.findBlockByNumber(1));
    second.movePosition(QTextCursor::NextCharacter);
    EXPECT_GE(second.charFormat().fontWeight(), QFont::Bold);
    QTextCursor first(doc.findBlockByNumber(0));
    first.movePosition(QTextCursor::NextCharacter);
    EXPECT_LT(first.charFormat().fontWeight(), QFont::Bold);
    EXPECT_FALSE(again->IsModified());
}

TEST_F(DocumentTest, EmptyingEverythingRemovesTheEntry) {
    StartDocs([](CDiaryStore& store) { SaveDay(store, 2026, 12, 1); });
    CChildFrame* w = Open(2026, 12, 1, true);
    ASSERT_TRUE(w);
    ASSERT_EQ(w->View().toPlainText(), QStringLiteral("body"));
    w->Header().TitleField()->setFocus();
    w->Header().TitleField()->selectAll();
    QTest::keyClick(w->Header().TitleField(), Qt::Key_Delete);
    w->View().selectAll();
    w->View().textCursor().removeSelectedText();
    ASSERT_TRUE(w->IsModified());
    ASSERT_TRUE(Frame().RunCommand(CmdId::Save));
    EXPECT_FALSE(HasEntry(2026, 12, 1));
    EXPECT_FALSE(Store().ReadPlainText(CDateKey::Day(2026, 12, 1)).has_value());
    EXPECT_EQ(Store().FindRichText(CDateKey::Day(2026, 12, 1)), 0u);
}

// A title reaching the document longer than the store keeps (the field's own limit is
// lifted here) is cut to 64 with message StrId::TitleTooLong, in the field and in the store; 64
// stay as they are.
TEST_F(DocumentTest, TitleLongerThanSixtyFourIsCutWithMessage) {
    StartDocs();
    for (const int length : {64, 65}) {
        SCOPED_TRACE(length);
        m_ui->Clear();
        CChildFrame* w = Open(2026, 12, 2, true);
        ASSERT_TRUE(w);
        w->Header().TitleField()->setMaxLength(100);
        w->Header().TitleField()->setText(QString(length, QChar(u'長')));
        ASSERT_TRUE(Frame().RunCommand(CmdId::Save));
        EXPECT_EQ(StoredTitle(2026, 12, 2), QString(64, QChar(u'長')));
        EXPECT_EQ(w->Header().Title().size(), 64);
        EXPECT_EQ(m_ui->Shown(StrId::TitleTooLong), length == 65);
    }
}

TEST_F(DocumentTest, PlainTextModeWritesNoRichTextRecord) {
    m_afterStore = [this]() {
        CDiaryStore store;
        store.SetStoreKey(CStoreKey::Application());
        ASSERT_EQ(store.OpenStore(ProgramStore()), CDiaryStore::kOpened);
        ASSERT_TRUE(store.SetPlainTextMode(true));
        store.CloseStore();
    };
    StartDocs();
    ASSERT_TRUE(m_app->PlainTextMode());
    CChildFrame* w = Open(2026, 12, 3, true);
    ASSERT_TRUE(w);
    w->View().setFocus();
    Commit(&w->View(), QStringLiteral("平文"));
    ASSERT_TRUE(Frame().RunCommand(CmdId::Save));
    EXPECT_EQ(Store().ReadPlainText(CDateKey::Day(2026, 12, 3)).value_or(QString()), QStringLiteral("平文"));
    EXPECT_EQ(Store().FindRichText(CDateKey::Day(2026, 12, 3)), 0u);
}

TEST_F(DocumentTest, ReadOnlyStoreShowsEntriesAndSavesNothing) {
    m_afterStore = [this]() { ASSERT_EQ(::chmod(QFile::encodeName(ProgramStore()).constData(), 0444), 0); };
    StartDocs();
    ASSERT_TRUE(m_app->IsReadOnlyStore());
    m_ui->Clear();  // the start-up's notice of the read-only store
    CChildFrame* w = Open(2026, 12, 4, true);
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->View().isReadOnly());
    w->Header().TitleField()->setText(QStringLiteral("x"));
    LeaveFor(2026, 12, 5);
    EXPECT_FALSE(HasEntry(2026, 12, 4));
    EXPECT_FALSE(w->Doc().HasUnsavedText());
    for (const auto& message : m_ui->messages) ADD_FAILURE() << message.id << " " << message.text.toStdString();
}

TEST_F(DocumentTest, NoteHasNoTitleRowAndItsBodyIsStoredUnderTheNoteKey) {
    StartDocs();
    CChildFrame* w = Open(2026, 12, 0, true);
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->Doc().IsNote());
    EXPECT_FALSE(w->Header().TitleField()->isVisible());
    EXPECT_EQ(w->Header().height(), w->Header().PaneHeight());
    w->View().setFocus();
    Commit(&w->View(), QStringLiteral("月のまとめ"));
    // F2 keeps the focus in a note's body.
    ASSERT_TRUE(Frame().RunCommand(CmdId::SwitchTitleBody));
    EXPECT_TRUE(w->View().hasFocus());
    ASSERT_TRUE(Frame().RunCommand(CmdId::Save));
    EXPECT_EQ(Store().ReadPlainText(CDateKey::Month(2026, 12)).value_or(QString()), QStringLiteral("月のまとめ"));
}

// Opening another date closes the windows nobody kept; an edited or pinned one stays.
TEST_F(DocumentTest, OpeningAnotherDateClosesOnlyWindowsNobodyKept) {
    struct SCase {
        const char* name;
        bool pin;
        bool edit;
        bool stays;
    };
    const SCase cases[] = {
        {"untouched", false, false, false},
        {"pinned", true, false, true},
        {"edited", false, true, true},
    };
    StartDocs();
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Frame().CloseAllDiaries());
        Flush();
        CChildFrame* fourth = Open(2024, 1, 4, c.pin);
        ASSERT_TRUE(fourth);
        if (c.edit) Commit(fourth->Header().TitleField(), QStringLiteral("編集"));
        ASSERT_TRUE(Open(2024, 1, 5));
        EXPECT_EQ(Docs().Find(2024, 1, 4) != nullptr, c.stays);
        EXPECT_EQ(m_app->Tabs().Find(2024, 1, 4) >= 0, c.stays);
        EXPECT_EQ(m_app->Tabs().At(m_app->Tabs().Active()).day, 5);
        // The date left is what CmdId::GoBack goes back to.
        EXPECT_EQ(Frame().PreviousDiary(), QDate(2024, 1, 4));
    }
    // The edited entry was saved when its window was left.
    EXPECT_EQ(StoredTitle(2024, 1, 4), QStringLiteral("編集"));
}

TEST_F(DocumentTest, OpeningAnOpenDateKeepsItsUnsavedText) {
    StartDocs();
    CChildFrame* w = Open(2024, 1, 4);
    ASSERT_TRUE(w);
    Commit(w->Header().TitleField(), QStringLiteral("途中"));
    ASSERT_EQ(Open(2024, 1, 4), w);
    EXPECT_TRUE(w->IsModified());
    ASSERT_TRUE(Frame().RunCommand(CmdId::Save));
    EXPECT_EQ(StoredTitle(2024, 1, 4), QStringLiteral("途中"));
}

// Previous and next follow the date keys: a month note (day 00) comes before the first day.
TEST_F(DocumentTest, NextAndPreviousFollowDateKeyOrder) {
    StartDocs([](CDiaryStore& store) {
        SaveDay(store, 2024, 1, 31);
        SaveDay(store, 2024, 2, 0);
        SaveDay(store, 2024, 2, 1);
    });
    ASSERT_TRUE(Open(2024, 1, 31, true));
    ASSERT_TRUE(Frame().RunCommand(CmdId::NextEntry));
    Flush();
    ASSERT_TRUE(Docs().Active());
    EXPECT_TRUE(Docs().Active()->Doc().IsDate(2024, 2, 0));
    ASSERT_TRUE(Frame().RunCommand(CmdId::NextEntry));
    Flush();
    EXPECT_TRUE(Docs().Active()->Doc().IsDate(2024, 2, 1));
    ASSERT_TRUE(Frame().RunCommand(CmdId::PreviousEntry));
    Flush();
    EXPECT_TRUE(Docs().Active()->Doc().IsDate(2024, 2, 0));
}

TEST_F(DocumentTest, SaveWithAnotherDateMovesTheWindowAndKeepsTheOldEntry) {
    StartDocs([](CDiaryStore& store) {
        SEntryContent old;
        old.entry.title = QStringLiteral("元の日");
        old.plainText = QStringLiteral("元の本文");
        ASSERT_TRUE(store.SaveEntry(CDateKey::Day(2024, 3, 1), old));
        SaveDay(store, 2024, 3, 9);
    });
    CChildFrame* w = Open(2024, 3, 1, true);
    ASSERT_TRUE(w);
    w->Header().TitleField()->setText(QStringLiteral("移した日"));
    m_dialogs->dateChanges = {CDateCaption::SDate{2024, 3, 9}};
    ASSERT_TRUE(Frame().RunCommand(CmdId::SaveAsDate));
    Flush();

    ASSERT_EQ(m_dialogs->dateChangesShown.size(), 1u);
    EXPECT_EQ(m_dialogs->dateChangesShown[0], (CDateCaption::SDate{2024, 3, 1}));
    // The dialog was told which dates are open (now the moved window's) and which have entries.
    ASSERT_TRUE(m_dialogs->lastIsOpen && m_dialogs->lastHasEntry);
    EXPECT_TRUE(m_dialogs->lastIsOpen(2024, 3, 9));
    EXPECT_FALSE(m_dialogs->lastIsOpen(2024, 3, 1));
    EXPECT_TRUE(m_dialogs->lastHasEntry(2024, 3, 9));
    EXPECT_FALSE(m_dialogs->lastHasEntry(2024, 3, 10));

    EXPECT_TRUE(w->Doc().IsDate(2024, 3, 9));
    EXPECT_EQ(StoredTitle(2024, 3, 9), QStringLiteral("移した日"));
    EXPECT_EQ(Store().ReadPlainText(CDateKey::Day(2024, 3, 9)).value_or(QString()), QStringLiteral("元の本文"));
    EXPECT_EQ(StoredTitle(2024, 3, 1), QStringLiteral("元の日"));
    const CTabList& tabs = m_app->Tabs();
    EXPECT_EQ(tabs.Find(2024, 3, 1), -1);
    ASSERT_GE(tabs.Find(2024, 3, 9), 0);
    EXPECT_TRUE(tabs.At(tabs.Find(2024, 3, 9)).caption.startsWith(QStringLiteral("2024年03月09日")));
    EXPECT_FALSE(w->IsModified());

    // Cancel changes nothing.
    m_dialogs->dateChanges = {std::nullopt};
    ASSERT_TRUE(Frame().RunCommand(CmdId::SaveAsDate));
    EXPECT_TRUE(w->Doc().IsDate(2024, 3, 9));
}

// Delete asks about the entry, then its attachments, then its sticky note; Cancel (or No at
// the first question) at any step leaves the store as it was.
TEST_F(DocumentTest, DeleteAsksItsThreeQuestions) {
    struct SCase {
        const char* name;
        std::vector<EAnswer> answers;
        bool entryGone;
        bool attachmentGone;
        bool noteGone;
    };
    const SCase cases[] = {
        {"no at the entry", {EAnswer::No}, false, false, false},
        {"cancel at the attachments", {EAnswer::Yes, EAnswer::Cancel}, false, false, false},
        {"cancel at the sticky note", {EAnswer::Yes, EAnswer::Yes, EAnswer::Cancel}, false, false, false},
        {"keep both", {EAnswer::Yes, EAnswer::No, EAnswer::No}, true, false, false},
        {"delete all", {EAnswer::Yes, EAnswer::Yes, EAnswer::Yes}, true, true, true},
    };
    const QString attachment = Folder(QStringLiteral("in")) + QStringLiteral("/memo.txt");
    {
        QFile f(attachment);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("memo");
    }
    const CDateKey key = CDateKey::Day(2024, 1, 5);
    StartDocs();
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CDiaryStore& store = Store();
        ASSERT_TRUE(store.DeleteDay(key, true, true));
        SaveDay(store, 2024, 1, 5);
        ASSERT_TRUE(store.AddAttachment(attachment, key, 1));
        CStickyNoteRecord note;
        note.text = QStringLiteral("付箋");
        ASSERT_TRUE(store.WriteStickyNote(key, note));
        ASSERT_TRUE(Open(2024, 1, 5, true));
        m_ui->Clear();
        m_ui->answers.assign(c.answers.begin(), c.answers.end());

        ASSERT_TRUE(Frame().RunCommand(CmdId::DeleteEntry));
        Flush();

        const std::vector<int> all{StrId::AskDeleteEntry, StrId::AskDeleteEntryAttachments, StrId::AskDeleteEntryStickyNote};
        const std::vector<int> asked(all.begin(), all.begin() + std::ptrdiff_t(c.answers.size()));
        EXPECT_EQ(m_ui->questions, asked);
        EXPECT_EQ(!HasEntry(2024, 1, 5), c.entryGone);
        EXPECT_EQ(store.FindAttachment(key, 1) == 0, c.attachmentGone);
        EXPECT_EQ(store.ReadStickyNote(key) == 0, c.noteGone);
        EXPECT_EQ(Docs().Find(2024, 1, 5) == nullptr, c.entryGone);
        ASSERT_TRUE(Frame().CloseAllDiaries());
        Flush();
    }
}

// Title colours written to the store by someone other than the window (the sidebar) reach
// the open window of their date through the shell event, without marking it modified; the
// window of another date keeps what it shows until the event names its date.
TEST_F(DocumentTest, ColoursWrittenElsewhereReachOnlyTheWindowTheEventNames) {
    StartDocs([](CDiaryStore& store) {
        SaveDay(store, 2026, 12, 7);
        SaveDay(store, 2026, 12, 8);
    });
    CChildFrame* other = Open(2026, 12, 8, true);
    CChildFrame* w = Open(2026, 12, 7, true);
    ASSERT_TRUE(w && other);
    const STitleColours style = TitleStyles::StyleColours(CmdId::Style5);
    const STitleColours before = other->Header().Colours();
    ASSERT_NE(w->Header().Colours(), style);
    ASSERT_NE(before, style);
    for (int day : {7, 8}) ASSERT_TRUE(TitleStyles::ApplyStyle(Store(), CDateKey::Day(2026, 12, day), CmdId::Style5));

    emit m_app->Events().entryColoursChanged(2026, 12, 7);
    EXPECT_EQ(w->Header().Colours(), style);
    EXPECT_FALSE(w->IsModified());
    EXPECT_EQ(other->Header().Colours(), before);

    emit m_app->Events().entryColoursChanged(2026, 12, 8);
    EXPECT_EQ(other->Header().Colours(), style);
    EXPECT_FALSE(other->IsModified());
}

TEST_F(DocumentTest, DeleteQuestionsNameTheKindOfEntry) {
    struct SCase {
        int y, m, d;
        int question;
        QString caption;
    };
    const SCase cases[] = {
        {2024, 1, 5, StrId::AskDeleteEntry, QStringLiteral("2024年01月05日(金)")},
        {2024, 1, 0, StrId::AskDeleteMonthNote, QStringLiteral("2024年01月")},
        {2024, 0, 0, StrId::AskDeleteYearNote, QStringLiteral("2024年")},
    };
    StartDocs();
    for (const SCase& c : cases) {
        m_ui->Clear();
        m_ui->answers = {EAnswer::No};
        Docs().DeleteEntry(c.y, c.m, c.d);
        ASSERT_EQ(m_ui->questions, std::vector<int>{c.question});
    }
    // The caption goes into the question's text.
    QList<QVariant> args{QStringLiteral("2024年01月05日(金)")};
    EXPECT_TRUE(CStringTable::Format(StrId::AskDeleteEntry, args).startsWith(QStringLiteral("2024年01月05日(金)の日記")));
}

// A save that fails keeps the text in the window, modified; closing it asks before the text
// is dropped, and No keeps the window.
TEST_F(DocumentTest, FailedSaveKeepsTextAndClosingAsks) {
    CFaultyFileSystem& faulty = m_faulty;
    m_fs = &faulty;
    StartDocs();
    CChildFrame* w = Open(2024, 2, 2, true);
    ASSERT_TRUE(w);
    w->Header().TitleField()->setText(QStringLiteral("失敗する保存"));
    faulty.FailAt(1, CFaultyFileSystem::EFault::IoError);
    EXPECT_FALSE(Frame().RunCommand(CmdId::Save) && !w->IsModified());
    EXPECT_TRUE(m_ui->Shown(StrId::DiskWriteFailed));
    EXPECT_TRUE(w->IsModified());
    EXPECT_EQ(w->Header().Title(), QStringLiteral("失敗する保存"));
    EXPECT_FALSE(HasEntry(2024, 2, 2));

    // Every later write fails too: the close command asks, No keeps the window.
    faulty.FailAt(1, CFaultyFileSystem::EFault::Crash);
    m_ui->Clear();
    m_ui->answers = {EAnswer::No};
    ASSERT_TRUE(Frame().RunCommand(CmdId::CloseWindow));
    Flush();
    ASSERT_EQ(m_ui->questions, std::vector<int>{StrId::AskCloseUnsaved});
    ASSERT_EQ(Docs().Find(2024, 2, 2), w);
    EXPECT_FALSE(Frame().CloseAllDiaries());

    // Writes work again: the next close saves and closes without a question.
    faulty.Disarm();
    m_ui->Clear();
    ASSERT_TRUE(Frame().RunCommand(CmdId::CloseWindow));
    Flush();
    EXPECT_TRUE(m_ui->questions.empty());
    EXPECT_EQ(Docs().Find(2024, 2, 2), nullptr);
    EXPECT_EQ(StoredTitle(2024, 2, 2), QStringLiteral("失敗する保存"));
}

// A body that cannot be compressed: the store says so (125) and the save says nothing more;
// the window keeps its text, modified, and the entry stays as last saved. Both bodies are
// compressed, the plain text first, then the rich text.
TEST_F(DocumentTest, FailedCompressionShowsOnlyTheStoresMessage) {
    StartDocs([](CDiaryStore& store) {
        SEntryContent content;
        content.entry.title = QStringLiteral("前の題");
        content.plainText = QStringLiteral("前の本文");
        ASSERT_TRUE(store.SaveEntry(CDateKey::Day(2024, 2, 2), content));
    });
    CChildFrame* w = Open(2024, 2, 2, true);
    ASSERT_TRUE(w);
    for (int failing : {1, 2}) {
        SCOPED_TRACE(failing == 1 ? "plain text" : "rich text");
        w->Header().TitleField()->setText(QStringLiteral("新しい題"));
        m_ui->Clear();
        CDeflateFault::FailCall(failing);
        EXPECT_FALSE(Frame().RunCommand(CmdId::Save) && !w->IsModified());
        CDeflateFault::Disarm();
        EXPECT_EQ(m_ui->MessageIds(), std::vector<int>{StrId::CompressFailed});
        EXPECT_TRUE(w->IsModified());
        EXPECT_EQ(w->Header().Title(), QStringLiteral("新しい題"));
        EXPECT_EQ(StoredTitle(2024, 2, 2), QStringLiteral("前の題"));
    }
    // Compressing works again: the same save goes through without a message.
    m_ui->Clear();
    ASSERT_TRUE(Frame().RunCommand(CmdId::Save));
    EXPECT_TRUE(m_ui->messages.empty());
    EXPECT_FALSE(w->IsModified());
    EXPECT_EQ(StoredTitle(2024, 2, 2), QStringLiteral("新しい題"));
}

TEST_F(DocumentTest, ClosingRemovesTheTabAndActivatesTheNextOne) {
    StartDocs();
    ASSERT_TRUE(Open(2024, 5, 1, true));
    ASSERT_TRUE(Open(2024, 5, 2, true));
    ASSERT_TRUE(Open(2024, 5, 3, true));
    ASSERT_EQ(m_app->Tabs().Count(), 3);
    // The tab of the 2nd is activated through the tab strip's hand-over command.
    CChildFrame* second = Docs().Find(2024, 5, 2);
    ASSERT_TRUE(second);
    emit second->Header().tabActivated(2024, 5, 2);
    Flush();
    EXPECT_EQ(Docs().Active(), second);
    ASSERT_TRUE(Frame().RunCommand(CmdId::CloseWindow));
    Flush();
    EXPECT_EQ(m_app->Tabs().Count(), 2);
    EXPECT_EQ(m_app->Tabs().Find(2024, 5, 2), -1);
    ASSERT_TRUE(Docs().Active());
    const STab& active = m_app->Tabs().At(m_app->Tabs().Active());
    EXPECT_TRUE(Docs().Active()->Doc().IsDate(active.year, active.month, active.day));
    // The recently-opened list has the captions in the order they were opened.
    const auto& recent = m_app->Settings().etcRecentDiary;
    EXPECT_EQ(std::vector<QString>(recent.begin(), recent.begin() + 3),
              (std::vector<QString>{QStringLiteral("2024年05月01日(水)"), QStringLiteral("2024年05月02日(木)"),
                                    QStringLiteral("2024年05月03日(金)")}));
}

TEST_F(DocumentTest, TimelineAndContinueWritingOpenTodayPinned) {
    StartDocs([](CDiaryStore& store) {
        SEntryContent today;
        today.plainText = QStringLiteral("朝\r\n\r\n\r\n");
        ASSERT_TRUE(store.SaveEntry(CDateKey::Day(2026, 12, 13), today));
    });
    ASSERT_TRUE(Frame().RunCommand(CmdId::ContinueWriting));
    Flush();
    CChildFrame* w = Docs().Find(2026, 12, 13);
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->Doc().Kept());
    EXPECT_EQ(w->View().toPlainText(), QStringLiteral("朝\n"));
    EXPECT_EQ(w->View().textCursor().position(), 2);
    ASSERT_TRUE(Frame().RunCommand(CmdId::AddTimeline));
    Flush();
    EXPECT_EQ(w->View().toPlainText(), QStringLiteral("朝\n\n-------------------\n10:00:00\n\n"));
}

}  // namespace

namespace {

// The frame's keys reach the active window's body: F9 inserts the separator line, F2 moves to
// the title and back.
TEST_F(DocumentTest, FrameKeysReachTheActiveBody) {
    StartDocs();
    CChildFrame* w = Open(2026, 12, 6, true);
    ASSERT_TRUE(w);
    CLumivaneView& view = w->View();
    view.setFocus();
    QTest::keyClick(&view, Qt::Key_F9);
    EXPECT_TRUE(view.toPlainText().contains(QString(30, QLatin1Char('-')))) << view.toPlainText().toStdString();
    QTest::keyClick(&view, Qt::Key_F2);
    EXPECT_TRUE(w->Header().TitleField()->hasFocus());
}

}  // namespace

namespace {

// A stretch of one paragraph of the body and the format it is drawn in: the fragment's own
// format with the document's default font resolved in, as the text layout draws it, and its
// colour or else the editor's text colour.
struct SShownRun {
    int paragraph = 0;
    QString text;
    QString family;
    double points = 0;
    bool bold = false, italic = false, underline = false, strikeOut = false;
    QColor colour;

    bool SameLook(const SShownRun& o) const {
        return paragraph == o.paragraph && family == o.family && points == o.points && bold == o.bold &&
               italic == o.italic && underline == o.underline && strikeOut == o.strikeOut && colour == o.colour;
    }
    bool operator==(const SShownRun& o) const { return SameLook(o) && text == o.text; }
};
void PrintTo(const SShownRun& r, std::ostream* os) {
    *os << "{" << r.paragraph << " \"" << r.text.toStdString() << "\" " << r.family.toStdString() << " " << r.points
        << "pt" << (r.bold ? " bold" : "") << (r.italic ? " italic" : "") << (r.underline ? " underline" : "")
        << (r.strikeOut ? " strike" : "") << " " << r.colour.name().toStdString() << "}";
}

std::vector<SShownRun> Shown(const CLumivaneView& view) {
    const QTextDocument& doc = *view.document();
    std::vector<SShownRun> runs;
    int paragraph = 0;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next(), ++paragraph) {
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            const QFont font = format.font().resolve(doc.defaultFont());
            const bool ownColour =
                format.hasProperty(QTextFormat::ForegroundBrush) && format.foreground().style() != Qt::NoBrush;
            const SShownRun run{paragraph,
                                fragment.text(),
                                font.families().value(0, font.family()),
                                font.pointSizeF(),
                                font.weight() >= QFont::DemiBold,
                                font.italic(),
                                font.underline(),
                                font.strikeOut(),
                                ownColour ? format.foreground().color() : view.palette().color(QPalette::Text)};
            if (!runs.empty() && runs.back().SameLook(run))
                runs.back().text += run.text;
            else
                runs.push_back(run);
        }
    }
    return runs;
}

// A body font that differs from RTF's defaults in every property but strike-out.
void DistinctBodyFont(CAppSettings& s) {
    s.fontName = QStringLiteral("DejaVu Serif");
    s.fontHeight = 105;
    s.fontBold = 700;
    s.fontItalic = 1;
    s.fontUnderline = 1;
    s.fontStrikeOut = 0;
    s.fontColor = 0x00336699;
}

// Text typed into the body is saved in the format it shows, whatever way it arrived: typed
// into a new entry after a click, around the runs of a stored entry and into it once all its
// text was deleted, after the timeline, after continue-writing and after a separator line.
// Opened again, every run looks the same as before the save.
TEST_F(DocumentTest, TypedTextComesBackInTheFormatItShowed) {
    // Deletes the whole body the way a user does.
    auto empty = [](CLumivaneView& view) {
        view.setFocus();
        QTest::keyClick(&view, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(&view, Qt::Key_Delete);
        ASSERT_TRUE(view.document()->isEmpty());
    };
    struct SCase {
        const char* name;
        int y, m, d;
        std::function<void(CChildFrame*&)> type;
    };
    // Today is 2026-12-13 (the fixture's clock); the 2nd and the 4th hold stored runs.
    const SCase cases[] = {
        {"new entry", 2026, 12, 1,
         [this](CChildFrame*& w) {
             w = Open(2026, 12, 1, true);
             ASSERT_TRUE(w);
             QTest::mouseClick(w->View().viewport(), Qt::LeftButton, {}, QPoint(20, 10));
             Commit(&w->View(), QStringLiteral("新しい日記"));
             QTest::keyClick(&w->View(), Qt::Key_Return);
             QTest::keyClicks(&w->View(), "second line");
         }},
        {"entry with runs", 2026, 12, 2,
         [this](CChildFrame*& w) {
             w = Open(2026, 12, 2, true);
             ASSERT_TRUE(w);
             CLumivaneView& view = w->View();
             QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, QPoint(2, 10));
             Commit(&view, QStringLiteral("前に"));
             QTest::keyClick(&view, Qt::Key_End, Qt::ControlModifier);
             Commit(&view, QStringLiteral("後ろに"));
             QTest::keyClick(&view, Qt::Key_Return);
             Commit(&view, QStringLiteral("次の段落"));
         }},
        {"entry with runs, all deleted, then typed", 2026, 12, 4,
         [this, empty](CChildFrame*& w) {
             w = Open(2026, 12, 4, true);
             ASSERT_TRUE(w);
             empty(w->View());
             Commit(&w->View(), QStringLiteral("書き直し"));
             QTest::keyClick(&w->View(), Qt::Key_Return);
             QTest::keyClicks(&w->View(), "again");
         }},
        {"after F11", 2026, 12, 13,
         [this](CChildFrame*& w) {
             ASSERT_TRUE(Frame().RunCommand(CmdId::AddTimeline));
             Flush();
             w = Docs().Find(2026, 12, 13);
             ASSERT_TRUE(w);
             Commit(&w->View(), QStringLiteral("昼の記録"));
         }},
        {"after F12", 2026, 12, 13,
         [this](CChildFrame*& w) {
             ASSERT_TRUE(Frame().RunCommand(CmdId::ContinueWriting));
             Flush();
             w = Docs().Find(2026, 12, 13);
             ASSERT_TRUE(w);
             Commit(&w->View(), QStringLiteral("続きの文"));
         }},
        {"after F11 and F12 on a body deleted", 2026, 12, 13,
         [this, empty](CChildFrame*& w) {
             w = Open(2026, 12, 13, true);
             ASSERT_TRUE(w);
             empty(w->View());
             QTest::keyClick(&w->View(), Qt::Key_F11);
             Flush();
             Commit(&w->View(), QStringLiteral("夜の記録"));
             QTest::keyClick(&w->View(), Qt::Key_F12);
             Flush();
             QTest::keyClicks(&w->View(), "the end");
         }},
        {"after F9", 2026, 12, 3,
         [this](CChildFrame*& w) {
             w = Open(2026, 12, 3, true);
             ASSERT_TRUE(w);
             QTest::mouseClick(w->View().viewport(), Qt::LeftButton, {}, QPoint(20, 10));
             QTest::keyClick(&w->View(), Qt::Key_F9);
             Commit(&w->View(), QStringLiteral("線の後"));
         }},
        {"after F9 on a body deleted", 2026, 12, 2,
         [this, empty](CChildFrame*& w) {
             w = Open(2026, 12, 2, true);
             ASSERT_TRUE(w);
             empty(w->View());
             QTest::keyClick(&w->View(), Qt::Key_F9);
             Commit(&w->View(), QStringLiteral("線だけの日"));
         }},
    };
    m_change = DistinctBodyFont;
    StartDocs([](CDiaryStore& store) {
        // Stored entries whose runs set some properties and leave the rest to the body font.
        SCharFormat arial;
        arial.family = QStringLiteral("Arial");
        arial.halfPoints = 30;
        arial.bold = true;
        arial.colour = 0x000000FF;
        SCharFormat sizeOnly;
        sizeOnly.halfPoints = 20;
        CRichText runs;
        runs.Append(QStringLiteral("赤い太字"), arial);
        runs.Append(QStringLiteral("小さな字"), sizeOnly);
        SEntryContent content;
        content.plainText = runs.PlainText();
        content.richText = CRtfWriter::Write(runs);
        for (int day : {2, 4}) ASSERT_TRUE(store.SaveEntry(CDateKey::Day(2026, 12, day), content));
    });
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CChildFrame* w = nullptr;
        c.type(w);
        ASSERT_TRUE(w);
        const std::vector<SShownRun> before = Shown(w->View());
        ASSERT_FALSE(before.empty());
        ASSERT_TRUE(Frame().CloseAllDiaries());
        Flush();
        CChildFrame* again = Open(c.y, c.m, c.d);
        ASSERT_TRUE(again);
        EXPECT_EQ(Shown(again->View()), before);
        ASSERT_TRUE(Frame().CloseAllDiaries());
        Flush();
    }
}

// A month or a year note has no title row, but its record may hold a title and a weather
// (an import puts them there): saving the note keeps them.
TEST_F(DocumentTest, SavingANoteKeepsTheTitleAndWeatherOfItsRecord) {
    struct SCase {
        const char* name;
        int y, m;
    };
    const SCase cases[] = {{"month note", 2025, 6}, {"year note", 2025, 0}};
    StartDocs([&cases](CDiaryStore& store) {
        for (const SCase& c : cases) {
            SEntryContent note;
            note.entry.title = QStringLiteral("取り込んだ題");
            note.entry.weather = QStringLiteral("曇り");
            note.plainText = QStringLiteral("まとめ");
            ASSERT_TRUE(store.SaveEntry(CDateKey::Day(c.y, c.m, 0), note));
        }
    });
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CChildFrame* w = Open(c.y, c.m, 0, true);
        ASSERT_TRUE(w);
        w->View().setFocus();
        QTest::keyClick(&w->View(), Qt::Key_End, Qt::ControlModifier);
        Commit(&w->View(), QStringLiteral("と追記"));
        ASSERT_TRUE(w->IsModified());
        ASSERT_TRUE(Frame().RunCommand(CmdId::Save));
        CEntryRecord entry;
        ASSERT_NE(Store().ReadEntry(CDateKey::Day(c.y, c.m, 0), &entry), 0u);
        EXPECT_EQ(entry.title, QStringLiteral("取り込んだ題"));
        EXPECT_EQ(entry.weather, QStringLiteral("曇り"));
        EXPECT_EQ(Store().ReadPlainText(CDateKey::Day(c.y, c.m, 0)).value_or(QString()), QStringLiteral("まとめと追記"));
    }
}

// Ctrl+F4, the key the close item shows, saves and closes the active diary.
TEST_F(DocumentTest, ControlF4ClosesTheActiveDiary) {
    StartDocs();
    ASSERT_TRUE(Open(2026, 12, 5, true));
    QPointer<CChildFrame> w = Open(2026, 12, 6, true);
    ASSERT_TRUE(w);
    w->View().setFocus();
    Commit(&w->View(), QStringLiteral("閉じる前に"));
    QTest::keyClick(&w->View(), Qt::Key_F4, Qt::ControlModifier);
    Flush();
    EXPECT_TRUE(w.isNull());
    EXPECT_EQ(Docs().Find(2026, 12, 6), nullptr);
    EXPECT_EQ(m_app->Tabs().Find(2026, 12, 6), -1);
    EXPECT_TRUE(Docs().Find(2026, 12, 5));
    EXPECT_EQ(Store().ReadPlainText(CDateKey::Day(2026, 12, 6)).value_or(QString()), QStringLiteral("閉じる前に"));
}

// Ctrl+P while the body has the focus is the body's: the frame's print does not run, although
// the frame's keys are live there (F9 reaches its command) and print is enabled.
TEST_F(DocumentTest, ControlPInTheBodyPrintsNothing) {
    StartDocs();
    CChildFrame* w = Open(2026, 12, 6, true);
    ASSERT_TRUE(w);
    CLumivaneView& view = w->View();
    view.setFocus();
    Commit(&view, QStringLiteral("本文"));
    QAction* print = Frame().Router().Commands().Action(CmdId::Print);
    ASSERT_TRUE(print);
    QSignalSpy printed(print, &QAction::triggered);
    QTest::keyClick(&view, Qt::Key_F9);
    ASSERT_TRUE(view.toPlainText().contains(QString(30, QLatin1Char('-'))));
    const QString text = view.toPlainText();
    m_ui->Clear();

    QTest::keyClick(&view, Qt::Key_P, Qt::ControlModifier);
    Frame().Router().Commands().Update(CmdId::Print);
    ASSERT_TRUE(print->isEnabled());
    EXPECT_EQ(printed.count(), 0);
    EXPECT_TRUE(m_ui->messages.empty());
    EXPECT_EQ(view.toPlainText(), text);
    EXPECT_TRUE(view.hasFocus());
}

}  // namespace

namespace {

// The close mark of an inactive tab closes that tab's diary on the first click, clicked as a
// user does, through the window; the active diary stays open and active, whether it is kept
// or would give way to another date being opened.
TEST_F(DocumentTest, TheCloseMarkOfAnInactiveTabClosesItsDiaryOnTheFirstClick) {
    struct SCase {
        const char* name;
        bool pinActive;
    };
    const SCase cases[] = {{"active diary pinned", true}, {"active diary not kept", false}};
    StartDocs();
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Frame().CloseAllDiaries());
        Flush();
        ASSERT_TRUE(Open(2026, 12, 4, true));
        CChildFrame* active = Open(2026, 12, 5, c.pinActive);
        ASSERT_TRUE(active);
        ASSERT_EQ(Docs().Active(), active);
        CTabStrip* strip = active->Header().TabStrip();
        const int index = m_app->Tabs().Find(2026, 12, 4);
        ASSERT_GE(index, 0);
        ASSERT_NE(index, m_app->Tabs().Active());

        QTest::mouseClick(strip, Qt::LeftButton, {}, strip->CloseRect(index).center());
        Flush();

        EXPECT_EQ(Docs().Find(2026, 12, 4), nullptr);
        EXPECT_EQ(m_app->Tabs().Find(2026, 12, 4), -1);
        EXPECT_EQ(Docs().Find(2026, 12, 5), active);
        EXPECT_EQ(Docs().Active(), active);
        EXPECT_EQ(m_app->Tabs().Count(), 1);
    }
}

}  // namespace

namespace {

// Copy and cut are enabled where they would work: with a title or weather field focused by
// that field's selection (whatever the body has selected), else by the body's selection.
TEST_F(DocumentTest, CopyAndCutFollowTheSelectionWhereTheFocusIs) {
    m_change = [](CAppSettings& s) { s.etcWeatherEnable = 1; };
    StartDocs();
    CChildFrame* w = Open(2026, 12, 6, true);
    ASSERT_TRUE(w);
    QLineEdit* title = w->Header().TitleField();
    QLineEdit* weather = w->Header().WeatherField();
    CLumivaneView& body = w->View();
    Commit(title, QStringLiteral("題名"));
    Commit(weather, QStringLiteral("晴れ"));
    body.setFocus();
    Commit(&body, QStringLiteral("本文"));
    auto selectBody = [&body](bool any) {
        QTextCursor cursor = body.textCursor();
        cursor.setPosition(0);
        if (any) cursor.setPosition(2, QTextCursor::KeepAnchor);
        body.setTextCursor(cursor);
    };
    struct SCase {
        const char* name;
        QWidget* focus;
        int titleSelection, weatherSelection;  // characters selected from the start
        bool bodySelection;
        bool enabled;
    };
    const SCase cases[] = {
        {"title without selection, body with one", title, 0, 2, true, false},
        {"title with selection", title, 1, 0, false, true},
        {"weather with selection", weather, 0, 2, false, true},
        {"weather without selection, title with one", weather, 2, 0, true, false},
        {"body with selection", &body, 0, 0, true, true},
        {"body without selection, title with one", &body, 2, 2, false, false},
    };
    CCommandTable& commands = Frame().Router().Commands();
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        c.focus->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(c.focus->hasFocus());
        title->setSelection(0, c.titleSelection);
        weather->setSelection(0, c.weatherSelection);
        selectBody(c.bodySelection);
        for (int command : {CmdId::EditCopy, CmdId::EditCut}) {
            commands.Update(command);
            EXPECT_EQ(commands.Action(command)->isEnabled(), c.enabled) << command;
        }
    }
}

}  // namespace

namespace {

// Selects characters [from, to) of the body.
void SelectBody(CLumivaneView& view, int from, int to) {
    QTextCursor cursor = view.textCursor();
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    view.setTextCursor(cursor);
}

// Each formatting operation of the body, applied to one word through the command the format
// bar and the keys send (bold, italic, underline, strike-out, colour) or the operation the
// bar's boxes end in (face, size), survives the save into the store and the window opened
// again; the words around it keep the body font.
TEST_F(DocumentTest, FormattingOfTheSelectionSurvivesSaveAndReopen) {
    m_change = [](CAppSettings& s) {
        s.fontName = QStringLiteral("DejaVu Sans");
        s.fontHeight = 110;
        s.fontColor = 0;
    };
    StartDocs();
    CChildFrame* w = Open(2026, 12, 9, true);
    ASSERT_TRUE(w);
    CLumivaneView& view = w->View();
    view.setFocus();
    // Seven words of four characters, one per format, with a plain word between each pair.
    const QStringList words = {QStringLiteral("bold"), QStringLiteral("ital"), QStringLiteral("undr"),
                               QStringLiteral("strk"), QStringLiteral("colr"), QStringLiteral("face"),
                               QStringLiteral("size")};
    QString text;
    for (const QString& word : words) text += word + QStringLiteral(" .. ");
    QTest::keyClicks(&view, text);

    struct SOp {
        std::function<void()> apply;
        std::function<void(SShownRun&)> expect;
    };
    const SOp ops[] = {
        {[this] { ASSERT_TRUE(Frame().RunCommand(CmdId::Bold)); }, [](SShownRun& r) { r.bold = true; }},
        {[this] { ASSERT_TRUE(Frame().RunCommand(CmdId::Italic)); }, [](SShownRun& r) { r.italic = true; }},
        {[this] { ASSERT_TRUE(Frame().RunCommand(CmdId::Underline)); }, [](SShownRun& r) { r.underline = true; }},
        {[this] { ASSERT_TRUE(Frame().RunCommand(CmdId::StrikeOut)); }, [](SShownRun& r) { r.strikeOut = true; }},
        {[this] {
             m_app->Settings().editSelectedColor = 0x0000C000;  // green as a COLORREF
             ASSERT_TRUE(Frame().RunCommand(CmdId::TextColour));
         },
         [](SShownRun& r) { r.colour = QColor(0, 0xC0, 0); }},
        {[&view] { view.SetFaceName(QStringLiteral("DejaVu Serif")); },
         [](SShownRun& r) { r.family = QStringLiteral("DejaVu Serif"); }},
        {[&view] { view.SetSizeTwips(400); }, [](SShownRun& r) { r.points = 20; }},
    };
    for (int i = 0; i < words.size(); ++i) {
        SelectBody(view, i * 8, i * 8 + 4);
        ops[i].apply();
    }
    const std::vector<SShownRun> before = Shown(view);
    ASSERT_EQ(before.size(), 14u) << ::testing::PrintToString(before);
    const SShownRun plain = before[1];
    EXPECT_EQ(plain.family, QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(plain.points, 11);
    for (int i = 0; i < words.size(); ++i) {
        SShownRun expected = plain;
        expected.text = words[i];
        ops[i].expect(expected);
        EXPECT_EQ(before[std::size_t(2 * i)], expected) << words[i].toStdString();
    }

    LeaveFor(2026, 12, 11);
    ASSERT_TRUE(Frame().CloseAllDiaries());
    Flush();
    CChildFrame* again = Open(2026, 12, 9);
    ASSERT_TRUE(again);
    EXPECT_EQ(Shown(again->View()), before);
}

// Bold on a selection that is partly bold makes all of it bold; on an all-bold selection it
// takes bold off. Without a selection the typing format changes and the next typed text has
// it. Plain-text mode and a read-only store take no formatting at all.
TEST_F(DocumentTest, BoldTogglesOnTheWholeSelectionAndTheTypingFormat) {
    StartDocs();
    CChildFrame* w = Open(2026, 12, 9, true);
    ASSERT_TRUE(w);
    CLumivaneView& view = w->View();
    view.setFocus();
    QTest::keyClicks(&view, "abcdef");
    SelectBody(view, 0, 3);
    view.ToggleEffect(CLumivaneView::EEffect::kBold);
    SelectBody(view, 0, 6);
    EXPECT_FALSE(view.SelectionFormat().bold);
    view.ToggleEffect(CLumivaneView::EEffect::kBold);
    EXPECT_TRUE(view.SelectionFormat().bold);
    view.ToggleEffect(CLumivaneView::EEffect::kBold);
    EXPECT_FALSE(view.SelectionFormat().bold);

    // Ctrl+B with the caret at the end: the next typed letters are bold, those before not.
    QTest::keyClick(&view, Qt::Key_End);
    QTest::keyClick(&view, Qt::Key_B, Qt::ControlModifier);
    QTest::keyClicks(&view, "XY");
    SelectBody(view, 6, 8);
    EXPECT_TRUE(view.SelectionFormat().bold);
    SelectBody(view, 0, 6);
    EXPECT_FALSE(view.SelectionFormat().bold);
}

}  // namespace
