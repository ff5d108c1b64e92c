/*
 * Lets the user edit a title's text colour, optional background colour and blink mode on working
 * copies, and shows the result live in a sample area that is repainted after each change. The
 * sample widget holds no colours of its own: each paint asks the dialog for SampleLook(), which
 * combines the copies, the background check box, the blink check boxes and the current blink
 * phase. Colours travel as 0x00BBGGRR integers and become QColor only for drawing and for the
 * chooser. Nothing reaches m_result until OK, so Colours() keeps the given values after Cancel.
 */
#include "shell/dialogs/colorsettingdlg.h"

#include <QCheckBox>
#include <QColor>
#include <QColorDialog>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QVBoxLayout>
#include <algorithm>

#include "core/resources/controlids.h"
#include "core/resources/stringids.h"
#include "shell/common/dialogcontrols.h"
#include "core/resources/stringtable.h"

namespace {

// Serves both as the white fill and as the mask that keeps only the low 24 colour bits, so any
// high byte is dropped.
constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr int kTextInset = 4;  // the sample text sits this many pixels inside the area

// The red byte is the lowest: 0x0000FF gives pure red and 0xFF0000 pure blue; bits above 23 are
// ignored.
QColor FromColorRef(std::uint32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// Inverse of FromColorRef: red into bits 0-7, green into 8-15, blue into 16-23, so the top byte is
// always zero.
std::uint32_t ToColorRef(const QColor& c) {
    return std::uint32_t(c.red()) | (std::uint32_t(c.green()) << 8) |
           (std::uint32_t(c.blue()) << 16);
}

// The sample area: where the dialog template has a hidden edit, a rectangle drawn with the
// edit look of the style, filled and lettered as the dialog's SampleLook() says.
class CSampleArea : public QWidget {
public:
    // Keeps the dialog pointer to read the look and text at paint time; the dialog is also the Qt
    // parent, so the widget cannot outlive it.
    explicit CSampleArea(CColorSettingDlg* dlg) : QWidget(dlg), m_dlg(dlg) {
        // As tall as an edit: a line of text with the inset and the frame on both sides.
        const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
        // With a 16-pixel font line and a 2-pixel frame this gives 16 + 2 * (4 + 2) = 28 pixels.
        setMinimumSize(240, fontMetrics().height() + 2 * (kTextInset + frame));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    // Draws the styled sunken edit frame first, then fills the inside and finally draws the text,
    // so later steps paint over earlier ones.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QStyleOptionFrame frame;
        frame.initFrom(this);
        frame.rect = rect();
        frame.lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, this);
        frame.midLineWidth = 0;
        frame.state |= QStyle::State_Sunken;
        style()->drawPrimitive(QStyle::PE_PanelLineEdit, &frame, &painter, this);

        const CColorSettingDlg::SSampleLook look = m_dlg->SampleLook();
        // The fill stops this far inside the edge, at least one pixel, so the frame drawn just
        // before stays visible.
        const int border = std::max(1, frame.lineWidth);
        painter.fillRect(rect().adjusted(border, border, -border, -border),
                         FromColorRef(look.fill));
        // Blink mode 1 in the off phase leaves only the fill.
        if (!look.textShown) return;
        painter.setPen(FromColorRef(look.text));
        painter.drawText(rect().adjusted(kTextInset, kTextInset, -kTextInset, -kTextInset),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         m_dlg->SampleText());
    }

private:
    CColorSettingDlg* m_dlg;
};

}  // namespace

