// CHusenDlg: the sticky note's settings dialog (dialog 147 "付箋の設定"): the label text, the
// font, the colours and blink values (through CTagColorDlg) and the note's own transparency.
//
// The dialog edits a copy of the note; Result() answers the note as OK took it. OK and "この設定を
// 標準にする" check the text (not empty, at most 20 characters) and the transparency (a number
// 0..99 while its edit is enabled), showing the first error through the UI port with the edit
// focused and selected; the dialog stays open then. "この設定を標準にする" stores the dialog's
// font, colours, transparency and blink values as the defaults for new notes. The font and
// colour choosers are public seams so that tests script them.
#pragma once

#include <QFont>
#include <functional>
#include <optional>

#include "core/resources/controlids.h"
#include "core/store/stickynoterecord.h"
#include "shell/common/dialogcontrols.h"

class CAppSettings;
class CTagColorDlg;
class CUiPort;
class QLineEdit;
class QPushButton;
class QSpinBox;

class CHusenDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = CtrlId::Dialog::StickyNote;

    // `transparencyEditable`: translucent windows exist, TAG/TRANSPARENT is 1 and
    // TAG/TRANSPARENT_SETALL is 0.
    CHusenDlg(const CStickyNoteRecord& note, bool transparencyEditable, CAppSettings& settings, CUiPort& ui,
              QWidget* parent = nullptr);

    CStickyNoteRecord Result() const { return m_result; }
    // The note as the controls give it now (after the checks passed).
    CStickyNoteRecord Edited() const;

    // The font dialog: starts from `font` and answers the chosen font, or nothing when cancelled.
    std::function<std::optional<QFont>(const QFont& font, QWidget* parent)> chooseFont;
    // The colour and blink dialog: starts from the note and answers it changed, or nothing.
    std::function<std::optional<CStickyNoteRecord>(const CStickyNoteRecord& note, QWidget* parent)> chooseColours;
public slots:
    // The frame's blink phase: the colour dialog starts in it and, while open, follows it.
    void SetBlinkPhase(bool on);

private:
    bool Check();
    void OnFont();
    void OnColours();
    void OnSetAsDefault();
    void OnOk();

    CAppSettings& m_settings;
    CUiPort& m_ui;
    CStickyNoteRecord m_result;
    CStickyNoteRecord m_work;  // font, colours and blink as chosen so far
    bool m_phase = true;
    CTagColorDlg* m_colourDialog = nullptr;  // while open
    QLineEdit* m_text = nullptr;
    QPushButton* m_colours = nullptr;
    QLineEdit* m_transparency = nullptr;
    QSpinBox* m_spin = nullptr;
    std::optional<CInputMethodOff> m_imeOff;
};
