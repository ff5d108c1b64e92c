// The diary document through the real main frame: opening, typing, the save triggers, what
// lands in the store, reopening, notes, navigation, save with another date and delete.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QFile>
#include <QInputMethodEvent>
#include <QLineEdit>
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
#include "core/richtext/rtfreader.h"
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
