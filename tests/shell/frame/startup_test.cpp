// The application's real start-up and exit, driven through a scripted UI port and scripted
// dialogs in temporary program and data folders, with a fixed clock.
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>

#include "core/calendar/stickynotelayout.h"
#include "core/resources/commandids.h"
#include "core/resources/stringids.h"
#include "core/store/filesystemwrapper.h"
#include "core/store/blowfishcipher.h"
#include "core/store/entryrecord.h"
#include "tests/core/migration/oldstorebuilder.h"
#include "shell/common/menubuilder.h"
#include "shell/sidebar/tagwnd.h"
#include "tests/support/forwardinghandle.h"
#include "tests/support/shellfixture.h"

namespace {

// Each test scripts its answers as a queue in m_ui->answers, one per question in the order the
// questions appear in m_ui->questions, as the case tables below show.
class StartupTest : public ShellFixture {};

TEST_F(StartupTest, FirstStartInAnEmptyFolderCreatesTheStoreAndAsksForPlainTextMode) {
    // The single answer goes to the plain-text question, the only question a start in an empty
    // folder raises; Yes makes plain-text mode both chosen and on, as the checks below read back.
    m_ui->answers = {EAnswer::Yes};  // 236
    auto app = MakeApp();
    ASSERT_TRUE(app->InitInstance());
    EXPECT_EQ(m_ui->questions, std::vector<int>{StrId::AskPlainTextMode});
    EXPECT_TRUE(m_ui->messages.empty());
    EXPECT_TRUE(QFile::exists(ProgramStore()));
    EXPECT_TRUE(app->Store().IsOpen());
    EXPECT_TRUE(app->Store().IsPlainTextModeChosen());
    EXPECT_TRUE(app->Store().GetPlainTextMode());
    // A new store carries the default weather list, so its first name is compared here rather than
    // a mark written by MakeStore.
    EXPECT_EQ(app->Store().ReadWeatherList()->value(0), QStringLiteral("晴れ"));
    // The automatic backup of a Sunday.
    EXPECT_TRUE(QFile::exists(m_program + QStringLiteral("LumVan42(日).backup")));

    // Today's entry opens after start-up has returned, pinned.
    std::vector<std::tuple<int, int, int, bool>> opened;
    // The opener is installed only after InitInstance has returned, yet it still receives the
    // call, so opening today's entry is queued rather than done inside start-up; today is
    // 2026-12-13 on the fixed clock, and the last flag is the pin.
    app->MainFrame()->SetDiaryOpener([&](int y, int m, int d, bool pin) {
        opened.emplace_back(y, m, d, pin);
        return true;
    });
    // Delivers the queued open; without this call opened would stay empty.
    QCoreApplication::processEvents();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], std::make_tuple(2026, 12, 13, true));

    // The window is closed before ExitInstance, the order every test here follows; after exit the
    // settings exist as setting.dat and no setting.ini is left.
    app->MainFrame()->close();
    EXPECT_EQ(app->ExitInstance(0), 0);
    EXPECT_TRUE(QFile::exists(m_program + QStringLiteral("setting.dat")));
    EXPECT_FALSE(QFile::exists(m_program + QStringLiteral("setting.ini")));
}

TEST_F(StartupTest, PlainTextQuestionCancelledIsAskedAgainAndYesHidesTheFormatBarNextTime) {
    // Cancel still lets the program start but leaves the choice unmade, so the next Run asks
    // again, and that Run's Yes is the only question recorded after Clear.
    m_ui->answers = {EAnswer::Cancel};
    ASSERT_TRUE(Run());
    m_ui->Clear();
    m_ui->answers = {EAnswer::Yes};
    ASSERT_TRUE(Run());
    EXPECT_EQ(m_ui->questions, std::vector<int>{StrId::AskPlainTextMode});
    EXPECT_EQ(SavedSettings().editBarVisible, 1);  // the choice takes effect from the next start
    m_ui->Clear();
    ASSERT_TRUE(Run());
    EXPECT_TRUE(m_ui->questions.empty());
    // Only the third run, which asks nothing, starts with the format bar hidden.
    EXPECT_EQ(SavedSettings().editBarVisible, 0);
}

