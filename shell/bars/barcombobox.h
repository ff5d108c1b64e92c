// CBarComboBox: what the format bar's two boxes share — an editable combo box whose Enter
// key is the box's own (OnEnter) and whose edit field has the small clipboard menu
// "切り取り", "コピー", "貼り付け" (CmdId::FontBoxCut, CmdId::FontBoxCopy, CmdId::FontBoxPaste):
// copy and cut greyed without a selection, paste greyed while the clipboard holds no text.
// Ctrl+C, Ctrl+X and Ctrl+V typed in the box stay in the box. Nothing here can fail.
#pragma once

#include <QComboBox>
#include <memory>

class CCommandTable;
class QMenu;

class CBarComboBox : public QComboBox {
    Q_OBJECT
public:
    CBarComboBox(const CCommandTable& commands, QWidget* parent = nullptr);

    // The clipboard commands of the box (the menu's and those the frame hands over while the
    // box has the focus).
    void Cut();
    void Copy();
    void Paste();
    // The edit field's context menu with its items greyed by the current state.
    std::unique_ptr<QMenu> MakeContextMenu();

protected:
    // Enter in the edit field; the box applies what it holds.
    virtual void OnEnter() = 0;
    // Keys arrive at the box, which hands them to its edit field past the field's event
    // filters; those sent to the field itself pass the filter.
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    const CCommandTable& m_commands;
};
