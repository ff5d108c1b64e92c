/*
 * Gives an editable combo box its own Enter handling and a clipboard menu for its edit field. The
 * constructor makes the box the event filter of its edit field. eventFilter turns Enter in the
 * field into OnEnter and replaces the field's standard context menu with MakeContextMenu.
 * keyPressEvent catches Enter when it reaches the box directly. Each menu item takes its text from
 * the command table and runs Cut, Copy or Paste on the field.
 */
#include "shell/bars/barcombobox.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>

#include "core/resources/commandids.h"
#include "shell/common/commandtable.h"

CBarComboBox::CBarComboBox(const CCommandTable& commands, QWidget* parent) : QComboBox(parent), m_commands(commands) {
    setEditable(true);
    // NoInsert keeps Enter from adding the typed text to the list as a new item.
    setInsertPolicy(QComboBox::NoInsert);
    // The box completes names itself.
    setCompleter(nullptr);
    // Without this filter the field's own key and menu events would never reach eventFilter below.
    lineEdit()->installEventFilter(this);
    lineEdit()->setContextMenuPolicy(Qt::DefaultContextMenu);
}

void CBarComboBox::Cut() { lineEdit()->cut(); }
void CBarComboBox::Copy() { lineEdit()->copy(); }
void CBarComboBox::Paste() { lineEdit()->paste(); }

std::unique_ptr<QMenu> CBarComboBox::MakeContextMenu() {
    auto menu = std::make_unique<QMenu>(this);
    // The enabled states are read once, when the menu is built; a selection or clipboard change
    // while it stays open does not regrey its items.
    const bool selected = lineEdit()->hasSelectedText();
    const QMimeData* clip = QGuiApplication::clipboard()->mimeData();
    const bool text = clip && clip->hasText();
    const struct {
        int command;
        bool enabled;
        void (CBarComboBox::*run)();
    } items[] = {{CmdId::FontBoxCut, selected, &CBarComboBox::Cut},
                 {CmdId::FontBoxCopy, selected, &CBarComboBox::Copy},
                 {CmdId::FontBoxPaste, text, &CBarComboBox::Paste}};
    for (const auto& item : items) {
        const QAction* command = m_commands.Action(item.command);
        // A command missing from the table still gets an item, with empty text, carrying its
        // command id in the action's data.
        QAction* action = menu->addAction(command ? command->text() : QString());
        action->setData(item.command);
        action->setEnabled(item.enabled);
        connect(action, &QAction::triggered, this, item.run);
    }
    return menu;
}

namespace {
bool IsEnter(const QKeyEvent* key) { return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter; }
}  // namespace

void CBarComboBox::keyPressEvent(QKeyEvent* event) {
    if (IsEnter(event)) {
        OnEnter();
        // Accepted and not passed to QComboBox, so Enter goes no further than OnEnter.
        event->accept();
        return;
    }
    QComboBox::keyPressEvent(event);
}

bool CBarComboBox::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lineEdit()) {
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (IsEnter(key)) {
                OnEnter();
                return true;
            }
        } else if (event->type() == QEvent::ContextMenu) {
            // The menu leaves the unique_ptr here; WA_DeleteOnClose makes Qt delete it once
            // closed, since popup returns at once.
            QMenu* menu = MakeContextMenu().release();
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->popup(static_cast<QContextMenuEvent*>(event)->globalPos());
            // Returning true stops the edit field from also showing its standard menu.
            return true;
        }
    }
    // Events of other watched objects, and other event types, take the usual path.
    return QComboBox::eventFilter(watched, event);
}
