/*
 * Edits a sticky note's text, font, colours and transparency on a working copy, m_work, and copies
 * it to m_result only when OK passes Check. The font and colour choosers are replaceable function
 * members, set to real dialogs in the constructor, and their results are merged into m_work field
 * by field. The transparency edit and the spin box mirror each other, and the edit's text is what
 * Edited and Check read. While the colour dialog runs, SetBlinkPhase is forwarded to it through
 * m_colourDialog.
 */
#include "shell/dialogs/husendlg.h"

#include <QApplication>
#include <QFontDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "core/calendar/stickynotelayout.h"
#include "core/resources/stringids.h"
#include "core/settings/appsettings.h"
#include "core/store/uiport.h"
#include "shell/dialogs/tagcolordlg.h"

namespace {

namespace Id = CtrlId::StickyNote;

// Unpacks a colour whose low byte is red, the next byte green and the next blue; for example,
// 0x336699 gives red 0x99, green 0x66 and blue 0x33. Higher bits are ignored.
QColor FromColorRef(std::uint32_t c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }

// "背景色": a button drawn in the note's colours.
class CNoteColourButton : public QPushButton {
public:
    // The button keeps a reference to the dialog's m_work, so a repaint after OnColours shows the
    // new colours without copying them in.
    CNoteColourButton(const QString& text, const CStickyNoteRecord& work, QWidget* parent)
        : QPushButton(text, parent), m_work(work) {}

protected:
    void paintEvent(QPaintEvent* event) override {
        QPushButton::paintEvent(event);
        QPainter painter(this);
        // Paints over the normal button face, 4 pixels in from each side so that the frame stays
        // visible. The caption turns grey while the button is disabled.
        const QRect inner = rect().adjusted(4, 4, -4, -4);
        painter.fillRect(inner, FromColorRef(m_work.backColour));
        painter.setPen(isEnabled() ? FromColorRef(m_work.textColour) : QColor(128, 128, 128));
        painter.drawText(inner, Qt::AlignCenter, text());
    }

private:
    const CStickyNoteRecord& m_work;
};

// Reads the transparency edit: a base-10 number or nothing.
std::optional<int> RateOf(const QLineEdit* edit) {
    // The text is trimmed and read in base 10. Empty or non-numeric text gives nothing; a negative
    // or too large number is returned and left to the callers' 0..99 checks. For example, " 42 "
    // gives 42, "-5" gives -5 and "x" gives nothing.
    bool ok = false;
    const int value = edit->text().trimmed().toInt(&ok, 10);
    if (!ok) return std::nullopt;
    return value;
}

}  // namespace

