// The safe file copy: bytes, progress, cancel, refused targets, and faults at every write
// leaving the old target whole.
#include "core/store/filecopy.h"

#include <gtest/gtest.h>
#include <string.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <random>

#include "core/resources/stringids.h"
#include "core/store/writebehind.h"
#include "core/store/writebehind.h"
#include "tests/support/faultyfilesystem.h"
#include "tests/support/filebytes.h"
#include "tests/support/scriptedui.h"
#include "tests/support/writebackrecorder.h"

using namespace Qt::StringLiterals;

namespace {

// A signed copy of the chunk size, so sizes such as kChunk - 1 or 3 * kChunk + 12345 can be built
// without casts. Every progress count in these tests follows from it.
constexpr qsizetype kChunk = qsizetype(CFileCopy::kChunkSize);

// The same size and seed always give the same bytes, so a failing case can be rerun exactly. Each
// byte is the low 8 bits of one Mersenne Twister draw, and size 0 gives an empty array.
QByteArray RandomBytes(qsizetype size, unsigned seed) {
    std::mt19937 rng(seed);
    QByteArray out(size, '\0');
    for (char& c : out) c = char(rng());
    return out;
}

// The C library's own text for an errno value, independently of the code under test.
QString SystemText(int code) { return QString::fromLocal8Bit(::strerror(code)); }

// Each test gets its own temporary folder, a file system that can be armed to fail a chosen write,
// and a scripted UI. The UI records messages, progress values and how often the progress window
// opened and closed. Looping tests reset ui themselves so that counts start from zero on each
// pass.
class FileCopyFixture : public ::testing::Test {
protected:
    // A folder that could not be made stops the test here, before any path below points nowhere.
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    QString PathOf(const QString& name) const { return QDir(m_dir.path()).filePath(name); }
    QString Source() const { return PathOf(u"LumVan42.dat"_s); }
    QString Target() const { return PathOf(u"LumVan42(水).backup"_s); }

    static QByteArray ReadBytes(const QString& path) { return TestFiles::ReadBytes(path); }
    static void WriteBytes(const QString& path, const QByteArray& bytes) {
        TestFiles::WriteBytes(path, bytes);
    }
    // A folder some cases copy from or to.
    const QString kFolder = u"folder"_s;

    // Names in the folder other than the source, the target and kFolder (leftovers of a copy).
    QStringList Leftovers() const {
        // Hidden entries are listed too, so a temporary file whose name starts with a dot still
        // counts as a leftover.
        QStringList names =
            QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        names.removeAll(QFileInfo(Source()).fileName());
        names.removeAll(QFileInfo(Target()).fileName());
        names.removeAll(kFolder);
        return names;
    }

    // The default title asks for a progress window. Passing std::nullopt copies without one, as
    // WithoutATitleThereIsNoProgressWindow checks.
    CFileCopy::EResult Copy(std::optional<int> title = StrId::BackingUp) {
        return CFileCopy::CopyFile(fs, Source(), Target(), ui, title);
    }

    // The copy failed, showed one system text, closed its progress and left nothing behind.
    void ExpectFailedWith(CFileCopy::EResult result, const QString& text) {
        EXPECT_EQ(result, CFileCopy::EResult::Failed);
        // A failure shows exactly one message. It carries id 0 and the system's own wording for
        // the expected errno, as produced by SystemText.
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_EQ(ui.messages[0].id, 0);
        EXPECT_EQ(ui.messages[0].icon, CUiPort::EIcon::Error);
        // An empty expected text would let the comparison below pass if strerror gave nothing, so
        // it is rejected first.
        EXPECT_FALSE(text.isEmpty());
        EXPECT_EQ(ui.messages[0].text, text);
        // Equal counts rather than fixed ones: whatever window was opened must have been closed,
        // whether the failure came before or after it appeared.
        EXPECT_EQ(ui.progressOpened, ui.progressClosed);
        EXPECT_EQ(Leftovers(), QStringList());
    }

