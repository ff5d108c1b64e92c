/*
 * Edits a copy of SAppearance in a dialog whose check boxes, radios and edits are filled from the
 * given values, while m_body and m_title hold the colours being edited. The swatch buttons paint
 * from those two fields through their look callbacks, so update() is all a change needs. Picking a
 * scheme resets the body colour to its preset, and restoring defaults resets both colours. The
 * swatch and weather buttons call the public function seams. OnOk checks the rate and the
 * interval, then rebuilds m_values from every control and accepts.
 */
#include "shell/dialogs/appearancedlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "core/calendar/titlestyles.h"
#include "core/resources/stringids.h"
#include "core/resources/stringtable.h"
#include "core/settings/appsettings.h"
#include "core/store/uiport.h"
#include "shell/dialogs/colorsettingdlg.h"

namespace {

namespace Id = CtrlId::Appearance;

// Mask for the low 24 bits that hold the three colour bytes; XOR with it inverts each byte.
constexpr std::uint32_t kWhite = 0xFFFFFF;
// Upper bound shared by the spin box, the edit-to-spin sync and OnOk's check.
constexpr int kMaxRate = 99;

// Red sits in the low byte, green in the next and blue in the third; for example 0x0000FF reads as
// red 255, green 0, blue 0. ToColorRef packs the bytes back the same way and drops alpha.
QColor FromColorRef(std::uint32_t c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }
std::uint32_t ToColorRef(const QColor& c) {
    return std::uint32_t(c.red()) | (std::uint32_t(c.green()) << 8) | (std::uint32_t(c.blue()) << 16);
}

// The number a text begins with, in base 10 (C's atoi): text that does not begin with a
// number reads as 0.
int LeadingNumber(const QString& text) {
    // Only an optional sign followed by digits is kept, so "12ab" reads as 12 and "ab" as 0; an
    // empty or sign-only prefix makes toLongLong fail, which gives 0.
    const QString t = text.trimmed();
    qsizetype end = 0;
    if (end < t.size() && (t[end] == QLatin1Char('-') || t[end] == QLatin1Char('+'))) ++end;
    while (end < t.size() && t[end] >= QLatin1Char('0') && t[end] <= QLatin1Char('9')) ++end;
    bool ok = false;
    // A value beyond int is clamped rather than wrapped: "99999999999" gives INT_MAX, which OnOk
    // then rejects as out of range.
    const long long value = t.left(end).toLongLong(&ok, 10);
    if (!ok) return 0;
    return int(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

// A button filled with a colour and lettered in another; `look` answers both when painted.
class CSwatchButton : public QPushButton {
public:
    using FLook = std::function<std::pair<std::uint32_t, std::optional<std::uint32_t>>()>;  // fill, text (none: hidden)
    CSwatchButton(const QString& text, FLook look, QWidget* parent) : QPushButton(text, parent), m_look(std::move(look)) {}

protected:
    // The stock button is painted first; the fill then covers all but a 4-pixel border, and the
    // caption is drawn again on top in the text colour. With no text colour the caption stays
    // hidden under the fill.
    void paintEvent(QPaintEvent* event) override {
        QPushButton::paintEvent(event);
        QPainter painter(this);
        const QRect inner = rect().adjusted(4, 4, -4, -4);
        // The look is asked on every paint, so a repaint always shows the current colours.
        const auto [fill, text] = m_look();
        painter.fillRect(inner, FromColorRef(fill));
        if (!text) return;
        painter.setPen(FromColorRef(*text));
        painter.drawText(inner, Qt::AlignCenter, this->text());
    }

private:
    FLook m_look;
};

// Width allows the digits plus two more zero widths and 12 pixels; with 3 digits and a 7-pixel
// zero that is 7*5+12 = 47 pixels.
QLineEdit* NumberEdit(QWidget* parent, int id, int value, int digits) {
    auto* edit = new QLineEdit(QString::number(value), parent);
    SetControlId(edit, id);
    edit->setMaxLength(digits);
    edit->setAlignment(Qt::AlignRight);
    edit->setFixedWidth(edit->fontMetrics().horizontalAdvance(QLatin1Char('0')) * (digits + 2) + 12);
    return edit;
}

// The caption comes from this dialog's text for `id`; exclusivity holds within `group`, not within
// the parent.
QRadioButton* Radio(QWidget* parent, int id, QButtonGroup* group) {
    auto* radio = new QRadioButton(ControlCaption(CAppearanceDlg::kDialogId, id), parent);
    SetControlId(radio, id);
    group->addButton(radio);
    return radio;
}

}  // namespace

// Colours are masked to 24 bits and blink is clamped to 0..2, so stored values outside those
// ranges are narrowed on read; the other fields are copied as they are.
SAppearance SAppearance::FromSettings(const CAppSettings& s) {
    SAppearance v;
    v.tabWeekday = s.tabWeekday;
    v.textInSidebar = s.etcTextInSidebar;
    v.noInternalViewer = s.etcNoUseInternalPicViewer;
    v.picAlwaysMaxDisp = s.etcPicAlwaysMaxDisp;
    v.tagTransparent = s.tagTransparent;
    v.tagTransparentSetAll = s.tagTransparentSetAll;
    v.tagTransparentRate = s.tagTransparentRate;
    v.styleColor = s.styleColor;
    v.titleColours.text = std::uint32_t(s.titleColTitleColor32) & kWhite;
    v.titleColours.hasBackground = s.titleColBackColSpec != 0;
    v.titleColours.background = std::uint32_t(s.titleColBackColor) & kWhite;
    v.titleColours.blink = std::uint8_t(std::clamp(s.titleColBlink, 0, 2));
    v.blinkInterval = s.titleColBlinkInterval;
    v.bodyBackColour = std::uint32_t(s.mainWindowBackColor) & kWhite;
    v.weatherEnable = s.etcWeatherEnable;
    v.saturdayColour = s.etcEnableSaturdayColor;
    v.dispThumbnail = s.dayBarDispThumbnail;
    v.dayBarLeft = s.dayBarLeft;
    v.colorSpecify = s.mainWindowColorSpecify;
    return v;
}

// Writes each field back as it is, except hasBackground, which becomes 1 or 0.
void SAppearance::ToSettings(CAppSettings& s) const {
    s.tabWeekday = tabWeekday;
    s.etcTextInSidebar = textInSidebar;
    s.etcNoUseInternalPicViewer = noInternalViewer;
    s.etcPicAlwaysMaxDisp = picAlwaysMaxDisp;
    s.tagTransparent = tagTransparent;
    s.tagTransparentSetAll = tagTransparentSetAll;
    s.tagTransparentRate = tagTransparentRate;
    s.styleColor = styleColor;
    s.titleColTitleColor32 = int(titleColours.text);
    s.titleColBackColSpec = titleColours.hasBackground ? 1 : 0;
    s.titleColBackColor = int(titleColours.background);
    s.titleColBlink = titleColours.blink;
    s.titleColBlinkInterval = blinkInterval;
    s.mainWindowBackColor = int(bodyBackColour);
    s.etcWeatherEnable = weatherEnable;
    s.etcEnableSaturdayColor = saturdayColour;
    s.dayBarDispThumbnail = dispThumbnail;
    s.dayBarLeft = dayBarLeft;
    s.mainWindowColorSpecify = colorSpecify;
}

// Schemes 2 and 3 share one preset; 0 and any value outside 1..3 take the default branch.
std::uint32_t CAppearanceDlg::BodyPreset(int styleColor) {
    switch (styleColor) {
    case 1: return TitleStyles::Rgb(245, 255, 255);
    case 2:
    case 3: return TitleStyles::Rgb(247, 247, 247);
    default: return TitleStyles::Rgb(255, 255, 230);
    }
}

// m_values stays untouched until OnOk, while m_body and m_title are the working colours the
// swatches show and edit.
CAppearanceDlg::CAppearanceDlg(const SAppearance& values, bool translucency, CUiPort& ui, QWidget* parent)
    : CInputMethodOffDialog(parent), m_ui(ui), m_values(values), m_translucency(translucency),
      m_body(values.bodyBackColour & kWhite), m_title(values.titleColours) {
    // Default seam: the stock colour dialog, where a cancel (an invalid colour) gives nullopt.
    chooseColour = [](std::uint32_t current, QWidget* parent) -> std::optional<std::uint32_t> {
        const QColor chosen = QColorDialog::getColor(FromColorRef(current), parent);
        if (!chosen.isValid()) return std::nullopt;
        return ToColorRef(chosen);
    };
    // The title colours dialog gets the current blink phase; its result is used only when the
    // dialog is accepted.
    chooseTitleColours = [](const STitleColours& current, bool phase, QWidget* parent) -> std::optional<STitleColours> {
        CColorSettingDlg dialog(CStringTable::Text(StrId::Sample), current, phase, parent);
        if (dialog.exec() != QDialog::Accepted) return std::nullopt;
        return dialog.Colours();
    };
    setWindowTitle(DialogCaption(kDialogId));

    // A flag shows as checked only when it is exactly 1; any other value shows unchecked, and OnOk
    // then writes 0.
    m_tabWeekday = Check(Id::TabWeekday, values.tabWeekday == 1);
    m_textInSidebar = Check(Id::TextInSidebar, values.textInSidebar == 1);
    m_noViewer = Check(Id::NoInternalViewer, values.noInternalViewer == 1);
    m_maxDisp = Check(Id::FitPicturesToDesktop, values.picAlwaysMaxDisp == 1);
    m_translucent = Check(Id::TranslucentNotes, values.tagTransparent == 1);
    m_saturday = Check(Id::SaturdayColour, values.saturdayColour == 1);
    m_thumbnails = Check(Id::ShowThumbnails, values.dispThumbnail == 1);
    m_weather = Check(Id::ShowWeather, values.weatherEnable == 1);

    // 付箋透明度設定
    m_transparencyGroup = new QGroupBox(ControlCaption(kDialogId, Id::TransparencyGroup), this);
    auto* setAll = new QButtonGroup(m_transparencyGroup);
    m_each = Radio(m_transparencyGroup, Id::TransparencyEach, setAll);
    m_all = Radio(m_transparencyGroup, Id::TransparencyAll, setAll);
    (values.tagTransparentSetAll == 1 ? m_all : m_each)->setChecked(true);
    // The edit keeps the stored rate even outside 0..99, while the spin box gets it clamped: a
    // stored 150 shows 150 in the edit and 99 in the spin, and OnOk then refuses 150.
    m_rate = NumberEdit(m_transparencyGroup, Id::Transparency, values.tagTransparentRate, 3);
    m_rateSpin = new QSpinBox(m_transparencyGroup);
    SetControlId(m_rateSpin, Id::TransparencySpin);
    m_rateSpin->setRange(0, kMaxRate);
    m_rateSpin->setValue(std::clamp(values.tagTransparentRate, 0, kMaxRate));
    // The spin box is made as wide as it is tall.
    m_rateSpin->setFixedWidth(m_rateSpin->sizeHint().height());
    auto* groupRow = new QHBoxLayout(m_transparencyGroup);
    groupRow->addWidget(m_each);
    groupRow->addWidget(m_all);
    groupRow->addSpacing(12);
    groupRow->addWidget(new QLabel(ControlCaption(kDialogId, Id::TransparencyLabel), m_transparencyGroup));
    groupRow->addWidget(m_rate);
    groupRow->addWidget(m_rateSpin);
    groupRow->addWidget(new QLabel(ControlCaption(kDialogId, Id::PercentLabel), m_transparencyGroup));
    groupRow->addStretch();

    // 背景色
    auto* schemeBox = new QGroupBox(ControlCaption(kDialogId, Id::StyleGroup), this);
    auto* schemes = new QButtonGroup(schemeBox);
    auto* schemeRow = new QHBoxLayout(schemeBox);
    const int schemeIds[4] = {Id::StyleYellow, Id::StyleBlue, Id::StyleGrey, Id::StyleWhite};
    // The radio index is the STYLE/COLOR value, in the order of schemeIds; clicking a radio calls
    // OnScheme with that index.
    for (int style = 0; style < 4; ++style) {
        m_schemes[style] = Radio(schemeBox, schemeIds[style], schemes);
        schemeRow->addWidget(m_schemes[style]);
        connect(m_schemes[style], &QRadioButton::clicked, this, [this, style]() { OnScheme(style); });
    }
    // A stored value outside 1..3 checks the first radio, as BodyPreset's default branch treats
    // it.
    const int shownScheme = values.styleColor >= 1 && values.styleColor <= 3 ? values.styleColor : 0;
    m_schemes[shownScheme]->setChecked(true);

    // With no background the fill is white. In the off phase, blink 1 hides the caption and blink
    // 2 inverts both colours (a white fill becomes 0x000000). In the on phase, or with blink 0,
    // the colours show as set.
    m_titleButton = new CSwatchButton(
        CStringTable::Text(StrId::DefaultTitleColour),
        [this]() -> std::pair<std::uint32_t, std::optional<std::uint32_t>> {
            std::uint32_t fill = m_title.hasBackground ? m_title.background : kWhite;
            std::uint32_t text = m_title.text;
            if (!m_phase && m_title.blink == 1) return {fill, std::nullopt};
            if (!m_phase && m_title.blink == 2) {
                fill ^= kWhite;
                text ^= kWhite;
            }
            return {fill, text};
        },
        this);
    SetControlId(m_titleButton, Id::TitleColourDefault);
    m_bodyButton = new CSwatchButton(
        CStringTable::Text(StrId::BodyBackgroundColour),
        [this]() -> std::pair<std::uint32_t, std::optional<std::uint32_t>> { return {m_body, 0u}; }, this);
    SetControlId(m_bodyButton, Id::BodyBackground);
    m_weatherEdit = new QPushButton(ControlCaption(kDialogId, Id::EditWeatherChoices), this);
    SetControlId(m_weatherEdit, Id::EditWeatherChoices);
    // Auto-default is off so these buttons do not become the default button when they take focus.
    for (QPushButton* b : {static_cast<QPushButton*>(m_titleButton), static_cast<QPushButton*>(m_bodyButton), m_weatherEdit})
        b->setAutoDefault(false);

    // The hidden controls: their values pass through unchanged.
    m_interval = NumberEdit(this, Id::BlinkInterval, values.blinkInterval, 4);
    auto* sides = new QButtonGroup(this);
    m_left = Radio(this, Id::SidebarLeft, sides);
    m_right = Radio(this, Id::SidebarRight, sides);
    (values.dayBarLeft == 1 ? m_left : m_right)->setChecked(true);
    auto* bodyModes = new QButtonGroup(this);
    m_systemColours = Radio(this, Id::BodySystemColour, bodyModes);
    m_customColour = Radio(this, Id::BodyCustomColour, bodyModes);
    (values.colorSpecify == 1 ? m_customColour : m_systemColours)->setChecked(true);
    // The hidden controls are still built and set because OnOk reads them all. m_interval is still
    // checked there, so a stored interval of 0 or less makes OK show its message.
    for (QWidget* hidden : std::initializer_list<QWidget*>{m_saturday, m_translucent, m_interval, m_thumbnails, m_left, m_right,
                                                           m_systemColours, m_customColour})
        hidden->hide();

    auto* restore = new QPushButton(ControlCaption(kDialogId, Id::RestoreDefaults), this);
    SetControlId(restore, Id::RestoreDefaults);
    restore->setAutoDefault(false);
    const SDialogButtons buttons = MakeOkCancel(this, kDialogId);
    // Restore defaults goes at the start of the OK/Cancel row.
    buttons.row->insertWidget(0, restore);

    auto* colourRow = new QHBoxLayout;
    colourRow->addWidget(m_titleButton);
    colourRow->addWidget(m_bodyButton);
    colourRow->addStretch();
    auto* weatherRow = new QHBoxLayout;
    weatherRow->addWidget(m_weather);
    weatherRow->addWidget(m_weatherEdit);
    weatherRow->addStretch();

    auto* layout = new QVBoxLayout(this);
    // The dialog keeps the size its contents need.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    for (QWidget* w : std::initializer_list<QWidget*>{m_tabWeekday, m_textInSidebar, m_noViewer, m_maxDisp})
        layout->addWidget(w);
    layout->addWidget(m_transparencyGroup);
    layout->addWidget(schemeBox);
    layout->addLayout(colourRow);
    layout->addLayout(weatherRow);
    layout->addLayout(buttons.row);

    // Each of these toggles recomputes which transparency and weather controls are enabled.
    connect(m_translucent, &QCheckBox::toggled, this, &CAppearanceDlg::UpdateEnabling);
    connect(m_all, &QRadioButton::toggled, this, &CAppearanceDlg::UpdateEnabling);
    connect(m_weather, &QCheckBox::toggled, this, &CAppearanceDlg::UpdateEnabling);
    // A spin change rewrites the edit. Typed text moves the spin only when it reads as 0..99, and
    // the blocker stops that setValue from rewriting the edit while typing: typing "05" would
    // otherwise become "5".
    connect(m_rateSpin, &QSpinBox::valueChanged, this, [this](int value) { m_rate->setText(QString::number(value)); });
    connect(m_rate, &QLineEdit::textEdited, this, [this](const QString& text) {
        const int rate = LeadingNumber(text);
        if (rate >= 0 && rate <= kMaxRate) {
            const QSignalBlocker block(m_rateSpin);
            m_rateSpin->setValue(rate);
        }
    });
    // An unset seam makes the button do nothing, and a cancelled choice leaves m_title as it was.
    connect(m_titleButton, &QPushButton::clicked, this, [this]() {
        if (!chooseTitleColours) return;
        if (const auto chosen = chooseTitleColours(m_title, m_phase, this)) {
            m_title = *chosen;
            m_titleButton->update();
        }
    });
    connect(m_bodyButton, &QPushButton::clicked, this, [this]() {
        if (!chooseColour) return;
        if (const auto chosen = chooseColour(m_body, this)) {
            // The chosen colour is masked to 24 bits before it is stored.
            m_body = *chosen & kWhite;
            m_bodyButton->update();
        }
    });
    connect(m_weatherEdit, &QPushButton::clicked, this, [this]() {
        if (editWeather) editWeather(this);
    });
    connect(restore, &QPushButton::clicked, this, &CAppearanceDlg::OnRestoreDefaults);
    connect(buttons.ok, &QPushButton::clicked, this, &CAppearanceDlg::OnOk);
    connect(buttons.cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Called once so the first enabled states match the loaded values.
    UpdateEnabling();
}

QCheckBox* CAppearanceDlg::Check(int id, bool on) {
    auto* box = new QCheckBox(ControlCaption(kDialogId, id), this);
    SetControlId(box, id);
    box->setChecked(on);
    return box;
}

// Without window translucency the translucent box is disabled and the transparency group is off
// whatever its check says. The rate edit and spin are enabled only when the set-all radio is
// chosen.
void CAppearanceDlg::UpdateEnabling() {
    const bool translucent = m_translucency && m_translucent->isChecked();
    m_translucent->setEnabled(m_translucency);
    m_transparencyGroup->setEnabled(translucent);
    m_each->setEnabled(translucent);
    m_all->setEnabled(translucent);
    const bool rate = translucent && m_all->isChecked();
    m_rate->setEnabled(rate);
    m_rateSpin->setEnabled(rate);
    m_weatherEdit->setEnabled(m_weather->isChecked());
}

// Falls back to 0 when no scheme radio is checked.
int CAppearanceDlg::CheckedScheme() const {
    for (int style = 0; style < 4; ++style)
        if (m_schemes[style]->isChecked()) return style;
    return 0;
}

// A scheme click replaces any custom body colour with that scheme's preset; both swatches are
// repainted.
void CAppearanceDlg::OnScheme(int styleColor) {
    m_body = BodyPreset(styleColor);
    m_bodyButton->update();
    m_titleButton->update();
}

// Takes the preset of the scheme checked now, and resets the title to text 0, no background, white
// background colour and no blink; the blink phase and the own field are kept.
void CAppearanceDlg::OnRestoreDefaults() {
    m_body = BodyPreset(CheckedScheme());
    m_title.text = 0;
    m_title.hasBackground = false;
    m_title.background = kWhite;
    m_title.blink = 0;
    m_bodyButton->update();
    m_titleButton->update();
}

// Repaints only when the phase really changes, so repeated calls with the same phase do nothing.
void CAppearanceDlg::SetBlinkPhase(bool on) {
    if (m_phase == on) return;
    m_phase = on;
    m_titleButton->update();
}

// The rate is checked before the interval, so only the first bad field gets its message; on either
// error the dialog stays open and m_values is unchanged.
void CAppearanceDlg::OnOk() {
    const int rate = LeadingNumber(m_rate->text());
    if (rate < 0 || rate > kMaxRate) {
        ShowFieldError(m_ui, StrId::TransparencyInvalid, m_rate);
        return;
    }
    const int interval = LeadingNumber(m_interval->text());
    if (interval <= 0) {
        ShowFieldError(m_ui, StrId::BlinkIntervalInvalid, m_interval);
        return;
    }
    SAppearance v = m_values;
    v.tabWeekday = m_tabWeekday->isChecked() ? 1 : 0;
    v.textInSidebar = m_textInSidebar->isChecked() ? 1 : 0;
    v.noInternalViewer = m_noViewer->isChecked() ? 1 : 0;
    v.picAlwaysMaxDisp = m_maxDisp->isChecked() ? 1 : 0;
    v.tagTransparent = m_translucent->isChecked() ? 1 : 0;
    v.tagTransparentSetAll = m_all->isChecked() ? 1 : 0;
    v.tagTransparentRate = rate;
    v.styleColor = CheckedScheme();
    v.titleColours = m_title;
    // The title colours dialog does not decide own; the value given at construction is kept.
    v.titleColours.own = m_values.titleColours.own;
    v.blinkInterval = interval;
    v.bodyBackColour = m_body;
    v.weatherEnable = m_weather->isChecked() ? 1 : 0;
    v.saturdayColour = m_saturday->isChecked() ? 1 : 0;
    v.dispThumbnail = m_thumbnails->isChecked() ? 1 : 0;
    v.dayBarLeft = m_left->isChecked() ? 1 : 0;
    v.colorSpecify = m_customColour->isChecked() ? 1 : 0;
    // m_values changes only here, so after Cancel, Values() returns the values the dialog was
    // given.
    m_values = v;
    accept();
}
