// CWriteBackRecorder: a file system over the native one that notes, per file name, the
// bytes written and the write-back requests (CFileHandle::StartWriteBack), for tests of
// what asks the disk to start writing and when.
#pragma once

#include <QFileInfo>
#include <algorithm>
#include <map>
#include <memory>
#include <mutex>

#include "core/store/filesystemwrapper.h"
#include "tests/support/forwardinghandle.h"

// Half-open byte ranges, merged where they touch.
class CWrittenRanges {
public:
    // Finds the first range starting after `from` and steps back to the one before it when that
    // range reaches `from`, so ranges that only touch are merged too. It then absorbs every range
    // that starts at or before `to`, widening `from` and `to`, and inserts the single merged
    // range. Example: with [0,10) and [20,30) stored, Add(10,20) steps back to [0,10), absorbs
    // both and leaves [0,30). An empty or inverted span is ignored.
    void Add(std::uint64_t from, std::uint64_t to) {
        if (from >= to) return;
        auto it = m_ranges.upper_bound(from);
        if (it != m_ranges.begin() && std::prev(it)->second >= from) --it;
        while (it != m_ranges.end() && it->first <= to) {
            from = std::min(from, it->first);
            to = std::max(to, it->second);
            it = m_ranges.erase(it);
        }
        m_ranges.emplace(from, to);
    }
    // True only when one stored range starts at or before `from` and ends at or after `to`.
    // Because Add merges touching ranges, a span written in several adjacent writes still counts
    // as covered.
    bool Contains(std::uint64_t from, std::uint64_t to) const {
        auto it = m_ranges.upper_bound(from);
        return it != m_ranges.begin() && std::prev(it)->second >= to;
    }
    std::uint64_t Bytes() const {
        std::uint64_t n = 0;
        for (const auto& [from, to] : m_ranges) n += to - from;
        return n;
    }
    // The bytes of this set that `other` holds too.
    std::uint64_t Common(const CWrittenRanges& other) const {
        std::uint64_t n = 0;
        for (const auto& [from, to] : m_ranges)
            for (const auto& [f, t] : other.m_ranges)
                if (std::max(from, f) < std::min(to, t)) n += std::min(to, t) - std::max(from, f);
        return n;
    }

private:
    std::map<std::uint64_t, std::uint64_t> m_ranges;
};

// A file system that notes, per file name, the bytes written and the write-back requests.
class CWriteBackRecorder : public CFileSystemWrapper {
public:
    struct SFile {
        CWrittenRanges written;
        CWrittenRanges requested;
        int requests = 0;
        // Counted at request time against what had been written until then, so a request made
        // before the matching write counts here even if the write follows.
        int requestsBeyondWrites = 0;  // requests for bytes not written through this file system
    };

    CWriteBackRecorder() : CFileSystemWrapper(CFileSystem::Native()) {}

    std::unique_ptr<CFileHandle> OpenExclusive(const QString& path, EOpenMode mode,
                                               EIoError* error) override {
        return Wrap(path, CFileSystemWrapper::OpenExclusive(path, mode, error));
    }
    std::unique_ptr<CFileHandle> Open(const QString& path, EOpenMode mode,
                                      EIoError* error) override {
        return Wrap(path, CFileSystemWrapper::Open(path, mode, error));
    }

    // Returns a copy taken under the lock, so a test can read it while handles keep writing. A
    // name never written or requested gives an empty SFile.
    SFile File(const QString& name) const {
        std::lock_guard lock(m_mutex);
        const auto it = m_files.find(name);
        return it == m_files.end() ? SFile() : it->second;
    }
    int Requests() const {
        std::lock_guard lock(m_mutex);
        int n = 0;
        for (const auto& [name, f] : m_files) n += f.requests;
        return n;
    }

private:
    class CHandle : public CForwardingHandle {
    public:
        CHandle(std::unique_ptr<CFileHandle> inner, CWriteBackRecorder& owner, QString name)
            : CForwardingHandle(std::move(inner)), m_owner(owner), m_name(std::move(name)) {}
        // Records only the bytes the inner write reports, after it returns. A short write adds
        // less, and a failed write with zero bytes adds nothing, because Add ignores empty spans.
        SIoResult WriteAt(std::uint64_t offset, const void* data, std::size_t size) override {
            const SIoResult r = CForwardingHandle::WriteAt(offset, data, size);
            std::lock_guard lock(m_owner.m_mutex);
            m_owner.m_files[m_name].written.Add(offset, offset + r.bytes);
            return r;
        }
        // The request is only noted here and is not forwarded to the inner handle. The file's
        // `requested` set is widened, and the request is checked against the bytes written so far.
        void StartWriteBack(std::uint64_t offset, std::uint64_t size) override {
            std::lock_guard lock(m_owner.m_mutex);
            SFile& f = m_owner.m_files[m_name];
            ++f.requests;
            f.requested.Add(offset, offset + size);
            if (!f.written.Contains(offset, offset + size)) ++f.requestsBeyondWrites;
        }

    private:
        CWriteBackRecorder& m_owner;
        QString m_name;
    };

    // A failed open returns its null handle unwrapped. Records are keyed by the bare file name, so
    // files of the same name in different folders share one SFile.
    std::unique_ptr<CFileHandle> Wrap(const QString& path, std::unique_ptr<CFileHandle> inner) {
        if (!inner) return inner;
        return std::make_unique<CHandle>(std::move(inner), *this, QFileInfo(path).fileName());
    }

    // Guards m_files for every handle, which may write from other threads. Each handle holds a
    // reference to this recorder, so the recorder must outlive the handles it opened.
    mutable std::mutex m_mutex;
    std::map<QString, SFile> m_files;
};