TEST_F(StartupTest, MissingStoreInAUserFolderAsksBeforeCreating) {
    // One row per path through the create-or-relocate questions: answers feed the questions in
    // order, dialogOk says whether the data-file dialog accepts or is cancelled, and the last two
    // flags say where a store file must exist afterwards.
    struct SCase {
        const char* name;
        std::deque<EAnswer> answers;
        bool dialogOk;
        bool started;
        std::vector<int> questions;
        bool createdInUserFolder;
        bool createdInProgramFolder;
    };
    // Tracing row three: No refuses creation in the user folder, Yes to changing the location
    // opens the dialog, which sets fileLocationDefault to 1, and the last Yes answers the
    // plain-text question of the new program-folder store; so three questions, a start, and a
    // store only in the program folder.
    const std::vector<SCase> cases = {
        {"yes creates", {EAnswer::Yes, EAnswer::Yes}, false, true, {StrId::AskCreateStore, StrId::AskPlainTextMode}, true, false},
        {"no, then no change ends", {EAnswer::No, EAnswer::No}, false, false, {StrId::AskCreateStore, StrId::AskChangeLocation}, false, false},
        {"no, then change to the program folder", {EAnswer::No, EAnswer::Yes, EAnswer::Yes}, true, true,
         {StrId::AskCreateStore, StrId::AskChangeLocation, StrId::AskPlainTextMode}, false, true},
        {"no, then change but cancel", {EAnswer::No, EAnswer::Yes}, false, false, {StrId::AskCreateStore, StrId::AskChangeLocation}, false, false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row gets its own user folder, named after the row with spaces turned into
        // underscores, so a store one row creates cannot satisfy a later row's check.
        const QString user = Folder(QString::fromLatin1(c.name).replace(QLatin1Char(' '), QLatin1Char('_')));
        ChangeSettings([&](CAppSettings& s) {
            s.fileLocationDefault = 0;
            s.fileLocation = user;
            s.backupAutoBackup = 0;
        });
        // A store an earlier row made in the program folder is removed, so createdInProgramFolder
        // reflects this row alone.
        QFile::remove(ProgramStore());
        m_ui->Clear();
        m_ui->answers = c.answers;
        // The dialog queue is emptied and given exactly one answer: an accepting function for rows
        // that change location, std::nullopt for a cancel; rows that never reach the dialog leave
        // it unused.
        m_dialogs->dataFile.clear();
        m_dialogs->dataFile.push_back(c.dialogOk ? CScriptedShellDialogs::FDataFileAnswer(
                                                       [](CAppSettings& s) { s.fileLocationDefault = 1; })
                                                 : std::nullopt);
        EXPECT_EQ(Run(), c.started);
        EXPECT_EQ(m_ui->questions, c.questions);
        EXPECT_EQ(m_ui->messages.size(), 0u);
        EXPECT_EQ(QFile::exists(user + QStringLiteral("/LumVan42.dat")), c.createdInUserFolder);
        EXPECT_EQ(QFile::exists(ProgramStore()), c.createdInProgramFolder);
    }
}

TEST_F(StartupTest, AUserFolderThatIsGoneShows119ThenTheDataSettingsDialog) {
    ChangeSettings([&](CAppSettings& s) {
        s.fileLocationDefault = 0;
        // The path names a folder under the temporary root that is never made, so the configured
        // user folder does not exist.
        s.fileLocation = m_root.path() + QStringLiteral("/gone");
    });
    EXPECT_FALSE(Run());  // Cancel in the dialog ends the program
    EXPECT_EQ(m_ui->MessageIds(), std::vector<int>{StrId::LocationInvalid});
    EXPECT_EQ(m_dialogs->dataFileShown, 1);

    m_ui->Clear();
    const QString user = Folder(QStringLiteral("chosen"));
    // The chosen folder already holds a store marked chosen, so start-up opens it instead of
    // asking to create one; the invalid-location message still comes first because the saved
    // settings still point at the folder that is gone.
    MakeStore(user + QStringLiteral("/LumVan42.dat"), QStringLiteral("chosen"));
    m_dialogs->dataFile.push_back([&](CAppSettings& s) { s.fileLocation = user; });
    auto app = MakeApp();
    ASSERT_TRUE(app->InitInstance());
    EXPECT_EQ(m_ui->MessageIds(), std::vector<int>{StrId::LocationInvalid});
    EXPECT_EQ(app->Startup().StorePath(), user + QStringLiteral("/LumVan42.dat"));
    app->MainFrame()->close();
    app->ExitInstance(0);
    EXPECT_EQ(SavedSettings().fileLocation, user);  // the dialog's choice is kept
}

TEST_F(StartupTest, DamagedStoreIsRestoredFromTheNewestBackup) {
    {
        // A thousand bytes of filler replace the store so it opens as invalid; the inner scope
        // closes the file before the backups are made.
        QFile damaged(ProgramStore());
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
        damaged.write(QByteArray(1000, 'x'));
    }
    MakeStore(m_program + QStringLiteral("LumVan42.backup"), QStringLiteral("older"));
    MakeStore(m_program + QStringLiteral("LumVan42(水).backup"), QStringLiteral("newer"));
    MakeStore(m_program + QStringLiteral("LumVan42(月).backup"), QStringLiteral("oldest"));
    // Modification times, not names, decide which backup is newest: the marks are older at two
    // days back, newer at one day back and oldest at six days back, so the restore must pick the
    // (水) file, whose mark is newer.
    SetMTime(m_program + QStringLiteral("LumVan42.backup"), m_clock.addDays(-2));
    SetMTime(m_program + QStringLiteral("LumVan42(水).backup"), m_clock.addDays(-1));
    SetMTime(m_program + QStringLiteral("LumVan42(月).backup"), m_clock.addDays(-6));
    ChangeSettings([](CAppSettings& s) { s.backupAutoBackup = 0; });
    m_ui->answers = {EAnswer::Yes};  // 244

    // The damaged store is reported as a message first, then the single Yes accepts the restore
    // question.
    ASSERT_TRUE(Run());
    EXPECT_EQ(m_ui->MessageIds(), std::vector<int>{StrId::StoreInvalid});
    EXPECT_EQ(m_ui->questions, std::vector<int>{StrId::AskRestoreBackup});
    EXPECT_EQ(MarkOf(ProgramStore()), QStringLiteral("newer"));
}

TEST_F(StartupTest, DamagedStoreWithoutBackupAsksToChangeTheLocation) {
    // Three hundred zero bytes make an invalid store with no backup beside it, so no restore is
    // offered and the next question is the change of location.
    QFile damaged(ProgramStore());
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write(QByteArray(300, '\0'));
    damaged.close();
    m_ui->answers = {EAnswer::No};  // 184
    EXPECT_FALSE(Run());
    EXPECT_EQ(m_ui->MessageIds(), std::vector<int>{StrId::StoreInvalid});
    EXPECT_EQ(m_ui->questions, std::vector<int>{StrId::AskChangeLocation});
    EXPECT_EQ(QFile(ProgramStore()).size(), 300);  // left as it was
}

TEST_F(StartupTest, ADamagedStoreIsRepairedOnlyWhenTheUserConfirms) {
    // Two days, the second one's entry record swallowing the rest of the file.
    MakeStore(ProgramStore(), QStringLiteral("rescued"));
    // Two consecutive days are saved so the second one's entry record can be stretched without
    // touching the first.
    const CDateKey first = CDateKey::Day(2026, 12, 1);
    const CDateKey second = CDateKey::Day(2026, 12, 2);
    std::uint64_t entry = 0;
    std::uint64_t blocks = 0;
    {
        CDiaryStore store;
        store.SetStoreKey(CStoreKey::Application());
        ASSERT_EQ(store.OpenStore(ProgramStore()), CDiaryStore::kOpened);
        for (const CDateKey& key : {first, second}) {
            SEntryContent c;
            c.entry.title = QStringLiteral("題%1").arg(key.day());
            c.plainText = QStringLiteral("本文%1").arg(key.day());
            ASSERT_TRUE(store.SaveEntry(key, c));
        }
        // FindRecord gives the entry record's position as a block index and BlockCount the file's
        // length in the same unit; both are read while the store is still open.
        entry = store.FindRecord(StoreFormat::kEntry, second);
        blocks = store.BlockCount();
    }
    {
        QFile f(ProgramStore());
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // Blocks are 128 bytes, so the record's header starts at entry times 128; for example, a
        // record at block 20 starts at byte 2560.
        ASSERT_TRUE(f.seek(qint64(entry * 128)));
        QByteArray head = f.read(128);
        // The header is enciphered with the application's key, so it is deciphered, edited and
        // enciphered again before it is written back; 128 bytes is a whole number of Blowfish's
        // 8-byte blocks.
        CBlowfishCipher c;
        c.SetKey(CStoreKey::Application());
        c.Decipher(reinterpret_cast<std::uint8_t*>(head.data()), 128);
        // The 32-bit field at byte 8 gets the number of blocks from this record to the end of the
        // file: a record at block 20 of 25 gets 5, which is how the record swallows the rest of
        // the file.
        StoreFormat::Put32(reinterpret_cast<std::uint8_t*>(head.data()) + 8, std::uint32_t(blocks - entry));
        c.Encipher(reinterpret_cast<std::uint8_t*>(head.data()), 128);
        ASSERT_TRUE(f.seek(qint64(entry * 128)));
        ASSERT_EQ(f.write(head), 128);
    }
    // The damaged bytes are kept to check later that a refused repair leaves the file unchanged
    // and that the kept copy equals them.
    QFile damagedFile(ProgramStore());
    ASSERT_TRUE(damagedFile.open(QIODevice::ReadOnly));
    const QByteArray damaged = damagedFile.readAll();
    damagedFile.close();
    ChangeSettings([](CAppSettings& s) { s.backupAutoBackup = 0; });
    // Where a repair is staged and where a replaced damaged store is kept; neither may exist after
    // a refused repair.
    const QString repaired = m_program + QStringLiteral("LumVan42.repaired");
    const QString kept = m_program + QStringLiteral("LumVan42.damaged");

    // Repaired, but not taken: the damaged store stays as it was, the rescue is gone.
    m_ui->answers = {EAnswer::Yes, EAnswer::No, EAnswer::No};  // repair, replace, 184
    EXPECT_FALSE(Run());
    EXPECT_EQ(m_ui->MessageIds(), std::vector<int>{StrId::StoreInvalid});
    EXPECT_EQ(m_ui->questions,
              (std::vector<int>{StrId::AskRepairStore, StrId::AskReplaceRepaired, StrId::AskChangeLocation}));
    QFile again(ProgramStore());
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), damaged);
    again.close();
    EXPECT_FALSE(QFile::exists(repaired));
    EXPECT_FALSE(QFile::exists(kept));

    // Taken: the program starts on the rescued store with both days; the damaged one is kept.
    m_ui->Clear();
    // Yes to repair and Yes to replacing: the change-location question never comes, because the
    // rescued store opens.
    m_ui->answers = {EAnswer::Yes, EAnswer::Yes};
    auto app = MakeApp();
    ASSERT_TRUE(app->InitInstance());
    EXPECT_EQ(m_ui->questions, (std::vector<int>{StrId::AskRepairStore, StrId::AskReplaceRepaired}));
    EXPECT_EQ(app->Store().ReadPlainText(first), QStringLiteral("本文1"));
    EXPECT_EQ(app->Store().ReadPlainText(second), QStringLiteral("本文2"));
    CEntryRecord e;
    // ReadEntry returns nonzero when the record is found, so the second day's title survived the
    // repair, not only its text.
    EXPECT_NE(app->Store().ReadEntry(second, &e), 0u);
    EXPECT_EQ(e.title, QStringLiteral("題2"));
    app->MainFrame()->close();
    app->ExitInstance(0);
    // After exit the damaged bytes sit in the .damaged file, the staging file is gone, and the
    // program store carries the rescued mark from MakeStore.
    QFile keptFile(kept);
    ASSERT_TRUE(keptFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(keptFile.readAll(), damaged);
    EXPECT_FALSE(QFile::exists(repaired));
    EXPECT_EQ(MarkOf(ProgramStore()), QStringLiteral("rescued"));
}

