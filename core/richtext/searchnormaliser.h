// Normalisation of texts before a search compares them.
//
// Both the search texts and every searched text (titles, bodies, attachment names) are
// mapped the same way, then compared by plain substring search. Three switches decide the
// mapping, as the search dialog's check boxes do:
//   - width ignored: half-width ASCII, space and katakana become full width (ｶﾞ becomes ガ);
//   - case ignored: letters become upper case (one code unit for one, so ß stays ß);
//   - kana ignored: katakana become hiragana (applied after the width mapping, so ｻｸﾗ
//     and サクラ both become さくら).
// The mapping never grows a text; it shrinks only where a half-width voiced mark joins
// its letter, and a position map leads each normalised unit back to the original.
#pragma once

#include <QString>
#include <QStringView>
#include <vector>

class CSearchNormaliser {
public:
    struct SOptions {
        bool matchCase = false;   // CASE: case is significant
        bool matchWidth = false;  // IDENT_WIDECHAR: full and half width differ
        bool matchKana = false;   // IDENT_HIRAGANA: hiragana and katakana differ
    };

    static QString Normalise(QStringView text, const SOptions& options);
    // The same, with `origin[i]` the index in `text` of normalised unit i (origin has one
    // more element, text.size(), for the end).
    static QString Normalise(QStringView text, const SOptions& options, std::vector<int>& origin);
    // Whether any mapping applies at all.
    static bool IsIdentity(const SOptions& o) { return o.matchCase && o.matchWidth && o.matchKana; }
    // Whether `c` is a unit the mapping under `o` leaves alone wherever it stands, and that no
    // other unit or pair of units becomes: a text normalised under `o` then holds `c` exactly
    // where the text itself does, so a search text made only of such units is found in the
    // normalised text exactly when it is found in the text as it is. Conservative: kanji
    // always; hiragana when kana matter; CJK punctuation and kana when width and kana matter;
    // everything when no mapping applies.
    static bool IsFixedUnit(char16_t c, const SOptions& o);
    // Whether every unit of `text` is such a unit.
    static bool IsFixedText(QStringView text, const SOptions& o);
};
