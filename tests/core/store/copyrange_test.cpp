// Range copies between open files: the kernel's copy between real files, the copy through
// reads and writes when a file is not a real one, sources that end early, refused targets,
// and every write fault of the faulty file system striking copied bytes.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <random>

#include "core/store/filesystem.h"
#include "core/store/filesystemwrapper.h"
#include "tests/support/faultyfilesystem.h"
#include "tests/support/filebytes.h"
#include "tests/support/forwardinghandle.h"

using namespace Qt::StringLiterals;

namespace {

using EOpenMode = CFileSystem::EOpenMode;
using EFault = CFaultyFileSystem::EFault;

constexpr std::uint64_t kChunk = CFileHandle::kCopyChunk;

QByteArray RandomBytes(qsizetype size, unsigned seed) {
    std::mt19937 rng(seed);
    QByteArray out(size, '\0');
    for (char& c : out) c = char(rng());
    return out;
}

// A handle that reads and writes through another one and counts them. Being no real file,
// as any wrapper is, copies into or out of it cannot go through the kernel.
class CCountingHandle : public CForwardingHandle {
public:
    using CForwardingHandle::CForwardingHandle;
    SIoResult ReadAt(std::uint64_t offset, void* buffer, std::size_t size) override {
        ++reads;
        return CForwardingHandle::ReadAt(offset, buffer, size);
    }
    SIoResult WriteAt(std::uint64_t offset, const void* data, std::size_t size) override {
        ++writes;
        return CForwardingHandle::WriteAt(offset, data, size);
    }

    int reads = 0;
    int writes = 0;
};

class CopyRangeTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    QString PathOf(const QString& name) const { return QDir(m_dir.path()).filePath(name); }
    static QByteArray ReadBytes(const QString& path) { return TestFiles::ReadBytes(path); }
    static void WriteBytes(const QString& path, const QByteArray& bytes) {
        TestFiles::WriteBytes(path, bytes);
    }
    std::unique_ptr<CFileHandle> OpenNative(const QString& path, EOpenMode mode) {
        EIoError e = EIoError::Ok;
        auto h = CFileSystem::Native().Open(path, mode, &e);
        EXPECT_TRUE(h) << path.toStdString();
        return h;
    }

    // Writes `old` to "target", then copies `size` bytes of "source" from `sourceOffset` to
    // `offset` of it, in the kernel or (not `kernel`) through a handle that is no real file;
    // `reads` gets that handle's reads. The target is closed afterwards.
    SIoResult CopyIntoTarget(bool kernel, const QByteArray& old, std::uint64_t sourceOffset,
                             std::uint64_t offset, std::uint64_t size, int* reads = nullptr) {
        WriteBytes(PathOf(u"target"_s), old);
        auto in = OpenNative(PathOf(u"source"_s), EOpenMode::ReadOnly);
        auto out = OpenNative(PathOf(u"target"_s), EOpenMode::ReadWrite);
        if (!in || !out) return {0, EIoError::Other};
        if (kernel) return out->CopyRangeFrom(*in, sourceOffset, offset, size);
        CCountingHandle wrapped(std::move(in));
        const SIoResult r = out->CopyRangeFrom(wrapped, sourceOffset, offset, size);
        if (reads) *reads = wrapped.reads;
        return r;
    }

    QTemporaryDir m_dir;
};

// What a copy of `size` bytes from `from` at `sourceOffset` to a target holding `old` at
// `offset` must leave in the target.
QByteArray Expected(const QByteArray& old, const QByteArray& from, std::uint64_t sourceOffset,
                    std::uint64_t offset, std::uint64_t size) {
    QByteArray out = old;
    if (std::uint64_t(out.size()) < offset + size) out.resize(qsizetype(offset + size), '\0');
    out.replace(qsizetype(offset), qsizetype(size), from.mid(qsizetype(sourceOffset), qsizetype(size)));
    return out;
}

