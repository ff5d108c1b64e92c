#include "core/search/searchquery.h"

#include <algorithm>
#include <vector>

#include "core/store/datekey.h"

CSearchQuery::CSearchQuery(const SSearchOptions& options)
    : m_options(options),
      m_t1(Normalise(options.text)),
      m_t2(Normalise(options.text2)),
      m_m1(m_t1),
      m_m2(m_t2) {
    m_unnormalised = CSearchNormaliser::IsFixedText(m_t1, options.distinction) &&
                     (!SecondInUse() || CSearchNormaliser::IsFixedText(m_t2, options.distinction));
}

bool CSearchQuery::InRange(const QString& keyText) const {
    return CDateKey::InRange(keyText, m_options.fromKey, m_options.toKey);
}

QString CSearchQuery::Normalise(QStringView text) const {
    return CSearchNormaliser::Normalise(text, m_options.distinction);
}

qsizetype CSearchQuery::MatchNormalised(QStringView s) const {
    if (m_t1.isEmpty()) return -1;
    const qsizetype p1 = m_m1.indexIn(s);
    if (!SecondInUse()) return p1;
    if (m_options.useOr) {
        const qsizetype p2 = m_m2.indexIn(s);
        if (p1 < 0) return p2;
        return p2 < 0 ? p1 : std::min(p1, p2);
    }
    if (p1 < 0) return -1;
    const qsizetype p2 = m_m2.indexIn(s);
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
