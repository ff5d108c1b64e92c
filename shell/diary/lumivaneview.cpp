/*
 * The editable body of a diary window: a QTextEdit that loads and returns the entry body as RTF or
 * plain text, shows it in the settings' body font and colours, and turns pastes, drops, keys and
 * double clicks into edits or signals. SetBodyRtf and SetBodyText raise m_loading while they fill
 * the document, and InitialUpdate sets m_ready, so bodyChanged reports only later user changes.
 * Every paste or drop is classified by PasteKind; pictures, attachments and files are handed out
 * as signals for the owner to attach, and only text is inserted here. Formatting commands build a
 * partial character format and merge it through ApplyFormat, which refuses in plain-text mode and
 * in a read-only store.
 */
#include "shell/diary/lumivaneview.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QtEndian>
#include <array>
#include <optional>
#include <vector>

#include "core/resources/commandids.h"
#include "core/resources/stringids.h"
#include "core/settings/appsettings.h"
#include "shell/common/attachmentwork.h"
#include "shell/common/commandtable.h"
#include "shell/common/dialogcontrols.h"
#include "shell/common/menubuilder.h"
#include "shell/common/commandrouter.h"
#include "shell/common/diarycontext.h"
#include "shell/diary/richtextbridge.h"
#include "core/resources/stringtable.h"
#include "core/store/uiport.h"

