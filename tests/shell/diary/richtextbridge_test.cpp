// The rich-text model to and from QTextDocument: every format through a document and back,
// RTF through the document, insertion as one undo step, fragments of a selection, and what
// the model leaves out (images, tables).
#include "shell/diary/richtextbridge.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextTable>

#include "core/richtext/rtfreader.h"
#include "core/richtext/rtfwriter.h"
#include "tests/core/richtext/rtftestsupport.h"

using namespace RichTextBridge;

namespace {

// Tests conversion between the CRichText model and QTextDocument. SetDocument writes a model into
// a document. FromDocument and FromFragment read it back, ToCharFormat, FromCharFormat and
// ShownFormat convert single formats, and the RTF entry points carry CRtfWriter output through a
// document and back through CRtfReader. Small builders make one-property SCharFormat values, and
// Body turns a list of paragraphs into a CRichText. Most cases compare Describe strings first, so
// a failure names the differing run, and then compare the models exactly. Insert and InsertRtf
// must each land as one undo step, and refused RTF must leave both the content and the undo
// history as they were.
QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

// A default SCharFormat has every property unset. The format tests show it becomes a
// QTextCharFormat with no foreground, no charset property and no font family.
SCharFormat Plain() { return {}; }

// Only the family and charset are set, and the rest keep their defaults, so each case differs from
// Plain in exactly what its builder names.
SCharFormat Face(const char* family, int charset) {
    SCharFormat f;
    f.family = Q(family);
    f.charset = charset;
    return f;
}

// The size is in half-points, so 21 is 10.5 pt and 144 is 72 pt.
SCharFormat Size(int halfPoints) {
    SCharFormat f;
    f.halfPoints = halfPoints;
    return f;
}

SCharFormat Bold() {
    SCharFormat f;
    f.bold = true;
    return f;
}

SCharFormat Italic() {
    SCharFormat f;
    f.italic = true;
    return f;
}

SCharFormat Underline() {
    SCharFormat f;
    f.underline = true;
    return f;
}

SCharFormat StrikeOut() {
    SCharFormat f;
    f.strikeOut = true;
    return f;
}

// The colour is packed as 0x00BBGGRR, so 0x000000FF is red and 0x00FF0000 is blue.
SCharFormat Colour(std::uint32_t bgr) {
    SCharFormat f;
    f.colour = bgr;
    return f;
}

// A body given as paragraphs of (text, format) runs, each paragraph with its alignment.
struct SPara {
    // A paragraph left at its default is left-aligned.
    SParagraph::EAlign align = SParagraph::kLeft;
    std::vector<std::pair<const char*, SCharFormat>> runs;
};
// NewParagraph is called only between entries, so n entries make n paragraphs and an empty list
// gives an empty CRichText. The alignment is set on the paragraph just opened, before its runs are
// appended. An entry with no runs leaves an empty paragraph.
CRichText Body(const std::vector<SPara>& paragraphs) {
    CRichText text;
    for (std::size_t i = 0; i < paragraphs.size(); ++i) {
        if (i > 0) text.NewParagraph();
        text.SetLastAlignment(paragraphs[i].align);
        for (const auto& [run, format] : paragraphs[i].runs) text.Append(Q(run), format);
    }
    return text;
}

}  // namespace

