// The converter protocol: the named objects in this process, and whole conversions with
// the test converter in its own process: progress, the converter's message, password
// requests (right, wrong three times, cancelled), the cancel button, a failing and a
// hanging converter, and arguments that a shell would have taken apart.
#include <sys/stat.h>

#include <QMap>

#include "core/migration/convertchannel.h"
#include "core/resources/stringids.h"
#include "tests/core/migration/migrationfixture.h"

namespace {

// POSIX shared-memory objects appear as files under /dev/shm. ObjectName already begins with "/",
// as the expected mutex name in ScopesCannotReachOtherNames shows, so plain concatenation gives
// the file's path.
QString ShmFile(const QString& scope) {
    return QStringLiteral("/dev/shm") + QString::fromLatin1(CConvertChannel::ObjectName(
                                            CConvertChannel::kSharedMemoryName, scope));
}

// The test converter writes key=value lines to "<old path>.report". Each line is split at its
// first '=', so a value may itself contain '='. Lines with no '=', or with '=' first, are skipped.
// A missing report gives an empty map, and QMap::value then returns a default QString for every
// field.
QMap<QString, QString> ReportOf(const QString& oldPath) {
    QMap<QString, QString> fields;
    QFile f(oldPath + QStringLiteral(".report"));
    if (!f.open(QIODevice::ReadOnly)) return fields;
    for (const QByteArray& line : f.readAll().split('\n')) {
        const QString text = QString::fromUtf8(line);
        const qsizetype eq = text.indexOf(u'=');
        if (eq > 0) fields.insert(text.left(eq), text.mid(eq + 1));
    }
    return fields;
}

// Each line tells the test converter to emit one record with |-separated fields, all on the same
// day. The tests read back the entry's title, weather and text, the sticky note's text and font
// face, and attachment 1's name, bytes and thumbnail.
const QString kRecords = QStringLiteral(
    "entry=2000-01-02|2|変換された題|曇り|変換された本文\n"
    "sticky=2000-01-02|付箋|ＭＳ 明朝|400\n"
    "attachment=2000-01-02|1|画像.jpg|JPEGBYTES-0123456789\n");
// Every record in kRecords is on this day, so one key finds all the converted data and shows its
// absence after a failed run.
constexpr CDateKey kConverted = CDateKey::Day(2000, 1, 2);

}  // namespace

// ---- The channel in one process ---------------------------------------------------------

TEST(ConvertChannel, ObjectsAreMadeNewPrivateAndGoneAfterTheRun) {
    // NewScope gives this test a fresh name, so objects from other tests or runs cannot collide
    // with it. After Create, the backing file exists with owner-only mode 0600 and exactly
    // kBlockSize bytes.
    const QString scope = CConvertChannel::NewScope();
    CConvertChannel program;
    ASSERT_TRUE(program.Create(scope));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(ShmFile(scope)).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(std::uint64_t(st.st_size), CConvertChannel::kBlockSize);

    // Create refuses a scope whose objects already exist and leaves the object unopened. Open
    // attaches to existing objects, which is how the converter's side joins.
    CConvertChannel second;
    EXPECT_FALSE(second.Create(scope));  // never takes over objects that exist
    EXPECT_FALSE(second.IsOpen());
    CConvertChannel converter;
    ASSERT_TRUE(converter.Open(scope));

    // Both sides see the same block.
    ASSERT_TRUE(converter.Lock(1000));
    converter.SetProgress(123);
    // The password is kept as ANSI bytes, so the program side compares it with
    // COldStoreBuilder::Ansi of the same text, not with a QString.
    converter.SetPasswordText(QStringLiteral("日本語pw"));
    // 2000 characters are more than the message field holds. Read back with a limit of 5000, only
    // 1023 come out.
    converter.SetMessageText(QString(2000, u'x'));
    converter.Unlock();
    ASSERT_TRUE(program.Lock(1000));
    EXPECT_EQ(program.Progress(), 123);
    EXPECT_EQ(program.PasswordBytes(), COldStoreBuilder::Ansi(QStringLiteral("日本語pw")));
    // MessageText's argument caps the number of characters returned: here 100 of the stored x's.
    EXPECT_EQ(program.MessageText(100), QString(100, u'x'));
    EXPECT_EQ(program.MessageText(5000).size(), 1023);  // the last byte of the field stays NUL
    // The converter reads the answer as a plain number, and kPasswordRefused arrives as 2.
    program.SetAnswer(CConvertChannel::kPasswordRefused);
    program.Unlock();
    EXPECT_EQ(converter.Answer(), 2);

    // Closing the program's side wipes the block and removes every name.
    program.Close();
    // After the program side closes, the converter's still-mapped view reads an empty password and
    // progress 0. The backing file is gone and a late Open fails, because every name was removed.
    EXPECT_EQ(converter.PasswordBytes(), QByteArray());
    EXPECT_EQ(converter.Progress(), 0);
    EXPECT_FALSE(QFile::exists(ShmFile(scope)));
    CConvertChannel late;
    EXPECT_FALSE(late.Open(scope));
}

