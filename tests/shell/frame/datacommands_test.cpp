// The data commands of the main frame, end to end on a started application: backup, copy,
// hand-over and takeover, compaction, switching the data location; the store is open again
// after each, and nothing is touched when a diary window cannot be saved first.

#include <QFileInfo>
#include <QImage>
#include <QPointer>
#include <algorithm>

#include <sys/stat.h>

#include "core/resources/commandids.h"
#include "core/resources/stringids.h"
#include "core/state/backupfiles.h"
#include "tests/core/migration/oldstorebuilder.h"
#include "tests/support/shellfixture.h"

namespace {

class DataCommandsTest : public StartedAppFixture {
protected:
    // Reads a whole file so that tests can compare files byte for byte. A file that cannot be
    // opened, such as a target not created yet, gives an empty array, so two missing files compare
    // equal.
    static QByteArray Bytes(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // CountRecords fills eight counters for every key from "00000000" to "99999999", and the
    // second one is returned. The tests compare it with the number of days they saved. A failed
    // count is reported without stopping the test, and the zero-initialised counters then give 0.
    static int EntryCount(CDiaryStore& store) {
        std::array<std::uint64_t, 8> counts{};
        EXPECT_TRUE(store.CountRecords(QStringLiteral("00000000"), QStringLiteral("99999999"), counts));
        return int(counts[1]);
    }
};

TEST_F(DataCommandsTest, BackupAsksFirstAndReportsTheCopy) {
    // One day is saved before the program opens the store, so the backup made later has content to
    // compare and to count.
    auto app = Start([](CDiaryStore& store) { SaveDay(store, 2024, 1, 5); });
    CMainFrame& frame = *app->MainFrame();
    const QString backup = m_program + QStringLiteral("LumVan42(日).backup");

    // Declining the question must end the command with nothing written: AskBackup is the only
    // question, and no backup file appears.
    m_ui->answers = {EAnswer::No};
    ASSERT_TRUE(frame.RunCommand(CmdId::Backup));
    EXPECT_EQ(m_ui->questions, std::vector<int>{StrId::AskBackup});
    EXPECT_FALSE(QFile::exists(backup));

    // The record of questions and messages is cleared, so the message list below holds only what
    // the second run reported.
    m_ui->Clear();
    m_ui->answers = {EAnswer::Yes};
    ASSERT_TRUE(frame.RunCommand(CmdId::Backup));
    EXPECT_EQ(m_ui->MessageIds(), std::vector<int>{StrId::BackupDone});
    // The backup is compared byte for byte with the program's store, which is read after the
    // command has returned and the store has been opened again.
    EXPECT_EQ(Bytes(backup), Bytes(ProgramStore()));
    EXPECT_TRUE(app->Store().IsOpen());
    // The reopened store still counts the one day saved at start, so taking the backup closed and
    // reopened it without losing that day.
    EXPECT_EQ(EntryCount(app->Store()), 1);
    Finish(app);
}

TEST_F(DataCommandsTest, CopyAsksBeforeOverwritingAndReopensTheStore) {
    auto app = Start([](CDiaryStore& store) { SaveDay(store, 2024, 1, 5); });
    CMainFrame& frame = *app->MainFrame();
    const QString target = Folder(QStringLiteral("usb"));
    const QString targetStore = target + QStringLiteral("/LumVan42.dat");

    struct SCase {
        const char* name;
        bool existing;
        std::deque<EAnswer> answers;
        std::vector<int> messages;
        bool copied;
    };
    // A new target is written without a question. An existing one is asked about once: No keeps
    // its old bytes and reports CopyFailed, and Yes overwrites it and reports CopyDone.
    const std::vector<SCase> cases = {
        {"new target", false, {}, {StrId::CopyDone}, true},
        {"existing target, No", true, {EAnswer::No}, {StrId::CopyFailed}, false},
        {"existing target, Yes", true, {EAnswer::Yes}, {StrId::CopyDone}, true},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with no target file. The existing-target cases then create a store with
        // different content, and its bytes are kept in before for the No case.
        QFile::remove(targetStore);
        if (c.existing) MakeStore(targetStore, QStringLiteral("old copy"));
        const QByteArray before = Bytes(targetStore);
        m_ui->Clear();
        m_ui->answers = c.answers;
        // The folder dialog is given the target again for every run. The run after the loop gets
        // no folder from it and must do nothing.
        m_dialogs->folders = {target};
        ASSERT_TRUE(frame.RunCommand(CmdId::CopyStore));
        EXPECT_EQ(m_ui->MessageIds(), c.messages);
        // After a copy the target must equal the program's store byte for byte; otherwise it must
        // hold exactly what it held before the run.
        EXPECT_EQ(Bytes(targetStore), c.copied ? Bytes(ProgramStore()) : before);
        EXPECT_TRUE(app->Store().IsOpen());
    }
    // back() is the title of the dialog's most recent showing, which must be the copy-target
    // title.
    EXPECT_EQ(m_dialogs->folderTitles.back(), QStringLiteral("コピー先の選択"));

    // No folder chosen: nothing is copied and nothing is said.
    m_ui->Clear();
    ASSERT_TRUE(frame.RunCommand(CmdId::CopyStore));
    EXPECT_TRUE(m_ui->messages.empty());
    EXPECT_TRUE(app->Store().IsOpen());
    Finish(app);
}

TEST_F(DataCommandsTest, CopySavesOpenDiariesFirstAndKeepsTheirWindows) {
    auto app = Start();
    CMainFrame& frame = *app->MainFrame();
    // An open diary window marked modified must be saved exactly once by the copy, and its window
    // must still be open afterwards.
    CFakeDiary* diary = AddDiary(frame, 2024, 1, 5);
    diary->modified = true;
    m_dialogs->folders = {Folder(QStringLiteral("usb"))};
    ASSERT_TRUE(frame.RunCommand(CmdId::CopyStore));
    EXPECT_EQ(diary->saves, 1);
    EXPECT_EQ(frame.DiaryWindows().size(), 1);

    // A diary that cannot be saved stops the copy before the store is closed.
    diary->modified = true;
    // With saving failing, the command stops before asking for a folder. The cleared folderTitles
    // therefore stays empty, and the store is never closed.
    diary->saveWorks = false;
    m_ui->Clear();
    m_dialogs->folderTitles.clear();
    ASSERT_TRUE(frame.RunCommand(CmdId::CopyStore));
    EXPECT_TRUE(m_dialogs->folderTitles.empty());
    EXPECT_TRUE(app->Store().IsOpen());
    // Saving is allowed again before Finish, so shutdown does not meet the same unsavable diary.
    diary->saveWorks = true;
    Finish(app);
}

TEST_F(DataCommandsTest, DataCommandsStopWhenADiaryCannotBeSaved) {
    auto app = Start();
    CMainFrame& frame = *app->MainFrame();
    CFakeDiary* diary = AddDiary(frame, 2024, 1, 5);
    diary->modified = true;
    diary->saveWorks = false;
    const QByteArray store = Bytes(ProgramStore());
    // Backup, hand-over and compaction each run against the same unsavable diary, and SCOPED_TRACE
    // names the command id of a failing round.
    for (int command : {CmdId::Backup, CmdId::HandOver, CmdId::Compact}) {
        SCOPED_TRACE(command);
        m_ui->Clear();
        // Two Yes answers are queued so that a command that wrongly went on would get past its
        // questions. The empty question list shows that each command stopped before asking
        // anything.
        m_ui->answers = {EAnswer::Yes, EAnswer::Yes};
        ASSERT_TRUE(frame.RunCommand(command));
        EXPECT_TRUE(m_ui->questions.empty());
        EXPECT_EQ(frame.DiaryWindows().size(), 1);
        // In every round the diary keeps its window and stays modified. After the loop, the
        // program's store is byte-identical to the snapshot taken first.
        EXPECT_TRUE(diary->modified);
    }
    EXPECT_EQ(Bytes(ProgramStore()), store);
    diary->saveWorks = true;
    Finish(app);
}

TEST_F(DataCommandsTest, HandOverAsksForTheMediumThenCopies) {
    auto app = Start();
    CMainFrame& frame = *app->MainFrame();
    const QString target = Folder(QStringLiteral("usb"));
    m_ui->answers = {EAnswer::Yes};
    m_dialogs->folders = {target};
    ASSERT_TRUE(frame.RunCommand(CmdId::HandOver));
    // Hand-over first asks the user to prepare the medium, then copies the store into the chosen
    // folder and reports CopyDone, as the copy command does.
    EXPECT_EQ(m_ui->questions, std::vector<int>{StrId::PrepareMedium});
    EXPECT_EQ(m_ui->MessageIds(), std::vector<int>{StrId::CopyDone});
    EXPECT_TRUE(QFile::exists(target + QStringLiteral("/LumVan42.dat")));
    Finish(app);
}

TEST_F(DataCommandsTest, TakeoverFromAnotherFolderEndsTheProgram) {
    auto app = Start([](CDiaryStore& store) { SaveDay(store, 2024, 1, 5); });
    CMainFrame& frame = *app->MainFrame();
    const QString source = Folder(QStringLiteral("usb"));
    // The source store is created with the label "brought" and filled inside its own scope. That
    // store object is therefore destroyed before the program opens the same file.
    MakeStore(source + QStringLiteral("/LumVan42.dat"), QStringLiteral("brought"));
    {
        CDiaryStore brought;
        brought.SetStoreKey(CStoreKey::Application());
        ASSERT_EQ(brought.OpenStore(source + QStringLiteral("/LumVan42.dat")), CDiaryStore::kOpened);
        SaveDay(brought, 2023, 7, 7);
        SaveDay(brought, 2023, 7, 8);
    }
    // The frame is shown first, so its being hidden afterwards shows that the takeover ended the
    // program's window.
    frame.show();
    m_ui->answers = {EAnswer::Yes, EAnswer::Yes};  // 498, then the takeover question
    m_dialogs->folders = {source};
    // Both queued answers are used: one by the InsertMedium question checked below, the other by
    // the takeover question.
    ASSERT_TRUE(frame.RunCommand(CmdId::TakeOver));
    EXPECT_EQ(m_ui->questions.front(), StrId::InsertMedium);
    EXPECT_TRUE(m_ui->Shown(StrId::TakeoverDone));
    EXPECT_FALSE(frame.isVisible());
    EXPECT_EQ(m_dialogs->folderTitles, std::vector<QString>{QStringLiteral("コピー元の選択")});
    // The program has already ended itself, so ExitInstance is called directly instead of Finish.
    app->ExitInstance(0);

    CDiaryStore store;
    store.SetStoreKey(CStoreKey::Application());
    ASSERT_EQ(store.OpenStore(ProgramStore()), CDiaryStore::kOpened);
    // Reopening the program's store with the application key counts three entries: the day saved
    // at start plus the two brought days. The source's entries were therefore added to those
    // already present.
    EXPECT_EQ(EntryCount(store), 3);
}

TEST_F(DataCommandsTest, CompactionAsksAndReportsItsResult) {
    auto app = Start([](CDiaryStore& store) {
        // Twenty days are saved and the first ten deleted, which leaves unused space for
        // compaction to give back.
        for (int d = 1; d <= 20; ++d) SaveDay(store, 2024, 3, d);
        for (int d = 1; d <= 10; ++d) ASSERT_TRUE(store.DeleteDay(CDateKey::Day(2024, 3, d), true, true));
    });
    CMainFrame& frame = *app->MainFrame();
    const qint64 before = QFileInfo(ProgramStore()).size();
    m_ui->answers = {EAnswer::Yes};
    ASSERT_TRUE(frame.RunCommand(CmdId::Compact));
    EXPECT_EQ(m_ui->questions, std::vector<int>{StrId::AskCompact});
    EXPECT_TRUE(m_ui->Shown(StrId::CompactDone));
    // After compaction the file is smaller, the store is open again, and the ten remaining days
    // are all still counted.
    EXPECT_LT(QFileInfo(ProgramStore()).size(), before);
    EXPECT_TRUE(app->Store().IsOpen());
    EXPECT_EQ(EntryCount(app->Store()), 10);
    Finish(app);
}

TEST_F(DataCommandsTest, SwitchingTheDataLocationByKey) {
    // With no other folder recorded, Ctrl+O does nothing.
    auto app = Start();
    CMainFrame& frame = *app->MainFrame();
    // With no other folder recorded, the store path stays the program's own, and neither a message
    // nor a question appears.
    ASSERT_TRUE(frame.RunCommand(CmdId::SwitchDataLocation));
    EXPECT_EQ(app->Startup().StorePath(), ProgramStore());
    EXPECT_TRUE(m_ui->messages.empty());
    EXPECT_TRUE(m_ui->questions.empty());

    // With one, it switches there and back.
    const QString user = Folder(QStringLiteral("user"));
    // The user folder's store is made with the label "user", which comes back as the first
    // weather-list entry. The tests use that entry to tell which store is open; the program's own
    // store gives "frame".
    MakeStore(user + QStringLiteral("/LumVan42.dat"), QStringLiteral("user"));
    app->Settings().fileLocation = user;
    // Recording the folder in fileLocation is enough for the command to find it. Each run switches
    // to whichever store is not open, so two runs come back.
    ASSERT_TRUE(frame.RunCommand(CmdId::SwitchDataLocation));
    EXPECT_EQ(app->Startup().StorePath(), user + QStringLiteral("/LumVan42.dat"));
    EXPECT_EQ(app->Store().ReadWeatherList()->value(0), QStringLiteral("user"));
    ASSERT_TRUE(frame.RunCommand(CmdId::SwitchDataLocation));
    EXPECT_EQ(app->Startup().StorePath(), ProgramStore());
    EXPECT_EQ(app->Store().ReadWeatherList()->value(0), QStringLiteral("frame"));
    Finish(app);
}

// A diary that cannot be saved stops a switch of the data location: the program stays on its
// store, and the settings keep naming it, so that the next start opens the same data.
TEST_F(DataCommandsTest, ASwitchStoppedByAnUnsavedDiaryKeepsTheLocationSettings) {
    const QString user = Folder(QStringLiteral("user"));
    MakeStore(user + QStringLiteral("/LumVan42.dat"), QStringLiteral("user"));
    struct SCase {
        const char* name;
        int command;
    };
    const SCase cases[] = {{"data settings", CmdId::DataSettings}, {"Ctrl+O", CmdId::SwitchDataLocation}};
    // m_change puts the user folder into the settings read at start, so it is set before Start is
    // called.
    m_change = [&](CAppSettings& s) { s.fileLocation = user; };
    auto app = Start();
    CMainFrame& frame = *app->MainFrame();
    CFakeDiary* diary = AddDiary(frame, 2024, 1, 5);
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each round resets the settings to name the program's folder with the user folder
        // recorded, so the two rounds do not depend on each other.
        app->Settings().fileLocationDefault = 1;
        app->Settings().fileLocation = user;
        diary->modified = true;
        diary->saveWorks = false;
        // Only the data-settings case needs a dialog answer. It chooses the user folder and also
        // changes the backup weekday, which is checked after the loop.
        if (c.command == CmdId::DataSettings)
            m_dialogs->dataFile.push_back([&](CAppSettings& s) {
                s.fileLocationDefault = 0;
                s.fileLocation = user;
                s.backupWeekday = 0;
            });
        ASSERT_TRUE(frame.RunCommand(c.command));
        // Flush processes pending events, so the checks below also see a switch that is carried
        // out after the command call returns.
        Flush();
        // The stopped switch leaves fileLocationDefault at 1 and the program's store open. The
        // diary window also stays open and modified.
        EXPECT_EQ(app->Settings().fileLocationDefault, 1);
        EXPECT_EQ(app->Settings().fileLocation, user);
        EXPECT_EQ(app->Startup().StorePath(), ProgramStore());
        EXPECT_EQ(app->Store().ReadWeatherList()->value(0), QStringLiteral("frame"));
        EXPECT_EQ(frame.DiaryWindows().size(), 1);
        EXPECT_TRUE(diary->modified);
    }
    // What the dialog chose besides the location is taken as it is.
    EXPECT_EQ(app->Settings().backupWeekday, 0);

