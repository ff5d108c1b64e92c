// CDiaryTextPool: Japanese diary text made up from a fixed pool of words and phrases.
//
// Titles, bodies (paragraphs of sentences, with a few bold runs for the rich text),
// sticky-note texts and the lines of text documents. Everything depends only on the
// random source passed in, so a seed always gives the same diary. The pool mixes kanji,
// kana, full-width punctuation and some ASCII (names, numbers, abbreviations), as real
// diaries do.
#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

class CBenchRandom;

struct SBodyRun {
    QString text;
    bool bold = false;
};

struct SBodyParagraph {
    std::vector<SBodyRun> runs;
};

struct SDiaryBody {
    std::vector<SBodyParagraph> paragraphs;

    // The paragraphs joined by line breaks, as the plain-text body is stored.
    QString PlainText() const;
};

class CDiaryTextPool {
public:
    // A day title of `minUnits` to `maxUnits` characters.
    static QString Title(CBenchRandom& rng, int minUnits = 5, int maxUnits = 30);
    static QString MonthNoteTitle(CBenchRandom& rng, int year, int month);
    static QString YearNoteTitle(CBenchRandom& rng, int year);
    // One sentence ending in full-width punctuation.
    static QString Sentence(CBenchRandom& rng);
    // A body of about `targetUnits` characters in paragraphs of two to six sentences;
    // about one paragraph in six has a bold run.
    static SDiaryBody Body(CBenchRandom& rng, int targetUnits);
    // A short note text that fits a sticky note (at most 64 units).
    static QString StickyText(CBenchRandom& rng);
    // About `bytes` bytes of UTF-8 text lines, for text and document attachments.
    static QByteArray DocumentText(CBenchRandom& rng, qsizetype bytes);
    // About `bytes` bytes of comma-separated rows of a household account book.
    static QByteArray CsvText(CBenchRandom& rng, qsizetype bytes, int year, int month);
};
