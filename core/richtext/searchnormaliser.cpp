#include "core/richtext/searchnormaliser.h"

#include <array>

namespace {

// Half-width katakana and punctuation U+FF61..U+FF9F to their full-width forms.
constexpr std::array<char16_t, 0x3F> kHalfKana = {
    0x3002, 0x300C, 0x300D, 0x3001, 0x30FB, 0x30F2, 0x30A1, 0x30A3, 0x30A5, 0x30A7, 0x30A9,
    0x30E3, 0x30E5, 0x30E7, 0x30C3, 0x30FC, 0x30A2, 0x30A4, 0x30A6, 0x30A8, 0x30AA, 0x30AB,
    0x30AD, 0x30AF, 0x30B1, 0x30B3, 0x30B5, 0x30B7, 0x30B9, 0x30BB, 0x30BD, 0x30BF, 0x30C1,
    0x30C4, 0x30C6, 0x30C8, 0x30CA, 0x30CB, 0x30CC, 0x30CD, 0x30CE, 0x30CF, 0x30D2, 0x30D5,
    0x30D8, 0x30DB, 0x30DE, 0x30DF, 0x30E0, 0x30E1, 0x30E2, 0x30E4, 0x30E6, 0x30E8, 0x30E9,
    0x30EA, 0x30EB, 0x30EC, 0x30ED, 0x30EF, 0x30F3, 0x309B, 0x309C,
};
constexpr char16_t kHalfVoiced = 0xFF9E;
constexpr char16_t kHalfSemiVoiced = 0xFF9F;

// The full-width letter a half-width voiced (or semi-voiced) mark turns `base` into, or 0.
char16_t Voiced(char16_t base, bool semi) {
    if (semi) return (base >= 0x30CF && base <= 0x30DB && (base - 0x30CF) % 3 == 0) ? char16_t(base + 2) : 0;
    if (base == 0x30A6) return 0x30F4;  // ウ -> ヴ
    if (base == 0x30EF) return 0x30F7;  // ワ -> ヷ
    if (base == 0x30F2) return 0x30FA;  // ヲ -> ヺ
    if (base >= 0x30AB && base <= 0x30C2 && (base - 0x30AB) % 2 == 0) return char16_t(base + 1);  // カ..チ
    if (base == 0x30C4 || base == 0x30C6 || base == 0x30C8) return char16_t(base + 1);           // ツテト
    if (base >= 0x30CF && base <= 0x30DB && (base - 0x30CF) % 3 == 0) return char16_t(base + 1);  // ハ..ホ
    return 0;
}

char16_t ToFullWidth(char16_t c) {
    if (c == 0x20) return 0x3000;
    if (c >= 0x21 && c <= 0x7E) return char16_t(c - 0x21 + 0xFF01);
    if (c >= 0xFF61 && c <= 0xFF9F) return kHalfKana[c - 0xFF61];
    return c;
}

char16_t ToHiragana(char16_t c) {
    if (c >= 0x30A1 && c <= 0x30F6) return char16_t(c - 0x60);  // ァ..ヶ -> ぁ..ゖ
    if (c == 0x30FD || c == 0x30FE) return char16_t(c - 0x60);  // ヽヾ -> ゝゞ
    return c;
}

// The mapping, with or without the position map (a search pass normalises whole bodies and
// needs no map; only the text of a match is mapped back).
template <bool kOrigin>
QString NormaliseText(QStringView text, const CSearchNormaliser::SOptions& o, std::vector<int>* originOut) {
    const qsizetype n = text.size();
    QString out(n, Qt::Uninitialized);
    char16_t* dst = reinterpret_cast<char16_t*>(out.data());
    const char16_t* src = reinterpret_cast<const char16_t*>(text.data());
    std::vector<int>& origin = *originOut;
    if constexpr (kOrigin) origin.resize(std::size_t(n) + 1);
    qsizetype w = 0;
    for (qsizetype i = 0; i < n; ++i) {
        char16_t c = src[i];
        if constexpr (kOrigin) origin[std::size_t(w)] = int(i);
        // Kanji and CJK punctuation below the kana have no width, case or kana form.
        if (c >= 0x3400 && c <= 0x9FFF) {
            dst[w++] = c;
            continue;
        }
        if (!o.matchWidth) {
            if (c >= 0xFF61 && c <= 0xFF9D && i + 1 < n &&
                (src[i + 1] == kHalfVoiced || src[i + 1] == kHalfSemiVoiced)) {
                const char16_t joined = Voiced(kHalfKana[c - 0xFF61], src[i + 1] == kHalfSemiVoiced);
                if (joined) {
                    c = joined;
                    ++i;
                } else {
                    c = ToFullWidth(c);
                }
            } else {
                c = ToFullWidth(c);
            }
        }
        if (!o.matchCase) {
            if (c < 0x80) {
                if (c >= u'a' && c <= u'z') c = char16_t(c - 0x20);
            } else if (c >= 0xFF41 && c <= 0xFF5A) {
                c = char16_t(c - 0x20);  // full-width ａ..ｚ
            } else if (c >= 0x3000 && c <= 0x30FF) {
                // CJK punctuation and kana: no case.
            } else if (!QChar::isSurrogate(c)) {
                const char32_t up = QChar::toUpper(char32_t(c));
                if (up <= 0xFFFF) c = char16_t(up);
            } else if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(src[i + 1])) {
                // Letters outside the basic plane (Deseret and others) keep their pairs.
                const char32_t cp = QChar::surrogateToUcs4(c, src[i + 1]);
                const char32_t up = QChar::toUpper(cp);
                dst[w++] = QChar::highSurrogate(up);
                if constexpr (kOrigin) origin[std::size_t(w)] = int(i + 1);
                c = QChar::lowSurrogate(up);
                ++i;
            }
        }
        if (!o.matchKana) c = ToHiragana(c);
        dst[w++] = c;
    }
    if constexpr (kOrigin) {
        origin[std::size_t(w)] = int(n);
        origin.resize(std::size_t(w) + 1);
    }
    out.truncate(w);
    return out;
}

}  // namespace

QString CSearchNormaliser::Normalise(QStringView text, const SOptions& o) {
    if (IsIdentity(o)) return text.toString();
    std::vector<int> unused;
    return NormaliseText<false>(text, o, &unused);
}

QString CSearchNormaliser::Normalise(QStringView text, const SOptions& o, std::vector<int>& origin) {
    return NormaliseText<true>(text, o, &origin);
}

bool CSearchNormaliser::IsFixedUnit(char16_t c, const SOptions& o) {
    if (IsIdentity(o)) return true;
    // The mapping copies these before any switch is looked at, and no mapping produces them.
    if (c >= 0x3400 && c <= 0x9FFF) return true;
    // With kana kept apart only katakana (full width, joined or not) come out of the kana
    // mappings; the voiced marks ゛゜ and the iteration marks are left out.
    if (o.matchKana && c >= 0x3041 && c <= 0x3096) return true;
    // With width and kana kept apart only case is mapped, and kana and CJK punctuation have
    // none.
    if (o.matchKana && o.matchWidth && c >= 0x3000 && c <= 0x30FF) return true;
    return false;
}

bool CSearchNormaliser::IsFixedText(QStringView text, const SOptions& o) {
    for (QChar c : text)
        if (!IsFixedUnit(c.unicode(), o)) return false;
    return true;
}
