// CBodyFontDlg: the body font dialog — face, size, style and effects, and the text colour.
//
// Qt's font dialog chooses face, size, weight, italic, underline and strike-out; the
// colour list of the sixteen basic colours (and the current colour when it is another one)
// sits below it, as in a font dialog with effects.
#pragma once

#include <QDialog>
#include <QFont>

#include "shell/dialogs/shelldialogs.h"

class QComboBox;
class QFontDialog;

class CBodyFontDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kColorListId = 1139;

    CBodyFontDlg(const SBodyFont& font, int dpi, QWidget* parent = nullptr);

    // The choice, with the settings' units (tenths of a point, weight 400/700, 0x00BBGGRR).
    SBodyFont Choice() const;
    QFontDialog* FontChooser() const { return m_fonts; }
    QComboBox* ColorList() const { return m_colors; }

private:
    SBodyFont m_initial;
    QFont m_shown;
    QFontDialog* m_fonts = nullptr;
    QComboBox* m_colors = nullptr;
};