CColorSettingDlg::CColorSettingDlg(const QString& sample, const STitleColours& colours,
                                   bool blinkPhase, QWidget* parent)
    : QDialog(parent),
      m_sample(sample.isEmpty() ? CStringTable::Text(StrId::Sample) : sample),
      m_result(colours),
      m_text(colours.text),
      m_background(colours.background),
      m_phase(blinkPhase) {
    // QColorDialog::getColor answers an invalid colour when the user cancels; that becomes
    // nullopt, so the callers keep the old colour.
    chooseColour = [](std::uint32_t current, QWidget* parent) -> std::optional<std::uint32_t> {
        const QColor chosen = QColorDialog::getColor(FromColorRef(current), parent);
        if (!chosen.isValid()) return std::nullopt;
        return ToColorRef(chosen);
    };

    setWindowTitle(DialogCaption(kDialogId));

    m_sampleArea = new CSampleArea(this);
    SetControlId(m_sampleArea, kSampleId);

    const auto addButton = [this](int id) {
        auto* button = new QPushButton(ControlCaption(kDialogId, id), this);
        SetControlId(button, id);
        // Only OK is the default button, so Enter does not press this button when it has focus.
        button->setAutoDefault(false);
        return button;
    };
    const auto addCheck = [this](int id, bool checked) {
        auto* box = new QCheckBox(ControlCaption(kDialogId, id), this);
        SetControlId(box, id);
        box->setChecked(checked);
        return box;
    };
    QPushButton* textButton = addButton(kTextColourId);
    m_backgroundFlag = addCheck(kBackgroundFlagId, colours.hasBackground);
    m_backButton = addButton(kBackColourId);
    // The background colour can only be chosen while the background check box is ticked;
    // OnBackgroundFlag keeps this in step.
    m_backButton->setEnabled(colours.hasBackground);
    // A blink mode other than 1 or 2 is shown, and taken, as no blinking.
    m_blinkText = addCheck(kBlinkTextId, colours.blink == 1);
    m_blinkBoth = addCheck(kBlinkBothId, colours.blink == 2);

    auto* colourRow = new QHBoxLayout;
    colourRow->addWidget(textButton);
    colourRow->addSpacing(12);
    colourRow->addWidget(m_backgroundFlag);
    colourRow->addWidget(m_backButton);
    colourRow->addStretch();
    auto* blinkRow = new QVBoxLayout;
    blinkRow->addWidget(m_blinkText);
    blinkRow->addWidget(m_blinkBoth);

    auto* ok = new QPushButton(ControlCaption(kDialogId, CtrlId::ColorSetting::Ok), this);
    SetControlId(ok, CtrlId::ColorSetting::Ok);
    ok->setDefault(true);
    auto* cancel = new QPushButton(ControlCaption(kDialogId, CtrlId::ColorSetting::Cancel), this);
    SetControlId(cancel, CtrlId::ColorSetting::Cancel);
    cancel->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_sampleArea);
    layout->addLayout(colourRow);
    layout->addLayout(blinkRow);
    layout->addLayout(buttons);

    connect(textButton, &QPushButton::clicked, this, &CColorSettingDlg::OnTextColour);
    connect(m_backButton, &QPushButton::clicked, this, &CColorSettingDlg::OnBackColour);
    connect(m_backgroundFlag, &QCheckBox::toggled, this, &CColorSettingDlg::OnBackgroundFlag);
    // The lambdas pass the sending box, so a single handler knows which of the pair to clear.
    connect(m_blinkText, &QCheckBox::toggled, this,
            [this](bool checked) { OnBlinkToggled(m_blinkText, checked); });
    connect(m_blinkBoth, &QCheckBox::toggled, this,
            [this](bool checked) { OnBlinkToggled(m_blinkBoth, checked); });
    connect(ok, &QPushButton::clicked, this, &CColorSettingDlg::OnOk);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

CColorSettingDlg::~CColorSettingDlg() = default;

// Mode 1 blinks the text only, mode 2 inverts the whole sample; the boxes are kept exclusive, so
// at most one test succeeds.
int CColorSettingDlg::BlinkMode() const {
    if (m_blinkText->isChecked()) return 1;
    if (m_blinkBoth->isChecked()) return 2;
    return 0;
}

CColorSettingDlg::SSampleLook CColorSettingDlg::SampleLook() const {
    SSampleLook look;
    // Without the background flag the sample is white whatever m_background holds.
    look.fill = m_backgroundFlag->isChecked() ? m_background & kWhite : kWhite;
    look.text = m_text & kWhite;
    if (!m_phase) {
        switch (BlinkMode()) {
            case 1:
                look.textShown = false;
                break;
            case 2:
                // XOR with white inverts each channel: a white fill with black text becomes a
                // black fill with white text.
                look.fill ^= kWhite;
                look.text ^= kWhite;
                break;
            default:
                break;
        }
    }
    return look;
}

void CColorSettingDlg::SetBlinkPhase(bool on) {
    // An unchanged phase needs no repaint.
    if (m_phase == on) return;
    m_phase = on;
    // Only a blinking sample looks different in the other phase.
    if (BlinkMode() != 0) m_sampleArea->update();
}

void CColorSettingDlg::OnTextColour() {
    // An empty chooser leaves the button without effect.
    if (!chooseColour) return;
    if (const auto chosen = chooseColour(m_text, this)) {
        m_text = *chosen & kWhite;
        m_sampleArea->update();
    }
}

void CColorSettingDlg::OnBackColour() {
    // Also refuses while the flag is clear, even though the button is then disabled.
    if (!chooseColour || !m_backgroundFlag->isChecked()) return;
    if (const auto chosen = chooseColour(m_background, this)) {
        m_background = *chosen & kWhite;
        m_sampleArea->update();
    }
}

// Repaints because the fill switches between the background colour and white.
void CColorSettingDlg::OnBackgroundFlag() {
    m_backButton->setEnabled(m_backgroundFlag->isChecked());
    m_sampleArea->update();
}

// Clearing the other box emits its toggled(false), which re-enters here with checked false and
// only repaints, so the calls stop after one extra level.
void CColorSettingDlg::OnBlinkToggled(QCheckBox* box, bool checked) {
    // The two blink boxes exclude each other, but both may be clear (no blinking).
    if (checked) (box == m_blinkText ? m_blinkBoth : m_blinkText)->setChecked(false);
    m_sampleArea->update();
}

void CColorSettingDlg::OnOk() {
    // Copies only the edited fields; other fields of m_result keep the values given to the
    // constructor.
    m_result.text = m_text;
    m_result.hasBackground = m_backgroundFlag->isChecked();
    m_result.background = m_background;
    m_result.blink = std::uint8_t(BlinkMode());
    accept();
}