TEST(richTextBridge, EveryFormatComesBackThroughADocument) {
    // One format carrying every property at once, so a run that sets all of them must survive as
    // well as runs that set one each.
    SCharFormat all = Face("ＭＳ 明朝", SCharFormat::kShiftJisCharset);
    all.halfPoints = 21;
    all.bold = all.italic = all.underline = all.strikeOut = true;
    all.colour = 0x00336699;
    const struct {
        const char* name;
        CRichText body;
    } cases[] = {
        {"face and charset", Body({{SParagraph::kLeft,
                                    {{"明朝", Face("ＭＳ 明朝", 128)},
                                     {"Arial", Face("Arial", 0)},
                                     {"Meiryo", Face("Meiryo", SCharFormat::kUnknownCharset)},
                                     {"Symbol", Face("Symbol", 2)}}}})},
        {"sizes", Body({{SParagraph::kLeft,
                         {{"a", Size(24)}, {"b", Size(21)}, {"c", Size(9)}, {"d", Size(144)}}}})},
        {"styles", Body({{SParagraph::kLeft,
                          {{"b", Bold()},
                           {"i", Italic()},
                           {"u", Underline()},
                           {"s", StrikeOut()},
                           {"all", all},
                           {"none", Plain()}}}})},
        {"colours", Body({{SParagraph::kLeft,
                           {{"red", Colour(0x000000FF)},
                            {"auto", Plain()},
                            {"blue", Colour(0x00FF0000)},
                            {"black", Colour(0)},
                            {"white", Colour(0x00FFFFFF)}}}})},
        {"alignments", Body({{SParagraph::kLeft, {{"l", Plain()}}},
                             {SParagraph::kCentre, {{"c", Plain()}}},
                             {SParagraph::kRight, {{"r", Plain()}}},
                             {SParagraph::kJustify, {{"j", Plain()}}}})},
        {"line break and tab",
         Body({{SParagraph::kCentre, {{"一行目\u2028二行目\t列", Plain()}, {"\u2028", Bold()}}},
               {SParagraph::kLeft, {{"\t", Plain()}}}})},
        {"empty paragraphs", Body({{SParagraph::kLeft, {}},
                                   {SParagraph::kLeft, {{"a", Plain()}}},
                                   {SParagraph::kRight, {}},
                                   {SParagraph::kLeft, {}},
                                   {SParagraph::kLeft, {{"b", Italic()}}},
                                   {SParagraph::kLeft, {}}})},
        {"empty body", CRichText()},
        {"Japanese", Body({{SParagraph::kLeft,
                            {{"今日は晴れ。", Face("メイリオ", 128)},
                             {"ｶﾀｶﾅ　全角空白", Bold()},
                             {"𠮷野家", Colour(0x0000FF00)}}}})},
    };
    // QTextDocument always holds at least one block. The block count check therefore passes for
    // the empty body only if an empty CRichText reports one paragraph. Describe is compared before
    // exact equality so that a failure shows which run differs.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTextDocument document;
        SetDocument(document, c.body);
        EXPECT_EQ(document.blockCount(), qsizetype(c.body.Paragraphs().size()));
        EXPECT_EQ(document.toPlainText(), c.body.PlainText());
        EXPECT_EQ(Describe(FromDocument(document)), Describe(c.body));
        EXPECT_EQ(FromDocument(document), c.body);
    }
}

TEST(richTextBridge, FormatsAreWhatTheDocumentShows) {
    SCharFormat f = Face("Meiryo", 128);
    f.halfPoints = 21;
    f.bold = true;
    f.colour = 0x00336699;  // blue 0x33, green 0x66, red 0x99
    // Here 21 half-points become 10.5 pt and the bold flag becomes QFont::Bold. The packed
    // 0x00336699 unpacks to red 0x99, green 0x66, blue 0x33. The charset travels in the custom
    // kCharsetProperty, since QTextCharFormat has no charset of its own.
    const QTextCharFormat out = ToCharFormat(f);
    EXPECT_EQ(out.fontFamilies().toStringList(), QStringList{QStringLiteral("Meiryo")});
    EXPECT_EQ(out.property(kCharsetProperty).toInt(), 128);
    EXPECT_DOUBLE_EQ(out.fontPointSize(), 10.5);
    EXPECT_EQ(out.fontWeight(), QFont::Bold);
    EXPECT_EQ(out.foreground().color(), QColor(0x99, 0x66, 0x33));

    // No colour: no foreground of its own, so the document's default colour shows.
    const QTextCharFormat automatic = ToCharFormat(Plain());
    // The charset property and the family list stay absent too, so the document's defaults supply
    // them.
    EXPECT_FALSE(automatic.hasProperty(QTextFormat::ForegroundBrush));
    EXPECT_FALSE(automatic.hasProperty(kCharsetProperty));
    EXPECT_TRUE(automatic.fontFamilies().toStringList().isEmpty());

    QTextDocument document;
    // Each paragraph's alignment becomes its block's format. The check masks with
    // AlignHorizontal_Mask, so vertical flags in the alignment do not matter.
    SetDocument(document, Body({{SParagraph::kCentre, {{"x", f}}},
                                {SParagraph::kJustify, {{"y", Plain()}}}}));
    EXPECT_EQ(document.begin().blockFormat().alignment() & Qt::AlignHorizontal_Mask,
              Qt::AlignHCenter);
    EXPECT_EQ(document.begin().next().blockFormat().alignment() & Qt::AlignHorizontal_Mask,
              Qt::AlignJustify);
}

