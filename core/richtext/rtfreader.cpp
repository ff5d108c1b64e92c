/*
 * Parses an RTF byte stream into a CRichText and gives nothing for input that lacks the RTF header
 * or exceeds the SRtfLimits it is given. Parse scans the bytes once. Braces push and pop SState
 * copies on m_stack, and control words are looked up in WordTable and acted on by ControlWord.
 * Other bytes collect in m_bytes until a group, word or tab flushes them through a code-page
 * decoder into Emit. Font and colour table entries are stored in m_fonts and m_colours as each
 * ends, and Format turns the current state into an SCharFormat from them. A parse succeeds only
 * when the outermost group closes before any limit is exceeded.
 */
#include "core/richtext/rtfreader.h"

#include <QStringDecoder>
#include <algorithm>
#include <map>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

// Cap on a control word's number, so long digit strings saturate here instead of overflowing
// qint64.
constexpr qint64 kMaxParameter = 0x7FFFFFFF;
// Letters of a control word that are kept; RTF words have at most 32.
constexpr int kMaxWordLetters = 32;
// Units of a face name that are kept (a Windows face name has at most 31).
constexpr qsizetype kMaxFaceUnits = 256;
constexpr int kMaxHalfPoints = 3276;  // 1638 points, the largest size word processors allow

// Where the text of a group goes.
enum class EDest { kBody, kFontTable, kColourTable };

// What a group sets; a group starts with a copy of the enclosing one.
struct SState {
    // In kBody, text goes to the document; in the font table it builds a face name; in the colour
    // table it is dropped.
    EDest dest = EDest::kBody;
    int font = -1;  // -1: the document's default font (\deff)
    int halfPoints = SCharFormat::kDefaultHalfPoints;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    bool hidden = false;
    int colour = -1;  // index into the colour table; -1: automatic
    int uc = 1;       // bytes of fallback after each \uN
    SParagraph::EAlign align = SParagraph::kLeft;
};

// A font table entry, kept in m_fonts under its \f number.
struct SFont {
    QString name;
    int charset = SCharFormat::kUnknownCharset;
    int codePage = 0;  // 0: from the character set, else from the document
};

// The Windows code page of a character set; 0 for the default set and unknown ones, whose
// bytes follow the document's code page.
int CodePageOfCharset(int charset) {
    // Example: charset 128 gives 932, which DecoderName maps to "CP932". An unlisted set returns
    // 0, so CodePage falls through to the document code page.
    switch (charset) {
        case 0:  // ANSI
        case 2:  // symbol: bytes are kept as Windows-1252 characters
            return 1252;
        case 77:
            return 10000;  // Mac Roman
        case 128:
            return 932;  // Shift-JIS
        case 129:
            return 949;  // Hangul
        case 134:
            return 936;  // GB2312
        case 136:
            return 950;  // Big5
        case 161:
            return 1253;
        case 162:
            return 1254;
        case 163:
            return 1258;
        case 177:
            return 1255;
        case 178:
            return 1256;
        case 186:
            return 1257;
        case 204:
            return 1251;
        case 222:
            return 874;
        case 238:
            return 1250;
        case 254:
            return 437;
        case 255:
            return 850;  // OEM
        default:
            return 0;
    }
}

// The converter name of a code page; Windows-1252 for code pages not read here, so that a
// document naming many code pages cannot make many converters.
const char* DecoderName(int codePage) {
    // Example: 1252 and any unlisted page both give "windows-1252", so m_decoders holds at most
    // one decoder per name listed here.
    switch (codePage) {
        case 874:
            return "windows-874";
        case 932:
            return "CP932";
        case 936:
            return "GBK";
        case 949:
            return "windows-949";
        case 950:
            return "Big5";
        case 1250:
            return "windows-1250";
        case 1251:
            return "windows-1251";
        case 1253:
            return "windows-1253";
        case 1254:
            return "windows-1254";
        case 1255:
            return "windows-1255";
        case 1256:
            return "windows-1256";
        case 1257:
            return "windows-1257";
        case 1258:
            return "windows-1258";
        case 10000:
            return "macintosh";
        case 437:
            return "IBM437";
        case 850:
            return "IBM850";
        default:
            return "windows-1252";
    }
}