TEST_F(StartupTest, StoreInUseByAnotherProgramAsks188) {
    MakeStore(ProgramStore(), QStringLiteral("busy"));
    // A second CDiaryStore keeps the store open for the whole test, which is what start-up sees as
    // the store being in use; it closes only when the test ends.
    CDiaryStore other;
    other.SetStoreKey(CStoreKey::Application());
    ASSERT_EQ(other.OpenStore(ProgramStore()), CDiaryStore::kOpened);
    m_ui->answers = {EAnswer::No};
    // No to the one question ends the start, and no message is shown before that question.
    EXPECT_FALSE(Run());
    EXPECT_EQ(m_ui->questions, std::vector<int>{StrId::AskChangeLocationInUse});
    EXPECT_TRUE(m_ui->messages.empty());
}

TEST_F(StartupTest, ReadOnlyStoreShows186AndMakesNoBackup) {
    MakeStore(ProgramStore(), QStringLiteral("ro"));
    // Permissions 0444 make the store readable but not writable for owner, group and others; chmod
    // returns 0 on success.
    ASSERT_EQ(::chmod(QFile::encodeName(ProgramStore()).constData(), 0444), 0);
    auto app = MakeApp();
    ASSERT_TRUE(app->InitInstance());
    EXPECT_EQ(m_ui->MessageIds(), std::vector<int>{StrId::StoreReadOnly});
    // The read-only notice is informational and asks nothing, and no (日) backup is written on the
    // fixed clock's Sunday.
    EXPECT_EQ(m_ui->messages[0].icon, CUiPort::EIcon::Information);
    EXPECT_TRUE(m_ui->questions.empty());
    EXPECT_TRUE(app->IsReadOnlyStore());
    EXPECT_FALSE(QFile::exists(m_program + QStringLiteral("LumVan42(日).backup")));
    app->MainFrame()->close();
    app->ExitInstance(0);
}

