// CSearchQuery: what one search looks for and the test of one searched text against it.
//
// It holds the two search texts, how the second combines with the first (AND with "must
// contain" or "must not contain", OR), the three distinction switches and the date-key
// range, and keeps both texts normalised (CSearchNormaliser) so that each searched text is
// normalised once and then compared by plain substring search. Places of an entry are
// numbered for ordering: 0 the title, 1 the body, attachment number + 2 an attachment name.
//
// Contract on failure: none; an empty first text matches nothing.
#pragma once

#include <QString>
#include <QStringView>

#include "core/richtext/searchnormaliser.h"

class CDateKey;

struct SSearchOptions {
    QString text;   // TEXT
    QString text2;  // TEXT2
    bool useAnd = false;   // AND: the second text combines with AND
    bool useOr = false;    // OR: the second text combines with OR
    bool contain = true;   // CONTAIN: with AND, the second text must (true) or must not occur
    CSearchNormaliser::SOptions distinction;  // CASE, IDENT_WIDECHAR, IDENT_HIRAGANA
    QString fromKey;  // inclusive key texts; empty means everything
    QString toKey;

    friend bool operator==(const SSearchOptions& a, const SSearchOptions& b) {
        return a.text == b.text && a.text2 == b.text2 && a.useAnd == b.useAnd &&
               a.useOr == b.useOr && a.contain == b.contain &&
               a.distinction.matchCase == b.distinction.matchCase &&
               a.distinction.matchWidth == b.distinction.matchWidth &&
               a.distinction.matchKana == b.distinction.matchKana && a.fromKey == b.fromKey &&
               a.toKey == b.toKey;
    }
};

class CSearchQuery {
public:
    enum EPlace { kTitlePlace = 0, kBodyPlace = 1, kFirstAttachmentPlace = 2 };

    explicit CSearchQuery(const SSearchOptions& options);

    const SSearchOptions& Options() const { return m_options; }
    // Whether there is anything to look for (TEXT or TEXT2 not empty).
    bool IsEmpty() const { return m_options.text.isEmpty() && m_options.text2.isEmpty(); }
    bool InRange(const QString& keyText) const;
    // The same for a key, without formatting it when no period is set.
    bool InRange(const CDateKey& key) const;

    // The normalised form of a searched text under this query's switches.
    QString Normalise(QStringView text) const;
    // Whether the normalised text `s` matches: the index in `s` of the match position (the
    // first occurrence of the first text, or with AND and "must contain" the earlier of both
    // texts' first occurrences), or -1.
    qsizetype MatchNormalised(QStringView s) const;
    // The same on an original text: the match position as an index into `text`, or -1.
    qsizetype Match(QStringView text) const;
    // Whether MatchNormalised on a text as it is tells match or no match exactly as on its
    // normalised form (the texts in use are made only of units the normalisation neither
    // changes nor produces; see CSearchNormaliser::IsFixedUnit), so a pass over many texts
    // may skip normalising them. The position it gives is then one in the text as it is.
    bool MatchesUnnormalised() const { return m_unnormalised; }
    // Within `text` from `from` on (downwards) or before `from` (upwards): the first (last)
    // occurrence of the first text, or with the second text in use the nearer of both;
    // start and length in `text`, or start -1. The body of an open entry is searched so, once
    // the entry as a whole matches.
    struct SSpan {
        qsizetype start = -1;
        qsizetype length = 0;
    };
    SSpan FindIn(QStringView text, qsizetype from, bool down) const;

private:
    // The first occurrence of `needle` (not empty) in `s`, or -1.
    static qsizetype Find(QStringView s, QStringView needle);
    bool SecondInUse() const { return !m_t2.isEmpty() && (m_options.useAnd || m_options.useOr); }

    SSearchOptions m_options;
    QString m_t1;
    QString m_t2;
    bool m_unnormalised = false;
};
