// Dialog controls by number: naming and finding controls, their captions from the control
// table, the input method switch of dialogs that take typed input, and the validation error
// of a dialog field.
//
// Every dialog control carries its number as its object name ("id1049"), so code and tests
// find it by number, which they write as its generated name (CtrlId::DataFile::DataFolder,
// CtrlId::Ok; core/resources/controlids.h). Captions of dialogs and controls come from
// resources/controls.tsv; a number the table does not have yields an empty caption, never a
// crash.
#pragma once

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>
#include <optional>
#include <vector>

class CUiPort;
class QHBoxLayout;
class QHideEvent;
class QGroupBox;
class QPushButton;
class QRadioButton;
class QShowEvent;

// Gives `w` the object name "id<id>".
void SetControlId(QWidget* w, int id);
// The object name of control `id`: "id<id>".
QString ControlObjectName(int id);

// The control numbered `id` among the descendants of `root` with type T, or nullptr.
template <class T>
T* FindControl(QWidget* root, int id) {
    if (!root) return nullptr;
    return root->findChild<T*>(ControlObjectName(id));
}

// Caption of dialog `dialogId` (its window title) from the control table.
QString DialogCaption(int dialogId);
// Caption of control `controlId` of dialog `dialogId`; static texts (labels, group boxes) are
// listed under negative numbers.
QString ControlCaption(int dialogId, int controlId);

// Switches the input method off for a window or widget and its descendants while alive, and
// restores each widget's previous state when destroyed. Widgets that are gone by then are
// skipped; widgets created after construction are not touched.
class CInputMethodOff {
public:
    explicit CInputMethodOff(QWidget* root);
    ~CInputMethodOff();
    CInputMethodOff(const CInputMethodOff&) = delete;
    CInputMethodOff& operator=(const CInputMethodOff&) = delete;

private:
    struct SSaved {
        QPointer<QWidget> widget;
        bool enabled = false;
        Qt::InputMethodHints hints;
    };
    std::vector<SSaved> m_saved;
};

// A dialog that takes typed input: the input method is off while it is shown and comes back
// as it was when the dialog is hidden.
class CInputMethodOffDialog : public QDialog {
public:
    using QDialog::QDialog;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    std::optional<CInputMethodOff> m_imeOff;
};

// The OK (CtrlId::Ok) and Cancel (CtrlId::Cancel) buttons of dialog `dialogId` with their
// captions from the control table, right-aligned in a row; OK is the default button.
struct SDialogButtons {
    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
    QHBoxLayout* row = nullptr;
};
SDialogButtons MakeOkCancel(QDialog* dialog, int dialogId);

// A folder field (numbered `fieldId`, at least forty characters wide) and its browse button
// (`browseId`, caption from the table of `dialogId`, never the default button) in a row.
struct SFolderRow {
    QPushButton* browse = nullptr;
    QHBoxLayout* row = nullptr;
};
SFolderRow MakeFolderRow(QDialog* dialog, int dialogId, QWidget* field, int fieldId, int browseId);

// A group box captioned with `groupCaptionId` holding one exclusive radio button per number
// of `radioIds`, in a row, with captions from the table of `dialogId`.
struct SRadioGroup {
    QGroupBox* box = nullptr;
    std::vector<QRadioButton*> radios;
};
SRadioGroup MakeRadioGroup(QDialog* dialog, int dialogId, int groupCaptionId, std::initializer_list<int> radioIds);

// A failed dialog check: shows text `textId` (with `args`) as a warning through `ui`, then
// puts the focus into `field` and selects its text (line edits, editable combo boxes, spin
// boxes). The caller keeps the dialog open.
void ShowFieldError(CUiPort& ui, int textId, QWidget* field, const QList<QVariant>& args = {});
// Focuses `field` and selects all of its text.
void FocusAndSelect(QWidget* field);