TEST_F(StartupTest, PasswordGetsThreeAttempts) {
    // Each row scripts the prompt's steps; wrongMessages counts the wrong-password messages the
    // row must produce, each of which is checked to be WrongPassword.
    struct SCase {
        const char* name;
        std::deque<SStep> steps;
        bool started;
        size_t wrongMessages;
    };
    // The three-wrong row holds a fourth, correct step that must never be used: after three
    // failures start-up ends, so the row expects no start and three messages; the cancel row shows
    // that one wrong entry before the cancel still gives one message.
    const std::vector<SCase> cases = {
        {"right at once", {SStep::Type(QStringLiteral("Secret"))}, true, 0},
        {"two wrong then right",
         {SStep::Type(QStringLiteral("x")), SStep::Type(QStringLiteral("secret")), SStep::Type(QStringLiteral("Secret"))},
         true, 2},
        {"three wrong",
         {SStep::Type(QStringLiteral("x")), SStep::Type(QStringLiteral("y")), SStep::Type(QStringLiteral("SECRET")),
          SStep::Type(QStringLiteral("Secret"))},
         false, 3},
        {"cancel", {SStep::Type(QStringLiteral("x")), SStep::Cancel()}, false, 1},
    };
    // The store's password is Secret; the lower-case secret counting as wrong in the table shows
    // that the comparison tells case apart.
    MakeStore(ProgramStore(), QStringLiteral("pw"), QStringLiteral("Secret"));
    ChangeSettings([](CAppSettings& s) { s.backupAutoBackup = 0; });
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        m_ui->Clear();
        m_dialogs->password = c.steps;
        EXPECT_EQ(Run(), c.started);
        EXPECT_EQ(m_ui->messages.size(), c.wrongMessages);
        for (const auto& m : m_ui->messages) EXPECT_EQ(m.id, StrId::WrongPassword);
    }
}

TEST_F(StartupTest, DataSettingsButtonOfThePasswordPromptSwitchesStores) {
    // Three stores: the program folder's with password Secret, one with no password in open, and
    // one with password Other1 in other.
    MakeStore(ProgramStore(), QStringLiteral("locked"), QStringLiteral("Secret"));
    const QString open = Folder(QStringLiteral("open"));
    MakeStore(open + QStringLiteral("/LumVan42.dat"), QStringLiteral("open"));
    const QString other = Folder(QStringLiteral("other"));
    MakeStore(other + QStringLiteral("/LumVan42.dat"), QStringLiteral("other"), QStringLiteral("Other1"));
    ChangeSettings([](CAppSettings& s) { s.backupAutoBackup = 0; });

    // To a store without password: accepted without comparison.
    m_dialogs->password = {SStep::DataSettings()};
    m_dialogs->dataFile.push_back([&](CAppSettings& s) {
        s.fileLocationDefault = 0;
        s.fileLocation = open;
    });
    auto app = MakeApp();
    ASSERT_TRUE(app->InitInstance());
    // The locked program store keeps its mark: switching away opens the other store without
    // changing this one.
    EXPECT_EQ(MarkOf(ProgramStore()), QStringLiteral("locked"));
    EXPECT_EQ(app->Store().ReadWeatherList()->value(0), QStringLiteral("open"));
    // One prompt was shown, and it offered the data-settings button.
    EXPECT_EQ(m_dialogs->dataSettingsOffered, std::vector<bool>{true});
    app->MainFrame()->close();
    app->ExitInstance(0);

    // To a store with another password: from then on that one is checked.
    m_ui->Clear();
    m_dialogs->dataSettingsOffered.clear();
    m_dialogs->passwordsChecked.clear();
    // Back to the program folder, so the second app starts again at the locked store.
    ChangeSettings([](CAppSettings& s) { s.fileLocationDefault = 1; });
    // Three steps: the button, then Secret, which is now checked against the other store and
    // fails, then Other1, which opens it.
    m_dialogs->password = {SStep::DataSettings(), SStep::Type(QStringLiteral("Secret")), SStep::Type(QStringLiteral("Other1"))};
    m_dialogs->dataFile.push_back([&](CAppSettings& s) {
        s.fileLocationDefault = 0;
        s.fileLocation = other;
    });
    auto second = MakeApp();
    ASSERT_TRUE(second->InitInstance());
    EXPECT_EQ(m_ui->MessageIds(), std::vector<int>{StrId::WrongPassword});  // the first store's password no longer opens
    EXPECT_EQ(second->Store().ReadWeatherList()->value(0), QStringLiteral("other"));
    // passwordsChecked holds the password each prompt compared against: Secret for the first
    // showing, then Other1 for both showings after the switch.
    EXPECT_EQ(m_dialogs->passwordsChecked,
              (std::vector<QString>{QStringLiteral("Secret"), QStringLiteral("Other1"), QStringLiteral("Other1")}));
    second->MainFrame()->close();
    second->ExitInstance(0);
}

