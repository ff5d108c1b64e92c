// CLumivaneView: the body editor of a diary window, a QTextEdit.
//
// It shows and edits the body of one entry in the body font of the settings (FONT/*) on the
// window colour (MAIN_WINDOW/*). On top of plain editing it carries out the insertion
// commands (separator lines, date and time, timeline, continue writing, line break) as one
// undoable step each; activates the links under the caret on a double click (web addresses
// through the desktop, diary links through the context's OpenDiary, picture and file
// links through signals to the attachment side); searches the selection on the web; copies
// the selection as RTF under its own clipboard type beside plain text; pastes that type,
// plain text, or offers a picture or files to be attached; and shows the context menu
// "エディットVIEW". In plain-text mode no formatting reaches the text (the formatting keys
// are swallowed and pastes arrive as plain text); in a read-only store the text cannot change.
// The format bar's operations (bold, italic, underline, strike-out, colour, face, size) act
// on the selection or the typing format, and SelectionFormat tells the bar what to show.
//
// The view knows nothing of the document: the document loads and takes the body through
// SetBodyRtf / SetBodyText / BodyRtf / BodyText and learns of user changes, focus loss and
// link activations through signals.
//
// Contract on failure: a body RTF that cannot be read is refused by SetBodyRtf (the view is
// left empty and the caller falls back to the plain text); a web search of more than 100
// characters shows message StrId::TextTooLong; a link that is not valid does nothing.
#pragma once

#include <QStringList>
#include <QTextEdit>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

#include "core/richtext/bodyedits.h"
#include "shell/common/attachmentwork.h"

class CCommandRouter;
class CDiaryContext;
class QImage;
class QMenu;
class QTextCharFormat;

class CLumivaneView : public QTextEdit {
    Q_OBJECT
public:
    // The clipboard type of a selection copied from a body: its RTF.
    static constexpr const char* kLumivaneFormatMime = "application/x-lumivane-format";
    // One attachment dragged from the sidebar's day list: four little-endian 32-bit integers,
    // year, month, day and attachment number.
    static constexpr const char* kInternalFormatMime = AttachmentWork::kInternalFormatMime;
    // Object name of the context menu.
    static constexpr const char* kContextMenuName = "エディットVIEW";

    CLumivaneView(CDiaryContext& context, CCommandRouter& router, QWidget* parent = nullptr);
    ~CLumivaneView() override;

    // The entry the body belongs to (day 0: a month note, month and day 0: a year note).
    void SetDate(int year, int month, int day);
    int Year() const { return m_year; }
    int Month() const { return m_month; }
    int Day() const { return m_day; }

    // Gives the body the background of MAIN_WINDOW/BACK_COLOR (the system's while
    // MAIN_WINDOW/COLOR_SPECIFY is 0).
    void ApplyBackColour();
    // Applies the window colour and the read-only state, clears the undo history and the
    // modified mark and starts reporting user changes (bodyChanged).
    void InitialUpdate();
    bool IsReady() const { return m_ready; }

    // Loading and saving (the document's side); loading is not a user change.
    [[nodiscard]] bool SetBodyRtf(const QByteArray& rtf);
    void SetBodyText(const QString& text);
    // The body as RTF by the core writer, every run in the format it shows (the body font
    // and the text colour merged into what the run sets itself).
    QByteArray BodyRtf() const;
    // The body's text with "\r\n" between lines, as the store keeps it.
    QString BodyText() const;

    // Commands of the body (each one undoable step; none in a read-only store).
    void InsertSeparator(bool longLine);  // CmdId::InsertSeparator F9, CmdId::InsertShortSeparator F8
    void InsertDateTime();                // CmdId::InsertDateTime F5
    void InsertTimeline();                // the body's part of CmdId::AddTimeline F11
    void ContinueWriting();               // the body's part of CmdId::ContinueWriting F12
    void InsertLineBreak();               // CmdId::InsertLineBreak Ctrl+Alt+Shift+Enter
    void CopyDiaryLink();                 // CmdId::CopyDiaryLink
    void WebSearch(BodyEdits::ESearchService service);  // CmdId::SearchGoogle, CmdId::SearchYahooJapan, CmdId::SearchBing
    // Double click: activates the link under the caret; false when there is none (the
    // usual word selection then applies).
    bool ActivateLinkAtCaret();
    // Paste (CmdId::EditPaste) is enabled: the clipboard holds a picture, files, or text the body
    // takes.
    bool CanPaste() const;
    // The context menu with its items greyed by the current state.
    std::unique_ptr<QMenu> MakeContextMenu();

    // Character formatting of the selection, or of the typing format when nothing is
    // selected. Plain-text mode and a read-only store take none of it (CanFormat is false).
    enum class EEffect { kBold, kItalic, kUnderline, kStrikeOut };
    struct SFormatState {
        std::optional<QString> face;  // the one face every character shows; nothing when mixed
        std::optional<int> twips;     // the one size every character shows, in twips
        bool bold = false;            // each effect: every character of the selection has it
        bool italic = false;
        bool underline = false;
        bool strikeOut = false;
        bool Has(EEffect effect) const;
    };
    SFormatState SelectionFormat() const;
    bool CanFormat() const;
    void SetEffect(EEffect effect, bool on);
    // On when the selection does not have the effect throughout (CmdId::Bold and its kin).
    void ToggleEffect(EEffect effect);
    void SetTextColour(const QColor& colour);
    void SetFaceName(const QString& face);
    // Sizes of 0 or less are refused.
    void SetSizeTwips(int twips);

    // How addresses are opened (web links and searches); QDesktopServices by default.
    std::function<bool(const QUrl&)> openUrl;

signals:
    // A user change of the text (after InitialUpdate).
    void bodyChanged();
    void focusGained();
    void focusLost();
    // Links and drops that belong to the attachment side.
    void pictureLinkActivated(int year, int month, int day, int number);
    void fileLinkActivated(int year, int month, int day, int number);
    void shortPictureLinkActivated(int number);
    void filesDropped(const QStringList& paths);
    void pictureOffered(const QImage& picture);
    // Attachments named by our internal format (AttachmentWork::ParseInternalFormat).
    void internalAttachmentDropped(const QByteArray& records);

protected:
    bool canInsertFromMimeData(const QMimeData* source) const override;
    QMimeData* createMimeDataFromSelection() const override;
    void insertFromMimeData(const QMimeData* source) override;
    bool event(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    // The colour of text without a colour of its own.
    QColor TextColour() const;
    // Merges `format` into the selection or the typing format as one undoable step.
    void ApplyFormat(const QTextCharFormat& format);
    // Replaces the end of the body as the timeline and continue-writing commands compute it.
    void ApplyAtEnd(const BodyEdits::SReplacement& replacement);

    CDiaryContext& m_context;
    CCommandRouter& m_router;
    int m_year = 0, m_month = 0, m_day = 0;
    bool m_ready = false;
    bool m_loading = false;
};
