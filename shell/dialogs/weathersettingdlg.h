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

class QLineEdit;

class CWeatherSettingDlg : public QDialog {
    Q_OBJECT

public:
    static constexpr int kDialogId = 289;
    static constexpr int kNameCount = 20;
    // The edits of the names 1..20, in order.
    static constexpr std::array<int, kNameCount> kNameIds = {
        1213, 1224, 1225, 1226, 1227, 1228, 1229, 1230, 1231, 1232,
        1233, 1234, 1235, 1236, 1237, 1238, 1239, 1240, 1241, 1242};

    explicit CWeatherSettingDlg(const QStringList& names, QWidget* parent = nullptr);
    ~CWeatherSettingDlg() override;

    // The twenty names taken by OK; the given ones (made twenty) before OK and after Cancel.
    QStringList Names() const { return m_names; }

private:
    void OnOk();

    QStringList m_names;
    std::array<QLineEdit*, kNameCount> m_edits{};
};