TEST_F(StartupTest, AutomaticBackupOnceADayFollowsTheDayChangeHour) {
    MakeStore(ProgramStore(), QStringLiteral("daily"));
    // With a nonzero backupWeekday the backup goes to a weekday-named file, and with zero to the
    // single LumVan42.backup; the table's weekday column chooses which file each row watches.
    const QString weekly = m_program + QStringLiteral("LumVan42(月).backup");
    const QString single = m_program + QStringLiteral("LumVan42.backup");
    struct SCase {
        const char* name;
        int weekday;
        QDateTime now;
        QString file;
        QDateTime fileTime;  // invalid: no file before the start
        bool copied;
    };
    // Monday 2026-12-14 at 01:30 and at 03:00, and Sunday 23:00 the evening before; with
    // etcTodayRange at 3, 01:30 still belongs to Sunday and 03:00 to Monday, as rows three and
    // four show.
    const QDateTime monday0130(QDate(2026, 12, 14), QTime(1, 30));
    const QDateTime monday0300(QDate(2026, 12, 14), QTime(3, 0));
    const QDateTime sunday2300(QDate(2026, 12, 13), QTime(23, 0));
    // Row three: the single file dates from Sunday 23:00 and now is Monday 01:30, still Sunday by
    // the day-change rule, so today's backup exists and stale stays; row four moves now to 03:00,
    // a new day, so the file is overwritten with daily.
    const std::vector<SCase> cases = {
        {"no file yet", 1, monday0130, weekly, {}, true},
        {"weekday file of last week, before the day-change hour", 1, monday0130, weekly,
         QDateTime(QDate(2026, 12, 7), QTime(9, 0)), true},
        {"single file made yesterday evening, before the day-change hour", 0, monday0130, single, sunday2300, false},
        {"single file made yesterday evening, after the day-change hour", 0, monday0300, single, sunday2300, true},
        {"made today already", 0, monday0300, single, QDateTime(QDate(2026, 12, 14), QTime(3, 0)), false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Both files are removed first so a file written by the previous row cannot count as this
        // row's backup.
        QFile::remove(weekly);
        QFile::remove(single);
        ChangeSettings([&](CAppSettings& s) {
            s.backupWeekday = c.weekday;
            s.backupOnceDay = 1;
            s.etcTodayRange = 3;
        });
        // Rows with a valid time get a stale file with that modification time; the first row
        // starts with no file, and then the backup must be written.
        if (c.fileTime.isValid()) {
            MakeStore(c.file, QStringLiteral("stale"));
            SetMTime(c.file, c.fileTime);
        }
        // Setting the fixture's clock changes what start-up sees as now.
        m_clock = c.now;
        m_ui->Clear();
        ASSERT_TRUE(Run());
        // daily is the store's mark, so a copied backup carries it; stale means the old file was
        // left alone.
        EXPECT_EQ(MarkOf(c.file), c.copied ? QStringLiteral("daily") : QStringLiteral("stale"));
    }
}

TEST_F(StartupTest, FailedAutomaticBackupAsks181) {
    MakeStore(ProgramStore(), QStringLiteral("s"));
    ChangeSettings([&](CAppSettings& s) {
        // The backup location is a folder that is never made, so the automatic backup fails.
        s.backupLocationDefault = 0;
        s.backupLocation = m_root.path() + QStringLiteral("/no-such-folder");
    });
    // No ends the start and Yes continues without a backup; in both runs this is the only question
    // asked.
    for (EAnswer answer : {EAnswer::No, EAnswer::Yes}) {
        m_ui->Clear();
        m_ui->answers = {answer};
        EXPECT_EQ(Run(), answer == EAnswer::Yes);
        EXPECT_EQ(m_ui->questions, std::vector<int>{StrId::AskContinueWithoutBackup});
    }
}

// The desktop's automatic backup: copied before the window is usable, synced and put in
// place in the background; the exit waits for it. A failure there is told and asks 181 as
// at start-up, No closing the main window; the previous backup stays whole.
class CBackupRenameFails : public CFileSystemWrapper {
public:
    // Passes every call to the native file system, except a rename onto a .backup name while fail
    // is set.
    CBackupRenameFails() : CFileSystemWrapper(CFileSystem::Native()) {}
    EIoError Rename(const QString& from, const QString& to) override {
        // Only moving the finished copy into its .backup name fails; the copy itself and every
        // other rename go through, so the previous backup file is not replaced.
        if (fail && to.endsWith(QStringLiteral(".backup"))) return EIoError::Other;
        return CFileSystemWrapper::Rename(from, to);
    }
    bool fail = false;
};

TEST_F(StartupTest, AutomaticBackupIsFinishedInTheBackgroundAndAFailureAsks181) {
    const QString backup = m_program + QStringLiteral("LumVan42(日).backup");
    CBackupRenameFails fs;
    // The fixture uses this file system for the apps made below; fs is a local, so it outlives
    // every app of this test.
    m_fs = &fs;
    // Asks for the backup to be finished off the start-up thread, which WaitForBackgroundBackup
    // then waits for.
    m_backupInBackground = true;
    // Three runs: success with Yes, where nothing is asked and the answer goes unused, and failure
    // with Yes and with No; success with No is skipped, as it would repeat the first run.
    for (const bool fail : {false, true}) {
        for (const EAnswer answer : {EAnswer::Yes, EAnswer::No}) {
            if (!fail && answer == EAnswer::No) continue;
            SCOPED_TRACE(testing::Message() << "fail " << fail << " answer " << int(answer));
            // The store and the previous backup are remade on each run so the marks checked below
            // come from this run.
            MakeStore(ProgramStore(), QStringLiteral("today"));
            MakeStore(backup, QStringLiteral("previous"));
            fs.fail = fail;
            m_ui->Clear();
            m_ui->answers = {answer};
            auto app = MakeApp();
            ASSERT_TRUE(app->InitInstance());
            EXPECT_TRUE(app->Store().IsOpen());
            // The window is shown before the wait so that its visibility afterwards tells whether
            // No closed it.
            app->MainFrame()->show();
            app->WaitForBackgroundBackup();
            if (!fail) {
                EXPECT_TRUE(m_ui->questions.empty());
                EXPECT_TRUE(m_ui->messages.empty());
                EXPECT_EQ(MarkOf(backup), QStringLiteral("today"));
            } else {
                EXPECT_EQ(m_ui->questions, std::vector<int>{StrId::AskContinueWithoutBackup});
                ASSERT_EQ(m_ui->messages.size(), 1u);
                // The message text is the file system's error text for the failed rename.
                EXPECT_EQ(m_ui->messages[0].text, CFileSystem::ErrorText(EIoError::Other));
                EXPECT_EQ(MarkOf(backup), QStringLiteral("previous"));
                // No ends the program: the main window closes as the user would close it.
                EXPECT_EQ(app->MainFrame()->isVisible(), answer == EAnswer::Yes);
            }
            // No partial .lvpart file is left in either outcome.
            EXPECT_FALSE(QFile::exists(backup + QStringLiteral(".lvpart")));
            app->MainFrame()->close();
            EXPECT_EQ(app->ExitInstance(0), 0);
        }
    }
}

// The copy's reads of the store wait until the test lets them go.
class CHeldStoreReads : public CFileSystemWrapper {
public:
    explicit CHeldStoreReads(QString store) : CFileSystemWrapper(CFileSystem::Native()), m_store(std::move(store)) {}
    std::unique_ptr<CFileHandle> Open(const QString& path, EOpenMode mode, EIoError* error) override {
        auto inner = CFileSystemWrapper::Open(path, mode, error);
        // Only read-only handles on the store's own path are wrapped; a failed open, any other
        // path and any other mode come back as they are.
        if (!inner || path != m_store || mode != EOpenMode::ReadOnly) return inner;
        return std::make_unique<CHeld>(std::move(inner), *this);
    }
    // Opens the gate for every held and later read; call_once keeps a second Release from setting
    // the promise twice, which std::promise does not allow.
    void Release() {
        std::call_once(m_once, [this] { m_released.set_value(); });
    }
    // The number of reads blocked on the gate at this moment; the test polls it from its own
    // thread.
    std::atomic<int> waiting{0};

private:
    class CHeld : public CForwardingHandle {
    public:
        CHeld(std::unique_ptr<CFileHandle> inner, CHeldStoreReads& owner)
            : CForwardingHandle(std::move(inner)), m_owner(owner) {}
        // Each read counts itself as waiting, blocks until Release, then reads from the real
        // handle, so the bytes it returns are those in the file at the time of release.
        SIoResult ReadAt(std::uint64_t offset, void* buffer, std::size_t size) override {
            ++m_owner.waiting;
            m_owner.m_gate.wait();
            --m_owner.waiting;
            return CForwardingHandle::ReadAt(offset, buffer, size);
        }

    private:
        CHeldStoreReads& m_owner;
    };
    const QString m_store;
    std::once_flag m_once;
    std::promise<void> m_released;
    // Built from m_released in the member initializer, which relies on m_released being declared
    // above and so constructed first; a shared_future lets several reads wait on one promise.
    std::shared_future<void> m_gate = m_released.get_future().share();
};

// The start of a day does not wait for the backup's bytes: the window is up while the copy
// still reads the store. The first write to the store waits for the copy, so the backup is
// the store as it was at start, and the write lands after it.
TEST_F(StartupTest, TheFirstWriteWaitsForTheBackgroundBackupsBytes) {
    const QString backup = m_program + QStringLiteral("LumVan42.backup");
    MakeStore(ProgramStore(), QStringLiteral("at start"));
    MakeStore(backup, QStringLiteral("previous"));
    // Weekday 0 sends the backup to the single LumVan42.backup.
    ChangeSettings([](CAppSettings& s) { s.backupWeekday = 0; });
    CHeldStoreReads fs(ProgramStore());
    m_fs = &fs;
    m_backupInBackground = true;
    // Lets the copy go 100 ms after the test says so, or after 5 s in any case (a start-up
    // that waited for the copy would otherwise never return).
    std::atomic<bool> letGo{false};
    // The releaser polls every 10 ms, up to 500 times, for letGo; when it comes it waits 100 ms
    // more so the write below has to block, and either way it calls Release, so a hung start-up
    // still ends after about 5 s.
    std::thread release([&] {
        for (int i = 0; i < 500 && !letGo; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (letGo) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        fs.Release();
    });
    auto app = MakeApp();
    ASSERT_TRUE(app->InitInstance());
    ASSERT_TRUE(app->Store().IsOpen());
    // Start-up is over and the copy has not read a byte yet.
    for (int i = 0; i < 500 && fs.waiting == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // Exactly one read is held and the partial .lvpart file already exists, so the copy has
    // started but holds no bytes yet.
    EXPECT_EQ(fs.waiting, 1);
    EXPECT_TRUE(QFile::exists(backup + QStringLiteral(".lvpart")));

    // Without the wait, this write would land before the copy reads the store.
    letGo = true;
    QStringList names = CDiaryStore::DefaultWeatherList();
    names[0] = QStringLiteral("changed");
    // This write must wait for the copy, so it returns only after the releaser's 100 ms pause; the
    // backup then has the at start mark and the store the changed one.
    EXPECT_TRUE(app->Store().WriteWeatherList(names));
    // Joined after the write, so Release has surely been called before the backup is awaited.
    release.join();
    app->WaitForBackgroundBackup();
    EXPECT_EQ(MarkOf(backup), QStringLiteral("at start"));
    EXPECT_FALSE(QFile::exists(backup + QStringLiteral(".lvpart")));
    app->MainFrame()->close();
    EXPECT_EQ(app->ExitInstance(0), 0);
    EXPECT_EQ(MarkOf(ProgramStore()), QStringLiteral("changed"));
    EXPECT_TRUE(m_ui->messages.empty());
    EXPECT_TRUE(m_ui->questions.empty());
}

// Exit does not end before the backup is in place.
TEST_F(StartupTest, ExitWaitsForTheBackgroundBackup) {
    const QString backup = m_program + QStringLiteral("LumVan42.backup");
    MakeStore(ProgramStore(), QStringLiteral("now"));
    ChangeSettings([](CAppSettings& s) { s.backupWeekday = 0; });
    // There is no WaitForBackgroundBackup here: ExitInstance alone must leave the finished backup
    // carrying the store's mark and no .lvpart file.
    m_backupInBackground = true;
    auto app = MakeApp();
    ASSERT_TRUE(app->InitInstance());
    app->MainFrame()->close();
    EXPECT_EQ(app->ExitInstance(0), 0);
    EXPECT_EQ(MarkOf(backup), QStringLiteral("now"));
    EXPECT_FALSE(QFile::exists(backup + QStringLiteral(".lvpart")));
    EXPECT_TRUE(m_ui->questions.empty());
}

TEST_F(StartupTest, SecondCopyRaisesTheFirstAndEndsSilently) {
    auto first = MakeApp();
    // The first app starts in the empty folder and so asks the plain-text question, which No
    // answers.
    m_ui->answers = {EAnswer::No};
    ASSERT_TRUE(first->InitInstance());
    first->MainFrame()->showMinimized();
    // The settings file's bytes before the second instance runs, or empty if it cannot be read;
    // the second instance's exit must not change them.
    const QByteArray settingsBefore = [&] {
        QFile f(m_program + QStringLiteral("setting.dat"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    m_ui->Clear();

    auto second = MakeApp();
    // The second instance does not start; its ExitInstance with 1 and its destruction must show
    // nothing and ask nothing.
    EXPECT_FALSE(second->InitInstance());
    second->ExitInstance(1);
    second.reset();
    EXPECT_TRUE(m_ui->messages.empty());
    EXPECT_TRUE(m_ui->questions.empty());

    bool raised = false;
    // Events are processed in up to 200 slices of 10 ms, about 2 s, until the first window stops
    // being minimized, which is how the raise is seen.
    for (int i = 0; i < 200 && !raised; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        raised = !first->MainFrame()->isMinimized();
    }
    EXPECT_TRUE(raised);
    QFile after(m_program + QStringLiteral("setting.dat"));
    EXPECT_EQ(after.open(QIODevice::ReadOnly) ? after.readAll() : QByteArray(), settingsBefore);
    first->MainFrame()->close();
    first->ExitInstance(0);
}

}  // namespace

namespace {

TEST_F(StartupTest, OldVersionDataInTheDataFolderIsOfferedAtStartUp) {
    // The current store exists, and an older-format store sits beside it with one day's entry and
    // text.
    MakeStore(ProgramStore(), QStringLiteral("current"));
    COldStoreBuilder old;
    const CDateKey day = CDateKey::Day(1999, 9, 9);
    old.Append(COldStoreBuilder::Entry(9, day, QStringLiteral("旧日記"), {}, 1, {}));
    old.Append(COldStoreBuilder::PlainText(9, day, QStringLiteral("旧日記の本文")));
    ASSERT_TRUE(old.Save(m_program + QStringLiteral("LumVan31.dat")));
    ChangeSettings([](CAppSettings& s) { s.backupAutoBackup = 0; });
    m_ui->answers = {EAnswer::Yes};  // 149

    auto app = MakeApp();
    ASSERT_TRUE(app->InitInstance());
    EXPECT_EQ(m_ui->questions, std::vector<int>{StrId::AskMigrate});
    // Messages are shown besides the question: the one about a migration with a backup is
    // required, and the failure one must be absent.
    EXPECT_NE(m_ui->messages.size(), 0u);
    EXPECT_TRUE(m_ui->Shown(StrId::MigratedWithBackup));
    EXPECT_FALSE(m_ui->Shown(StrId::MigrationFailed));
    CEntryRecord entry;
    ASSERT_NE(app->Store().ReadEntry(day, &entry), 0u);
    EXPECT_EQ(entry.title, QStringLiteral("旧日記"));
    // A migrated old file is removed from the data folder.
    EXPECT_FALSE(QFile::exists(m_program + QStringLiteral("LumVan31.dat")));
    app->MainFrame()->close();
    app->ExitInstance(0);

    // A read-only store is not offered anything.
    m_ui->Clear();
    // Another old file is saved, but with the store made read-only start-up offers no migration,
    // so no question is asked.
    ASSERT_TRUE(old.Save(m_program + QStringLiteral("LumVan30.dat")));
    ASSERT_EQ(::chmod(QFile::encodeName(ProgramStore()).constData(), 0444), 0);
    auto readOnly = MakeApp();
    ASSERT_TRUE(readOnly->InitInstance());
    EXPECT_TRUE(m_ui->questions.empty());
    readOnly->MainFrame()->close();
    readOnly->ExitInstance(0);
}


// The main window reaches the screen before the store opens: its first paint already has the
// bars the settings ask for (no jump of the layout afterwards), and the sticky notes, made
// once the store is open, all show right after start-up at their saved places.
TEST_F(StartupTest, TheMainWindowPaintsBeforeTheStoreOpensAndTheNotesFollow) {
    MakeStore(ProgramStore(), QStringLiteral("paint"));
    {
        CDiaryStore store;
        store.SetStoreKey(CStoreKey::Application());
        ASSERT_EQ(store.OpenStore(ProgramStore()), CDiaryStore::kOpened);
        // Two notes on two days, with sides 0 and 1 and both at position 4000, are written before
        // the app starts, so they load with the store.
        const std::pair<CDateKey, int> notes[] = {{CDateKey::Day(2026, 12, 1), 0}, {CDateKey::Day(2026, 11, 3), 1}};
        for (const auto& [key, side] : notes) {
            CStickyNoteRecord n = CStickyNoteLayout::NewNote(CAppSettings(), QStringLiteral("付箋"), key.year(),
                                                             key.month(), key.day(), 100);
            n.side = std::uint8_t(side);
            n.position = 4000;
            ASSERT_TRUE(store.WriteStickyNote(key, n));
        }
        store.CloseStore();
    }
    // The fixture is asked to show the main window during start-up, so a paint can happen before
    // InitInstance returns.
    m_showMainWindow = true;

    struct SBars {
        bool tool, format, side;
        bool operator==(const SBars&) const = default;
    };
    // Four combinations of tool, format and side bar visibility, each run as its own start.
    const SBars cases[] = {{true, true, true}, {false, true, false}, {true, false, true}, {false, false, false}};
    for (const SBars& bars : cases) {
        SCOPED_TRACE(testing::Message() << bars.tool << bars.format << bars.side);
        // Each case rewrites the settings, including the three bar flags the first paint must
        // already show.
        ChangeSettings([&bars](CAppSettings& s) {
            s.backupAutoBackup = 0;
            s.etcTodayOpen = 0;
            s.toolBarVisible = bars.tool;
            s.editBarVisible = bars.format;
            s.dayBarVisible = bars.side;
            s.windowPosWinStat = QStringLiteral("NORMAL");
        });
        auto app = MakeApp();

        // What the first paint of the main window shows.
        struct CFirstPaintProbe : QObject {
            CLumivaneApp* app = nullptr;
            bool seen = false;
            bool storeOpen = false;
            std::size_t notes = 0;
            QStringList menuTitles;
            SBars bars{};
            bool eventFilter(QObject* o, QEvent* e) override {
                auto* frame = qobject_cast<CMainFrame*>(o);
                // Only the first paint of a main frame is recorded; later paints and other objects
                // pass through, and returning false lets every paint go on.
                if (e->type() != QEvent::Paint || !frame || seen) return false;
                seen = true;
                storeOpen = app->Store().IsOpen();
                notes = frame->StickyNotes().size();
                for (const QAction* title : frame->menuBar()->actions()) menuTitles.append(title->text());
                bars = {frame->IsBarVisible(CmdId::ToggleToolBar), frame->IsBarVisible(CmdId::ToggleFormatBar),
                        frame->IsBarVisible(CmdId::ToggleSidebar)};
                return false;
            }
        } probe;
        probe.app = app.get();
        // Installed on the application, the filter sees events of every object, including the
        // frame InitInstance creates.
        qApp->installEventFilter(&probe);
        const bool started = app->InitInstance();
        // Removed before the ASSERT, so a failed start cannot return with the filter still
        // pointing at the local probe.
        qApp->removeEventFilter(&probe);
        ASSERT_TRUE(started);

        EXPECT_TRUE(probe.seen);
        // At the first paint the store is still closed and there are no notes, yet the bars
        // already match the settings.
        EXPECT_FALSE(probe.storeOpen);
        EXPECT_EQ(probe.notes, 0u);
        EXPECT_TRUE(probe.bars == bars);
        CMainFrame& frame = *app->MainFrame();
        EXPECT_TRUE(app->Store().IsOpen());
        EXPECT_TRUE((SBars{frame.IsBarVisible(CmdId::ToggleToolBar), frame.IsBarVisible(CmdId::ToggleFormatBar),
                           frame.IsBarVisible(CmdId::ToggleSidebar)}) == bars);

        // The menus: their titles from the first paint on, their items once start-up is done.
        QStringList titles;
        for (const QAction* title : frame.menuBar()->actions()) titles.append(title->text());
        // The menu titles at the first paint and after start-up are the same list, and by now the
        // recent submenu exists.
        EXPECT_EQ(probe.menuTitles, titles);
        EXPECT_FALSE(titles.isEmpty());
        EXPECT_NE(CMenuBuilder::RecentSubmenu(frame.menuBar(), frame.MenuId()), nullptr);

        // Every note on screen at once, without the user doing anything, at its saved place.
        Flush();
        const auto& notes = frame.StickyNotes();
        ASSERT_EQ(notes.size(), 2u);
        const CStickyNoteLayout::SEdges reference = frame.NoteReference();
        for (const CTagWnd* note : notes) {
            EXPECT_TRUE(note->isVisible());
            EXPECT_EQ(note->Record().position, 4000u);
            EXPECT_EQ(note->pos(), CStickyNoteLayout::Place(reference, note->NoteSize(), note->Record().side,
                                                            int(note->Record().position)));
        }
        frame.close();
        EXPECT_EQ(app->ExitInstance(0), 0);
        // The app is destroyed and pending work flushed before the next case builds a new one.
        app.reset();
        Flush();
    }
}


// The sidebar at each showing of the password prompt: at start-up it stays as the main
// window's first paint showed it; a switch to another store hides the year being left.
TEST_F(StartupTest, TheSidebarStaysThroughStartUpsPasswordPromptAndGoesWhenAStoreIsLeft) {
    // Dialogs that record, at each showing of the password prompt, whether the main frame's
    // sidebar is visible, then answer as the scripted dialogs do.
    struct CDialogs : CScriptedShellDialogs {
        std::vector<bool> sidebarShown;
        std::optional<CStartupHost::SPasswordAnswer> Password(const QString& checked, bool withoutEnter,
                                                              const CStartupHost::FDataSettings& dataSettings,
                                                              QWidget* parent) override {
            const CLumivaneApp* app = CLumivaneApp::Instance();
            // Instance can be null and so can the frame; a frame that is not there counts as the
            // sidebar not shown.
            const CMainFrame* frame = app ? app->MainFrame() : nullptr;
            sidebarShown.push_back(frame && frame->SideBar()->isVisible());
            return CScriptedShellDialogs::Password(checked, withoutEnter, dataSettings, parent);
        }
    };
    auto dialogs = std::make_shared<CDialogs>();
    // The fixture's dialogs are replaced by this subclass, and the test keeps its own pointer to
    // read sidebarShown.
    m_dialogs = dialogs;
    m_showMainWindow = true;
    MakeStore(ProgramStore(), QStringLiteral("program"), QStringLiteral("pw1"));
    const QString user = Folder(QStringLiteral("user"));
    MakeStore(user + QStringLiteral("/LumVan42.dat"), QStringLiteral("user"), QStringLiteral("pw2"));
    ChangeSettings([](CAppSettings& s) {
        s.backupAutoBackup = 0;
        s.etcTodayOpen = 0;
        s.dayBarVisible = 1;
        s.windowPosWinStat = QStringLiteral("NORMAL");
    });
    // pw1 opens the program store at start-up; pw2 answers the prompt for the switch to the user
    // folder.
    dialogs->password = {SStep::Type(QStringLiteral("pw1")), SStep::Type(QStringLiteral("pw2"))};

    auto app = MakeApp();
    ASSERT_TRUE(app->InitInstance());
    CMainFrame& frame = *app->MainFrame();
    EXPECT_TRUE(frame.SideBar()->isVisible());
    // The settings are pointed at the user folder directly, and the switch command then leaves the
    // program store for it.
    app->Settings().fileLocation = user;
    ASSERT_TRUE(frame.RunCommand(CmdId::SwitchDataLocation));
    EXPECT_EQ(app->Store().ReadWeatherList()->value(0), QStringLiteral("user"));
    // true at start-up's prompt and false at the switch's prompt; after the switch the sidebar is
    // visible again.
    EXPECT_EQ(dialogs->sidebarShown, (std::vector<bool>{true, false}));
    EXPECT_TRUE(frame.SideBar()->isVisible());
    frame.close();
    EXPECT_EQ(app->ExitInstance(0), 0);
}

}  // namespace
