// CWeatherSettingDlg: the weather choices dialog (dialog 289 "天気の設定"): the twenty weather
// names the header's weather field offers, one edit each.
//
// The dialog edits a copy of the names it is given (missing ones are empty, names past the
// twentieth are ignored); Names() answers the twenty texts OK took, exactly as typed and
// without checks, or the given ones before OK and after Cancel. It does not write the store:
// the caller writes the list (which keeps 10 characters of each name). Weather names are
// typed in Japanese, so the input method stays available while the dialog is open.
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>
#include <array>

#include "core/resources/controlids.h"

class QLineEdit;

class CWeatherSettingDlg : public QDialog {
    Q_OBJECT

public:
    static constexpr int kDialogId = CtrlId::Dialog::WeatherSetting;
    static constexpr int kNameCount = 20;
    // The edits of the names 1..20, in order.
    static constexpr std::array<int, kNameCount> kNameIds = {
        CtrlId::WeatherSetting::Choice1,  CtrlId::WeatherSetting::Choice2,
        CtrlId::WeatherSetting::Choice3,  CtrlId::WeatherSetting::Choice4,
        CtrlId::WeatherSetting::Choice5,  CtrlId::WeatherSetting::Choice6,
        CtrlId::WeatherSetting::Choice7,  CtrlId::WeatherSetting::Choice8,
        CtrlId::WeatherSetting::Choice9,  CtrlId::WeatherSetting::Choice10,
        CtrlId::WeatherSetting::Choice11, CtrlId::WeatherSetting::Choice12,
        CtrlId::WeatherSetting::Choice13, CtrlId::WeatherSetting::Choice14,
        CtrlId::WeatherSetting::Choice15, CtrlId::WeatherSetting::Choice16,
        CtrlId::WeatherSetting::Choice17, CtrlId::WeatherSetting::Choice18,
        CtrlId::WeatherSetting::Choice19, CtrlId::WeatherSetting::Choice20};

    explicit CWeatherSettingDlg(const QStringList& names, QWidget* parent = nullptr);
    ~CWeatherSettingDlg() override;

    // The twenty names taken by OK; the given ones (made twenty) before OK and after Cancel.
    QStringList Names() const { return m_names; }

private:
    void OnOk();

    QStringList m_names;
    std::array<QLineEdit*, kNameCount> m_edits{};
};