    // Once the diary can be saved, the same switch happens and the settings follow it.
    diary->saveWorks = true;
    // With saving working, the same Ctrl+O command switches to the user store, and
    // fileLocationDefault becomes 0 to name it.
    ASSERT_TRUE(frame.RunCommand(CmdId::SwitchDataLocation));
    Flush();
    EXPECT_EQ(app->Settings().fileLocationDefault, 0);
    EXPECT_EQ(app->Startup().StorePath(), user + QStringLiteral("/LumVan42.dat"));
    EXPECT_EQ(app->Store().ReadWeatherList()->value(0), QStringLiteral("user"));
    Finish(app);
}

TEST_F(DataCommandsTest, DataSettingsReopenOnlyWhenTheLocationChanged) {
    auto app = Start();
    CMainFrame& frame = *app->MainFrame();
    CFakeDiary* diary = AddDiary(frame, 2024, 1, 5);
    // A change of the backup settings only: the diaries stay open.
    m_dialogs->dataFile.push_back([](CAppSettings& s) { s.backupWeekday = 0; });
    ASSERT_TRUE(frame.RunCommand(CmdId::DataSettings));
    Flush();
    EXPECT_EQ(frame.DiaryWindows().size(), 1);
    EXPECT_EQ(app->Settings().backupWeekday, 0);

    const QString user = Folder(QStringLiteral("user"));
    MakeStore(user + QStringLiteral("/LumVan42.dat"), QStringLiteral("user"));
    m_dialogs->dataFile.push_back([&](CAppSettings& s) {
        s.fileLocationDefault = 0;
        s.fileLocation = user;
    });
    // A QPointer becomes null once its object is deleted. Its being null shows that the change of
    // location closed the diary window when the store was reopened.
    QPointer<CFakeDiary> watched = diary;
    ASSERT_TRUE(frame.RunCommand(CmdId::DataSettings));
    Flush();
    EXPECT_TRUE(watched.isNull());
    EXPECT_EQ(app->Store().ReadWeatherList()->value(0), QStringLiteral("user"));
    Finish(app);
}

}  // namespace