    QTemporaryDir m_dir;
    CFaultyFileSystem fs;
    CScriptedUiPort ui;
};

TEST_F(FileCopyFixture, CopiesEveryByteOverALongerTargetWithProgressToTheEnd) {
    // The sizes cover an empty file, one byte, one short of a chunk, exactly one chunk, one byte
    // over, and several chunks plus a remainder.
    for (qsizetype size :
         {qsizetype(0), qsizetype(1), kChunk - 1, kChunk, kChunk + 1, 3 * kChunk + 12345}) {
        SCOPED_TRACE(size);
        ui = CScriptedUiPort();
        const QByteArray data = RandomBytes(size, unsigned(size));
        WriteBytes(Source(), data);
        // The old target is five chunks long, longer than every source here. Comparing the whole
        // file afterwards shows none of its tail survives the copy.
        WriteBytes(Target(), RandomBytes(5 * kChunk, 7));

        ASSERT_EQ(Copy(), CFileCopy::EResult::Copied);
        EXPECT_EQ(ReadBytes(Target()), data);
        EXPECT_EQ(ReadBytes(Source()), data);
        EXPECT_EQ(Leftovers(), QStringList());
        EXPECT_TRUE(ui.messages.empty());
        EXPECT_EQ(ui.progressOpened, 1);
        EXPECT_EQ(ui.progressClosed, 1);

        // 0 first, then one pump per chunk (100 for an empty file), rising to 100.
        const std::size_t chunks = std::size_t((size + kChunk - 1) / kChunk);
        // Worked through the ceiling division: 3 * kChunk + 12345 gives 4 chunks and 5 values,
        // kChunk - 1 and kChunk give 1 chunk and 2 values, and kChunk + 1 gives 2 chunks and 3
        // values. Size 0 gives 0 chunks, but one pump still reports 100, so 2 values.
        ASSERT_EQ(ui.progress.size(), 1 + std::max<std::size_t>(chunks, 1));
        EXPECT_EQ(ui.progress.front(), 0);
        EXPECT_EQ(ui.progress.back(), 100);
        EXPECT_TRUE(std::is_sorted(ui.progress.begin(), ui.progress.end()));
        for (int p : ui.progress) EXPECT_TRUE(p >= 0 && p <= 100) << p;
    }
}

TEST_F(FileCopyFixture, ProgressOfFourChunks) {
    WriteBytes(Source(), RandomBytes(4 * kChunk, 4));
    ASSERT_EQ(Copy(), CFileCopy::EResult::Copied);
    // Four chunks give 0 and then a quarter more after each chunk.
    EXPECT_EQ(ui.progress, (std::vector<int>{0, 25, 50, 75, 100}));
}

TEST_F(FileCopyFixture, WithoutATitleThereIsNoProgressWindow) {
    const QByteArray data = RandomBytes(2 * kChunk + 5, 2);
    WriteBytes(Source(), data);
    ASSERT_EQ(Copy(std::nullopt), CFileCopy::EResult::Copied);
    EXPECT_EQ(ReadBytes(Target()), data);
    EXPECT_EQ(ui.progressOpened, 0);
    EXPECT_EQ(ui.progressClosed, 0);
    EXPECT_TRUE(ui.progress.empty());
    EXPECT_TRUE(ui.messages.empty());
}

// The source is held open exclusively through the native file system while the copy reads it, as a
// store holds its file. The copy must still read every byte.
TEST_F(FileCopyFixture, CopiesASourceThatTheStoreHoldsOpen) {
    const QByteArray data = RandomBytes(kChunk + 3, 5);
    WriteBytes(Source(), data);
    EIoError e = EIoError::Other;
    auto store =
        CFileSystem::Native().OpenExclusive(Source(), CFileSystem::EOpenMode::ReadWrite, &e);
    ASSERT_TRUE(store);
    ASSERT_EQ(Copy(), CFileCopy::EResult::Copied);
    EXPECT_EQ(ReadBytes(Target()), data);
}

TEST_F(FileCopyFixture, ALeftOverTemporaryFileIsReplaced) {
    const QByteArray data = RandomBytes(kChunk / 2, 6);
    WriteBytes(Source(), data);
    // A stale file sits at the temporary path. It is three chunks long, longer than the half-chunk
    // source, yet the target must end up exactly the source with no stale file left over.
    WriteBytes(CFileCopy::TemporaryPath(Target()), RandomBytes(3 * kChunk, 9));
    ASSERT_EQ(Copy(), CFileCopy::EResult::Copied);
    EXPECT_EQ(ReadBytes(Target()), data);
    EXPECT_EQ(Leftovers(), QStringList());
}

TEST_F(FileCopyFixture, CancelLeavesTheOldTargetAndShowsTheText) {
    const QByteArray data = RandomBytes(3 * kChunk + 1, 3);
    const QByteArray old = RandomBytes(kChunk + 17, 8);
    WriteBytes(Source(), data);
    // Pumps: 0, then after each of the four chunks; the last one says 100.
    for (int at : {0, 1, 4}) {
        // Both with an old target, which must stay byte for byte, and with none, which must not be
        // created.
        for (bool targetExists : {true, false}) {
            SCOPED_TRACE(testing::Message()
                         << "cancel at pump " << at << (targetExists ? "" : " without target"));
            ui = CScriptedUiPort();
            // Cancelling at pump 0 stops before any chunk is copied, at 1 after the first chunk,
            // and at 4 after the last, when progress already reads 100. Even that last case is
            // reported as cancelled and replaces nothing.
            ui.cancelAtPump = at;
            if (targetExists) {
                WriteBytes(Target(), old);
            } else {
                QFile::remove(Target());
            }

            EXPECT_EQ(Copy(), CFileCopy::EResult::Cancelled);
            // Pumps up to and including the cancelling one are recorded, so cancelling at pump 4
            // leaves 5 values.
            EXPECT_EQ(ui.progress.size(), std::size_t(at + 1));
            if (targetExists) {
                EXPECT_EQ(ReadBytes(Target()), old);
            } else {
                EXPECT_FALSE(QFile::exists(Target()));
            }
            EXPECT_EQ(Leftovers(), QStringList());
            ASSERT_EQ(ui.messages.size(), 1u);
            // A cancel shows the resource text as information, not the error a failure shows.
            EXPECT_EQ(ui.messages[0].id, StrId::Aborted);
            EXPECT_EQ(ui.messages[0].text, u"中止しました。"_s);
            EXPECT_EQ(ui.messages[0].icon, CUiPort::EIcon::Information);
            EXPECT_EQ(ui.progressOpened, 1);
            EXPECT_EQ(ui.progressClosed, 1);
        }
    }
}

TEST_F(FileCopyFixture, RefusedCopiesLeaveEverythingAsItWas) {
    const QByteArray data = RandomBytes(kChunk + 99, 10);
    const QByteArray old = RandomBytes(700, 11);
    // Each case bends one thing about an otherwise good copy and names the errno whose system text
    // the user must see. An empty source or target falls back to Source() or Target().
    struct SCase {
        const char* what;
        QString source, target;  // empty: Source() / Target()
        int errorCode;
        bool removeSource = false;
        bool readOnlyTarget = false;
    };
    // The last two cases give the source itself as the target, once directly and once through
    // folder/... Both must be recognised as the same file and refused.
    const SCase cases[] = {
        {"missing source", {}, {}, ENOENT, true},
        {"source is a folder", u"folder"_s, {}, EISDIR},
        {"target folder missing", {}, u"なし/LumVan42.backup"_s, ENOENT},
        {"target is a folder", {}, u"folder"_s, EISDIR},
        {"target without write permission", {}, {}, EACCES, false, true},
        {"same file", {}, u"LumVan42.dat"_s, EBUSY},
        {"same file by another path", {}, u"folder/../LumVan42.dat"_s, EBUSY},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        ui = CScriptedUiPort();
        ASSERT_TRUE(QDir().mkpath(PathOf(kFolder)));
        ::chmod(QFile::encodeName(Target()).constData(), 0644);
        WriteBytes(Source(), data);
        // The chmod to 0644 just above undoes the read-only case of the previous pass so this
        // write can succeed. On the first pass no target exists yet, and its failure is ignored.
        WriteBytes(Target(), old);
        if (c.removeSource) {
            ASSERT_TRUE(QFile::remove(Source()));
        }
        if (c.readOnlyTarget) {
            ASSERT_EQ(::chmod(QFile::encodeName(Target()).constData(), 0444), 0);
        }
        const QString source = c.source.isEmpty() ? Source() : PathOf(c.source);
        const QString target = c.target.isEmpty() ? Target() : PathOf(c.target);

        const CFileCopy::EResult r = CFileCopy::CopyFile(fs, source, target, ui, StrId::BackingUp);
        ASSERT_NO_FATAL_FAILURE(ExpectFailedWith(r, SystemText(c.errorCode)));
        // The real target keeps its old bytes in every case, including those where some other path
        // was the target refused.
        EXPECT_EQ(ReadBytes(Target()), old);
        if (!c.removeSource) {
            EXPECT_EQ(ReadBytes(Source()), data);
        }
        // The folder used as a source or target must still be a folder and still be empty, with no
        // temporary file left inside it.
        EXPECT_TRUE(QFileInfo(PathOf(kFolder)).isDir());
        EXPECT_EQ(QDir(PathOf(kFolder)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                  QStringList());
        // In every case the progress window opened once before the refusal; ExpectFailedWith
        // already checked that it was closed.
        EXPECT_EQ(ui.progressOpened, 1);
    }
}

TEST_F(FileCopyFixture, ATargetInUseIsNotReplaced) {
    const QByteArray old = RandomBytes(300, 12);
    WriteBytes(Source(), RandomBytes(kChunk, 13));
    WriteBytes(Target(), old);
    EIoError e = EIoError::Other;
    // While another exclusive holder keeps the target open, the copy must fail with EBUSY's text
    // rather than replace the file under it.
    auto holder =
        CFileSystem::Native().OpenExclusive(Target(), CFileSystem::EOpenMode::ReadWrite, &e);
    ASSERT_TRUE(holder);
    ExpectFailedWith(Copy(), SystemText(EBUSY));
    EXPECT_EQ(ReadBytes(Target()), old);
}

TEST_F(FileCopyFixture, AFaultAtAnyWriteLeavesTheOldTargetWhole) {
    const QByteArray data = RandomBytes(2 * kChunk + kChunk / 2, 14);
    const QByteArray old = RandomBytes(kChunk + 511, 15);
    WriteBytes(Source(), data);

    // A clean run counts the writes: reserving the length, the chunks and the rename.
    WriteBytes(Target(), old);
    fs.FailAt(0, CFaultyFileSystem::EFault::None);
    ASSERT_EQ(Copy(), CFileCopy::EResult::Copied);
    const int writes = fs.Writes();
    // A loose bound that only makes sure the sweep below reaches several writes, not just one.
    ASSERT_GE(writes, 4);

    using EFault = CFaultyFileSystem::EFault;
    // Every fault kind is tried at every write the clean run counted, from the first to the last.
    for (EFault fault : {EFault::DiskFull, EFault::IoError, EFault::ShortWrite, EFault::Crash}) {
        for (int at = 1; at <= writes; ++at) {
            SCOPED_TRACE(testing::Message() << "fault " << int(fault) << " at write " << at);
            ui = CScriptedUiPort();
            // The old target is rewritten on each pass so that every pass starts from the same
            // file.
            WriteBytes(Target(), old);
            fs.FailAt(at, fault);
            const CFileCopy::EResult r = Copy();
            // Fired confirms that the armed write was reached, so no pass succeeds by never
            // hitting its fault.
            EXPECT_TRUE(fs.Fired());
            // The faulty file system reports a failed rename as an I/O error of its own.
            const bool rename = at == writes;
            // Worked: DiskFull at write 2 shows ENOSPC's text. DiskFull at the last write, the
            // rename, shows EIO, as do IoError, ShortWrite and Crash at any write.
            const int code = fault == EFault::DiskFull && !rename ? ENOSPC : EIO;
            ASSERT_NO_FATAL_FAILURE(ExpectFailedWith(r, SystemText(code)));
            EXPECT_EQ(ReadBytes(Target()), old);
            EXPECT_EQ(ReadBytes(Source()), data);
        }
    }

    // After all that, a copy still goes through.
    fs.Disarm();
    // With the fault disarmed, one more copy over the same folder must still go through, so no
    // failed pass left anything that blocks it.
    ui = CScriptedUiPort();
    ASSERT_EQ(Copy(), CFileCopy::EResult::Copied);
    EXPECT_EQ(ReadBytes(Target()), data);
}

// The copy that stops before it is made durable: the target stays the old file, whole,
// until Finish renames; dropped unfinished, or failing to finish, it leaves nothing behind.
TEST_F(FileCopyFixture, AnUnfinishedCopyLeavesTheOldTargetUntilItIsFinished) {
    const QByteArray data = RandomBytes(2 * kChunk + 77, 21);
    const QByteArray old = RandomBytes(kChunk / 3, 22);
    WriteBytes(Source(), data);
    // Finish renames the copy into place; Drop destroys it unfinished; RenameFails arms an I/O
    // error at the first write after arming, which Finish's rename is expected to hit.
    enum class EEnd { Finish, Drop, RenameFails };
    for (EEnd end : {EEnd::Finish, EEnd::Drop, EEnd::RenameFails}) {
        SCOPED_TRACE(int(end));
        ui = CScriptedUiPort();
        WriteBytes(Target(), old);
        // The result starts as Failed, so the Copied check below proves that CopyUnfinished set
        // it.
        CFileCopy::EResult result = CFileCopy::EResult::Failed;
        auto copy =
            CFileCopy::CopyUnfinished(fs, Source(), Target(), ui, StrId::BackingUp, &result);
        ASSERT_TRUE(copy);
        EXPECT_EQ(result, CFileCopy::EResult::Copied);
        EXPECT_EQ(copy->Target(), Target());
        // Progress ran to its end and closed; the bytes wait beside the old target.
        EXPECT_EQ(ui.progress.back(), 100);
        EXPECT_EQ(ui.progressOpened, ui.progressClosed);
        EXPECT_EQ(ReadBytes(Target()), old);
        EXPECT_EQ(ReadBytes(CFileCopy::TemporaryPath(Target())), data);
        // The target is held until the rename: no store open or other copy takes it.
        EIoError e = EIoError::Ok;
        // The error starts as Ok, so the InUse check proves the refused open reported its reason.
        EXPECT_FALSE(
            CFileSystem::Native().OpenExclusive(Target(), CFileSystem::EOpenMode::ReadWrite, &e));
        EXPECT_EQ(e, EIoError::InUse);

        switch (end) {
            case EEnd::Finish:
                EXPECT_EQ(copy->Finish(), EIoError::Ok);
                copy.reset();
                EXPECT_EQ(ReadBytes(Target()), data);
                break;
            case EEnd::Drop:
                copy.reset();
                EXPECT_EQ(ReadBytes(Target()), old);
                break;
            case EEnd::RenameFails:
                fs.FailAt(1, CFaultyFileSystem::EFault::IoError);
                // A failed rename comes back as Other, not as the I/O error the fault was armed
                // with.
                EXPECT_EQ(copy->Finish(), EIoError::Other);
                fs.Disarm();
                copy.reset();
                EXPECT_EQ(ReadBytes(Target()), old);
                break;
        }
        EXPECT_TRUE(Leftovers().isEmpty()) << Leftovers().join(u' ').toStdString();
        EXPECT_TRUE(ui.messages.empty());  // Finish shows nothing; its caller tells the user
        // Opening the target exclusively once the copy object is gone proves that every ending
        // released it.
        auto again =
            CFileSystem::Native().OpenExclusive(Target(), CFileSystem::EOpenMode::ReadWrite, &e);
        EXPECT_TRUE(again) << "the target is free again";
    }
}

// A copy started without its bytes: no progress window, the temporary file reserved, the
// target untouched; Finish copies the bytes of the source as it is then, and a failure or a
// source that changed length leaves the old target and nothing else.
TEST_F(FileCopyFixture, AStartedCopyCopiesItsBytesWhenFinished) {
    const QByteArray data = RandomBytes(2 * kChunk + 77, 25);
    const QByteArray old = RandomBytes(kChunk / 3, 26);
    enum class EEnd { Finish, BytesFail, SourceGrew };
    for (EEnd end : {EEnd::Finish, EEnd::BytesFail, EEnd::SourceGrew}) {
        SCOPED_TRACE(int(end));
        ui = CScriptedUiPort();
        // The source is rewritten on each pass because SourceGrew lengthens it.
        WriteBytes(Source(), data);
        WriteBytes(Target(), old);
        auto copy = CFileCopy::StartCopy(fs, Source(), Target(), ui);
        ASSERT_TRUE(copy);
        EXPECT_EQ(ui.progressOpened, 0);
        EXPECT_EQ(ReadBytes(Target()), old);
        // StartCopy only reserves the temporary file at the source's current length. No bytes are
        // copied and no window is shown until Finish.
        EXPECT_EQ(ReadBytes(CFileCopy::TemporaryPath(Target())).size(), data.size());
        switch (end) {
            case EEnd::Finish:
                EXPECT_EQ(copy->Finish(), EIoError::Ok);
                EXPECT_EQ(ReadBytes(Target()), data);
                break;
            case EEnd::BytesFail:
                // Counting starts at arming, after StartCopy has already made its reservation, so
                // write 2 is Finish's second chunk write.
                fs.FailAt(2, CFaultyFileSystem::EFault::DiskFull);  // the second chunk
                EXPECT_EQ(copy->Finish(), EIoError::DiskFull);
                fs.Disarm();
                EXPECT_EQ(ReadBytes(Target()), old);
                break;
            case EEnd::SourceGrew:
                // Four bytes more than the reserved length make Finish report Short and leave the
                // old target in place.
                WriteBytes(Source(), data + "more");
                EXPECT_EQ(copy->Finish(), EIoError::Short);
                EXPECT_EQ(ReadBytes(Target()), old);
                break;
        }
        copy.reset();
        EXPECT_TRUE(Leftovers().isEmpty()) << Leftovers().join(u' ').toStdString();
        EXPECT_TRUE(ui.messages.empty());
    }
}

// A long copy asks the disk to start writing a piece at a time while it goes on, both with
// its progress window and started now and finished in the background: only the last piece
// is left to the final sync.
TEST_F(FileCopyFixture, ALongCopyIsWrittenBackAPieceAtATime) {
    // Three full pieces plus 4321 bytes, so write-back can be asked for piece by piece before the
    // last, partial one.
    const QByteArray data = RandomBytes(qsizetype(3 * CWriteBehind::kPieceBytes) + 4321, 27);
    WriteBytes(Source(), data);
    for (const bool started : {false, true}) {
        SCOPED_TRACE(started ? "started, finished later" : "with progress");
        // The recorder is passed as the file system. It logs, for each file, the bytes written and
        // the ranges asked to be written back.
        CWriteBackRecorder recorder;
        if (started) {
            auto copy = CFileCopy::StartCopy(recorder, Source(), Target(), ui);
            ASSERT_TRUE(copy);
            // StartCopy asks for no write-back, since no bytes have been copied yet.
            EXPECT_EQ(recorder.Requests(), 0);
            ASSERT_EQ(copy->Finish(), EIoError::Ok);
        } else {
            ASSERT_EQ(CFileCopy::CopyFile(recorder, Source(), Target(), ui, StrId::BackingUp),
                      CFileCopy::EResult::Copied);
        }
        EXPECT_EQ(ReadBytes(Target()), data);
        const auto file = recorder.File(QFileInfo(CFileCopy::TemporaryPath(Target())).fileName());
        EXPECT_EQ(file.written.Bytes(), std::uint64_t(data.size()));
        EXPECT_GE(file.requests, 3);
        // No write-back request may cover bytes not yet written.
        EXPECT_EQ(file.requestsBeyondWrites, 0);
        // Bytes written but never requested must be fewer than one piece. With three pieces plus
        // 4321 bytes, only a tail shorter than a piece is left to the final sync.
        EXPECT_LT(file.written.Bytes() - file.written.Common(file.requested),
                  CWriteBehind::kPieceBytes);
    }
}

// A failed copy hands back nothing and shows what CopyFile shows.
TEST_F(FileCopyFixture, AnUnfinishedCopyThatFailsHandsBackNothing) {
    WriteBytes(Source(), RandomBytes(kChunk + 1, 23));
    const QByteArray old = RandomBytes(100, 24);
    WriteBytes(Target(), old);
    // With kChunk + 1 bytes there are two chunks. Write 1 reserves the length and write 2 is the
    // first chunk, so the copy fails before its last chunk.
    fs.FailAt(2, CFaultyFileSystem::EFault::DiskFull);  // the first chunk
    // The result starts as Copied, so the Failed check below proves that CopyUnfinished overwrote
    // it.
    CFileCopy::EResult result = CFileCopy::EResult::Copied;
    auto copy = CFileCopy::CopyUnfinished(fs, Source(), Target(), ui, StrId::BackingUp, &result);
    fs.Disarm();
    EXPECT_FALSE(copy);
    EXPECT_EQ(result, CFileCopy::EResult::Failed);
    ASSERT_NO_FATAL_FAILURE(ExpectFailedWith(result, SystemText(ENOSPC)));
    EXPECT_EQ(ReadBytes(Target()), old);
}

}  // namespace
