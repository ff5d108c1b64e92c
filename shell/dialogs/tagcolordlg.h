// CTagColorDlg: the sticky note's colour and blink dialog (dialog 150 "色の設定"): text and
// background colour, blink mode (none, text, text and background) and the blink period with
// an optional start and end date, shown on a sample that blinks like a note.
//
// The dialog edits a copy of the note it is given; Result() answers the note with the values
// taken by OK (only colours, blink mode and period change). OK with a blink mode checks each
// enabled date (year, month, day in this order) and then their order, showing the first
// error through the UI port with the offending edit focused; the dialog stays open then. A
// date whose check box is clear is taken as year, month and day 0.
#pragma once

#include <QDialog>
#include <cstdint>
#include <functional>
#include <optional>

#include "core/resources/controlids.h"
#include "core/store/stickynoterecord.h"

class CUiPort;
class QCheckBox;
class QLineEdit;
class QPushButton;

class CTagColorDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = CtrlId::Dialog::TagColor;

    CTagColorDlg(const CStickyNoteRecord& note, CUiPort& ui, bool blinkPhase = true, QWidget* parent = nullptr);

    CStickyNoteRecord Result() const { return m_result; }
    bool PeriodShown() const;
    // The blink mode the boxes give now (0, 1 or 2).
    int BlinkMode() const;
    // The sample as drawn now (colours 0x00BBGGRR): in the off phase mode 1 hides the text and
    // mode 2 inverts both colours.
    struct SSampleLook {
        std::uint32_t fill = 0;
        std::uint32_t text = 0;
        bool textShown = true;
        friend bool operator==(const SSampleLook&, const SSampleLook&) = default;
    };
    SSampleLook SampleLook() const;
    QString SampleText() const { return m_result.text; }

    // The colour chooser: starts from `current` and answers the chosen colour, or nothing
    // when cancelled. Qt's colour dialog by default.
    std::function<std::optional<std::uint32_t>(std::uint32_t current, QWidget* parent)> chooseColour;

public slots:
    void SetBlinkPhase(bool on);

private:
    struct SDateRow {
        QCheckBox* enabled = nullptr;
        QLineEdit* year = nullptr;
        QLineEdit* month = nullptr;
        QLineEdit* day = nullptr;
    };
    SDateRow MakeDateRow(int checkId, int yearId, int monthId, int dayId, bool has, const CDateKey& date);
    void UpdateEnabling();
    void OnDateToggled(SDateRow& row);
    void TogglePeriod();
    // Checks one enabled date; false after showing the message.
    bool CheckDate(const SDateRow& row);
    void OnOk();

    CUiPort& m_ui;
    CStickyNoteRecord m_result;
    std::uint32_t m_text = 0;
    std::uint32_t m_back = 0;
    bool m_phase = true;
    QWidget* m_sample = nullptr;
    QCheckBox* m_blinkText = nullptr;
    QCheckBox* m_blinkBoth = nullptr;
    QPushButton* m_periodToggle = nullptr;
    QWidget* m_period = nullptr;
    SDateRow m_start;
    SDateRow m_end;
};
