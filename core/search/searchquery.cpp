#include "core/search/searchquery.h"

#include <algorithm>
#include <vector>

#include "core/store/datekey.h"

CSearchQuery::CSearchQuery(const SSearchOptions& options)
    : m_options(options),
      m_t1(Normalise(options.text)),
      m_t2(Normalise(options.text2)) {
    m_unnormalised = CSearchNormaliser::IsFixedText(m_t1, options.distinction) &&
                     (!SecondInUse() || CSearchNormaliser::IsFixedText(m_t2, options.distinction));
}

bool CSearchQuery::InRange(const QString& keyText) const {
    return CDateKey::InRange(keyText, m_options.fromKey, m_options.toKey);
}

bool CSearchQuery::InRange(const CDateKey& key) const {
    // Without a period the range is "00000000" to "99999999", which holds every key whose
    // text is eight digits; only keys of damaged records (negative or five-digit years)
    // need the comparison of their text.
    if (m_options.fromKey.isEmpty() && m_options.toKey.isEmpty() && key.year() >= 0 &&
        key.year() <= 9999 && key.month() <= 99 && key.day() <= 99)
        return true;
    return InRange(key.ToText());
}

QString CSearchQuery::Normalise(QStringView text) const {
    return CSearchNormaliser::Normalise(text, m_options.distinction);
}

qsizetype CSearchQuery::Find(QStringView s, QStringView needle) {
    // Search texts are short and their first unit is mostly rare in a diary (a kanji, a
    // kana): finding that unit with Qt's vectorised scan and comparing the rest there beats
    // a skip table, which can never skip more than the needle's length.
    const QChar first = needle.front();
    const qsizetype n = needle.size();
    for (qsizetype from = 0;;) {
        const qsizetype p = s.indexOf(first, from);
        if (p < 0 || p > s.size() - n) return -1;
        if (s.sliced(p, n) == needle) return p;
        from = p + 1;
    }
}

qsizetype CSearchQuery::MatchNormalised(QStringView s) const {
    if (m_t1.isEmpty()) return -1;
    const qsizetype p1 = Find(s, m_t1);
    if (!SecondInUse()) return p1;
    if (m_options.useOr) {
        const qsizetype p2 = Find(s, m_t2);
        if (p1 < 0) return p2;
        return p2 < 0 ? p1 : std::min(p1, p2);
    }
    if (p1 < 0) return -1;
    const qsizetype p2 = Find(s, m_t2);
    if (!m_options.contain) return p2 < 0 ? p1 : -1;
    return p2 < 0 ? -1 : std::min(p1, p2);
}

qsizetype CSearchQuery::Match(QStringView text) const {
    std::vector<int> origin;
    const QString s = CSearchNormaliser::Normalise(text, m_options.distinction, origin);
    const qsizetype p = MatchNormalised(s);
    return p < 0 ? -1 : origin[std::size_t(p)];
}

CSearchQuery::SSpan CSearchQuery::FindIn(QStringView text, qsizetype from, bool down) const {
    from = std::clamp<qsizetype>(from, 0, text.size());
    const QStringView part = down ? text.mid(from) : text.left(from);
    const qsizetype base = down ? from : 0;
    std::vector<int> origin;
    const QString s = CSearchNormaliser::Normalise(part, m_options.distinction, origin);
    if (MatchNormalised(s) < 0) return {};
    // The nearest occurrence of each text in use: the first going down, the last going up.
    auto nearest = [&](const QString& t) -> qsizetype {
        if (t.isEmpty()) return -1;
        return down ? s.indexOf(t) : s.lastIndexOf(t);
    };
    qsizetype p = nearest(m_t1);
    qsizetype len = m_t1.size();
    const bool second = SecondInUse() && (m_options.useOr || m_options.contain);
    if (second) {
        const qsizetype p2 = nearest(m_t2);
        if (p2 >= 0 && (p < 0 || (down ? p2 < p : p2 > p))) {
            p = p2;
            len = m_t2.size();
        }
    }
    if (p < 0) return {};
    const qsizetype start = origin[std::size_t(p)];
    const qsizetype end = origin[std::size_t(p + len)];
    return {base + start, end - start};
}