TEST_F(CopyRangeTest, CopiesExactlyTheRangeInTheKernelAndThroughReadsAndWrites) {
    const QByteArray source = RandomBytes(3 * kChunk + 4096 + 77, 1);
    const QByteArray old = RandomBytes(2 * kChunk + 300, 2);
    struct SCase {
        const char* name;
        std::uint64_t sourceOffset, offset, size;
    };
    const std::vector<SCase> cases = {
        {"nothing", 5, 7, 0},
        {"one byte", 0, 0, 1},
        {"unaligned, inside the target", 129, 1000, 128 * 3 + 5},
        {"whole file over the old one", 0, 0, std::uint64_t(source.size())},
        {"past the target's end, across chunks", 4096, kChunk + 17, 2 * kChunk + 3},
        {"aligned run of whole blocks", 4096, 8192, kChunk + 4096},
        {"the source's last bytes", std::uint64_t(source.size()) - 1000, 64, 1000},
    };
    WriteBytes(PathOf(u"source"_s), source);
    for (const SCase& c : cases) {
        for (const bool kernel : {true, false}) {
            SCOPED_TRACE(testing::Message() << c.name << (kernel ? ", kernel" : ", read and write"));
            int reads = 0;
            const SIoResult r = CopyIntoTarget(kernel, old, c.sourceOffset, c.offset, c.size, &reads);
            EXPECT_TRUE(r.Ok()) << int(r.error);
            EXPECT_EQ(r.bytes, c.size);
            EXPECT_EQ(ReadBytes(PathOf(u"target"_s)),
                      Expected(old, source, c.sourceOffset, c.offset, c.size));
            // Through reads and writes a chunk at a time.
            if (!kernel) {
                EXPECT_EQ(reads, int((c.size + kChunk - 1) / kChunk));
            }
        }
    }
}

TEST_F(CopyRangeTest, ASourceThatEndsFirstGivesWhatItHadAndSaysShort) {
    const QByteArray source = RandomBytes(kChunk + 500, 3);
    const QByteArray old = RandomBytes(3 * kChunk, 4);
    WriteBytes(PathOf(u"source"_s), source);
    struct SCase {
        const char* name;
        std::uint64_t sourceOffset, size;
    };
    const std::vector<SCase> cases = {
        {"ends inside the first chunk", std::uint64_t(source.size()) - 300, 1000},
        {"ends inside a later chunk", 100, 2 * kChunk},
        {"starts past the end", std::uint64_t(source.size()) + 10, 50},
    };
    for (const SCase& c : cases) {
        for (const bool kernel : {true, false}) {
            SCOPED_TRACE(testing::Message() << c.name << (kernel ? ", kernel" : ", read and write"));
            const SIoResult r = CopyIntoTarget(kernel, old, c.sourceOffset, 0, c.size);
            const std::uint64_t available =
                c.sourceOffset >= std::uint64_t(source.size()) ? 0 : std::uint64_t(source.size()) - c.sourceOffset;
            EXPECT_EQ(r.error, EIoError::Short);
            EXPECT_EQ(r.bytes, available);
            // What the source had arrived; the rest of the target is as it was.
            EXPECT_EQ(ReadBytes(PathOf(u"target"_s)), Expected(old, source, c.sourceOffset, 0, available));
        }
    }
}

TEST_F(CopyRangeTest, AReadOnlyTargetIsRefusedUntouched) {
    const QByteArray source = RandomBytes(5000, 5);
    const QByteArray old = RandomBytes(3000, 6);
    WriteBytes(PathOf(u"source"_s), source);
    WriteBytes(PathOf(u"target"_s), old);
    auto in = OpenNative(PathOf(u"source"_s), EOpenMode::ReadOnly);
    auto out = OpenNative(PathOf(u"target"_s), EOpenMode::ReadOnly);
    ASSERT_TRUE(in && out);
    const SIoResult r = out->CopyRangeFrom(*in, 0, 0, 5000);
    EXPECT_EQ(r.error, EIoError::ReadOnly);
    EXPECT_EQ(r.bytes, 0u);
    EXPECT_EQ(ReadBytes(PathOf(u"target"_s)), old);
}

