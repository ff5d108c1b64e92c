#include "shell/diary/richtextbridge.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>

#include "core/richtext/rtfreader.h"
#include "core/richtext/rtfwriter.h"

namespace RichTextBridge {

namespace {

// Characters a run may not carry into the document: QTextCursor::insertText turns paragraph
// marks into new blocks and the frame and object marks into structure. A paragraph mark
// inside a run becomes a line break, so the run stays within its paragraph; the marks of
// frames and objects are left out.
QString DocumentText(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
            case u'\n':
            case u'\r':
            case QChar::ParagraphSeparator:
                out += QChar(CRichText::kLineBreak);
                break;
            case QChar::ObjectReplacementCharacter:
            case 0xFDD0:  // QTextBeginningOfFrame
            case 0xFDD1:  // QTextEndOfFrame
                break;
            default:
                out += c;
        }
    }
    return out;
}

// The text of a fragment of a block without the objects (images and the like) it holds.
QString ModelText(const QString& text) {
    QString out = text;
    out.remove(QChar::ObjectReplacementCharacter);
    out.remove(QChar(0xFDD0));
    out.remove(QChar(0xFDD1));
    return out;
}

Qt::Alignment ToAlignment(SParagraph::EAlign align) {
    switch (align) {
        case SParagraph::kCentre:
            return Qt::AlignHCenter;
        case SParagraph::kRight:
            return Qt::AlignRight;
        case SParagraph::kJustify:
            return Qt::AlignJustify;
        case SParagraph::kLeft:
            break;
    }
    return Qt::AlignLeft;
}

SParagraph::EAlign FromAlignment(Qt::Alignment alignment) {
    if (alignment & Qt::AlignJustify) return SParagraph::kJustify;
    if (alignment & Qt::AlignHCenter) return SParagraph::kCentre;
    if (alignment & Qt::AlignRight) return SParagraph::kRight;
    return SParagraph::kLeft;
}

QTextBlockFormat BlockFormat(const SParagraph& paragraph) {
    QTextBlockFormat format;
    format.setAlignment(ToAlignment(paragraph.align));
    return format;
}

// Inserts the paragraphs at the cursor: the first joins the cursor's block (taking its
// alignment when `alignFirst`), each further one starts a new block with its alignment.
// An empty paragraph keeps the format of the text before it for its caret.
void InsertParagraphs(QTextCursor& cursor, const CRichText& text, bool alignFirst) {
    const std::vector<SParagraph>& paragraphs = text.Paragraphs();
    for (std::size_t i = 0; i < paragraphs.size(); ++i) {
        const SParagraph& paragraph = paragraphs[i];
        if (i == 0) {
            if (alignFirst) cursor.setBlockFormat(BlockFormat(paragraph));
        } else if (paragraph.runs.empty()) {
            cursor.insertBlock(BlockFormat(paragraph));
        } else {
            cursor.insertBlock(BlockFormat(paragraph), ToCharFormat(paragraph.runs.front().format));
        }
        for (const STextRun& run : paragraph.runs) {
            const QTextCharFormat format = ToCharFormat(run.format);
            cursor.insertText(DocumentText(run.text), format);
            cursor.setCharFormat(format);
        }
    }
}

}  // namespace

QTextCharFormat ToCharFormat(const SCharFormat& format) {
    QTextCharFormat out;
    if (!format.family.isEmpty()) out.setFontFamilies(QStringList{format.family});
    if (format.charset != SCharFormat::kUnknownCharset)
        out.setProperty(kCharsetProperty, format.charset);
    out.setFontPointSize(format.PointSize());
    out.setFontWeight(format.bold ? QFont::Bold : QFont::Normal);
    out.setFontItalic(format.italic);
    out.setFontUnderline(format.underline);
    out.setFontStrikeOut(format.strikeOut);
    if (format.colour) {
        const std::uint32_t c = *format.colour;
        out.setForeground(QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)));
    } else {
        out.clearForeground();
    }
    return out;
}

SCharFormat FromCharFormat(const QTextCharFormat& format) {
    SCharFormat out;
    const QStringList families = format.fontFamilies().toStringList();
    if (!families.isEmpty()) out.family = families.front();
    if (format.hasProperty(kCharsetProperty)) {
        bool ok = false;
        const int charset = format.property(kCharsetProperty).toInt(&ok);
        if (ok) out.charset = charset;
    }
    if (format.hasProperty(QTextFormat::FontPointSize) && format.fontPointSize() > 0)
        out.halfPoints = qRound(format.fontPointSize() * 2);
    out.bold = format.fontWeight() >= QFont::DemiBold;
    out.italic = format.fontItalic();
    const QTextCharFormat::UnderlineStyle underline = format.underlineStyle();
    out.underline = underline != QTextCharFormat::NoUnderline &&
                    underline != QTextCharFormat::SpellCheckUnderline;
    out.strikeOut = format.fontStrikeOut();
    if (format.hasProperty(QTextFormat::ForegroundBrush) &&
        format.foreground().style() != Qt::NoBrush) {
        const QColor c = format.foreground().color();
        out.colour = std::uint32_t(c.red()) | (std::uint32_t(c.green()) << 8) |
                     (std::uint32_t(c.blue()) << 16);
    }
    return out;
}

