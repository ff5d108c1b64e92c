// RichTextBridge: maps the rich-text model (CRichText) to and from QTextDocument.
//
// The body editor keeps its text in a QTextDocument; the store keeps it as RTF read and
// written by the core (CRtfReader, CRtfWriter) over CRichText. This module is the one place
// where the two meet: face (with its Windows character set kept in a text-format property),
// size in half-points, bold, italic, underline, strike-out, colour (none = the document's
// default colour), paragraph alignment, line breaks within a paragraph (U+2028) and tabs.
// Formats the model does not know (images, tables, lists) are left out; their text is kept.
//
// A QTextDocument keeps in a fragment's format only what was set on it; the rest shows in the
// document's default font and the editor's text colour. What the body writes as RTF (its save
// and its copies) is the format each run shows, with those defaults merged in, so that the
// text reads back the same wherever it is opened.
//
// Contract on failure: mapping cannot fail. RTF that the reader refuses is answered with
// nothing by the RTF helpers, and the document is left as it was.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QTextCharFormat>
#include <optional>

#include "core/richtext/richtext.h"

class QTextCursor;
class QTextDocument;
class QTextDocumentFragment;

namespace RichTextBridge {

// The QTextCharFormat property that carries the Windows character set of a face.
constexpr int kCharsetProperty = QTextFormat::UserProperty + 1;

// The model's format as a QTextCharFormat (and back). A format without colour clears the
// foreground so the document's default colour shows. halfPoints maps to pointSize / 2.
QTextCharFormat ToCharFormat(const SCharFormat& format);
SCharFormat FromCharFormat(const QTextCharFormat& format);
// The format a text shows: what `format` leaves unset (face, size, weight, italic, underline,
// strike-out, colour) comes from `font` (the document's default font) and `colour` (the
// editor's text colour; an invalid colour leaves the model's automatic colour).
SCharFormat ShownFormat(const QTextCharFormat& format, const QFont& font, const QColor& colour);

// Replaces the whole document with `text` (its undo history is cleared).
void SetDocument(QTextDocument& document, const CRichText& text);
// The whole document, or the part a fragment holds (the selection of a copy).
CRichText FromDocument(const QTextDocument& document);
CRichText FromFragment(const QTextDocumentFragment& fragment);
// The same with every run in the format it shows (ShownFormat with the document's default
// font, or `font` for a fragment, and `colour`).
CRichText ShownText(const QTextDocument& document, const QColor& colour);
CRichText ShownText(const QTextDocumentFragment& fragment, const QFont& font, const QColor& colour);
// Inserts `text` at the cursor (replacing its selection) as one undoable step; paragraphs
// after the first become new blocks.
void Insert(QTextCursor& cursor, const CRichText& text);

// RTF of the whole document / of a fragment, by the core writer.
QByteArray ToRtf(const QTextDocument& document);
QByteArray ToRtf(const QTextDocumentFragment& fragment);
// RTF of what the document / a fragment shows (ShownText): what the body saves and copies.
QByteArray ShownRtf(const QTextDocument& document, const QColor& colour);
QByteArray ShownRtf(const QTextDocumentFragment& fragment, const QFont& font, const QColor& colour);
// Reads `rtf` with the core reader into the whole document; false (document untouched) when
// the reader refuses it.
[[nodiscard]] bool SetDocumentFromRtf(QTextDocument& document, const QByteArray& rtf);
// Reads `rtf` and inserts it at the cursor as one undoable step; false when refused.
[[nodiscard]] bool InsertRtf(QTextCursor& cursor, const QByteArray& rtf);

}  // namespace RichTextBridge