namespace {

TEST_F(DataCommandsTest, OpenByDateRemembersTheLastChoice) {
    auto app = Start();
    CMainFrame& frame = *app->MainFrame();
    // The first run chooses a month with day 0 and the second run is cancelled, so exactly one
    // diary is opened.
    m_dialogs->dates = {CDateCaption::SDate{2024, 2, 0}, std::nullopt};
    ASSERT_TRUE(frame.RunCommand(CmdId::OpenByDate));
    ASSERT_TRUE(frame.RunCommand(CmdId::OpenByDate));
    EXPECT_EQ(m_opened, (std::vector<std::tuple<int, int, int, bool>>{{2024, 2, 0, true}}));
    ASSERT_EQ(m_dialogs->datesShown.size(), 2u);
    // The first showing starts from the fixture's current date; the second starts from the choice
    // made in the first run.
    EXPECT_EQ(m_dialogs->datesShown[0], (CDateCaption::SDate{2026, 12, 13}));  // today at first
    EXPECT_EQ(m_dialogs->datesShown[1], (CDateCaption::SDate{2024, 2, 0}));
    Finish(app);
}

TEST_F(DataCommandsTest, OtherSettingsWriteTheStoreWideOnesAtOnce) {
    auto app = Start();
    CMainFrame& frame = *app->MainFrame();
    // The store is put into plain-text mode first. The dialog must then show true, and choosing
    // false becomes a change to the store.
    ASSERT_TRUE(app->Store().SetPlainTextMode(true));
    app->Settings().editBarVisible = 0;

    CStartSettingDlg::SStartSettings chosen;
    chosen.todayOpen = 0;
    chosen.todayRange = 5;
    chosen.plainTextMode = false;
    chosen.shrinkPictures = false;
    chosen.maxPictureSide = 2000;
    chosen.viewMode = 0;
    m_dialogs->startSettings = {chosen};
    ASSERT_TRUE(frame.RunCommand(CmdId::OtherSettings));
    // The dialog was shown with the store's own plain-text mode.
    EXPECT_EQ(m_dialogs->startSettingsShown.at(0).plainTextMode, true);
    // A store-wide change is reported with a single restart warning, and the store already holds
    // the chosen values when the command returns.
    EXPECT_EQ(m_ui->MessageIds(), std::vector<int>{StrId::RestartNeeded});
    EXPECT_EQ(m_ui->messages[0].icon, CUiPort::EIcon::Warning);
    EXPECT_FALSE(app->Store().GetPlainTextMode());
    EXPECT_FALSE(app->Store().GetShrinkPictures());
    EXPECT_EQ(app->Store().GetMaxPictureSide(), 2000u);
    // The start-up object takes the new largest picture side at once, as the store does.
    EXPECT_EQ(app->Startup().MaxPictureSide(), 2000);
    EXPECT_EQ(app->Settings().editBarVisible, 1);
    EXPECT_EQ(app->Settings().etcTodayRange, 5);
    EXPECT_EQ(app->Settings().etcViewMode, 0);

    // The same values again: nothing to write, nothing to say.
    m_ui->Clear();
    m_dialogs->startSettings = {chosen};
    ASSERT_TRUE(frame.RunCommand(CmdId::OtherSettings));
    EXPECT_TRUE(m_ui->messages.empty());
    Finish(app);
}

TEST_F(DataCommandsTest, OtherSettingsOnAReadOnlyStoreKeepTheStoreAsItIs) {
    // The hook makes the program's store file read-only after it is created and before the program
    // opens it.
    m_afterStore = [this]() { ASSERT_EQ(::chmod(QFile::encodeName(ProgramStore()).constData(), 0444), 0); };
    auto app = Start();
    CMainFrame& frame = *app->MainFrame();
    const QByteArray before = Bytes(ProgramStore());
    m_ui->Clear();
    // The values last shown by the dialog are reused when there are any, so only plain-text mode
    // and today range differ from the current state.
    CStartSettingDlg::SStartSettings chosen = m_dialogs->startSettingsShown.empty() ? CStartSettingDlg::SStartSettings{}
                                                                                   : m_dialogs->startSettingsShown[0];
    // Flipping plain-text mode forces a store-wide write, which the read-only store cannot take.
    chosen.plainTextMode = !app->Store().GetPlainTextMode();
    chosen.todayRange = 7;
    m_dialogs->startSettings = {chosen};
    ASSERT_TRUE(frame.RunCommand(CmdId::OtherSettings));
    // The command reports StoreReadOnly once and still applies the program-side today range. The
    // store file stays unchanged.
    EXPECT_EQ(m_ui->MessageIds(), std::vector<int>{StrId::StoreReadOnly});
    EXPECT_EQ(app->Settings().etcTodayRange, 7);
    EXPECT_EQ(Bytes(ProgramStore()), before);
    Finish(app);
}

}  // namespace

