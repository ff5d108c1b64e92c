/*
 * Fills the font name box with the system's Japanese font families and completes typed names from
 * that list. Each edit is filled out with the first entry that starts with it, unless the key just
 * pressed was period or Backspace. Enter and list choices both end in faceChosen.
 */
#include "shell/bars/fontconbobox.h"

#include <QAbstractItemView>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLineEdit>

#include "core/resources/controlids.h"
#include "shell/common/dialogcontrols.h"

namespace {
// List item height at 96 dots per inch, and at any other resolution.
constexpr int kItemHeight96 = 14;
constexpr int kItemHeightOther = 13;
}  // namespace

CFontConboBox::CFontConboBox(const CCommandTable& commands, int dpi, QWidget* parent) : CBarComboBox(commands, parent) {
    SetControlId(this, CtrlId::FontName);
    setMaxVisibleItems(20);
    // A resolution of exactly 96 gets the taller item; every other resolution gets 13 pixels.
    const int itemHeight = dpi == 96 ? kItemHeight96 : kItemHeightOther;
    view()->setStyleSheet(QStringLiteral("QAbstractItemView::item { min-height: %1px; }").arg(itemHeight));
    SetFaces(JapaneseFamilies());
    connect(lineEdit(), &QLineEdit::textEdited, this, &CFontConboBox::Complete);
    connect(this, &QComboBox::activated, this, [this](int index) { emit faceChosen(itemText(index)); });
}

QStringList CFontConboBox::JapaneseFamilies() {
    QStringList faces;
    for (const QString& family : QFontDatabase::families(QFontDatabase::Japanese))
        if (!family.startsWith(QLatin1Char('@'))) faces.push_back(family);
    return faces;
}

void CFontConboBox::SetFaces(const QStringList& faces) {
    const QString text = currentText();
    clear();
    addItems(faces);
    // After refilling, no entry is selected and the earlier text is put back.
    setCurrentIndex(-1);
    setEditText(text);
}

void CFontConboBox::Complete(const QString& typed) {
    // The suppression covers one edit only: it is cleared whether it applied or not.
    if (m_suppressCompletion) {
        m_suppressCompletion = false;
        return;
    }
    m_suppressCompletion = false;
    if (typed.isEmpty()) return;
    for (int i = 0; i < count(); ++i) {
        const QString face = itemText(i);
        if (!face.startsWith(typed, Qt::CaseInsensitive)) continue;
        QLineEdit* edit = lineEdit();
        edit->setText(face);
        // The caret stays after what was typed; the completed rest is selected.
        edit->setSelection(int(face.size()), -int(face.size() - typed.size()));
        return;
    }
}

void CFontConboBox::OnEnter() {
    const QString text = lineEdit()->text();
    if (findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive) >= 0) emit faceChosen(text);
}

void CFontConboBox::NoteKey(int key) { m_suppressCompletion = key == Qt::Key_Period || key == Qt::Key_Backspace; }

void CFontConboBox::keyPressEvent(QKeyEvent* event) {
    NoteKey(event->key());
    CBarComboBox::keyPressEvent(event);
}

bool CFontConboBox::eventFilter(QObject* watched, QEvent* event) {
    // Key presses on the line edit that pass through this filter are noted before the edit sees
    // them, so the flag is set by the time textEdited arrives.
    if (watched == lineEdit() && event->type() == QEvent::KeyPress) NoteKey(static_cast<QKeyEvent*>(event)->key());
    return CBarComboBox::eventFilter(watched, event);
}