TEST(ConvertChannel, EventsAreAutoResetAndTheMutexExcludes) {
    const QString scope = CConvertChannel::NewScope();
    CConvertChannel program;
    ASSERT_TRUE(program.Create(scope));
    CConvertChannel converter;
    ASSERT_TRUE(converter.Open(scope));
    using E = CConvertChannel::EEvent;
    // For each event, two Signals before any wait still leave one setting. IsSet reports it
    // without using it up, one Wait consumes it, and a later Wait with a timeout finds nothing.
    for (E e : {E::Progress, E::Message, E::Password, E::PasswordAnswer, E::Cancel}) {
        SCOPED_TRACE(CConvertChannel::EventName(e));
        EXPECT_FALSE(program.IsSet(e));
        EXPECT_FALSE(program.Wait(e, 0));
        ASSERT_TRUE(converter.Signal(e));
        ASSERT_TRUE(converter.Signal(e));  // set twice before anyone waited: still one setting
        EXPECT_TRUE(program.IsSet(e));
        EXPECT_TRUE(program.Wait(e, 0));
        EXPECT_FALSE(program.IsSet(e));
        EXPECT_FALSE(program.Wait(e, 10));
    }
    // Events are independent of each other.
    ASSERT_TRUE(converter.Signal(E::Message));
    EXPECT_FALSE(program.Wait(E::Progress, 0));
    EXPECT_TRUE(program.Wait(E::Message, 0));

    // Lock(0) only tries, while Lock(20) waits a bounded time. Both fail for the converter while
    // the program holds the mutex, and the converter gets it at once after Unlock.
    ASSERT_TRUE(program.Lock(0));
    EXPECT_FALSE(converter.Lock(0));
    EXPECT_FALSE(converter.Lock(20));
    program.Unlock();
    EXPECT_TRUE(converter.Lock(0));
    converter.Unlock();
}

TEST(ConvertChannel, ScopesCannotReachOtherNames) {
    // Create and Open both refuse every listed scope, including ones with '/' or "..", so a scope
    // cannot steer an object name elsewhere. ObjectName joins the base name and the scope with a
    // dot.
    for (const char* scope : {"", "../x", "a/b", "ABC", "1.2 3", "x"}) {
        SCOPED_TRACE(scope);
        CConvertChannel c;
        EXPECT_FALSE(c.Create(QString::fromLatin1(scope)));
        EXPECT_FALSE(c.Open(QString::fromLatin1(scope)));
    }
    EXPECT_NE(CConvertChannel::NewScope(), CConvertChannel::NewScope());
    EXPECT_EQ(CConvertChannel::ObjectName(CConvertChannel::kMutexName, QStringLiteral("3e8.1f.ab")),
              QByteArray("/MutexforLumivaneConvert.3e8.1f.ab"));
}

// ---- Whole conversions ------------------------------------------------------------------

class ConverterPath : public MigrationFixture {
protected:
    // Writes the converter's script as old file `index` and migrates the folder.
    bool Convert(int index, const QString& script) {
        // The test converter takes its instructions from the old file's contents. The single Yes
        // is the UI's answer to the one question it is asked.
        EXPECT_TRUE(WriteBytes(OldPath(index), script.toUtf8()));
        ui.answers = {CUiPort::EAnswer::Yes};
        return MigrateFolder();
    }
    QString TitleOf(CDateKey key) {
        CEntryRecord e;
        // An empty title stands for a missing entry, so callers can compare strings without a
        // separate existence check.
        return store->ReadEntry(key, &e) ? e.title : QString();
    }
    void ExpectUnchanged(int index) {
        // A failed conversion must leave every trace as before. The store bytes equal the saved
        // original, the old file is neither gone nor renamed to its backup name, and the converted
        // day is absent. Nothing is left behind and the store stays open.
        EXPECT_EQ(FileBytes(StorePath()), original);
        EXPECT_TRUE(QFile::exists(OldPath(index)));
        EXPECT_FALSE(QFile::exists(COldVersionMigration::BackupPathFor(OldPath(index))));
        EXPECT_EQ(store->ReadEntry(kConverted), 0u);
        ExpectNoLeftovers();
        EXPECT_TRUE(store->IsOpen());
    }
};

