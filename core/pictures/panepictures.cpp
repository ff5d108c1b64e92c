#include "core/pictures/panepictures.h"

#include <QByteArray>
#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "core/pictures/picturefiles.h"
#include "core/store/blowfishcipher.h"
#include "core/store/diarystore.h"
#include "core/store/storeformat.h"
#include "core/store/streamcodec.h"

namespace PanePictures {

namespace {

struct SJob {
    std::size_t index = 0;
    QByteArray raw;  // the enciphered record, whole blocks
};

// The file bytes of an enciphered attachment record `raw` of attachment `number`; nothing
// when the record is not whole or not that attachment (the caller reads it again through
// the store, which says what is wrong).
std::optional<QByteArray> AttachmentBytes(QByteArray& raw, const CBlowfishCipher& cipher, std::uint32_t number) {
    constexpr qsizetype kFixed = qsizetype(CAttachmentHeader::kFixedBlocks * StoreFormat::kBlockSize);
    if (raw.size() < kFixed) return std::nullopt;
    cipher.Decipher(reinterpret_cast<std::uint8_t*>(raw.data()), std::size_t(raw.size()));
    CAttachmentHeader h;
    if (!CAttachmentHeader::Decode(QByteArray::fromRawData(raw.constData(), kFixed), h) || h.number != number)
        return std::nullopt;
    const std::uint64_t stored = h.DataBytes();
    if (h.size > CDiaryStore::kMaxInMemoryAttachmentBytes || stored > std::uint64_t(raw.size() - kFixed))
        return std::nullopt;
    const char* data = raw.constData() + kFixed;
    if (!h.compressed) return QByteArray(data, qsizetype(stored));
    QByteArray out;
    if (!CStreamCodec::Expand(data, std::size_t(stored), out, h.size) || std::uint64_t(out.size()) != h.size)
        return std::nullopt;
    return out;
}

void Decode(const QByteArray& bytes, const CAttachmentHeader& h, QSize box, SPanePicture& out) {
    auto picture = std::make_unique<CDibImage>();
    if (picture->SetPicture(bytes, h.name, h.rotation, box)) {
        out.picture = std::move(picture);
        return;
    }
    out.sizeKnown = PictureFiles::PictureSize(bytes).has_value();
}

// A queue of read attachments that holds at most `capacity` of them.
class CJobQueue {
public:
    explicit CJobQueue(std::size_t capacity) : m_capacity(capacity) {}
    void Push(SJob job) {
        std::unique_lock lock(m_mutex);
        m_notFull.wait(lock, [this] { return m_jobs.size() < m_capacity; });
        m_jobs.push_back(std::move(job));
        m_notEmpty.notify_one();
    }
    void Close() {
        std::lock_guard lock(m_mutex);
        m_closed = true;
        m_notEmpty.notify_all();
    }
    // False once the queue is closed and empty.
    bool Pop(SJob& job) {
        std::unique_lock lock(m_mutex);
        m_notEmpty.wait(lock, [this] { return !m_jobs.empty() || m_closed; });
        if (m_jobs.empty()) return false;
        job = std::move(m_jobs.front());
        m_jobs.pop_front();
        m_notFull.notify_one();
        return true;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_notEmpty, m_notFull;
    std::deque<SJob> m_jobs;
    std::size_t m_capacity;
    bool m_closed = false;
};

}  // namespace

std::vector<SPanePicture> Load(const CDiaryStore& store, const CDateKey& key,
                               const std::vector<CAttachmentHeader>& headers, QSize box,
                               unsigned threads) {
    std::vector<SPanePicture> results(headers.size());
    if (!store.IsOpen()) return results;
    std::vector<std::size_t> pictures;
    for (std::size_t i = 0; i < headers.size(); ++i)
        if (PictureFiles::IsPictureName(headers[i].name) && PictureFiles::CanShowPicture(headers[i].name))
            pictures.push_back(i);
    if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
    threads = unsigned(std::min<std::size_t>(threads, pictures.size()));

    auto read = [&](std::size_t i) -> std::optional<QByteArray> {
        const std::uint64_t pos = store.FindAttachment(key, headers[i].number);
        return pos ? store.ReadAttachmentData(pos) : std::nullopt;
    };
    if (threads <= 1) {
        for (std::size_t i : pictures)
            if (const auto bytes = read(i)) Decode(*bytes, headers[i], box, results[i]);
        return results;
    }
    // This thread only reads the enciphered records; the workers decipher, inflate and decode.
    // Each worker writes only its own results; the queue hands every job to one worker.
    CBlowfishCipher cipher;
    cipher.SetKey(store.StoreKey());
    std::vector<char> unread(headers.size(), 0);  // records a worker could not take whole
    CJobQueue queue(std::size_t(threads) * 2);
    std::vector<std::thread> workers;
    workers.reserve(threads);
    for (unsigned t = 0; t < threads; ++t)
        workers.emplace_back([&] {
            SJob job;
            while (queue.Pop(job)) {
                const auto bytes = AttachmentBytes(job.raw, cipher, headers[job.index].number);
                job.raw = QByteArray();
                if (bytes) Decode(*bytes, headers[job.index], box, results[job.index]);
                else unread[job.index] = 1;
            }
        });
    for (std::size_t i : pictures) {
        const std::uint64_t pos = store.FindAttachment(key, headers[i].number);
        const SIndexEntry* e = pos ? store.Index().At(pos) : nullptr;
        QByteArray raw;
        if (e && store.ReadRawBlocks(pos, e->length, raw)) queue.Push(SJob{i, std::move(raw)});
        else unread[i] = 1;
    }
    queue.Close();
    for (std::thread& w : workers) w.join();
    // A record that did not read whole goes through the store, which shows why.
    for (std::size_t i : pictures)
        if (unread[i])
            if (const auto bytes = read(i)) Decode(*bytes, headers[i], box, results[i]);
    return results;
}

}  // namespace PanePictures