namespace {

// The settings' fontBold value that counts as normal; any other value, lighter or heavier, makes
// the body bold.
constexpr int kNormalWeight = 400;

// The body's context menu in this order, handed to CMenuBuilder::AddPopupItems; commands the view
// does not run itself go to the command router.
constexpr int kContextMenu[] = {CmdId::EditUndo, 0, CmdId::EditCut, CmdId::EditCopy, CmdId::EditPaste, CmdId::EditSelectAll, 0,
                                CmdId::InsertSeparator, CmdId::InsertShortSeparator, CmdId::AttachFile, CmdId::CopyDiaryLink,
                                CmdId::SidebarToEntry, 0, CmdId::SearchGoogle};

// Unpacks a colour int with red in the low byte, green in the next and blue in the third; the top
// byte is ignored. For example, 0x0000FF gives pure red and 0xFF0000 pure blue.
QColor FromColorRef(int c) {
    const auto v = std::uint32_t(c);
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

// The body font of the settings (FONT/*) as a character format.
QTextCharFormat BodyCharFormat(const CAppSettings& s) {
    QTextCharFormat f;
    f.setFontFamilies(QStringList{s.fontName});
    // fontHeight is in tenths of a point, so 105 becomes 10.5 pt; zero or less leaves the size
    // unset.
    if (s.fontHeight > 0) f.setFontPointSize(s.fontHeight / 10.0);
    f.setFontWeight(s.fontBold != kNormalWeight ? QFont::Bold : QFont::Normal);
    f.setFontItalic(s.fontItalic != 0);
    f.setFontUnderline(s.fontUnderline != 0);
    f.setFontStrikeOut(s.fontStrikeOut != 0);
    f.setForeground(FromColorRef(s.fontColor));
    return f;
}

// The same settings as BodyCharFormat, as the document's default font; colour is not part of a
// QFont and goes to the palette instead.
QFont BodyFont(const CAppSettings& s) {
    QFont font(s.fontName);
    if (s.fontHeight > 0) font.setPointSizeF(s.fontHeight / 10.0);
    font.setWeight(s.fontBold != kNormalWeight ? QFont::Bold : QFont::Normal);
    font.setItalic(s.fontItalic != 0);
    font.setUnderline(s.fontUnderline != 0);
    font.setStrikeOut(s.fontStrikeOut != 0);
    return font;
}

// Paragraph and line separators of a selection as '\n'.
QString WithNewlines(QString text) {
    // Qt's selectedText separates paragraphs with U+2029 and soft breaks with U+2028; the
    // clipboard and search need plain newlines.
    text.replace(QChar::ParagraphSeparator, u'\n');
    text.replace(QChar::LineSeparator, u'\n');
    return text;
}

// The attachments named by our internal format (dragged from the day list, copied or
// dragged from a picture pane).
std::vector<AttachmentWork::SAttachmentRef> InternalAttachments(const QMimeData* source) {
    // Used both to classify a paste and to read its payload again in insertFromMimeData.
    return AttachmentWork::ParseInternalFormat(source->data(QString::fromLatin1(CLumivaneView::kInternalFormatMime)));
}

// Only URLs that name local files; an empty list when there are no URLs at all.
QStringList LocalFiles(const QMimeData* source) {
    QStringList paths;
    if (!source->hasUrls()) return paths;
    for (const QUrl& url : source->urls())
        if (url.isLocalFile()) paths.push_back(url.toLocalFile());
    return paths;
}

// What a paste or drop of `source` does, in order of preference.
enum class EPaste { kNothing, kPicture, kInternal, kFiles, kRtf, kText };

// The first matching kind wins: a bare picture, our attachment references, local files, our RTF
// (only outside plain-text mode), then text. A null source is kNothing.
EPaste PasteKind(const QMimeData* source, bool plainTextMode) {
    if (!source) return EPaste::kNothing;
    // A picture that also carries text falls through to the later kinds, so its text or files are
    // used instead.
    if (source->hasImage() && !source->hasText()) return EPaste::kPicture;
    if (!InternalAttachments(source).empty()) return EPaste::kInternal;
    if (!LocalFiles(source).isEmpty()) return EPaste::kFiles;
    if (!plainTextMode && source->hasFormat(QString::fromLatin1(CLumivaneView::kLumivaneFormatMime)))
        return EPaste::kRtf;
    if (source->hasText()) return EPaste::kText;
    return EPaste::kNothing;
}

// A web address a double click may hand to the desktop: an absolute http or https address
// with a host. Anything else (another scheme that merely starts with "http") would reach
// whatever handler the desktop has for it.
std::optional<QUrl> SafeWebUrl(const QString& word) {
    // StrictMode rejects malformed input; an address without a host (such as "http:foo") fails
    // here before the scheme is looked at.
    const QUrl url(word, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme != u"http" && scheme != u"https") return std::nullopt;
    return url;
}

// The keypad flag is dropped so Ctrl with a keypad key compares the same as with the main
// keyboard.
Qt::KeyboardModifiers Mods(const QKeyEvent* e) { return e->modifiers() & ~Qt::KeypadModifier; }

bool IsControlP(const QKeyEvent* e) { return Mods(e) == Qt::ControlModifier && e->key() == Qt::Key_P; }

// Keys that would format the text; swallowed in plain-text mode.
bool IsFormattingKey(const QKeyEvent* e) {
    // Exact modifier sets: Ctrl+Alt+B, for example, matches neither switch and is not swallowed.
    const Qt::KeyboardModifiers mods = Mods(e);
    if (mods == Qt::ControlModifier) {
        switch (e->key()) {
            case Qt::Key_B:
            case Qt::Key_I:
            case Qt::Key_U:
            case Qt::Key_E:
            case Qt::Key_J:
            case Qt::Key_R:
            case Qt::Key_L:
            case Qt::Key_Delete:
                return true;
            default:
                return false;
        }
    }
    if (mods == (Qt::ControlModifier | Qt::ShiftModifier)) {
        switch (e->key()) {
            case Qt::Key_Plus:
            case Qt::Key_Period:
            case Qt::Key_Comma:
            case Qt::Key_Greater:  // Shift+period on some layouts
            case Qt::Key_Less:     // Shift+comma on some layouts
                return true;
            default:
                return false;
        }
    }
    return false;
}

}  // namespace

CLumivaneView::CLumivaneView(CDiaryContext& context, CCommandRouter& router, QWidget* parent)
    : QTextEdit(parent), m_context(context), m_router(router) {
    setLineWrapMode(QTextEdit::WidgetWidth);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAcceptRichText(true);
    const CAppSettings& s = context.Settings();
    document()->setDefaultFont(BodyFont(s));
    // Text without a colour of its own shows in the body colour.
    QPalette palette = this->palette();
    palette.setColor(QPalette::Text, FromColorRef(s.fontColor));
    setPalette(palette);
    setCurrentCharFormat(BodyCharFormat(s));
    // openUrl is a replaceable member used by WebSearch and ActivateLinkAtCaret; by default it
    // hands the address to the desktop.
    openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    // Nothing is reported before InitialUpdate or while a body is being loaded; a change with
    // nothing removed or added is ignored, while a format change (equal non-zero counts) still
    // counts.
    connect(document(), &QTextDocument::contentsChange, this, [this](int, int removed, int added) {
        if (m_ready && !m_loading && (removed != 0 || added != 0)) emit bodyChanged();
    });
}

CLumivaneView::~CLumivaneView() = default;

void CLumivaneView::SetDate(int year, int month, int day) {
    m_year = year;
    m_month = month;
    m_day = day;
}

void CLumivaneView::ApplyBackColour() {
    const CAppSettings& s = m_context.Settings();
    QPalette palette = this->palette();
    // With mainWindowColorSpecify 1 the settings colour; otherwise the application's base colour
    // for this widget, which undoes an earlier custom colour.
    palette.setColor(QPalette::Base, s.mainWindowColorSpecify == 1 ? FromColorRef(s.mainWindowBackColor)
                                                                   : QApplication::palette(this).color(QPalette::Base));
    setPalette(palette);
    // The viewport paints the text background, so it needs the palette too and a repaint to show
    // it at once.
    viewport()->setPalette(palette);
    viewport()->update();
}

void CLumivaneView::InitialUpdate() {
    const CAppSettings& s = m_context.Settings();
    if (s.mainWindowColorSpecify == 1) ApplyBackColour();
    const bool readOnly = m_context.IsReadOnlyStore();
    setReadOnly(readOnly);
    setAcceptDrops(!readOnly);
    // The undo history is cleared so the first undo cannot remove the loaded text; m_ready is set
    // last so the load itself is never reported.
    document()->clearUndoRedoStacks();
    document()->setModified(false);
    m_ready = true;
}

bool CLumivaneView::SetBodyRtf(const QByteArray& rtf) {
    // m_loading keeps contentsChange from emitting bodyChanged for the whole load; the result
    // tells whether the RTF was read, and on failure the body is left empty.
    m_loading = true;
    const bool read = RichTextBridge::SetDocumentFromRtf(*document(), rtf);
    if (!read) document()->clear();
    // Reset after every load so text without a font of its own shows in the settings' font.
    document()->setDefaultFont(BodyFont(m_context.Settings()));
    document()->clearUndoRedoStacks();
    document()->setModified(false);
    QTextCursor start(document());
    setTextCursor(start);
    // An empty body gets the body format as typing format, so the first typed characters look like
    // the settings.
    if (document()->isEmpty()) setCurrentCharFormat(BodyCharFormat(m_context.Settings()));
    m_loading = false;
    return read;
}

void CLumivaneView::SetBodyText(const QString& text) {
    QString lines = text;
    // CRLF first, then lone CR: "a\r\nb" becomes "a\nb"; the other order would give "a\n\nb".
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    lines.replace(u'\r', u'\n');
    const QTextCharFormat format = BodyCharFormat(m_context.Settings());
    m_loading = true;
    document()->setDefaultFont(BodyFont(m_context.Settings()));
    // setPlainText gives the whole text the current format.
    setCurrentCharFormat(format);
    setPlainText(lines);
    QTextCursor all(document());
    all.select(QTextCursor::Document);
    // The whole text gets the body format once more, so no character keeps a format from before
    // the load.
    all.setCharFormat(format);
    document()->clearUndoRedoStacks();
    document()->setModified(false);
    setTextCursor(QTextCursor(document()));
    // Moving the caret to the start can change the typing format, so the body format is set again
    // last.
    setCurrentCharFormat(format);
    m_loading = false;
}

// The palette's text colour is passed for text without a colour of its own.
QByteArray CLumivaneView::BodyRtf() const { return RichTextBridge::ShownRtf(*document(), TextColour()); }

QColor CLumivaneView::TextColour() const { return palette().color(QPalette::Text); }

QString CLumivaneView::BodyText() const {
    // Returns CRLF line ends, the mirror of SetBodyText: "a\nb" becomes "a\r\nb".
    QString text = WithNewlines(toPlainText());
    text.replace(u'\n', QStringLiteral("\r\n"));
    return text;
}

void CLumivaneView::InsertSeparator(bool longLine) {
    // Both the widget's read-only state and the store's are checked, as in every editing command
    // below.
    if (isReadOnly() || m_context.IsReadOnlyStore()) return;
    const CAppSettings& s = m_context.Settings();
    QTextCursor cursor = textCursor();
    cursor.beginEditBlock();
    // The separator text comes from BodyEdits with the settings for a blank line before and after;
    // the edit block makes one undo remove it.
    cursor.insertText(BodyEdits::SeparatorLine(longLine, s.etcSepBeforeLine != 0, s.etcSepAfterLine != 0));
    cursor.endEditBlock();
    setTextCursor(cursor);
    ensureCursorVisible();
    setFocus(Qt::OtherFocusReason);
}

void CLumivaneView::InsertDateTime() {
    if (isReadOnly() || m_context.IsReadOnlyStore()) return;
    QTextCursor cursor = textCursor();
    cursor.beginEditBlock();
    // The stamp uses the context's clock, not the system one directly.
    cursor.insertText(BodyEdits::DateTimeStamp(m_context.Now()));
    cursor.endEditBlock();
    setTextCursor(cursor);
    ensureCursorVisible();
    setFocus(Qt::OtherFocusReason);
}

void CLumivaneView::InsertTimeline() {
    if (isReadOnly() || m_context.IsReadOnlyStore()) return;
    // BodyEdits works out the replacement from the whole plain text and the current time;
    // ApplyAtEnd then applies it.
    ApplyAtEnd(BodyEdits::Timeline(toPlainText(), m_context.Now().time()));
}

void CLumivaneView::ContinueWriting() {
    if (isReadOnly() || m_context.IsReadOnlyStore()) return;
    ApplyAtEnd(BodyEdits::ContinueWriting(toPlainText()));
}

// Replaces r.start..r.end with r.insertion: equal ends make a pure insertion, an empty insertion a
// pure removal.
void CLumivaneView::ApplyAtEnd(const BodyEdits::SReplacement& r) {
    // One undo step; the caret ends after the insertion, in view, with the body focused.
    QTextCursor cursor = textCursor();
    cursor.beginEditBlock();
    cursor.setPosition(int(r.start));
    cursor.setPosition(int(r.end), QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    if (!r.insertion.isEmpty()) cursor.insertText(r.insertion);
    cursor.endEditBlock();
    setTextCursor(cursor);
    ensureCursorVisible();
    setFocus(Qt::OtherFocusReason);
}

void CLumivaneView::InsertLineBreak() {
    if (isReadOnly() || m_context.IsReadOnlyStore()) return;
    QTextCursor cursor = textCursor();
    cursor.beginEditBlock();
    // A selection is replaced by the new paragraph, all in one undo step.
    cursor.removeSelectedText();
    cursor.insertBlock();
    cursor.endEditBlock();
    setTextCursor(cursor);
    ensureCursorVisible();
}

void CLumivaneView::CopyDiaryLink() {
    // The link names the date last given to SetDate.
    QGuiApplication::clipboard()->setText(BodyEdits::DiaryLink(m_year, m_month, m_day));
}

void CLumivaneView::WebSearch(BodyEdits::ESearchService service) {
    // An empty selection does nothing; one longer than kMaxSearchLength gets a warning and no
    // search.
    const QString selection = WithNewlines(textCursor().selectedText());
    if (selection.isEmpty()) return;
    if (selection.size() > BodyEdits::kMaxSearchLength) {
        m_context.Ui().Warn(StrId::TextTooLong);
        return;
    }
    const std::optional<QUrl> url = BodyEdits::WebSearchUrl(service, selection);
    // No address from BodyEdits, or no openUrl set, means nothing opens.
    if (url && openUrl) (void)openUrl(*url);
}

// Looks for a link at the caret: a web address first, then a bracketed body link. On success the
// link is selected and followed and true is returned; otherwise the caret stays and false lets the
// caller fall back.
bool CLumivaneView::ActivateLinkAtCaret() {
    const QString text = toPlainText();
    const qsizetype caret = textCursor().position();
    auto select = [this](const BodyEdits::SSpan& span) {
        QTextCursor cursor = textCursor();
        cursor.setPosition(int(span.start));
        cursor.setPosition(int(span.start + span.length), QTextCursor::KeepAnchor);
        setTextCursor(cursor);
    };

    if (const auto web = BodyEdits::FindWebLink(text, caret)) {
        // A web link that SafeWebUrl rejects is not opened; the bracketed forms are tried instead.
        if (const auto url = SafeWebUrl(text.mid(web->start, web->length))) {
            select(*web);
            if (openUrl) (void)openUrl(*url);
            return true;
        }
    }

    const auto span = BodyEdits::FindBracketSpan(text, caret);
    if (!span) return false;
    const auto link = BodyEdits::ParseLink(QStringView(text).mid(span->start, span->length));
    if (!link) return false;
    select(*span);
    // Diary links open the entry through the context; picture, file and short picture links are
    // emitted for the owner to show.
    switch (link->kind) {
        case BodyEdits::SBodyLink::kDiary:
            (void)m_context.OpenDiary(link->year, link->month, link->day, true);
            break;
        case BodyEdits::SBodyLink::kPicture:
            emit pictureLinkActivated(link->year, link->month, link->day, link->number);
            break;
        case BodyEdits::SBodyLink::kFile:
            emit fileLinkActivated(link->year, link->month, link->day, link->number);
            break;
        case BodyEdits::SBodyLink::kShortPicture:
            emit shortPictureLinkActivated(link->number);
            break;
    }
    return true;
}

bool CLumivaneView::CanPaste() const {
    if (isReadOnly() || m_context.IsReadOnlyStore()) return false;
    // The same classification as the paste itself, so the menu item is enabled exactly when a
    // paste would do something.
    return canInsertFromMimeData(QGuiApplication::clipboard()->mimeData());
}

std::unique_ptr<QMenu> CLumivaneView::MakeContextMenu() {
    // The menu is parented to this view but owned by the returned pointer.
    auto menu = std::make_unique<QMenu>(this);
    menu->setObjectName(QString::fromUtf8(kContextMenuName));
    const bool readOnly = isReadOnly() || m_context.IsReadOnlyStore();
    const bool selected = textCursor().hasSelection();
    const auto enabled = [&](int command) {
        switch (command) {
            case CmdId::EditUndo: return !readOnly && document()->isUndoAvailable();
            case CmdId::EditCut: return !readOnly && selected;
            case CmdId::EditCopy:
            case CmdId::SearchGoogle: return selected;
            case CmdId::EditPaste: return CanPaste();
            case CmdId::EditSelectAll: return !document()->isEmpty();
            case CmdId::InsertSeparator:
            case CmdId::InsertShortSeparator: return !readOnly;
            // CopyDiaryLink, AttachFile and SidebarToEntry are always enabled here; read-only
            // handling of attaching lies with the document.
            default: return true;
        }
    };
    const auto run = [this](int command) {
        switch (command) {
            case CmdId::EditUndo: undo(); break;
            case CmdId::EditCut: cut(); break;
            case CmdId::EditCopy: copy(); break;
            case CmdId::EditPaste: paste(); break;
            case CmdId::EditSelectAll: selectAll(); break;
            case CmdId::InsertSeparator: InsertSeparator(true); break;
            case CmdId::InsertShortSeparator: InsertSeparator(false); break;
            case CmdId::CopyDiaryLink: CopyDiaryLink(); break;
            case CmdId::SearchGoogle: WebSearch(BodyEdits::ESearchService::kGoogle); break;
            default:
                // Attaching and moving the sidebar belong to the document and the sidebar.
                (void)m_router.Commands().Run(command);
                break;
        }
    };
    CMenuBuilder::AddPopupItems(menu.get(), kContextMenu, enabled, run);
    return menu;
}

bool CLumivaneView::SFormatState::Has(EEffect effect) const {
    switch (effect) {
        case EEffect::kBold: return bold;
        case EEffect::kItalic: return italic;
        case EEffect::kUnderline: return underline;
        case EEffect::kStrikeOut: return strikeOut;
    }
    // Reached only for a value outside the enumeration.
    return false;
}

// Gathers the shown format of every text fragment overlapping the selection. Face and size are
// kept only when all fragments agree, and an effect is on only when every fragment has it; one
// bold and one normal fragment give bold false.
CLumivaneView::SFormatState CLumivaneView::SelectionFormat() const {
    const QFont font = document()->defaultFont();
    const QTextCursor cursor = textCursor();
    std::vector<SCharFormat> formats;
    if (cursor.hasSelection()) {
        const int start = cursor.selectionStart();
        const int end = cursor.selectionEnd();
        for (QTextBlock block = document()->findBlock(start); block.isValid() && block.position() < end;
             block = block.next()) {
            for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
                const QTextFragment fragment = it.fragment();
                // Images are skipped, so their formats neither set nor clear an effect.
                if (!fragment.isValid() || fragment.charFormat().isImageFormat()) continue;
                if (fragment.position() >= end || fragment.position() + fragment.length() <= start) continue;
                formats.push_back(RichTextBridge::ShownFormat(fragment.charFormat(), font, QColor()));
            }
        }
    }
    // A selection of paragraph marks only, or none: the format typing would get.
    if (formats.empty()) formats.push_back(RichTextBridge::ShownFormat(currentCharFormat(), font, QColor()));

    SFormatState state;
    state.face = formats.front().family;
    // Half points times 10 gives twips: 21 half points (10.5 pt) become 210 twips.
    state.twips = formats.front().halfPoints * 10;
    state.bold = state.italic = state.underline = state.strikeOut = true;
    for (const SCharFormat& f : formats) {
        if (state.face && *state.face != f.family) state.face.reset();
        if (state.twips && *state.twips != f.halfPoints * 10) state.twips.reset();
        state.bold = state.bold && f.bold;
        state.italic = state.italic && f.italic;
        state.underline = state.underline && f.underline;
        state.strikeOut = state.strikeOut && f.strikeOut;
    }
    return state;
}

bool CLumivaneView::CanFormat() const {
    return !m_context.PlainTextMode() && !isReadOnly() && !m_context.IsReadOnlyStore();
}

// Only the properties set in `format` change; everything else of the selected characters stays as
// it is.
void CLumivaneView::ApplyFormat(const QTextCharFormat& format) {
    if (!CanFormat()) return;
    QTextCursor cursor = textCursor();
    if (!cursor.hasSelection()) {
        // The typing format: what the next typed characters get.
        mergeCurrentCharFormat(format);
        return;
    }
    cursor.beginEditBlock();
    cursor.mergeCharFormat(format);
    cursor.endEditBlock();
    setTextCursor(cursor);
}

void CLumivaneView::SetEffect(EEffect effect, bool on) {
    // A format with one property set, so the merge in ApplyFormat leaves all others alone.
    QTextCharFormat format;
    switch (effect) {
        case EEffect::kBold: format.setFontWeight(on ? QFont::Bold : QFont::Normal); break;
        case EEffect::kItalic: format.setFontItalic(on); break;
        case EEffect::kUnderline: format.setFontUnderline(on); break;
        case EEffect::kStrikeOut: format.setFontStrikeOut(on); break;
    }
    ApplyFormat(format);
}

// If the whole selection has the effect it is turned off; otherwise it is turned on for all, so a
// mixed selection becomes uniform on.
void CLumivaneView::ToggleEffect(EEffect effect) { SetEffect(effect, !SelectionFormat().Has(effect)); }

void CLumivaneView::SetTextColour(const QColor& colour) {
    // An invalid colour is ignored; rebuilding from red, green and blue drops any transparency.
    if (!colour.isValid()) return;
    QTextCharFormat format;
    format.setForeground(QColor(colour.red(), colour.green(), colour.blue()));
    ApplyFormat(format);
}

void CLumivaneView::SetFaceName(const QString& face) {
    if (face.isEmpty()) return;
    QTextCharFormat format;
    format.setFontFamilies(QStringList{face});
    // The character set of the face before does not belong to the new one; the RTF writer
    // chooses it from the name.
    format.setProperty(RichTextBridge::kCharsetProperty, SCharFormat::kUnknownCharset);
    ApplyFormat(format);
}

void CLumivaneView::SetSizeTwips(int twips) {
    if (twips <= 0) return;
    QTextCharFormat format;
    // Twips to points: 210 twips become 10.5 pt; a size of zero or less is ignored.
    format.setFontPointSize(twips / 20.0);
    ApplyFormat(format);
}

bool CLumivaneView::canInsertFromMimeData(const QMimeData* source) const {
    // Accepts exactly what insertFromMimeData can handle, so paste and drop enabling agree with
    // what they then do.
    return PasteKind(source, m_context.PlainTextMode()) != EPaste::kNothing;
}

QMimeData* CLumivaneView::createMimeDataFromSelection() const {
    const QTextCursor cursor = textCursor();
    auto* mime = new QMimeData;
    // Plain text is always offered; our RTF format only outside plain-text mode, so a copy made
    // there pastes as text.
    mime->setText(WithNewlines(cursor.selectedText()));
    if (!m_context.PlainTextMode())
        mime->setData(QString::fromLatin1(kLumivaneFormatMime),
                      RichTextBridge::ShownRtf(cursor.selection(), document()->defaultFont(), TextColour()));
    return mime;
}

// Pictures, attachment references and files are emitted for attaching and never inserted; our RTF
// goes through the bridge, and if the bridge refuses it the text beside it is used.
void CLumivaneView::insertFromMimeData(const QMimeData* source) {
    if (isReadOnly() || m_context.IsReadOnlyStore()) return;
    const bool plainTextMode = m_context.PlainTextMode();
    switch (PasteKind(source, plainTextMode)) {
        case EPaste::kNothing:
            return;
        case EPaste::kPicture:
            emit pictureOffered(qvariant_cast<QImage>(source->imageData()));
            return;
        case EPaste::kInternal:
            // The references are encoded again into our internal format for the receiver.
            emit internalAttachmentDropped(AttachmentWork::InternalFormat(InternalAttachments(source)));
            return;
        case EPaste::kFiles:
            emit filesDropped(LocalFiles(source));
            return;
        case EPaste::kRtf: {
            QTextCursor cursor = textCursor();
            if (RichTextBridge::InsertRtf(cursor, source->data(QString::fromLatin1(kLumivaneFormatMime)))) {
                setTextCursor(cursor);
                ensureCursorVisible();
                return;
            }
            if (!source->hasText()) return;
            break;  // refused: the text beside it
        }
        case EPaste::kText:
            break;
    }
    QTextCursor cursor = textCursor();
    cursor.beginEditBlock();
    if (plainTextMode) {
        // In plain-text mode pasted text takes the body format, so it cannot carry the caret's
        // formatting.
        cursor.insertText(source->text(), BodyCharFormat(m_context.Settings()));
    } else {
        cursor.insertText(source->text());
    }
    cursor.endEditBlock();
    setTextCursor(cursor);
    ensureCursorVisible();
}

void CLumivaneView::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = MakeContextMenu().release();
    // The released menu deletes itself when closed; popup returns at once.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
    event->accept();
}

