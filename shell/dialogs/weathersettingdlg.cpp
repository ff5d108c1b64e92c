/*
 * Shows one edit per weather name in a two-column grid and copies their texts back into m_names on
 * OK. The constructor first cuts the given list to kNameCount and pads it with empty strings.
 * After that, m_names, m_edits and kNameIds line up by index.
 */
#include "shell/dialogs/weathersettingdlg.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/resources/controlids.h"
#include "shell/common/dialogcontrols.h"

namespace {

constexpr int kRows = 10;            // two columns of ten names

}  // namespace

CWeatherSettingDlg::CWeatherSettingDlg(const QStringList& names, QWidget* parent)
    : QDialog(parent), m_names(names.mid(0, kNameCount)) {
    while (m_names.size() < kNameCount) m_names.append(QString());

    setWindowTitle(DialogCaption(kDialogId));

    auto* group = new QGroupBox(ControlCaption(kDialogId, CtrlId::WeatherSetting::ChoicesGroup), this);
    auto* grid = new QGridLayout(group);
    for (int i = 0; i < kNameCount; ++i) {
        auto* edit = new QLineEdit(m_names[i], group);
        SetControlId(edit, kNameIds[size_t(i)]);
        // Label ids count down from ChoiceLabel1, one step per name.
        auto* label = new QLabel(ControlCaption(kDialogId, CtrlId::WeatherSetting::ChoiceLabel1 - i), group);
        label->setBuddy(edit);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        const int row = i % kRows;
        // Names 0..9 fill columns 0 and 1, and the rest fill columns 2 and 3. For example, name 13
        // goes to row 3, with its label in column 2 and its edit in column 3.
        const int column = 2 * (i / kRows);
        grid->addWidget(label, row, column);
        grid->addWidget(edit, row, column + 1);
        m_edits[size_t(i)] = edit;
    }

    auto* ok = new QPushButton(ControlCaption(kDialogId, CtrlId::WeatherSetting::Ok), this);
    SetControlId(ok, CtrlId::WeatherSetting::Ok);
    ok->setDefault(true);
    auto* cancel = new QPushButton(ControlCaption(kDialogId, CtrlId::WeatherSetting::Cancel), this);
    SetControlId(cancel, CtrlId::WeatherSetting::Cancel);
    cancel->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(buttons);

    connect(ok, &QPushButton::clicked, this, &CWeatherSettingDlg::OnOk);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    m_edits[0]->setFocus();
}

CWeatherSettingDlg::~CWeatherSettingDlg() = default;

void CWeatherSettingDlg::OnOk() {
    // Only OK writes m_names, so Cancel keeps the padded list built by the constructor.
    for (int i = 0; i < kNameCount; ++i) m_names[i] = m_edits[size_t(i)]->text();
    accept();
}
