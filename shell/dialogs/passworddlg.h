// CPasswordDlg: the password prompt (dialog 151 "パスワード入力").
//
// The dialog only collects the typed text; the caller compares it with the stored password
// and counts the attempts. With entry without Enter on and a checked password of 6 or more
// characters, typing its last character closes the dialog as if OK had been pressed.
// Button 1207 "日記データの設定" is shown only when a data-settings callback is given.
#pragma once

#include <QDialog>
#include <QString>
#include <functional>
#include <optional>

#include "core/resources/controlids.h"
#include "shell/common/dialogcontrols.h"

class CPasswordTextBox;
class QPushButton;

class CPasswordDlg : public CInputMethodOffDialog {
    Q_OBJECT

public:
    static constexpr int kDialogId = CtrlId::Dialog::Password;
    static constexpr int kPasswordId = CtrlId::Password::Password;
    static constexpr int kDataSettingsId = CtrlId::Password::DataSettings;
    // Entry without Enter needs a password of at least this many characters.
    static constexpr int kMinLengthWithoutEnter = 6;

    // `dataSettings` changes the data location: nothing when nothing changed, an empty text
    // when the new store has no password, else the new store's password.
    CPasswordDlg(const QString& password, bool withoutEnter,
                 std::function<std::optional<QString>()> dataSettings, QWidget* parent = nullptr);
    ~CPasswordDlg() override;

    // The text of the box when the dialog closed with OK.
    QString EnteredText() const { return m_entered; }
    // True when the data location was changed to a store without a password.
    bool NoComparisonNeeded() const { return m_noComparisonNeeded; }
    // The password the entry without Enter compares with (the new store's after 1207).
    QString CheckedPassword() const { return m_checked; }

private:
    void OnCharacterTyped(const QString& text);
    void OnOk();
    void OnDataSettings();

    QString m_checked;
    bool m_withoutEnter = false;
    std::function<std::optional<QString>()> m_dataSettings;
    QString m_entered;
    bool m_noComparisonNeeded = false;
    CPasswordTextBox* m_edit = nullptr;
};
