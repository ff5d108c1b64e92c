/*
 * Builds an RTF document in a byte array: the fixed header from Clear, text escaped to 7-bit
 * ASCII, bold toggled only when it changes, and Finish closes the group and resets the builder.
 */
#include "bench/rtfbuilder.h"

#include <cstdint>

#include "bench/diarytextpool.h"

namespace {
const char kPrologue[] =
    "{\\rtf1\\ansi\\ansicpg932\\deff0{\\fonttbl{\\f0\\fcharset128 MS UI Gothic;}}\r\n"
    "\\viewkind4\\uc1\\pard\\lang1041\\f0\\fs18 ";
}

CRtfBuilder::CRtfBuilder() { Clear(); }

void CRtfBuilder::Clear() {
    m_out = QByteArray(kPrologue);
    m_bold = false;
}

void CRtfBuilder::AddText(const QString& text, bool bold) {
    // Bold is switched only on a change, so consecutive runs of the same weight share one control
    // word.
    if (bold != m_bold) {
        m_out += bold ? "\\b " : "\\b0 ";
        m_bold = bold;
    }
    AppendEscaped(text);
}

void CRtfBuilder::EndParagraph() {
    // Bold is closed before each \par, so the next paragraph starts plain and m_bold matches the
    // output.
    if (m_bold) {
        m_out += "\\b0";
        m_bold = false;
    }
    m_out += "\\par\r\n";
}

QByteArray CRtfBuilder::Finish() {
    if (m_bold) m_out += "\\b0";
    m_out += "}\r\n";
    QByteArray done = m_out;
    Clear();
    return done;
}

void CRtfBuilder::AppendEscaped(const QString& text) {
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'\\' || u == u'{' || u == u'}') {
            m_out += '\\';
            m_out += char(u);
        } else if (u == u'\t') {
            m_out += "\\tab ";
        } else if (u == u'\n') {
            m_out += "\\line ";
        } else if (u >= 0x20 && u < 0x80) {
            m_out += char(u);
        } else if (u < 0x20) {
            continue;  // other control characters have no place in a body
        } else {
            // \uN takes a signed 16-bit number; the '?' is what a reader without Unicode shows.
            m_out += "\\u";
            // The int16_t cast makes units above 0x7FFF negative: 0x3042 stays 12354, while 0xFF01
            // (65281) becomes -255.
            m_out += QByteArray::number(int(std::int16_t(u)));
            m_out += '?';
        }
    }
}

QByteArray CRtfBuilder::FromBody(const SDiaryBody& body) {
    CRtfBuilder rtf;
    for (const SBodyParagraph& para : body.paragraphs) {
        for (const SBodyRun& run : para.runs) rtf.AddText(run.text, run.bold);
        rtf.EndParagraph();
    }
    return rtf.Finish();
}