TEST_F(CopyRangeTest, OneFileToItselfCopiesBetweenSeparateRanges) {
    const QByteArray bytes = RandomBytes(2 * kChunk + 999, 7);
    WriteBytes(PathOf(u"file"_s), bytes);
    auto h = OpenNative(PathOf(u"file"_s), EOpenMode::ReadWrite);
    ASSERT_TRUE(h);
    const SIoResult r = h->CopyRangeFrom(*h, 0, std::uint64_t(bytes.size()) + 128, std::uint64_t(bytes.size()));
    EXPECT_TRUE(r.Ok());
    h.reset();
    QByteArray expected = bytes + QByteArray(128, '\0') + bytes;
    EXPECT_EQ(ReadBytes(PathOf(u"file"_s)), expected);
}

// Copies into a file of the faulty file system are its own reads and writes, a chunk a
// write: a fault at any of them stops the copy there, with the chunks before it in place.
TEST_F(CopyRangeTest, EveryWriteFaultStrikesCopiedBytes) {
    const QByteArray source = RandomBytes(3 * kChunk + 1234, 8);
    const QByteArray old = RandomBytes(4 * kChunk, 9);
    WriteBytes(PathOf(u"source"_s), source);
    const std::uint64_t offset = 640;  // not a sector boundary: a torn write cuts at one
    const std::uint64_t size = std::uint64_t(source.size()) - 17;
    const int chunks = int((size + kChunk - 1) / kChunk);
    CFaultyFileSystem fs;
    for (EFault fault : {EFault::DiskFull, EFault::IoError, EFault::ShortWrite, EFault::Crash}) {
        for (int at = 1; at <= chunks; ++at) {
            SCOPED_TRACE(testing::Message() << "fault " << int(fault) << " at write " << at);
            WriteBytes(PathOf(u"target"_s), old);
            EIoError e = EIoError::Ok;
            auto in = fs.Open(PathOf(u"source"_s), EOpenMode::ReadOnly, &e);
            auto out = fs.Open(PathOf(u"target"_s), EOpenMode::ReadWrite, &e);
            ASSERT_TRUE(in && out);
            fs.FailAt(at, fault);
            const SIoResult r = out->CopyRangeFrom(*in, 17, offset, size);
            fs.Disarm();
            EXPECT_TRUE(fs.Fired());
            EXPECT_FALSE(r.Ok());
            const EIoError expected = fault == EFault::DiskFull  ? EIoError::DiskFull
                                      : fault == EFault::IoError ? EIoError::Other
                                                                 : EIoError::Short;
            EXPECT_EQ(r.error, expected);
            // Whole chunks before the fault arrived; a torn write adds the sectors before its
            // middle; nothing after.
            std::uint64_t arrived = std::uint64_t(at - 1) * kChunk;
            if (fault == EFault::ShortWrite) {
                const std::uint64_t start = offset + arrived;
                const std::uint64_t length = std::min<std::uint64_t>(kChunk, size - arrived);
                const std::uint64_t cut = (start + length / 2) & ~std::uint64_t(511);
                arrived += cut - start;
            }
            EXPECT_EQ(r.bytes, arrived);
            out.reset();
            EXPECT_EQ(ReadBytes(PathOf(u"target"_s)), Expected(old, source, 17, offset, arrived));
        }
    }
}

// The kernel path is taken only between real files: a wrapping file system that passes
// handles through keeps it, a target that is a wrapper's own handle never sees it.
TEST_F(CopyRangeTest, APlainWrapperPassesRealFilesOnSoCopiesStayInTheKernel) {
    const QByteArray source = RandomBytes(kChunk + 3, 10);
    WriteBytes(PathOf(u"source"_s), source);
    CFileSystemWrapper wrapper(CFileSystem::Native());
    EIoError e = EIoError::Ok;
    auto in = wrapper.Open(PathOf(u"source"_s), EOpenMode::ReadOnly, &e);
    auto out = wrapper.Open(PathOf(u"target"_s), EOpenMode::CreateTruncate, &e);
    ASSERT_TRUE(in && out);
    CCountingHandle target(std::move(out));
    const SIoResult r = target.CopyRangeFrom(*in, 0, 0, std::uint64_t(source.size()));
    EXPECT_TRUE(r.Ok());
    // The forwarding target copied through its own WriteAt.
    EXPECT_EQ(target.writes, 2);
    EXPECT_EQ(ReadBytes(PathOf(u"target"_s)), source);
}

}  // namespace