namespace {

TEST_F(DataCommandsTest, ExportThenImportRoundTripsTitlesWeatherBodiesAndAttachments) {
    // A real picture: pictures that do not decode are refused when attached or imported.
    const QString attachment = Folder(QStringLiteral("files")) + QStringLiteral("/写真.jpg");
    {
        // A small JPEG is written, because attachments and imports refuse pictures that do not
        // decode.
        QImage picture(64, 48, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        ASSERT_TRUE(picture.save(attachment, "JPEG"));
    }
    auto app = Start([&](CDiaryStore& store) {
        SEntryContent a;
        a.entry.title = QStringLiteral("晴れた日");
        a.entry.weather = QStringLiteral("晴れ");
        a.plainText = QStringLiteral("一行目\n二行目");
        ASSERT_TRUE(store.SaveEntry(CDateKey::Day(2024, 1, 5), a));
        SEntryContent b;
        b.entry.title = QStringLiteral("雨");
        b.entry.weather = QStringLiteral("雨");
        b.plainText = QStringLiteral("傘を忘れた");
        ASSERT_TRUE(store.SaveEntry(CDateKey::Day(2024, 1, 6), b));
        ASSERT_TRUE(store.AddAttachment(attachment, CDateKey::Day(2024, 1, 5), 1));
    });
    CMainFrame& frame = *app->MainFrame();
    const QString folder = Folder(QStringLiteral("export"));
    SExportOptions out;
    out.folder = folder;
    m_dialogs->exports = {out};
    // Export asks once before writing into the chosen folder.
    m_ui->answers = {EAnswer::Yes};  // 148
    ASSERT_TRUE(frame.RunCommand(CmdId::Export));
    EXPECT_EQ(m_ui->questions, std::vector<int>{StrId::AskExport});
    EXPECT_TRUE(m_ui->Shown(StrId::ExportDone));

    // Empty the store, then bring everything back from the folder.
    CDiaryStore& store = app->Store();
    ASSERT_TRUE(store.DeleteDay(CDateKey::Day(2024, 1, 5), true, true));
    ASSERT_TRUE(store.DeleteDay(CDateKey::Day(2024, 1, 6), true, true));
    m_ui->Clear();
    SImportOptions in;
    in.folder = folder;
    m_dialogs->imports = {in};
    // Import asks once before reading the folder back.
    m_ui->answers = {EAnswer::Yes};  // 299
    ASSERT_TRUE(frame.RunCommand(CmdId::Import));
    EXPECT_EQ(m_ui->questions, std::vector<int>{StrId::AskImport});
    EXPECT_TRUE(m_ui->Shown(StrId::ImportDone));

    const struct {
        CDateKey key;
        QString title, weather, body;
    } expected[] = {
        {CDateKey::Day(2024, 1, 5), QStringLiteral("晴れた日"), QStringLiteral("晴れ"), QStringLiteral("一行目\n二行目")},
        {CDateKey::Day(2024, 1, 6), QStringLiteral("雨"), QStringLiteral("雨"), QStringLiteral("傘を忘れた")},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.key.ToText().toStdString());
        CEntryRecord entry;
        ASSERT_NE(store.ReadEntry(e.key, &entry), 0u);
        EXPECT_EQ(entry.title, e.title);
        EXPECT_EQ(entry.weather, e.weather);
        // Carriage returns are removed before comparing, so line-end differences between the
        // imported text and the original body do not count.
        EXPECT_EQ(store.ReadPlainText(e.key).value_or(QString()).remove(QLatin1Char('\r')), e.body);
    }
    std::array<std::uint64_t, 8> counts{};
    // Counting only the first day, the fifth counter is expected to be 1, matching the one
    // attachment added to that day before the export.
    ASSERT_TRUE(store.CountRecords(QStringLiteral("20240105"), QStringLiteral("20240105"), counts));
    EXPECT_EQ(counts[4], 1u);
    Finish(app);
}

TEST_F(DataCommandsTest, MergeDeclinedAtItsQuestionEndsWith137) {
    auto app = Start([](CDiaryStore& store) { SaveDay(store, 2024, 1, 5); });
    CMainFrame& frame = *app->MainFrame();
    const QString source = Folder(QStringLiteral("other"));
    MakeStore(source + QStringLiteral("/LumVan42.dat"), QStringLiteral("other"));
    {
        CDiaryStore other;
        other.SetStoreKey(CStoreKey::Application());
        ASSERT_EQ(other.OpenStore(source + QStringLiteral("/LumVan42.dat")), CDiaryStore::kOpened);
        SaveDay(other, 2023, 3, 3);
    }
    const QByteArray before = Bytes(ProgramStore());
    // The merge choice is queued again for each run, with the source folder and false.
    m_dialogs->merges = {SMergeChoice{source, false}};
    // Declining the merge question ends with MergeFailed, and the program's store stays
    // byte-identical and open.
    m_ui->answers = {EAnswer::No};
    ASSERT_TRUE(frame.RunCommand(CmdId::Merge));
    EXPECT_EQ(m_ui->MessageIds().back(), StrId::MergeFailed);
    EXPECT_EQ(Bytes(ProgramStore()), before);
    EXPECT_TRUE(app->Store().IsOpen());

    m_ui->Clear();
    m_dialogs->merges = {SMergeChoice{source, false}};
    m_ui->answers = {EAnswer::Yes};
    ASSERT_TRUE(frame.RunCommand(CmdId::Merge));
    EXPECT_EQ(m_ui->MessageIds().back(), StrId::MergeDone);
    // Accepting merges the source's one day into the store: one day saved at start plus one
    // brought gives 2.
    EXPECT_EQ(EntryCount(app->Store()), 2);
    Finish(app);
}

TEST_F(DataCommandsTest, MigrationCommandMovesOldDataOfAChosenFolder) {
    auto app = Start();
    CMainFrame& frame = *app->MainFrame();
    const QString folder = Folder(QStringLiteral("old"));
    // The builder writes an old-format store, LumVan40.dat, holding one entry with a title and its
    // plain text.
    COldStoreBuilder old;
    old.Append(COldStoreBuilder::Entry(10, CDateKey::Day(2001, 2, 3), QStringLiteral("昔"), {}, 1, {}));
    old.Append(COldStoreBuilder::PlainText(10, CDateKey::Day(2001, 2, 3), QStringLiteral("昔の本文")));
    ASSERT_TRUE(old.Save(folder + QStringLiteral("/LumVan40.dat")));
    m_dialogs->convertFolders = {folder};
    m_ui->answers = {EAnswer::Yes};  // 149
    ASSERT_TRUE(frame.RunCommand(CmdId::MigrateOldVersion));
    EXPECT_EQ(m_ui->questions, std::vector<int>{StrId::AskMigrate});
    // The migration reports completion with a backup, and the migrated title can be read from the
    // program's reopened store.
    EXPECT_TRUE(m_ui->Shown(StrId::MigratedWithBackup));
    EXPECT_TRUE(app->Store().IsOpen());
    CEntryRecord entry;
    ASSERT_NE(app->Store().ReadEntry(CDateKey::Day(2001, 2, 3), &entry), 0u);
    EXPECT_EQ(entry.title, QStringLiteral("昔"));
    Finish(app);
}

// A protected source is asked for with the program's password dialog (the one of start-up:
// entry without Enter as the store says, no data-settings button) after the text that says
// why, and a wrong entry is asked again.
TEST_F(DataCommandsTest, SourcePasswordsAreAskedWithThePasswordDialog) {
    struct SCase {
        const char* name;
        int command;
        int prompt;  // the text shown before the dialog
        int done;
    };
    const SCase cases[] = {
        {"merge", CmdId::Merge, StrId::MergeSourcePassword, StrId::MergeDone},
        {"migration", CmdId::MigrateOldVersion, StrId::OldDataPassword, StrId::MigratedWithBackup},
    };
    const QString password = QStringLiteral("Secret7");
    auto app = Start();
    CMainFrame& frame = *app->MainFrame();
    // Start-up's setting to accept a password without Enter is switched on, and both dialog
    // showings must reflect it.
    app->Startup().SetPasswordWithoutEnter(true);
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = Folder(QString::fromLatin1(c.name));
        if (c.command == CmdId::Merge) {
            const QString source = folder + QStringLiteral("/LumVan42.dat");
            // The merge source is created with the password, then filled with one day through a
            // store object opened with the application key.
            MakeStore(source, QStringLiteral("other"), password);
            CDiaryStore other;
            other.SetStoreKey(CStoreKey::Application());
            ASSERT_EQ(other.OpenStore(source), CDiaryStore::kOpened);
            SaveDay(other, 2023, 3, 3);
            m_dialogs->merges = {SMergeChoice{folder, false}};
        } else {
            COldStoreBuilder old;
            old.Append(COldStoreBuilder::Entry(10, CDateKey::Day(2001, 2, 3), QStringLiteral("昔"), {}, 1, {}));
            old.Append(COldStoreBuilder::PlainText(10, CDateKey::Day(2001, 2, 3), QStringLiteral("昔の本文")));
            // The old-format source gets the same password, as Latin-1 bytes.
            old.SetPassword(password.toLatin1());
            ASSERT_TRUE(old.Save(folder + QStringLiteral("/LumVan40.dat")));
            m_dialogs->convertFolders = {folder};
        }
        m_ui->Clear();
        m_ui->answers = {EAnswer::Yes};  // 251 or 149
        // The first typed entry differs from the password only in the case of one letter, so it
        // must be refused and asked again. The second entry is correct.
        m_dialogs->password = {SStep::Type(QStringLiteral("secret7")), SStep::Type(password)};
        m_dialogs->passwordsChecked.clear();
        m_dialogs->dataSettingsOffered.clear();
        m_dialogs->withoutEnterShown.clear();
        ASSERT_TRUE(frame.RunCommand(c.command));

        // Each of the two typed entries was checked against the source's password.
        EXPECT_EQ(m_dialogs->passwordsChecked, (std::vector<QString>{password, password}));
        EXPECT_EQ(m_dialogs->withoutEnterShown, (std::vector<bool>{true, true}));
        EXPECT_EQ(m_dialogs->dataSettingsOffered, (std::vector<bool>{false, false}));
        // The password dialog was the only prompt shown.
        EXPECT_TRUE(m_ui->expectedPasswords.empty());  // no other prompt was shown
        const std::vector<int> ids = m_ui->MessageIds();
        // The explaining text appears once with the information icon, and WrongPassword appears
        // once for the refused entry.
        EXPECT_EQ(std::count(ids.begin(), ids.end(), c.prompt), 1);
        for (const auto& m : m_ui->messages) {
            if (m.id == c.prompt) {
                EXPECT_EQ(m.icon, CUiPort::EIcon::Information);
            }
        }
        EXPECT_EQ(std::count(ids.begin(), ids.end(), StrId::WrongPassword), 1);
        EXPECT_TRUE(m_ui->Shown(c.done));
        EXPECT_TRUE(app->Store().IsOpen());
    }
    // Each of the two rounds added one entry to the initially empty store.
    EXPECT_EQ(EntryCount(app->Store()), 2);
    Finish(app);
}

TEST_F(DataCommandsTest, TemporaryFilesAreDeletedAtExitAndAStuckOneIsAskedAbout) {
    auto app = Start();
    const QString plain = Folder(QStringLiteral("tmp")) + QStringLiteral("/opened.txt");
    {
        QFile f(plain);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // A folder with content cannot be removed like a file: it stands for a file still open.
    const QString stuck = Folder(QStringLiteral("tmp/stuck.jpg"));
    // A folder with a file inside is listed as a temporary file. Deleting it fails, which brings
    // up the retry question.
    QFile(stuck + QStringLiteral("/inside")).open(QIODevice::WriteOnly);
    app->TemporaryFiles() = {plain, stuck};
    // The retry dialog answers retry once and then gives up, so it is shown twice, each time
    // naming the file without its folder.
    m_dialogs->retries = {true, false};
    Finish(app);
    EXPECT_FALSE(QFile::exists(plain));
    EXPECT_EQ(m_dialogs->retriedFiles, (std::vector<QString>{QStringLiteral("stuck.jpg"), QStringLiteral("stuck.jpg")}));
}

}  // namespace
