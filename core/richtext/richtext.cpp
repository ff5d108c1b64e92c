/*
 * Builds and reads the paragraph-and-run model. FromPlainText splits text into paragraphs through
 * Append and NewParagraph, and PlainText joins the paragraphs back together with newlines.
 */
#include "core/richtext/richtext.h"

// Starts with one empty paragraph, so the back() calls in Append, NewParagraph and
// SetLastAlignment always find an element.
CRichText::CRichText() : m_paragraphs(1) {}

CRichText CRichText::FromPlainText(QStringView text, const SCharFormat& format) {
    CRichText rich;
    QString line;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        if (u == u'\r' || u == u'\n') {
            // "\r\n" is one line end, as is a lone "\r" or "\n".
            if (u == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
            // Example: "a\r\nb" yields the paragraphs "a" and "b", while "a\n" yields "a" and an
            // empty last paragraph.
            rich.Append(line, format);
            line.clear();
            rich.NewParagraph();
        } else if (u == u'\t' || (u >= 0x20 && u != 0x7F)) {
            line += QChar(u);
        }
    }
    rich.Append(line, format);
    return rich;
}

void CRichText::Append(QStringView text, const SCharFormat& format) {
    if (text.isEmpty()) return;
    std::vector<STextRun>& runs = m_paragraphs.back().runs;
    if (!runs.empty() && runs.back().format == format) {
        runs.back().text += text;
    } else {
        runs.push_back({text.toString(), format});
    }
}

void CRichText::NewParagraph() { m_paragraphs.emplace_back(); }

qsizetype CRichText::RunCount() const {
    qsizetype count = 0;
    for (const SParagraph& p : m_paragraphs) count += qsizetype(p.runs.size());
    return count;
}

QString CRichText::PlainText() const {
    QString text;
    for (std::size_t i = 0; i < m_paragraphs.size(); ++i) {
        if (i > 0) text += u'\n';
        for (const STextRun& run : m_paragraphs[i].runs) text += run.text;
    }
    // Line breaks become "\n" only after joining, so in the result they cannot be told apart from
    // paragraph ends.
    text.replace(QChar(kLineBreak), QChar(u'\n'));
    return text;
}