// m_result and m_work both start as the note, so a cancelled dialog returns the note unchanged.
CHusenDlg::CHusenDlg(const CStickyNoteRecord& note, bool transparencyEditable, CAppSettings& settings, CUiPort& ui,
                     QWidget* parent)
    : QDialog(parent), m_settings(settings), m_ui(ui), m_result(note), m_work(note) {
    chooseFont = [](const QFont& font, QWidget* parent) -> std::optional<QFont> {
        bool ok = false;
        const QFont chosen = QFontDialog::getFont(&ok, font, parent, QString(), QFontDialog::ScalableFonts);
        if (!ok) return std::nullopt;
        return chosen;
    };
    // The colour dialog starts in the current blink phase. m_colourDialog points to it only while
    // exec runs, so SetBlinkPhase reaches it then and never after it is destroyed.
    chooseColours = [this](const CStickyNoteRecord& work, QWidget* parent) -> std::optional<CStickyNoteRecord> {
        CTagColorDlg dialog(work, m_ui, m_phase, parent);
        m_colourDialog = &dialog;
        const int result = dialog.exec();
        m_colourDialog = nullptr;
        if (result != QDialog::Accepted) return std::nullopt;
        return dialog.Result();
    };
    setWindowTitle(DialogCaption(kDialogId));

    m_text = new QLineEdit(note.text, this);
    SetControlId(m_text, Id::Text);
    auto* font = new QPushButton(ControlCaption(kDialogId, Id::Font), this);
    SetControlId(font, Id::Font);
    font->setAutoDefault(false);
    m_colours = new CNoteColourButton(ControlCaption(kDialogId, Id::Colours), m_work, this);
    SetControlId(m_colours, Id::Colours);
    m_colours->setAutoDefault(false);
    m_transparency = new QLineEdit(QString::number(note.transparency), this);
    SetControlId(m_transparency, Id::Transparency);
    // The width fits four digits plus a 12-pixel margin.
    m_transparency->setMaxLength(3);
    m_transparency->setAlignment(Qt::AlignRight);
    m_transparency->setFixedWidth(m_transparency->fontMetrics().horizontalAdvance(QStringLiteral("0000")) + 12);
    m_transparency->setEnabled(transparencyEditable);
    // The spin steps the edit's number between 0 and 99; it has no text of its own.
    m_spin = new QSpinBox(this);
    // A stored value outside 0..99 is clamped for the spin, while the edit still shows the stored
    // number.
    SetControlId(m_spin, Id::TransparencySpin);
    m_spin->setRange(0, 99);
    m_spin->setValue(std::clamp(int(note.transparency), 0, 99));
    // A width equal to the spin's own height leaves room for just the arrows.
    m_spin->setFixedWidth(m_spin->sizeHint().height());
    m_spin->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    m_spin->setEnabled(transparencyEditable);
    auto* setDefault = new QPushButton(ControlCaption(kDialogId, Id::SetAsDefault), this);
    SetControlId(setDefault, Id::SetAsDefault);
    setDefault->setAutoDefault(false);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(ControlCaption(kDialogId, Id::TextLabel), this), 0, 0);
    grid->addWidget(m_text, 0, 1, 1, 3);
    grid->addWidget(font, 1, 1);
    grid->addWidget(m_colours, 1, 2);
    grid->addWidget(new QLabel(ControlCaption(kDialogId, Id::TransparencyLabel), this), 2, 0);
    auto* rateRow = new QHBoxLayout;
    rateRow->addWidget(m_transparency);
    rateRow->addWidget(m_spin);
    rateRow->addWidget(new QLabel(ControlCaption(kDialogId, Id::PercentLabel), this));
    rateRow->addStretch();
    grid->addLayout(rateRow, 2, 1, 1, 3);

    auto* ok = new QPushButton(ControlCaption(kDialogId, Id::Ok), this);
    SetControlId(ok, Id::Ok);
    ok->setDefault(true);
    auto* cancel = new QPushButton(ControlCaption(kDialogId, Id::Cancel), this);
    SetControlId(cancel, Id::Cancel);
    cancel->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(setDefault);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    // Spin changes rewrite the edit. User edits update the spin only with a number in 0..99, and
    // with the spin's signals blocked, so the spin does not write back and reformat the text being
    // typed; "07" stays "07".
    connect(m_spin, &QSpinBox::valueChanged, this, [this](int value) { m_transparency->setText(QString::number(value)); });
    connect(m_transparency, &QLineEdit::textEdited, this, [this](const QString&) {
        if (const auto rate = RateOf(m_transparency); rate && *rate >= 0 && *rate <= 99) {
            const QSignalBlocker block(m_spin);
            m_spin->setValue(*rate);
        }
    });
    // The input method is off while the transparency edit has the focus.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        // An input-method guard exists while the transparency edit has the focus and is dropped as
        // soon as the focus moves elsewhere. Using `this` as the context ends the connection when
        // the dialog is destroyed.
        if (now == m_transparency && !m_imeOff) m_imeOff.emplace(m_transparency);
        else if (now != m_transparency) m_imeOff.reset();
    });
    connect(font, &QPushButton::clicked, this, &CHusenDlg::OnFont);
    connect(m_colours, &QPushButton::clicked, this, &CHusenDlg::OnColours);
    connect(setDefault, &QPushButton::clicked, this, &CHusenDlg::OnSetAsDefault);
    connect(ok, &QPushButton::clicked, this, &CHusenDlg::OnOk);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Stores the phase for the next colour dialog and passes it to one that is open.
