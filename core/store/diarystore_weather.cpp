// The weather list of CDiaryStore: one record of twenty names, read, written and, when the
// store has none, made from the four default names.
#include "core/store/diarystore.h"

using namespace StoreFormat;

namespace {

// Gives the writable bytes of the array to the fixed-offset Put/Get helpers.
std::uint8_t* Bytes(QByteArray& a) { return reinterpret_cast<std::uint8_t*>(a.data()); }

}  // namespace

QStringList CDiaryStore::DefaultWeatherList() {
    // Four names, padded with empty strings up to kWeatherCount.
    QStringList names = {QStringLiteral("晴れ"), QStringLiteral("曇り"), QStringLiteral("雨"),
                         QStringLiteral("雪")};
    while (names.size() < kWeatherCount) names.append(QString());
    return names;
}

std::optional<QStringList> CDiaryStore::ReadWeatherList() const {
    // The list is stored under an empty date key, and only the first such record is read.
    const std::uint64_t pos = Index().First(kWeatherList, CDateKey());
    if (pos == 0) return std::nullopt;
    QByteArray rec;
    // The record needs its header block plus kWeatherCount slots of 20 bytes each, since 10 UTF-16
    // units take 20 bytes. A shorter record counts as absent.
    if (!ReadRecordData(pos, rec) || rec.size() < qsizetype(kBlockSize + kWeatherCount * 20))
        return std::nullopt;
    QStringList names;
    for (int i = 0; i < kWeatherCount; ++i)
        names.append(GetText16(Bytes(rec) + kBlockSize + 20 * i, CEntryRecord::kWeatherUnits));
    return names;
}

bool CDiaryStore::WriteWeatherList(const QStringList& names) {
    if (!CanWrite()) return false;
    // The image is five zeroed blocks. Names past kWeatherCount are dropped, and missing names
    // leave their slots zero.
    QByteArray image(qsizetype(5 * kBlockSize), '\0');
    SRecordHeader h;
    h.kind = kWeatherList;
    h.length = 5;
    h.Encode(Bytes(image));
    for (int i = 0; i < kWeatherCount && i < names.size(); ++i)
        PutText16(Bytes(image) + kBlockSize + 20 * i, CEntryRecord::kWeatherUnits, names[i]);
    std::vector<std::uint64_t> old;
    // Takes every weather list record, not just the first that ReadWeatherList reads, so all are
    // replaced together.
    for (const auto& [pos, e] : Index().Records())
        if (e.kind == kWeatherList) old.push_back(pos);
    std::uint64_t pos = 0;
    if (!WriteRecord(image, &pos)) return false;
    return CommitReplacement(old, {pos});
}

QStringList CDiaryStore::LoadWeatherList() {
    if (auto names = ReadWeatherList()) return *names;
    const QStringList defaults = DefaultWeatherList();
    (void)WriteWeatherList(defaults);
    return defaults;
}