TEST_F(ConverterPath, ConvertsEachOfTheFourOldestFormats) {
    rebuildResult = 1;  // recorded, without a progress window of its own
    for (int index = 0; index <= 3; ++index) {
        SCOPED_TRACE(COldVersionMigration::kOldFileNames[index]);
        RestoreStore();
        ui.Clear();
        ui.progress.clear();
        rebuilds.clear();
        // The script reports progress 20, 60 and 100, emits the records, then sends a message with
        // a \x01 control character. The message later shows that character as a space.
        ASSERT_TRUE(Convert(index, QStringLiteral("progress=20,60,100\n") + kRecords +
                                       QStringLiteral("message=コンバータからの\x01お知らせ\n")));

        // The report records what the converter got: both arguments, a mode of 600, and done=1
        // once it ended. The file of its scope's shared block must already be gone when the run is
        // over.
        const auto report = ReportOf(OldPath(index));
        const QString output = QDir(ProgramFolder()).filePath(QStringLiteral("conv21.tmp"));
        EXPECT_EQ(report.value(QStringLiteral("arg1")), OldPath(index));
        EXPECT_EQ(report.value(QStringLiteral("arg2")), output);
        EXPECT_EQ(report.value(QStringLiteral("mode")), QStringLiteral("600"));
        EXPECT_EQ(report.value(QStringLiteral("done")), QStringLiteral("1"));
        EXPECT_FALSE(QFile::exists(ShmFile(report.value(QStringLiteral("scope")))));

        // The converter's message (sent right before it ended, control character removed),
        // then 219 with the ".backup" name and 222.
        const QString backup = COldVersionMigration::BackupPathFor(OldPath(index));
        ASSERT_EQ(ui.MessageIds(),
                  (std::vector<int>{0, StrId::OldDataKept, StrId::Migrated}));
        EXPECT_EQ(ui.messages[0].text, QStringLiteral("コンバータからの お知らせ"));
        EXPECT_EQ(ui.messages[1].text, CStringTable::Format(StrId::OldDataKept, {backup}));
        EXPECT_TRUE(QFile::exists(backup));
        EXPECT_FALSE(QFile::exists(OldPath(index)));
        EXPECT_EQ(rebuilds, std::vector<QString>{SafetyCopyPath()});
        ExpectNoLeftovers();

        // Progress: the converter's counters halved, then the merge from 50 to 100.
        EXPECT_EQ(ui.progressOpened, ui.progressClosed);
        ASSERT_FALSE(ui.progress.empty());
        EXPECT_TRUE(std::is_sorted(ui.progress.begin(), ui.progress.end()));
        EXPECT_NE(std::find(ui.progress.begin(), ui.progress.end(), 50), ui.progress.end());
        // Worked through: the converter's 20, 60 and 100 become 10, 30 and 50, and the merge
        // reports from 50 up. Any other value must be 0 or a merge step of at least 50.
        for (int p : ui.progress) EXPECT_TRUE(p == 0 || p == 10 || p == 30 || p >= 50) << p;
        EXPECT_EQ(ui.progress.back(), 100);

        // The records, read as version 5.
        CEntryRecord e;
        ASSERT_NE(store->ReadEntry(kConverted, &e), 0u);
        EXPECT_EQ(e.title, QStringLiteral("変換された題"));
        EXPECT_EQ(e.weather, QStringLiteral("曇り"));
        EXPECT_EQ(e.colours.text, 0xFF0000u);
        EXPECT_EQ(store->ReadPlainText(kConverted), QStringLiteral("変換された本文"));
        CStickyNoteRecord note;
        ASSERT_NE(store->ReadStickyNote(kConverted, &note), 0u);
        EXPECT_EQ(note.text, QStringLiteral("付箋"));
        EXPECT_EQ(note.fontFace, QStringLiteral("ＭＳ 明朝"));
        EXPECT_EQ(note.position, 5000u);
        CAttachmentHeader h;
        const std::uint64_t pos = store->FindAttachment(kConverted, 1, &h, true);
        EXPECT_EQ(h.name, QStringLiteral("画像.jpg"));
        EXPECT_EQ(store->ReadAttachmentData(pos), QByteArray("JPEGBYTES-0123456789"));
        // The thumbnail must equal what CFakePictures makes from the attachment's bytes, so a
        // thumbnail is produced for a converted attachment.
        EXPECT_EQ(store->ReadThumbnailData(store->FindThumbnail(kConverted, 1)),
                  CFakePictures::ThumbnailOf("JPEGBYTES-0123456789"));
        // What the store held before is still there.
        EXPECT_NE(store->ReadEntry(kDayB), 0u);
    }
}

