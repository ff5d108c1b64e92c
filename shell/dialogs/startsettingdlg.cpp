/*
 * Builds the other-settings form from a copy of SStartSettings and hands the edited copy back
 * through Values(). The constructor creates each control with its control id and a caption looked
 * up by dialog and control id. It ticks or fills each control from the given values and wires the
 * OK, Cancel and help actions. OnOk reads the two number fields through NumberOf and refuses a bad
 * hour or a too-small picture size before touching m_values. Only after both checks pass does it
 * write the visible controls into m_values and accept.
 */
#include "shell/dialogs/startsettingdlg.h"

#include "shell/common/helppage.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDesktopServices>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QUrl>
#include <QVBoxLayout>

#include "core/resources/controlids.h"
#include "core/resources/stringids.h"
#include "core/store/uiport.h"

namespace {

// Highest hour OnOk accepts for the day-change field; the lowest is 0.
constexpr int kLastHour = 23;

// The number in a field's text; a text that is no number counts as 0.
int NumberOf(const QLineEdit* field) {
    bool ok = false;
    // Surrounding spaces are dropped first, so " 7 " reads 7. An empty field or "7h" fails toInt
    // and gives 0, which passes the hour check but fails the picture-size check.
    const int value = field->text().trimmed().toInt(&ok);
    return ok ? value : 0;
}

QLineEdit* NumberField(QWidget* parent, int id, int value, int digits) {
    auto* field = new QLineEdit(QString::number(value), parent);
    SetControlId(field, id);
    field->setAlignment(Qt::AlignRight);
    // Room for the digits plus two more zero glyphs, plus 12 pixels: with a 7-pixel zero and 2
    // digits the field is 7 * 4 + 12 = 40 pixels wide.
    field->setFixedWidth(field->fontMetrics().horizontalAdvance(QLatin1Char('0')) * (digits + 2) +
                         12);
    return field;
}

}  // namespace