// Only ASCII letters start or continue a control word; bytes of 0x80 and above never do.
bool IsLetter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Returns -1 for a non-hex byte, which ends a \' escape early.
int HexValue(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Literal uses these lead-byte ranges to pair a raw lead byte with the byte after it.
bool IsShiftJisLead(unsigned char c) {
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

// What each understood control word does; words not in WordTable are ignored after flushing.
enum class EWord {
    kSkipDestination,
    kFontTable,
    kColourTable,
    kAnsi,
    kMac,
    kPc,
    kPca,
    kAnsiCpg,
    kDeff,
    kFont,
    kFontCharset,
    kCodePage,
    kRed,
    kGreen,
    kBlue,
    kPlain,
    kBold,
    kItalic,
    kUnderline,
    kUnderlineNone,
    kStrike,
    kHidden,
    kSize,
    kColour,
    kPard,
    kLeft,
    kCentre,
    kRight,
    kJustify,
    kPar,
    kLine,
    kTab,
    kChar,
    kUnicode,
    kUnicodeSkip,
    kBin,
};

struct SWordInfo {
    EWord word;
    char16_t character = 0;  // for kChar
};

// Built once, on the first call, as a function-local static and shared by every parser. Its keys
// view string literals, so they stay valid.
const std::unordered_map<std::string_view, SWordInfo>& WordTable() {
    static const std::unordered_map<std::string_view, SWordInfo> table = [] {
        std::unordered_map<std::string_view, SWordInfo> t;
        // Destinations that hold no body text.
        for (std::string_view d : {"stylesheet",
                                   "info",
                                   "pict",
                                   "object",
                                   "header",
                                   "headerl",
                                   "headerr",
                                   "headerf",
                                   "footer",
                                   "footerl",
                                   "footerr",
                                   "footerf",
                                   "footnote",
                                   "annotation",
                                   "atnid",
                                   "atnauthor",
                                   "fldinst",
                                   "xe",
                                   "tc",
                                   "txe",
                                   "rxe",
                                   "filetbl",
                                   "revtbl",
                                   "listtable",
                                   "listoverridetable",
                                   "rsidtbl",
                                   "nonshppict",
                                   "shp",
                                   "shpinst",
                                   "shprslt",
                                   "comment",
                                   "pn",
                                   "pntxta",
                                   "pntxtb",
                                   "ftnsep",
                                   "ftnsepc",
                                   "aftnsep",
                                   "aftnsepc",
                                   "ftncn",
                                   "aftncn",
                                   "themedata",
                                   "colorschememapping",
                                   "latentstyles",
                                   "datastore",
                                   "xmlnstbl",
                                   "mmathPr",
                                   "pgdsctbl",
                                   "template",
                                   "objdata",
                                   "objclass",
                                   "result",
                                   "bkmkstart",
                                   "bkmkend",
                                   "do",
                                   "fldtype",
                                   "generator",
                                   "userprops",
                                   "listtext"}) {
            // Each of these names makes ControlWord skip its whole group, unless it appears at the
            // document level.
            t[d] = {EWord::kSkipDestination};
        }
        t["fonttbl"] = {EWord::kFontTable};
        t["colortbl"] = {EWord::kColourTable};
        t["ansi"] = {EWord::kAnsi};
        t["mac"] = {EWord::kMac};
        t["pc"] = {EWord::kPc};
        t["pca"] = {EWord::kPca};
        t["ansicpg"] = {EWord::kAnsiCpg};
        t["deff"] = {EWord::kDeff};
        t["f"] = {EWord::kFont};
        t["fcharset"] = {EWord::kFontCharset};
        t["cpg"] = {EWord::kCodePage};
        t["red"] = {EWord::kRed};
        t["green"] = {EWord::kGreen};
        t["blue"] = {EWord::kBlue};
        t["plain"] = {EWord::kPlain};
        t["b"] = {EWord::kBold};
        t["i"] = {EWord::kItalic};
        for (std::string_view u : {"ul", "ulw", "uld", "uldb", "uldash", "uldashd", "uldashdd",
                                   "ulhwave", "ulldash", "ulth", "ulthd", "ulthdash", "ulthdashd",
                                   "ulthdashdd", "ulthldash", "ululdbwave", "ulwave"}) {
            // Every underline style is read as plain underline.
            t[u] = {EWord::kUnderline};
        }
        t["ulnone"] = {EWord::kUnderlineNone};
        t["strike"] = {EWord::kStrike};
        t["striked"] = {EWord::kStrike};
        t["v"] = {EWord::kHidden};
        t["fs"] = {EWord::kSize};
        t["cf"] = {EWord::kColour};
        t["pard"] = {EWord::kPard};
        t["ql"] = {EWord::kLeft};
        t["qc"] = {EWord::kCentre};
        t["qr"] = {EWord::kRight};
        t["qj"] = {EWord::kJustify};
        t["qd"] = {EWord::kJustify};
        // A section and a table row end a paragraph; a cell is shown as a tab.
        for (std::string_view p : {"par", "sect", "row", "nestrow"}) t[p] = {EWord::kPar};
        t["line"] = {EWord::kLine};
        for (std::string_view p : {"tab", "cell", "nestcell"}) t[p] = {EWord::kTab};
        const std::pair<std::string_view, char16_t> characters[] = {
            {"emdash", u'\u2014'},    {"endash", u'\u2013'},  {"emspace", u'\u2003'},
            {"enspace", u'\u2002'},   {"qmspace", u'\u2005'}, {"bullet", u'\u2022'},
            {"lquote", u'\u2018'},    {"rquote", u'\u2019'},  {"ldblquote", u'\u201C'},
            {"rdblquote", u'\u201D'}, {"zwj", u'\u200D'},     {"zwnj", u'\u200C'},
            {"ltrmark", u'\u200E'},   {"rtlmark", u'\u200F'},
        };
        // A kChar word carries its character in the table entry, and ControlWord emits that
        // character as it is.
        for (const auto& [name, c] : characters) t[name] = {EWord::kChar, c};
        t["u"] = {EWord::kUnicode};
        t["uc"] = {EWord::kUnicodeSkip};
        t["bin"] = {EWord::kBin};
        return t;
    }();
    return table;
}

struct SWord {
    // Holds at most kMaxWordLetters letters; length keeps counting past that so that LexWord can
    // recognise an overlong word.
    char letters[kMaxWordLetters];
    int length = 0;
    bool hasParam = false;
    // The absolute value is clamped to kMaxParameter and then negated, so the result lies in
    // [-kMaxParameter, kMaxParameter].
    qint64 param = 0;
    std::string_view Name() const { return {letters, std::size_t(length)}; }
};

class CRtfParser {
public:
    // Keeps a pointer into rtf rather than a copy, so rtf must outlive the parser.
    CRtfParser(const QByteArray& rtf, const SRtfLimits& limits)
        : m_data(reinterpret_cast<const unsigned char*>(rtf.constData())),
          m_size(rtf.size()),
          m_limits(limits) {}

    std::optional<CRichText> Parse();

private:
    bool AtEnd() const { return m_pos >= m_size; }
    SState& State() { return m_stack.back(); }

    void OpenGroup();
    void CloseGroup();
    void SkipGroup();
    void Literal(unsigned char c);
    void TextByte(unsigned char c);
    void ControlSymbol();
    void LexWord(SWord& w);
    void ControlWord(const SWord& w);
    void FlushBytes();
    void Emit(QStringView text);
    void Paragraph();
    void CommitFont();
    void CommitColour();
    int CodePage();
    QString Decode(const QByteArray& bytes, int codePage);
    SCharFormat Format();
    void Fail() { m_failed = true; }

    const unsigned char* m_data;
    qsizetype m_size;
    qsizetype m_pos = 0;
    SRtfLimits m_limits;
    // m_failed means a limit was exceeded, and m_finished means the outermost group closed; Parse
    // stops on either.
    bool m_failed = false;
    bool m_finished = false;

    std::vector<SState> m_stack;
    QByteArray m_bytes;     // text bytes not yet decoded
    qint64 m_fallback = 0;  // fallback bytes still to skip after a \uN
    // Used when no \ansi, \mac, \pc, \pca or \ansicpg is given.
    int m_docCodePage = 1252;
    int m_deff = -1;
    std::map<int, SFont> m_fonts;
    std::vector<std::optional<std::uint32_t>> m_colours;
    // The keys are the string literals that DecoderName returns, which have static lifetime.
    std::map<std::string_view, QStringDecoder> m_decoders;  // by converter name

    // The font table entry being read.
    bool m_fontOpen = false;
    // The \f number of the open entry; CommitFont stores m_font under it.
    int m_fontNumber = 0;
    SFont m_font;
    // The colour table entry being read (-1: component not given).
    int m_red = -1;
    int m_green = -1;
    int m_blue = -1;

    CRichText m_text;
    // Running totals checked against m_limits: units and runs in Emit, paragraphs in Paragraph.
    // m_paragraphs starts at one because CRichText starts with one paragraph.
    qsizetype m_units = 0;
    qsizetype m_runs = 0;
    qsizetype m_paragraphs = 1;
};

std::optional<CRichText> CRtfParser::Parse() {
    // Oversized input is refused before any byte is read.
    if (m_size > m_limits.maxInputBytes) return std::nullopt;
    while (!AtEnd() && (m_data[m_pos] == ' ' || m_data[m_pos] == '\t' || m_data[m_pos] == '\r' ||
                        m_data[m_pos] == '\n'))
        ++m_pos;
    // Only whitespace may come before the header. The brace of "{\rtf" is then read by the loop as
    // the first group.
    static constexpr std::string_view kStart = "{\\rtf";
    if (m_size - m_pos < qsizetype(kStart.size()) ||
        std::string_view(reinterpret_cast<const char*>(m_data + m_pos), kStart.size()) != kStart)
        return std::nullopt;

    // Bytes after the document group's closing brace are never read, because m_finished stops the
    // loop.
    while (!AtEnd() && !m_failed && !m_finished) {
        const unsigned char c = m_data[m_pos++];
        switch (c) {
            case '{':
                OpenGroup();
                break;
            case '}':
                CloseGroup();
                break;
            case '\\':
                // A backslash followed by a letter starts a control word. Anything else, including
                // the end of input, is handled as a control symbol.
                if (!AtEnd() && IsLetter(m_data[m_pos])) {
                    SWord w;
                    LexWord(w);
                    ControlWord(w);
                } else {
                    ControlSymbol();
                }
                break;
            case '\r':
            case '\n':
                break;  // line ends of the file are not text
            default:
                Literal(c);
                break;
        }
    }
    // Input that ends with groups still open, even inside a skipped group, gives nothing rather
    // than partial text.
    if (m_failed || !m_finished) return std::nullopt;
    return std::move(m_text);
}

void CRtfParser::OpenGroup() {
    // Pending bytes are decoded under the enclosing group's font before the new group can change
    // it.
    FlushBytes();
    m_fallback = 0;  // a fallback never reaches past a group boundary
    // Reaching maxGroupDepth fails the parse. Groups nested inside a skipped destination are not
    // counted, because SkipGroup never pushes them.
    if (qsizetype(m_stack.size()) >= m_limits.maxGroupDepth) return Fail();
    // The first group starts from the defaults and every later group copies its parent, so closing
    // a group restores the parent's formatting.
    m_stack.push_back(m_stack.empty() ? SState{} : m_stack.back());
}

void CRtfParser::CloseGroup() {
    FlushBytes();
    m_fallback = 0;
    if (m_stack.empty()) return;
    // The last font entry may end with the group instead of a ';', so it is stored here.
    if (State().dest == EDest::kFontTable) CommitFont();
    if (m_stack.size() == 1 && m_text.Paragraphs().back().runs.empty()) {
        // An empty last paragraph takes the alignment the document ends with.
        m_text.SetLastAlignment(State().align);
    }
    m_stack.pop_back();
    // Popping the document group ends parsing.
    m_finished = m_stack.empty();
}

void CRtfParser::SkipGroup() {
    // Only the braces, escaped characters and \bin data matter: nothing is kept, so groups
    // inside are counted, not stacked, however deep they nest.
    FlushBytes();
    // The '{' that opened this group has already been read and pushed, so depth starts at one and
    // the final pop removes that group.
    qint64 depth = 1;
    while (!AtEnd()) {
        const unsigned char c = m_data[m_pos++];
        if (c == '{') {
            ++depth;
        } else if (c == '}') {
            if (--depth == 0) {
                m_fallback = 0;
                m_stack.pop_back();  // never the document group: destinations there are ignored
                return;
            }
        } else if (c == '\\' && !AtEnd()) {
            const unsigned char next = m_data[m_pos];
            if (IsLetter(next)) {
                SWord w;
                LexWord(w);
                // \bin data is skipped by its length so that braces inside it do not change depth;
                // the length is capped at the bytes that remain.
                if (w.Name() == "bin" && w.param > 0)
                    m_pos += std::min<qint64>(w.param, m_size - m_pos);
            } else {
                ++m_pos;  // \{, \}, \\ and the other symbols
            }
        }
    }
}

void CRtfParser::LexWord(SWord& w) {
    // Letters, an optional signed number, and a space that belongs to the word.
    while (!AtEnd() && IsLetter(m_data[m_pos])) {
        // Letters beyond the buffer are counted but not stored.
        if (w.length < kMaxWordLetters) w.letters[w.length] = char(m_data[m_pos]);
        ++w.length;
        ++m_pos;
    }
    if (w.length > kMaxWordLetters) w.length = 0;  // no word is that long: an unknown one
    bool negative = false;
    // A '-' is part of the number only when a digit follows it; otherwise the main loop reads it
    // as a literal.
    if (!AtEnd() && m_data[m_pos] == '-' && m_pos + 1 < m_size && m_data[m_pos + 1] >= '0' &&
        m_data[m_pos + 1] <= '9') {
        negative = true;
        ++m_pos;
    }
    while (!AtEnd() && m_data[m_pos] >= '0' && m_data[m_pos] <= '9') {
        w.hasParam = true;
        // Example: "\fs99999999999" stops at kMaxParameter instead of overflowing.
        w.param = std::min<qint64>(w.param * 10 + (m_data[m_pos] - '0'), kMaxParameter);
        ++m_pos;
    }
    if (negative) w.param = -w.param;
    // Only a space delimiter is consumed; any other delimiter is read next as ordinary input.
    if (!AtEnd() && m_data[m_pos] == ' ') ++m_pos;
}

void CRtfParser::Literal(unsigned char c) {
    if (m_fallback > 0) {
        --m_fallback;
        return;
    }
    const EDest dest = State().dest;
    if (c == '\t') {
        if (dest == EDest::kBody) {
            FlushBytes();
            Emit(u"\t");
        }
        return;
    }
    // Other control bytes, such as NUL, are not text; the main loop already drops '\r' and '\n'.
    if (c < 0x20) return;
    // In the tables, ';' ends an entry; in the body it is ordinary text.
    if (c == ';' && dest != EDest::kBody) {
        FlushBytes();
        if (dest == EDest::kFontTable)
            CommitFont();
        else
            CommitColour();
        return;
    }
    TextByte(c);
    // A Shift-JIS lead byte written as it is takes the next byte as its trail byte, even a
    // backslash or brace, as writers that do not escape double-byte text expect.
    if (c >= 0x80 && !AtEnd() && CodePage() == 932 && IsShiftJisLead(c) && m_data[m_pos] >= 0x40)
        TextByte(m_data[m_pos++]);
}

void CRtfParser::TextByte(unsigned char c) {
    // Colour entries are built from control words only, so their text bytes are dropped.
    if (State().dest == EDest::kColourTable) return;
    m_bytes.append(char(c));
}

void CRtfParser::ControlSymbol() {
    if (AtEnd()) return;
    const unsigned char c = m_data[m_pos++];
    if (c == '\'') {
        int value = 0;
        int digits = 0;
        // Reads up to two hex digits. Example: \'e9 adds the byte 0xE9, which is decoded later
        // with the current code page.
        while (digits < 2 && !AtEnd() && HexValue(m_data[m_pos]) >= 0) {
            value = value * 16 + HexValue(m_data[m_pos++]);
            ++digits;
        }
        // The digits are consumed before the fallback check, so a skipped \'hh is skipped whole.
        if (m_fallback > 0) {
            --m_fallback;
            return;
        }
        if (digits == 2) TextByte(static_cast<unsigned char>(value));  // a cut \'h is dropped
        return;
    }
    if (m_fallback > 0) {
        --m_fallback;
        return;
    }
    switch (c) {
        case '\\':
        case '{':
        case '}':
            TextByte(c);
            break;
        case '*':
            // An optional destination: none of them holds body text.
            if (m_stack.size() > 1) SkipGroup();
            break;
        case '~':
            FlushBytes();
            Emit(u"\u00A0");
            break;
        case '_':
            FlushBytes();
            Emit(u"\u2011");
            break;
        case '\r':
        case '\n':
            Paragraph();  // a backslash before a line end is \par
            break;
        default:
            break;  // \- (optional hyphen), \: and the others have no text
    }
}

void CRtfParser::ControlWord(const SWord& w) {
    const auto& table = WordTable();
    const auto it = table.find(w.Name());
    // \bin is checked before the fallback, so its binary bytes are never read as text or counted
    // as fallback.
    if (it != table.end() && it->second.word == EWord::kBin) {
        // Binary data is never text; it is skipped whole, fallback or not.
        FlushBytes();
        if (w.param > 0) m_pos += std::min<qint64>(w.param, m_size - m_pos);
        return;
    }
    // A control word read in place of fallback counts as one fallback unit and has no other
    // effect.
    if (m_fallback > 0) {
        --m_fallback;
        return;
    }
    // Pending text is flushed before this word can change the font or the format used to decode
    // and store it.
    FlushBytes();
    if (it == table.end()) return;
    // on is true for a toggle without a number or with a non-zero one, so \b and \b1 set bold and
    // \b0 clears it.
    const int param = int(std::clamp<qint64>(w.param, -kMaxParameter, kMaxParameter));
    const bool on = !w.hasParam || param != 0;
    SState& s = State();
    // In a table destination, \par, \line and \tab add nothing.
    const bool inTable = s.dest != EDest::kBody;
    switch (it->second.word) {
        case EWord::kSkipDestination:
            if (m_stack.size() > 1) SkipGroup();
            break;
        case EWord::kFontTable:
            if (m_stack.size() > 1) {
                s.dest = EDest::kFontTable;
                // An entry opens only at \f, so table text before the first \f is not kept as a
                // name.
                m_fontOpen = false;
            }
            break;
        case EWord::kColourTable:
            if (m_stack.size() > 1) {
                s.dest = EDest::kColourTable;
                m_red = m_green = m_blue = -1;
            }
            break;
        case EWord::kAnsi:
            m_docCodePage = 1252;
            break;
        case EWord::kMac:
            m_docCodePage = 10000;
            break;
        case EWord::kPc:
            m_docCodePage = 437;
            break;
        case EWord::kPca:
            m_docCodePage = 850;
            break;
        case EWord::kAnsiCpg:
            // An out-of-range \ansicpg keeps the current code page.
            if (param > 0 && param < 65536) m_docCodePage = param;
            break;
        case EWord::kDeff:
            m_deff = param;
            break;
        case EWord::kFont:
            if (s.dest == EDest::kFontTable) {
                CommitFont();
                m_fontOpen = true;
                m_fontNumber = param;
                m_font = SFont{};
            } else if (s.dest == EDest::kBody) {
                s.font = param;
            }
            break;
        case EWord::kFontCharset:
            if (s.dest == EDest::kFontTable && w.hasParam) m_font.charset = param;
            break;
        case EWord::kCodePage:
            if (s.dest == EDest::kFontTable && param > 0 && param < 65536) m_font.codePage = param;
            break;
        case EWord::kRed:
            // Components are clamped to one byte. They are set in any destination, but only
            // CommitColour reads them.
            m_red = std::clamp(param, 0, 255);
            break;
        case EWord::kGreen:
            m_green = std::clamp(param, 0, 255);
            break;
        case EWord::kBlue:
            m_blue = std::clamp(param, 0, 255);
            break;
        case EWord::kPlain:
            // \plain resets character formatting but keeps dest, uc and align.
            s.font = -1;
            s.halfPoints = SCharFormat::kDefaultHalfPoints;
            s.bold = s.italic = s.underline = s.strikeOut = s.hidden = false;
            s.colour = -1;
            break;
        case EWord::kBold:
            s.bold = on;
            break;
        case EWord::kItalic:
            s.italic = on;
            break;
        case EWord::kUnderline:
            s.underline = on;
            break;
        case EWord::kUnderlineNone:
            s.underline = false;
            break;
        case EWord::kStrike:
            s.strikeOut = on;
            break;
        case EWord::kHidden:
            s.hidden = on;
            break;
        case EWord::kSize:
            s.halfPoints =
                param > 0 ? std::min(param, kMaxHalfPoints) : SCharFormat::kDefaultHalfPoints;
            break;
        case EWord::kColour:
            // A negative index becomes 0. An index beyond the colour table leaves Format with the
            // automatic colour.
            s.colour = std::max(param, 0);
            break;
        case EWord::kPard:
            // \pard resets only the alignment here.
            s.align = SParagraph::kLeft;
            break;
        case EWord::kLeft:
            s.align = SParagraph::kLeft;
            break;
        case EWord::kCentre:
            s.align = SParagraph::kCentre;
            break;
        case EWord::kRight:
            s.align = SParagraph::kRight;
            break;
        case EWord::kJustify:
            s.align = SParagraph::kJustify;
            break;
        case EWord::kPar:
            if (!inTable) Paragraph();
            break;
        case EWord::kLine: {
            const char16_t lineBreak = CRichText::kLineBreak;
            if (!inTable) Emit(QStringView(&lineBreak, 1));
            break;
        }
        case EWord::kTab:
            if (!inTable) Emit(u"\t");
            break;
        case EWord::kChar: {
            const char16_t c = it->second.character;
            // Emitted even in a table destination, where Emit adds it to a face name or drops it.
            Emit(QStringView(&c, 1));
            break;
        }
        case EWord::kUnicode: {
            // \uN is a signed 16-bit value; larger values are taken as code points.
            const qint64 n = w.param;
            char32_t code = 0xFFFD;
            if (n < 0 && n >= -32768)
                code = char32_t(n + 65536);
            else if (n >= 0 && n <= 0x10FFFF)
                code = char32_t(n);
            // A unit of a surrogate pair stays as it is: the pair is two \uN in a row.
            const QString text =
                code <= 0xFFFF ? QString(QChar(char16_t(code))) : QString::fromUcs4(&code, 1);
            Emit(text);
            m_fallback = s.uc;
            break;
        }
        case EWord::kUnicodeSkip:
            s.uc = std::max(param, 0);
            break;
        case EWord::kBin:
            break;  // handled above
    }
}

void CRtfParser::FlushBytes() {
    if (m_bytes.isEmpty()) return;
    // All pending bytes are decoded with one code page, which is why callers flush before anything
    // that changes the font.
    const QString text = Decode(m_bytes, CodePage());
    m_bytes.clear();
    Emit(text);
}

int CRtfParser::CodePage() {
    const SState& s = State();
    const SFont* font = nullptr;
    if (s.dest == EDest::kFontTable) {
        font = &m_font;
    } else {
        // A group without \f uses the \deff font. An unknown number finds no font, and the
        // document code page applies.
        const auto it = m_fonts.find(s.font >= 0 ? s.font : m_deff);
        if (it != m_fonts.end()) font = &it->second;
    }
    if (font) {
        // The entry's \cpg comes first, then its charset, then the document code page.
        if (font->codePage > 0) return font->codePage;
        if (const int cp = CodePageOfCharset(font->charset); cp > 0) return cp;
    }
    return m_docCodePage;
}

QString CRtfParser::Decode(const QByteArray& bytes, int codePage) {
    const char* name = DecoderName(codePage);
    auto it = m_decoders.find(name);
    if (it == m_decoders.end()) {
        QStringDecoder decoder(name, QStringConverter::Flag::Stateless);
        // A name the library cannot open falls back to Windows-1252 and is cached under the
        // requested name, so it is not tried again.
        if (!decoder.isValid())
            decoder = QStringDecoder("windows-1252", QStringConverter::Flag::Stateless);
        it = m_decoders.emplace(name, std::move(decoder)).first;
    }
    // If even Windows-1252 is unavailable, the bytes are read as Latin-1.
    if (!it->second.isValid()) return QString::fromLatin1(bytes);
    // A NUL at the end turns a lead byte left without its trail byte into an invalid
    // sequence instead of nothing; bytes without a character (which the converter gives as
    // U+001A) are shown as the replacement character.
    QString text = it->second.decode(bytes + '\0');
    if (text.endsWith(QChar(0))) text.chop(1);
    text.replace(QChar(0x1A), QChar(0xFFFD));
    return text;
}

void CRtfParser::Emit(QStringView text) {
    if (text.isEmpty()) return;
    const SState& s = State();
    if (s.dest == EDest::kFontTable) {
        // A face name is capped at kMaxFaceUnits; table text outside an open entry is dropped.
        if (m_fontOpen)
            m_font.name += text.left(std::max<qsizetype>(0, kMaxFaceUnits - m_font.name.size()));
        return;
    }
    // Hidden (\v) text and colour-table text produce nothing.
    if (s.dest != EDest::kBody || s.hidden) return;
    // Control characters are no text; a vertical tab is rich edit's line break.
    QString clean;
    clean.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'\v')
            clean += QChar(CRichText::kLineBreak);
        else if (u == u'\t' || (u >= 0x20 && u != 0x7F))
            clean += c;
    }
    if (clean.isEmpty()) return;
    m_units += clean.size();
    // Text that brings the total to exactly maxTextUnits is accepted; one more unit fails before
    // anything is appended.
    if (m_units > m_limits.maxTextUnits) return Fail();
    // Only runs that Append actually adds are counted, so text joined onto the last run adds none.
    const std::size_t before = m_text.Paragraphs().back().runs.size();
    m_text.Append(clean, Format());
    m_runs += qsizetype(m_text.Paragraphs().back().runs.size() - before);
    if (m_runs > m_limits.maxRuns) return Fail();
    // Each emitted piece sets the paragraph's alignment, so the alignment in force at the last
    // text wins unless Paragraph sets it again.
    m_text.SetLastAlignment(s.align);
}