// Each case queues what the user types. The report's answer is 0 when the password matched, 1 on
// cancel and 2 after three wrong attempts, and only 0 lets the conversion succeed. The
// OldDataPassword notice shows once per run, and WrongPassword once per wrong attempt, the third
// included.
TEST_F(ConverterPath, PasswordRequestsAreAnsweredAfterAtMostThreeAttempts) {
    using P = std::optional<QString>;
    struct SCase {
        const char* what;
        QString password;
        std::vector<P> typed;
        int answer;
        int wrong;
    };
    const SCase cases[] = {
        {"right at once", QStringLiteral("secret"), {QStringLiteral("secret")}, 0, 0},
        {"right at the third",
         QStringLiteral("secret"),
         {QStringLiteral("Secret"), QStringLiteral("s"), QStringLiteral("secret")},
         0,
         2},
        {"Japanese password", QStringLiteral("日本語"), {QStringLiteral("日本語")}, 0, 0},
        {"wrong three times",
         QStringLiteral("secret"),
         {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")},
         2,
         3},
        {"cancelled", QStringLiteral("secret"), {P()}, 1, 0},
        {"cancelled after a wrong one", QStringLiteral("secret"), {QStringLiteral("a"), P()}, 1, 1},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        RestoreStore();
        ui.Clear();
        // A successful case renames the old file to its backup name. Removing it keeps
        // ExpectUnchanged in a later failing case from finding that backup.
        QFile::remove(COldVersionMigration::BackupPathFor(OldPath(1)));
        ui.passwords.assign(c.typed.begin(), c.typed.end());
        const bool converted =
            Convert(1, QStringLiteral("password=%1\n").arg(c.password) + kRecords);

        EXPECT_EQ(converted, c.answer == 0);
        const auto report = ReportOf(OldPath(1));
        EXPECT_EQ(report.value(QStringLiteral("answer")), QString::number(c.answer));
        EXPECT_EQ(ui.Count(StrId::OldDataPassword), 1);
        EXPECT_EQ(ui.Find(StrId::OldDataPassword)->icon, CUiPort::EIcon::Information);
        EXPECT_EQ(ui.Count(StrId::WrongPassword), c.wrong);
        // Each prompt is told the old password, for entry without Enter.
        ASSERT_FALSE(ui.expectedPasswords.empty());
        for (const QString& expected : ui.expectedPasswords) EXPECT_EQ(expected, c.password);
        // The password is never shown.
        for (const auto& m : ui.messages)
            EXPECT_FALSE(m.text.contains(c.password)) << m.text.toStdString();
        if (converted) {
            EXPECT_EQ(TitleOf(kConverted), QStringLiteral("変換された題"));
        } else {
            EXPECT_EQ(ui.MessageIds().back(), StrId::MigrationFailed);
            ExpectUnchanged(1);
        }
        // Removes the old file so no case inherits it from the one before.
        QFile::remove(OldPath(1));
    }
}

TEST_F(ConverterPath, TheCancelButtonSignalsCancelAndTheRunFails) {
    // With the cancel button taken as soon as the UI pumps, the script reports progress 10 and
    // then waits for the Cancel event. The report's cancel=1 shows the event reached it, and
    // nothing is rebuilt or changed.
    ui.cancelAtPump = 0;
    EXPECT_FALSE(Convert(2, QStringLiteral("progress=10\nwait-cancel=1\n") + kRecords));
    EXPECT_EQ(ReportOf(OldPath(2)).value(QStringLiteral("cancel")), QStringLiteral("1"));
    EXPECT_EQ(ui.MessageIds(), std::vector<int>{StrId::MigrationFailed});
    EXPECT_EQ(ui.progressOpened, ui.progressClosed);
    EXPECT_TRUE(rebuilds.empty());
    ExpectUnchanged(2);
}

TEST_F(ConverterPath, ANonZeroExitCodeFails) {
    // The converter emits every record and ends its work, as done=1 shows, yet exit code 7 alone
    // makes the migration fail and leave the store unchanged.
    EXPECT_FALSE(Convert(3, kRecords + QStringLiteral("exit=7\n")));
    EXPECT_EQ(ReportOf(OldPath(3)).value(QStringLiteral("done")), QStringLiteral("1"));
    EXPECT_EQ(ui.MessageIds(), std::vector<int>{StrId::MigrationFailed});
    EXPECT_EQ(ui.progressOpened, ui.progressClosed);
    ExpectUnchanged(3);
}

TEST_F(ConverterPath, AConverterThatNeverEndsIsStoppedAtTheTimeLimit) {
    // hang=1 keeps the converter from ever ending, so only runTimeoutMs stops it. The migration
    // then fails with the store unchanged.
    auto setup = MigrationSetup();
    setup.converterLimits.runTimeoutMs = 1500;
    ASSERT_TRUE(WriteBytes(OldPath(0), "hang=1\n"));
    ui.answers = {CUiPort::EAnswer::Yes};
    EXPECT_FALSE(MigrateFolder(setup));
    EXPECT_EQ(ui.MessageIds(), std::vector<int>{StrId::MigrationFailed});
    EXPECT_EQ(ui.progressOpened, ui.progressClosed);
    ExpectUnchanged(0);
}

TEST_F(ConverterPath, AConverterThatIgnoresCancelIsStoppedAfterTheGraceTime) {
    // The cancel arrives at once and the converter ignores it, so only cancelGraceMs ends the run.
    // The progress window was still shown.
    auto setup = MigrationSetup();
    setup.converterLimits.runTimeoutMs = 0;  // no limit on the run: only the cancel ends it
    setup.converterLimits.cancelGraceMs = 500;
    ui.cancelAtPump = 0;
    ASSERT_TRUE(WriteBytes(OldPath(1), "hang=1\n"));
    ui.answers = {CUiPort::EAnswer::Yes};
    EXPECT_FALSE(MigrateFolder(setup));
    EXPECT_FALSE(ui.progress.empty());
    EXPECT_EQ(ui.MessageIds(), std::vector<int>{StrId::MigrationFailed});
    ExpectUnchanged(1);
}

TEST_F(ConverterPath, ArgumentsReachTheConverterAsTheyAre) {
    // Characters a shell would act on, in the folders of both paths.
    const QString odd = PathOf(QStringLiteral("a \"quoted\" $(touch pwned); `x` & 'y'"));
    ASSERT_TRUE(QDir().mkpath(odd));
    const QString oldPath = QDir(odd).filePath(QStringLiteral("Lumvoria.mdb"));
    ASSERT_TRUE(WriteBytes(oldPath, kRecords.toUtf8()));
    auto setup = MigrationSetup();
    setup.programFolder = odd;
    COldVersionMigration migration(*store, setup);
    EXPECT_EQ(migration.RunConverter(0, oldPath), COldVersionMigration::kDone);
    const auto report = ReportOf(oldPath);
    EXPECT_EQ(report.value(QStringLiteral("arg1")), oldPath);
    EXPECT_EQ(report.value(QStringLiteral("arg2")),
              QDir(odd).filePath(QStringLiteral("conv21.tmp")));
    EXPECT_FALSE(QFile::exists(QStringLiteral("pwned")));
    EXPECT_FALSE(QFile::exists(PathOf(QStringLiteral("pwned"))));
    EXPECT_TRUE(store->IsOpen());
    EXPECT_NE(store->ReadEntry(kConverted), 0u);
}

TEST_F(ConverterPath, AnOutputFileLeftByAnEarlierRunIsReplaced) {
    // A file at the output path from an earlier run does not stop the conversion. It is replaced
    // by the new output, and no file is left at that path afterwards.
    const QString output = QDir(ProgramFolder()).filePath(QStringLiteral("conv21.tmp"));
    ASSERT_TRUE(WriteBytes(output, "left over from a run that died"));
    EXPECT_TRUE(Convert(0, kRecords));
    EXPECT_EQ(TitleOf(kConverted), QStringLiteral("変換された題"));
    EXPECT_FALSE(QFile::exists(output));
}
