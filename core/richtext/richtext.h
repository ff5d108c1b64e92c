// CRichText: the formatted text of an entry body, free of widgets.
//
// A body is a list of paragraphs; each paragraph has an alignment and a list of runs, and a
// run is a text with one character format (face and its character set, size, bold, italic,
// underline, strike-out, colour). Inside a run's text a tab is '\t' and a line break within
// the paragraph is kLineBreak (U+2028, as QTextDocument keeps it). There is always at least
// one paragraph; text that ended with a paragraph mark has an empty last paragraph.
//
// Append keeps the model in its normal form: no empty runs, and no two neighbouring runs of
// one paragraph with the same format. The RTF reader builds bodies with it and the editor
// maps them to and from QTextDocument. Nothing here can fail.
#pragma once

#include <QString>
#include <QStringView>
#include <cstdint>
#include <optional>
#include <vector>

struct SCharFormat {
    // Character set unknown: the RTF writer chooses one from the face name.
    static constexpr int kUnknownCharset = -1;
    static constexpr int kShiftJisCharset = 128;
    static constexpr int kDefaultHalfPoints = 24;  // 12 points, the RTF default

    QString family;                       // face name; empty: the reader's default font
    int charset = kUnknownCharset;        // Windows character set (RTF \fcharset)
    int halfPoints = kDefaultHalfPoints;  // size in half-points (RTF \fs)
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    std::optional<std::uint32_t> colour;  // 0x00BBGGRR; nothing: the automatic colour

    double PointSize() const { return halfPoints / 2.0; }
    bool operator==(const SCharFormat&) const = default;
};

struct STextRun {
    QString text;
    SCharFormat format;
    bool operator==(const STextRun&) const = default;
};

struct SParagraph {
    enum EAlign { kLeft, kCentre, kRight, kJustify };
    EAlign align = kLeft;
    std::vector<STextRun> runs;
    bool operator==(const SParagraph&) const = default;
};

class CRichText {
public:
    static constexpr char16_t kLineBreak = u'\u2028';

    CRichText();

    // The text as one paragraph per line in `format`: "\r\n", "\r" and "\n" each end a
    // paragraph; tabs stay; other control characters are left out.
    static CRichText FromPlainText(QStringView text, const SCharFormat& format = {});

    // Adds `text` in `format` to the last paragraph, joining the last run when the format
    // is the same. An empty text adds nothing.
    void Append(QStringView text, const SCharFormat& format);
    // Ends the last paragraph and starts an empty one with left alignment.
    void NewParagraph();
    void SetLastAlignment(SParagraph::EAlign align) { m_paragraphs.back().align = align; }

    const std::vector<SParagraph>& Paragraphs() const { return m_paragraphs; }
    qsizetype RunCount() const;

    // The text alone: paragraphs separated by "\n", line breaks as "\n", tabs kept.
    QString PlainText() const;

    bool operator==(const CRichText&) const = default;

private:
    std::vector<SParagraph> m_paragraphs;
};