void CRtfParser::Paragraph() {
    FlushBytes();
    const SState& s = State();
    if (s.dest != EDest::kBody || s.hidden) return;
    if (++m_paragraphs > m_limits.maxParagraphs) return Fail();
    // The alignment is set before the new paragraph starts, because it belongs to the paragraph
    // being ended.
    m_text.SetLastAlignment(s.align);
    m_text.NewParagraph();
}

void CRtfParser::CommitFont() {
    if (!m_fontOpen) return;
    m_fontOpen = false;
    // Redefining a font number that is already stored replaces it without counting against
    // maxFonts.
    if (!m_fonts.contains(m_fontNumber) && qsizetype(m_fonts.size()) >= m_limits.maxFonts)
        return Fail();
    m_font.name = m_font.name.trimmed();
    m_fonts[m_fontNumber] = m_font;
}

void CRtfParser::CommitColour() {
    if (qsizetype(m_colours.size()) >= m_limits.maxColours) return Fail();
    // Example: "\red255;" stores 0x0000FF, and a bare ";" stores the automatic colour.
    if (m_red < 0 && m_green < 0 && m_blue < 0) {
        m_colours.emplace_back();  // an empty entry is the automatic colour
    } else {
        m_colours.emplace_back(std::uint32_t(std::max(m_red, 0)) |
                               std::uint32_t(std::max(m_green, 0)) << 8 |
                               std::uint32_t(std::max(m_blue, 0)) << 16);
    }
    m_red = m_green = m_blue = -1;
}

SCharFormat CRtfParser::Format() {
    const SState& s = State();
    SCharFormat f;
    // Face and charset come from the font table. An unknown font leaves the family empty and the
    // charset unknown.
    if (const auto it = m_fonts.find(s.font >= 0 ? s.font : m_deff); it != m_fonts.end()) {
        f.family = it->second.name;
        f.charset = it->second.charset;
    }
    f.halfPoints = s.halfPoints;
    f.bold = s.bold;
    f.italic = s.italic;
    f.underline = s.underline;
    f.strikeOut = s.strikeOut;
    if (s.colour >= 0 && std::size_t(s.colour) < m_colours.size()) f.colour = m_colours[s.colour];
    return f;
}

}  // namespace

std::optional<CRichText> CRtfReader::Read(const QByteArray& rtf, SRtfLimits limits) {
    // Each call uses a new parser, so no state carries over between reads.
    return CRtfParser(rtf, limits).Parse();
}