SCharFormat ShownFormat(const QTextCharFormat& format, const QFont& font, const QColor& colour) {
    SCharFormat out = FromCharFormat(format);
    if (out.family.isEmpty()) out.family = font.families().value(0, font.family());
    if (!(format.hasProperty(QTextFormat::FontPointSize) && format.fontPointSize() > 0) &&
        font.pointSizeF() > 0)
        out.halfPoints = qRound(font.pointSizeF() * 2);
    if (!format.hasProperty(QTextFormat::FontWeight)) out.bold = font.weight() >= QFont::DemiBold;
    if (!format.hasProperty(QTextFormat::FontItalic)) out.italic = font.italic();
    if (!format.hasProperty(QTextFormat::TextUnderlineStyle)) out.underline = font.underline();
    if (!format.hasProperty(QTextFormat::FontStrikeOut)) out.strikeOut = font.strikeOut();
    if (!out.colour && colour.isValid())
        out.colour = std::uint32_t(colour.red()) | (std::uint32_t(colour.green()) << 8) |
                     (std::uint32_t(colour.blue()) << 16);
    return out;
}

void SetDocument(QTextDocument& document, const CRichText& text) {
    // As QTextDocument::setPlainText does: the new content is no step of the undo history.
    const bool undo = document.isUndoRedoEnabled();
    document.setUndoRedoEnabled(false);
    document.clear();
    QTextCursor cursor(&document);
    InsertParagraphs(cursor, text, true);
    document.setUndoRedoEnabled(undo);
    document.clearUndoRedoStacks();
}

namespace {

// The document's runs, each in the format `formatOf` makes of its character format.
template <typename FFormat>
CRichText Runs(const QTextDocument& document, const FFormat& formatOf) {
    CRichText text;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block != document.begin()) text.NewParagraph();
        text.SetLastAlignment(FromAlignment(block.blockFormat().alignment()));
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid() || fragment.charFormat().isImageFormat()) continue;
            text.Append(ModelText(fragment.text()), formatOf(fragment.charFormat()));
        }
    }
    return text;
}

// A selection as a document of its own.
void FillFrom(QTextDocument& document, const QTextDocumentFragment& fragment) {
    QTextCursor cursor(&document);
    cursor.insertFragment(fragment);
}

}  // namespace

CRichText FromDocument(const QTextDocument& document) { return Runs(document, FromCharFormat); }

CRichText FromFragment(const QTextDocumentFragment& fragment) {
    QTextDocument document;
    FillFrom(document, fragment);
    return FromDocument(document);
}

CRichText ShownText(const QTextDocument& document, const QColor& colour) {
    const QFont font = document.defaultFont();
    return Runs(document, [&](const QTextCharFormat& format) { return ShownFormat(format, font, colour); });
}

CRichText ShownText(const QTextDocumentFragment& fragment, const QFont& font, const QColor& colour) {
    QTextDocument document;
    document.setDefaultFont(font);
    FillFrom(document, fragment);
    return ShownText(document, colour);
}

void Insert(QTextCursor& cursor, const CRichText& text) {
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    // The first paragraph joins the block at the cursor; it brings its alignment only when
    // nothing else of that block remains, so that a paste into a line keeps the line's.
    InsertParagraphs(cursor, text, cursor.block().length() <= 1);
    cursor.endEditBlock();
}

QByteArray ToRtf(const QTextDocument& document) {
    return CRtfWriter::Write(FromDocument(document));
}

QByteArray ToRtf(const QTextDocumentFragment& fragment) {
    return CRtfWriter::Write(FromFragment(fragment));
}

QByteArray ShownRtf(const QTextDocument& document, const QColor& colour) {
    return CRtfWriter::Write(ShownText(document, colour));
}

QByteArray ShownRtf(const QTextDocumentFragment& fragment, const QFont& font, const QColor& colour) {
    return CRtfWriter::Write(ShownText(fragment, font, colour));
}

bool SetDocumentFromRtf(QTextDocument& document, const QByteArray& rtf) {
    const std::optional<CRichText> text = CRtfReader::Read(rtf);
    if (!text) return false;
    SetDocument(document, *text);
    return true;
}

bool InsertRtf(QTextCursor& cursor, const QByteArray& rtf) {
    const std::optional<CRichText> text = CRtfReader::Read(rtf);
    if (!text) return false;
    Insert(cursor, *text);
    return true;
}

}  // namespace RichTextBridge
