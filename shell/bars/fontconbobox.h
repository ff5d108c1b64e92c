// CFontConboBox: the format bar's font name box (control CtrlId::FontName).
//
// Its list holds every font family of the Shift-JIS character set except the vertical-writing
// families (names beginning with "@"). While the user types, the box completes the name with
// the first list entry that begins with the typed text and keeps the completed part selected
// after the caret; "." and Backspace suppress the completion for that key. Enter applies the
// name only when it equals a list entry exactly; choosing an entry from the list applies it
// at once. Applying a name is the faceChosen signal. Nothing here can fail.
#pragma once

#include <QStringList>

#include "shell/bars/barcombobox.h"

class CFontConboBox : public CBarComboBox {
    Q_OBJECT
public:
    CFontConboBox(const CCommandTable& commands, int dpi, QWidget* parent = nullptr);

    // The families the box offers: those of the Japanese writing system, without "@" names.
    static QStringList JapaneseFamilies();
    // Replaces the list (the families found on this system by default).
    void SetFaces(const QStringList& faces);

signals:
    void faceChosen(const QString& face);

protected:
    void OnEnter() override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Complete(const QString& typed);
    // "." and Backspace: the edit they make is not completed.
    void NoteKey(int key);

    bool m_suppressCompletion = false;
};