// Each case starts from an empty QTextCharFormat. It sets a property the way other code might,
// then checks which model format FromCharFormat picks as the nearest.
TEST(richTextBridge, FormatsFromOtherSourcesReadAsTheNearestModelFormat) {
    using Set = void (*)(QTextCharFormat&);
    const struct {
        const char* name;
        Set set;
        SCharFormat expected;
    } cases[] = {
        {"nothing set", [](QTextCharFormat&) {}, Plain()},
        {"point size 10.4 rounds to 21 half-points",
         [](QTextCharFormat& f) { f.setFontPointSize(10.4); }, Size(21)},
        {"point size 36", [](QTextCharFormat& f) { f.setFontPointSize(36); }, Size(72)},
        {"medium weight is not bold", [](QTextCharFormat& f) { f.setFontWeight(QFont::Medium); },
         Plain()},
        {"demi-bold is bold", [](QTextCharFormat& f) { f.setFontWeight(QFont::DemiBold); }, Bold()},
        {"black is bold", [](QTextCharFormat& f) { f.setFontWeight(QFont::Black); }, Bold()},
        {"a wave underline is an underline",
         [](QTextCharFormat& f) { f.setUnderlineStyle(QTextCharFormat::WaveUnderline); },
         Underline()},
        {"a spell-check mark is no underline",
         [](QTextCharFormat& f) { f.setUnderlineStyle(QTextCharFormat::SpellCheckUnderline); },
         Plain()},
        {"colour as 0x00BBGGRR",
         [](QTextCharFormat& f) { f.setForeground(QColor(0x12, 0x34, 0x56)); }, Colour(0x00563412)},
        {"a brush without colour is automatic",
         [](QTextCharFormat& f) { f.setForeground(QBrush(Qt::NoBrush)); }, Plain()},
        {"the first of several families",
         [](QTextCharFormat& f) {
             f.setFontFamilies(QStringList{QStringLiteral("Meiryo"), QStringLiteral("Arial")});
             f.setProperty(kCharsetProperty, 128);
         },
         Face("Meiryo", 128)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTextCharFormat format;
        // Only what the lambda sets is present, so unset properties read as the Plain defaults.
        c.set(format);
        EXPECT_EQ(FromCharFormat(format), c.expected);
    }
}

// What a run shows: the properties its own format leaves unset come from the document's
// default font and the editor's text colour; what it sets stays.
TEST(richTextBridge, ShownFormatsTakeWhatTheRunLeavesUnsetFromTheDefaults) {
    // The default font sets every property a run can leave unset, so a bare run shows all of them.
    // 8.5 pt becomes 17 half-points, and the text colour (0x12, 0x34, 0x56) packs to 0x00563412.
    QFont font(QStringLiteral("Meiryo"));
    font.setPointSizeF(8.5);
    font.setWeight(QFont::Bold);
    font.setItalic(true);
    font.setUnderline(true);
    font.setStrikeOut(true);
    const QColor text(0x12, 0x34, 0x56);
    // With no charset property of its own, the run shows kUnknownCharset, even over the Meiryo
    // default font.
    SCharFormat defaults = Face("Meiryo", SCharFormat::kUnknownCharset);
    defaults.halfPoints = 17;
    defaults.bold = defaults.italic = defaults.underline = defaults.strikeOut = true;
    defaults.colour = 0x00563412;

    using Set = void (*)(QTextCharFormat&);
    const struct {
        const char* name;
        Set set;
        SCharFormat expected;
    } cases[] = {
        {"nothing set", [](QTextCharFormat&) {}, defaults},
        {"own face with its charset and size",
         [](QTextCharFormat& f) {
             f.setFontFamilies(QStringList{QStringLiteral("Arial")});
             f.setProperty(kCharsetProperty, 0);
             // 20 pt becomes 40 half-points in the expected format.
             f.setFontPointSize(20);
         },
         [&] {
             SCharFormat e = defaults;
             e.family = QStringLiteral("Arial");
             e.charset = 0;
             e.halfPoints = 40;
             return e;
         }()},
        {"styles switched off",
         [](QTextCharFormat& f) {
             // Explicit off values override the defaults' on values, so a property set to false
             // differs from one left unset.
             f.setFontWeight(QFont::Normal);
             f.setFontItalic(false);
             f.setFontUnderline(false);
             f.setFontStrikeOut(false);
         },
         [&] {
             SCharFormat e = defaults;
             e.bold = e.italic = e.underline = e.strikeOut = false;
             return e;
         }()},
        {"own colour", [](QTextCharFormat& f) { f.setForeground(QColor(255, 0, 0)); },
         [&] {
             SCharFormat e = defaults;
             e.colour = 0x000000FF;
             return e;
         }()},
        {"a brush without colour shows the text colour",
         [](QTextCharFormat& f) { f.setForeground(QBrush(Qt::NoBrush)); }, defaults},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTextCharFormat format;
        c.set(format);
        EXPECT_EQ(ShownFormat(format, font, text), c.expected);
    }
    // Without a text colour the colour stays automatic.
    EXPECT_EQ(ShownFormat(QTextCharFormat(), font, QColor()).colour, std::nullopt);

    // A document and a selection of it, every run as it shows.
    QTextDocument document;
    document.setDefaultFont(font);
    QTextCursor cursor(&document);
    // The first run has no format of its own. The second carries ToCharFormat's Arial with charset
    // 0.
    cursor.insertText(QStringLiteral("default "));
    cursor.insertText(QStringLiteral("own"), ToCharFormat(Face("Arial", 0)));
    SCharFormat arial = Face("Arial", 0);  // ToCharFormat sets every property but the colour
    // The Arial run sets no colour, so the shown colour comes from the text colour.
    arial.colour = defaults.colour;
    const CRichText shown = Body({{SParagraph::kLeft, {{"default ", defaults}, {"own", arial}}}});
    EXPECT_EQ(Describe(ShownText(document, text)), Describe(shown));
    // ShownRtf writes what the runs show, so reading it back yields explicit formats rather than
    // unset ones.
    const std::optional<CRichText> back = CRtfReader::Read(ShownRtf(document, text));
    ASSERT_TRUE(back.has_value());
    SCharFormat written = defaults;  // the writer names Meiryo's character set
    written.charset = SCharFormat::kShiftJisCharset;
    EXPECT_EQ(Describe(*back), Describe(Body({{SParagraph::kLeft, {{"default ", written}, {"own", arial}}}})));
    // "default " covers positions 0 to 8. Selecting 4 to 10 takes "ult " from it and "ow" from
    // "own".
    cursor.setPosition(4);
    cursor.setPosition(10, QTextCursor::KeepAnchor);
    EXPECT_EQ(Describe(ShownText(cursor.selection(), font, text)),
              Describe(Body({{SParagraph::kLeft, {{"ult ", defaults}, {"ow", arial}}}})));
}

TEST(richTextBridge, SetDocumentReplacesEverythingAndClearsTheUndoHistory) {
    QTextDocument document;
    const QFont editorFont(QStringLiteral("Meiryo"), 17);
    document.setDefaultFont(editorFont);
    QTextCursor cursor(&document);
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    // Two undoable edits, a centred bold line and a second block, give SetDocument a history and
    // old formats to clear.
    cursor.setBlockFormat(centred);
    cursor.insertText(QStringLiteral("old text"), ToCharFormat(Bold()));
    cursor.insertBlock();
    cursor.insertText(QStringLiteral("second"));
    ASSERT_TRUE(document.isUndoAvailable());

    const CRichText body = Body({{SParagraph::kLeft, {{"新しい本文", Plain()}}}});
    SetDocument(document, body);
    // Loading a body is not an undoable step, and it leaves no redo either.
    EXPECT_FALSE(document.isUndoAvailable());
    EXPECT_FALSE(document.isRedoAvailable());
    EXPECT_EQ(FromDocument(document), body);
    EXPECT_EQ(document.defaultFont(), editorFont);  // the editor's settings stay
    // Undo still works for what is typed afterwards.
    QTextCursor typing(&document);
    // Typing after the load is recorded as usual. Undoing it returns exactly the loaded body, so
    // the load is the start of the history.
    typing.movePosition(QTextCursor::End);
    typing.insertText(QStringLiteral("!"));
    EXPECT_TRUE(document.isUndoAvailable());
    document.undo();
    EXPECT_EQ(FromDocument(document), body);
}

TEST(richTextBridge, RtfComesBackThroughTheDocument) {
    SCharFormat title = Face("ＭＳ ゴシック", 128);
    title.halfPoints = 32;
    title.bold = true;
    title.colour = 0x000000C0;
    SCharFormat body = Face("Times New Roman", 0);
    body.underline = true;
    SCharFormat quote = Face("ＭＳ 明朝", 128);
    quote.italic = true;
    quote.strikeOut = true;
    // The body mixes a centred title, an empty paragraph, a tab, a line separator and a
    // right-aligned paragraph. It also has braces and a backslash, which RTF treats as control
    // characters and which the writer must escape.
    const CRichText text = Body({{SParagraph::kCentre, {{"日記の題", title}}},
                                 {SParagraph::kLeft, {}},
                                 {SParagraph::kLeft,
                                  {{"English\tand ", body},
                                   {"日本語\u2028次の行", quote},
                                   {" {braces} \\", Face("Arial", 0)}}},
                                 {SParagraph::kRight, {{"終わり", Face("ＭＳ 明朝", 128)}}}});

    QTextDocument document;
    // SetDocumentFromRtf returns true when the reader accepts the RTF.
    ASSERT_TRUE(SetDocumentFromRtf(document, CRtfWriter::Write(text)));
    EXPECT_EQ(Describe(FromDocument(document)), Describe(text));

    // The document's RTF must read back as the same model, closing the loop CRtfWriter, document,
    // ToRtf, CRtfReader.
    const std::optional<CRichText> back = CRtfReader::Read(ToRtf(document));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(Describe(*back), Describe(text));
}

TEST(richTextBridge, InsertReplacesTheSelectionInOneUndoStep) {
    const CRichText before = Body({{SParagraph::kLeft, {{"Hello ", Plain()}, {"world", Italic()}}},
                                   {SParagraph::kLeft, {{"last line", Plain()}}}});
    const CRichText inserted = Body({{SParagraph::kRight, {{"新しい", Bold()}}},
                                     {SParagraph::kCentre, {{"段落", Colour(0xFF)}}},
                                     {SParagraph::kLeft, {{"三つ目", Plain()}}}});
    QTextDocument document;
    SetDocument(document, before);
    QTextCursor cursor(&document);
    // Positions 6 to 11 of "Hello world" are "world".
    cursor.setPosition(6);
    cursor.setPosition(11, QTextCursor::KeepAnchor);
    ASSERT_EQ(cursor.selectedText(), QStringLiteral("world"));

    // The three inserted paragraphs split the current line. The selection is replaced, and "last
    // line" follows the third inserted paragraph.
    Insert(cursor, inserted);
    // The first paragraph joins "Hello " and keeps its line's alignment; the others are new
    // blocks; the rest of the old line stays after the inserted text.
    const CRichText after = Body({{SParagraph::kLeft, {{"Hello ", Plain()}, {"新しい", Bold()}}},
                                  {SParagraph::kCentre, {{"段落", Colour(0xFF)}}},
                                  {SParagraph::kLeft, {{"三つ目", Plain()}}},
                                  {SParagraph::kLeft, {{"last line", Plain()}}}});
    EXPECT_EQ(Describe(FromDocument(document)), Describe(after));
    // The cursor ends just after the inserted text. That is 6 + 3 + 1 + 2 + 1 + 3 = 16, with each
    // block break counting as one character.
    EXPECT_EQ(cursor.position(), QStringLiteral("Hello 新しい\n段落\n三つ目").size());

    ASSERT_TRUE(document.isUndoAvailable());
    document.undo();
    EXPECT_EQ(Describe(FromDocument(document)), Describe(before));
    EXPECT_FALSE(document.isUndoAvailable());  // it was a single step
    // Redo brings back the whole insertion, not one paragraph of it.
    document.redo();
    EXPECT_EQ(Describe(FromDocument(document)), Describe(after));
}

TEST(richTextBridge, InsertIntoAnEmptyLineBringsTheFirstAlignment) {
    QTextDocument document;
    SetDocument(document, Body({{SParagraph::kLeft, {{"a", Plain()}}}, {SParagraph::kLeft, {}}}));
    QTextCursor cursor(&document);
    // End is inside the empty second paragraph. Inserting there lets the first inserted paragraph
    // take over that block with its centre alignment, whereas a non-empty line keeps its own.
    cursor.movePosition(QTextCursor::End);
    Insert(cursor, Body({{SParagraph::kCentre, {{"centred", Plain()}}}}));
    EXPECT_EQ(Describe(FromDocument(document)),
              Describe(Body({{SParagraph::kLeft, {{"a", Plain()}}},
                             {SParagraph::kCentre, {{"centred", Plain()}}}})));
}

TEST(richTextBridge, InsertKeepsParagraphMarksOfARunWithinItsParagraph) {
    // A run that carries a paragraph mark or an object mark must not make blocks or objects.
    CRichText odd;
    // A single run holding \n, \r, U+2029 and U+FFFC.
    odd.Append(QStringLiteral("a\nb\rc") + QChar(QChar::ParagraphSeparator) + u'd' +
                   QChar(QChar::ObjectReplacementCharacter) + u'e',
               Plain());
    QTextDocument document;
    QTextCursor cursor(&document);
    Insert(cursor, odd);
    // None of the marks opens a new block.
    EXPECT_EQ(document.blockCount(), 1);
    // Describe shows the three paragraph marks as ↵ and drops the object mark, leaving "de"
    // joined.
    EXPECT_EQ(Describe(FromDocument(document)), QStringLiteral("[,-1,24]a↵b↵c↵de"));
}

TEST(richTextBridge, FragmentOfASelectionGivesJustTheSelectedRuns) {
    // The plain text is "abcdef", "ghijkl", "mno". Block breaks sit at positions 6 and 13, so 4 to
    // 9 gives "ef" and "gh" across the first break.
    const CRichText body = Body({{SParagraph::kLeft, {{"abc", Plain()}, {"def", Bold()}}},
                                 {SParagraph::kLeft, {{"ghi", Italic()}, {"jkl", Underline()}}},
                                 {SParagraph::kLeft, {{"mno", Plain()}}}});
    QTextDocument document;
    SetDocument(document, body);
    struct {
        int from, to;
        CRichText expected;
    } const cases[] = {
        {1, 5, Body({{SParagraph::kLeft, {{"bc", Plain()}, {"de", Bold()}}}})},
        {4, 9,
         Body({{SParagraph::kLeft, {{"ef", Bold()}}}, {SParagraph::kLeft, {{"gh", Italic()}}}})},
        {7, 10, Body({{SParagraph::kLeft, {{"ghi", Italic()}}}})},
        {3, 6, Body({{SParagraph::kLeft, {{"def", Bold()}}}})},
        {5, 15,
         Body({{SParagraph::kLeft, {{"f", Bold()}}},
               {SParagraph::kLeft, {{"ghi", Italic()}, {"jkl", Underline()}}},
               {SParagraph::kLeft, {{"m", Plain()}}}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << ".." << c.to);
        QTextCursor cursor(&document);
        cursor.setPosition(c.from);
        cursor.setPosition(c.to, QTextCursor::KeepAnchor);
        const QTextDocumentFragment fragment = cursor.selection();
        EXPECT_EQ(Describe(FromFragment(fragment)), Describe(c.expected));
        // Only the plain text of the fragment's RTF is checked, not its formats.
        const std::optional<CRichText> rtf = CRtfReader::Read(ToRtf(fragment));
        ASSERT_TRUE(rtf.has_value());
        EXPECT_EQ(rtf->PlainText(), c.expected.PlainText());
    }
}

TEST(richTextBridge, RefusedRtfLeavesTheDocumentAsItWas) {
    const CRichText body = Body({{SParagraph::kCentre, {{"keep me", Bold()}}}});
    // These are text that is not RTF, an empty array, and an unclosed group. Each is first
    // asserted to be refused by the reader itself.
    const QByteArray refused[] = {
        QByteArray("plain text, not RTF"),
        QByteArray(),
        QByteArray("{\\rtf1\\ansi never closed"),
    };
    for (const QByteArray& rtf : refused) {
        SCOPED_TRACE(rtf.constData());
        ASSERT_FALSE(CRtfReader::Read(rtf).has_value());
        QTextDocument document;
        // A fresh document per case, so one refusal cannot affect the next.
        SetDocument(document, body);
        QTextCursor cursor(&document);
        // The cursor is at the start, so the text becomes " typedkeep me".
        cursor.insertText(QStringLiteral(" typed"));  // one undo step to keep
        const CRichText before = FromDocument(document);
        // The number of undo steps is recorded so a refused load can be shown to add or drop none.
        const int undoSteps = document.availableUndoSteps();

        EXPECT_FALSE(SetDocumentFromRtf(document, rtf));
        EXPECT_EQ(FromDocument(document), before);
        EXPECT_EQ(document.availableUndoSteps(), undoSteps);

        cursor.setPosition(0);
        cursor.setPosition(4, QTextCursor::KeepAnchor);
        // A refused paste must leave both the text and the cursor's selection in place. Positions
        // 0 to 4 are " typ".
        EXPECT_FALSE(InsertRtf(cursor, rtf));
        EXPECT_EQ(FromDocument(document), before);
        EXPECT_EQ(cursor.selectedText(), QStringLiteral(" typ"));
        EXPECT_EQ(document.availableUndoSteps(), undoSteps);
    }
}

TEST(richTextBridge, InsertRtfIsOneUndoStep) {
    const CRichText pasted = Body({{SParagraph::kLeft, {{"貼り付け", Bold()}}},
                                   {SParagraph::kLeft, {{"二段落目", Plain()}}}});
    QTextDocument document;
    SetDocument(document, Body({{SParagraph::kLeft, {{"ab", Plain()}}}}));
    QTextCursor cursor(&document);
    // The cursor sits between "a" and "b", so the two pasted paragraphs split "ab" around
    // themselves.
    cursor.setPosition(1);
    ASSERT_TRUE(InsertRtf(cursor, CRtfWriter::Write(pasted)));
    EXPECT_EQ(document.toPlainText(), Q("a貼り付け\n二段落目b"));
    document.undo();
    EXPECT_EQ(document.toPlainText(), QStringLiteral("ab"));
    EXPECT_FALSE(document.isUndoAvailable());  // it was a single step
}

TEST(richTextBridge, ImagesAndTablesAreLeftOutTheirTextKept) {
    QTextDocument document;
    QTextCursor cursor(&document);
    cursor.insertText(QStringLiteral("before"));
    // A 4×4 image is registered as the resource "img". insertImage then puts an object mark in the
    // text.
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    document.addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("img")), image);
    cursor.insertImage(QStringLiteral("img"));
    cursor.insertText(QStringLiteral("after"));
    QTextTable* table = cursor.insertTable(1, 2);
    table->cellAt(0, 0).firstCursorPosition().insertText(QStringLiteral("cell1"));
    table->cellAt(0, 1).firstCursorPosition().insertText(QStringLiteral("cell2"));
    // The document's own plain text holds the object mark, so its absence below comes from
    // FromDocument.
    ASSERT_TRUE(document.toPlainText().contains(QChar(QChar::ObjectReplacementCharacter)));

    const CRichText text = FromDocument(document);
    const QString plain = text.PlainText();
    EXPECT_FALSE(plain.contains(QChar(QChar::ObjectReplacementCharacter)));
    EXPECT_FALSE(plain.contains(QChar(0xFDD0)));
    EXPECT_FALSE(plain.contains(QChar(0xFDD1)));
    // The image is dropped with nothing in its place, joining "before" and "after".
    EXPECT_TRUE(plain.startsWith(QStringLiteral("beforeafter"))) << qPrintable(plain);
    EXPECT_TRUE(plain.contains(QStringLiteral("cell1"))) << qPrintable(plain);
    EXPECT_TRUE(plain.contains(QStringLiteral("cell2"))) << qPrintable(plain);
    // The image sits between two runs of one format, which join into one.
    EXPECT_EQ(text.Paragraphs().front().runs.size(), 1u);
}
