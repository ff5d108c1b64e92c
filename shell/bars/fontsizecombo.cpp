#include "shell/bars/fontsizecombo.h"

#include <QLineEdit>

#include "core/resources/controlids.h"
#include "shell/common/dialogcontrols.h"

CFontSizeCombo::CFontSizeCombo(const CCommandTable& commands, QWidget* parent) : CBarComboBox(commands, parent) {
    SetControlId(this, CtrlId::FontSize);
    for (int size : {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72}) addItem(QString::number(size));
    setCurrentIndex(-1);
    // Sizes are digits: no composition in this box.
    lineEdit()->setAttribute(Qt::WA_InputMethodEnabled, false);
}

std::optional<int> CFontSizeCombo::PointsOf(const QString& text) {
    const QString trimmed = text.trimmed();
    qsizetype digits = 0;
    while (digits < trimmed.size() && trimmed[digits].unicode() >= u'0' && trimmed[digits].unicode() <= u'9') ++digits;
    // More digits than any size has are no size either.
    if (digits == 0 || digits > 4) return std::nullopt;
    const int points = trimmed.left(digits).toInt();
    if (points <= 0) return std::nullopt;
    return points;
}

void CFontSizeCombo::OnEnter() { Apply(lineEdit()->text()); }

void CFontSizeCombo::showPopup() {
    m_listOpen = true;
    CBarComboBox::showPopup();
}

void CFontSizeCombo::hidePopup() {
    CBarComboBox::hidePopup();
    // The box also hides a list that is not open (focus changes, closing); only closing an
    // open list applies anything.
    if (!m_listOpen) return;
    m_listOpen = false;
    // A chosen entry is in the edit field by now; otherwise the typed text is.
    Apply(lineEdit()->text());
}

void CFontSizeCombo::Apply(const QString& text) {
    if (const std::optional<int> points = PointsOf(text)) emit sizeChosen(*points);
}