void CHusenDlg::SetBlinkPhase(bool on) {
    m_phase = on;
    if (m_colourDialog) m_colourDialog->SetBlinkPhase(on);
}

CStickyNoteRecord CHusenDlg::Edited() const {
    CStickyNoteRecord note = m_work;
    note.text = m_text->text();
    // A disabled or non-numeric transparency keeps the note's existing value; otherwise the value
    // is clamped to 0..99.
    if (m_transparency->isEnabled())
        if (const auto rate = RateOf(m_transparency)) note.transparency = std::uint8_t(std::clamp(*rate, 0, 99));
    return note;
}

// Checks run in order: empty text, text longer than kMaxDialogText, then the transparency, only
// while its edit is enabled. The first failure is shown on its field and stops the check.
bool CHusenDlg::Check() {
    const QString text = m_text->text();
    if (text.isEmpty()) {
        ShowFieldError(m_ui, StrId::StickyNoteTextRequired, m_text);
        return false;
    }
    if (text.size() > CStickyNoteLayout::kMaxDialogText) {
        ShowFieldError(m_ui, StrId::StickyNoteTextTooLong, m_text);
        return false;
    }
    if (m_transparency->isEnabled()) {
        const auto rate = RateOf(m_transparency);
        if (!rate || *rate < 0 || *rate > 99) {
            ShowFieldError(m_ui, StrId::TransparencyInvalid, m_transparency);
            return false;
        }
    }
    return true;
}

void CHusenDlg::OnFont() {
    if (!chooseFont) return;
    // The weight is clamped to QFont's 1..1000 and the pixel size kept at least 1, so a stored
    // zero still gives a usable starting font.
    QFont font(m_work.fontFace);
    font.setPixelSize(std::max(1, int(m_work.fontHeight)));
    font.setWeight(QFont::Weight(std::clamp(int(m_work.fontWeight), 1, 1000)));
    font.setItalic(m_work.italic);
    const auto chosen = chooseFont(font, this);
    if (!chosen) return;
    // The family name is cut to kFaceUnits characters.
    m_work.fontFace = chosen->family().left(CStickyNoteRecord::kFaceUnits);
    // The note's font height is kept in pixels at 96 dpi.
    const int pixels = chosen->pixelSize() > 0 ? chosen->pixelSize() : int(chosen->pointSizeF() * 96.0 / 72.0 + 0.5);
    // A font chosen by point size has no pixel size, so its size is converted at 96 dpi and
    // rounded. For example, 10 pt gives 10 * 96 / 72 + 0.5 = 13.8, stored as 13, and never less
    // than 1.
    m_work.fontHeight = std::uint32_t(std::max(1, pixels));
    m_work.fontWeight = std::uint32_t(chosen->weight());
    m_work.italic = chosen->italic();
}

void CHusenDlg::OnColours() {
    if (!chooseColours) return;
    // The chooser gets the text as currently typed, but only the colour, blink, start and end
    // fields are taken back; the text and the font stay as set in this dialog.
    CStickyNoteRecord work = m_work;
    work.text = m_text->text();
    const auto chosen = chooseColours(work, this);
    if (!chosen) return;
    m_work.textColour = chosen->textColour;
    m_work.backColour = chosen->backColour;
    m_work.blink = chosen->blink;
    m_work.hasStart = chosen->hasStart;
    m_work.start = chosen->start;
    m_work.hasEnd = chosen->hasEnd;
    m_work.end = chosen->end;
    // Repaints the colour button from m_work.
    m_colours->update();
}

// Stores the checked settings as the defaults for new notes; the dialog stays open and m_result is
// unchanged.
void CHusenDlg::OnSetAsDefault() {
    if (!Check()) return;
    CStickyNoteLayout::StoreAsDefaults(Edited(), m_settings);
}

void CHusenDlg::OnOk() {
    if (!Check()) return;
    // m_result changes only here, after Check passes.
    m_result = Edited();
    accept();
}