void CLumivaneView::focusInEvent(QFocusEvent* event) {
    QTextEdit::focusInEvent(event);
    // Emitted after Qt's own handling, so the caret and focus are already in place.
    emit focusGained();
}

void CLumivaneView::focusOutEvent(QFocusEvent* event) {
    QTextEdit::focusOutEvent(event);
    // A menu or a list opening over the body does not take the entry away from it.
    if (event->reason() != Qt::PopupFocusReason) emit focusLost();
}

bool CLumivaneView::event(QEvent* event) {
    // Ctrl+P is the body's own key (it swallows it): the frame's print shortcut must not see it.
    if (event->type() == QEvent::ShortcutOverride && IsControlP(static_cast<QKeyEvent*>(event))) {
        event->accept();
        return true;
    }
    return QTextEdit::event(event);
}

void CLumivaneView::keyPressEvent(QKeyEvent* event) {
    if (IsControlP(event)) {
        event->accept();
        return;
    }
    if (event->matches(QKeySequence::Paste)) {
        const QMimeData* clip = QGuiApplication::clipboard()->mimeData();
        // A bare picture is offered for attaching instead of being pasted; in a read-only store
        // the key is still swallowed and nothing happens.
        if (clip && clip->hasImage() && !clip->hasText()) {
            if (!isReadOnly() && !m_context.IsReadOnlyStore())
                emit pictureOffered(qvariant_cast<QImage>(clip->imageData()));
            event->accept();
            return;
        }
    }
    // In plain-text mode formatting keys are swallowed; every other key, pastes of text included,
    // goes to QTextEdit.
    if (m_context.PlainTextMode() && IsFormattingKey(event)) {
        event->accept();
        return;
    }
    QTextEdit::keyPressEvent(event);
}

void CLumivaneView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        // The caret is moved to the click first, so the link search uses the clicked position;
        // without a link the default word selection follows.
        setTextCursor(cursorForPosition(event->position().toPoint()));
        if (ActivateLinkAtCaret()) {
            event->accept();
            return;
        }
    }
    QTextEdit::mouseDoubleClickEvent(event);
}