CStartSettingDlg::CStartSettingDlg(const SStartSettings& values, CUiPort& ui, QWidget* parent)
    : CInputMethodOffDialog(parent), m_ui(ui), m_values(values) {
    // This is the default handler. The link only calls through openHelp, so a caller can replace
    // it, or clear it so the link does nothing.
    openHelp = [] { OpenHelpPage(); };

    setWindowTitle(DialogCaption(kDialogId));
    auto* layout = new QVBoxLayout(this);
    const auto caption = [](int id) { return ControlCaption(kDialogId, id); };

    m_todayOpen = AddCheckBox(kTodayOpenId, values.todayOpen != 0);
    layout->addWidget(m_todayOpen);
    m_imeEnable = AddCheckBox(kImeEnableId, values.imeEnable != 0);
    layout->addWidget(m_imeEnable);

    auto* hourRow = new QHBoxLayout;
    m_todayRange = NumberField(this, kTodayRangeId, values.todayRange, 2);
    hourRow->addWidget(new QLabel(caption(CtrlId::StartSetting::TodayRangeBefore), this));
    hourRow->addWidget(m_todayRange);
    hourRow->addWidget(new QLabel(caption(CtrlId::StartSetting::TodayRangeAfter), this));
    hourRow->addStretch();
    layout->addLayout(hourRow);

    auto* focusGroup = new QGroupBox(caption(CtrlId::StartSetting::FocusGroup), this);
    auto* focusLayout = new QHBoxLayout(focusGroup);
    m_focusTitle = new QRadioButton(caption(kFocusTitleId), focusGroup);
    SetControlId(m_focusTitle, kFocusTitleId);
    auto* focusBody = new QRadioButton(caption(kFocusBodyId), focusGroup);
    SetControlId(focusBody, kFocusBodyId);
    // The group keeps the two buttons exclusive, so OnOk reads the title button alone. A nonzero
    // firstFocusTitle ticks the title button and zero ticks the body button.
    auto* focusButtons = new QButtonGroup(focusGroup);
    focusButtons->addButton(m_focusTitle);
    focusButtons->addButton(focusBody);
    (values.firstFocusTitle != 0 ? m_focusTitle : focusBody)->setChecked(true);
    focusLayout->addWidget(m_focusTitle);
    focusLayout->addWidget(focusBody);
    focusLayout->addStretch();
    layout->addWidget(focusGroup);

    m_shrinkPictures = AddCheckBox(kShrinkPicturesId, values.shrinkPictures);
    layout->addWidget(m_shrinkPictures);
    auto* sizeRow = new QHBoxLayout;
    m_maxPictureSide = NumberField(this, kMaxPictureSideId, values.maxPictureSide, 5);
    // toggled fires only on changes, so the starting enabled state is set by hand to match the
    // box.
    m_maxPictureSide->setEnabled(values.shrinkPictures);
    sizeRow->addSpacing(20);
    sizeRow->addWidget(new QLabel(caption(CtrlId::StartSetting::MaxPictureSideLabel), this));
    sizeRow->addWidget(m_maxPictureSide);
    sizeRow->addStretch();
    layout->addLayout(sizeRow);
    connect(m_shrinkPictures, &QCheckBox::toggled, m_maxPictureSide, &QWidget::setEnabled);

    m_plainText = AddCheckBox(kPlainTextId, values.plainTextMode);
    layout->addWidget(m_plainText);

    // Settings without a place on the form: their boxes exist but stay hidden, and their
    // values go back as they came.
    for (const auto& [id, value] :
         {std::pair{kSepBeforeLineId, values.sepBeforeLine},
          std::pair{kSepAfterLineId, values.sepAfterLine}, std::pair{kViewModeId, values.viewMode},
          std::pair{kAutoCloseId, values.autoClose}}) {
        QCheckBox* box = AddCheckBox(id, value != 0);
        box->setVisible(false);
        layout->addWidget(box);
    }

    // The caption is HTML-escaped so characters such as & or < cannot break the markup. The href
    // is never used, since the activation handler ignores it and calls openHelp.
    auto* help =
        new QLabel(QStringLiteral("<a href=\"%1\">%2</a>")
                       .arg(HelpPageUrl().toString(), caption(kHelpId).toHtmlEscaped()),
                   this);
    SetControlId(help, kHelpId);
    help->setTextFormat(Qt::RichText);
    help->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    connect(help, &QLabel::linkActivated, this, [this] {
        if (openHelp) openHelp();
    });

    auto* ok = new QPushButton(caption(CtrlId::StartSetting::Ok), this);
    SetControlId(ok, CtrlId::StartSetting::Ok);
    ok->setDefault(true);
    auto* cancel = new QPushButton(caption(CtrlId::StartSetting::Cancel), this);
    SetControlId(cancel, CtrlId::StartSetting::Cancel);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(help);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);

    connect(ok, &QPushButton::clicked, this, &CStartSettingDlg::OnOk);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

CStartSettingDlg::~CStartSettingDlg() = default;

QCheckBox* CStartSettingDlg::AddCheckBox(int id, bool checked) {
    auto* box = new QCheckBox(ControlCaption(kDialogId, id), this);
    SetControlId(box, id);
    box->setChecked(checked);
    return box;
}


void CStartSettingDlg::OnOk() {
    // The hour is checked before the size, and each failure returns at once with m_values
    // untouched. Values() after a refused OK therefore still matches what the constructor
    // received.
    const int hour = NumberOf(m_todayRange);
    if (hour < 0 || hour > kLastHour) {
        ShowFieldError(m_ui, StrId::HourInvalid, m_todayRange);
        return;
    }
    const int side = NumberOf(m_maxPictureSide);
    // The size field is read and checked even while it is disabled because shrinking is off.
    if (side < kSmallestPictureSide) {
        ShowFieldError(m_ui, StrId::PictureSizeTooSmall, m_maxPictureSide);
        return;
    }
    // The int settings are stored back as 1 or 0, whatever nonzero value they came in with.
    m_values.todayOpen = m_todayOpen->isChecked() ? 1 : 0;
    m_values.imeEnable = m_imeEnable->isChecked() ? 1 : 0;
    m_values.todayRange = hour;
    m_values.firstFocusTitle = m_focusTitle->isChecked() ? 1 : 0;
    m_values.shrinkPictures = m_shrinkPictures->isChecked();
    m_values.maxPictureSide = side;
    m_values.plainTextMode = m_plainText->isChecked();
    accept();
}
