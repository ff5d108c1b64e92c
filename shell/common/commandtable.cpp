#include "shell/common/commandtable.h"

#include <QApplication>
#include <QKeyEvent>

#include "core/resources/menutable.h"

namespace {

// Key combination used to look a key press up. Keys of the keypad arrive with the keypad
// modifier, which the bound keys do not carry, so it is dropped on both sides.
int LookupKey(QKeyCombination combination) {
    return QKeyCombination(combination.keyboardModifiers() & ~Qt::KeypadModifier, combination.key())
        .toCombined();
}

}  // namespace

CCommandTable::CCommandTable(QObject* parent) : QObject(parent) {
    for (const CMenuTable::SCommand& command : CMenuTable::Commands()) {
        auto* action = new QAction(this);
        const int number = command.command;
        action->setData(number);
        if (!command.caption.isEmpty()) {
            // The whole caption is the text: QMenu draws the part after the tab as the key
            // column, so "Ctrl+↓" shows even though the key itself is Ctrl+Down.
            action->setText(command.caption);
            action->setIconText(command.caption.section(u'\t', 0, 0));
        }
        if (!command.tooltip.isEmpty()) action->setToolTip(command.tooltip);

        QList<QKeySequence> keys;
        for (const QString& notation : command.keys) keys += KeySequences(notation);
        if (!keys.isEmpty()) {
            action->setShortcuts(keys);
            action->setShortcutContext(Qt::WindowShortcut);
            for (const QKeySequence& key : keys) m_keyCommands.insert(LookupKey(key[0]), number);
        }
        action->setEnabled(false);
        connect(action, &QAction::triggered, this, [this, number] { Run(number); });
        m_entries.insert(number, SEntry{action, {}, {}});
    }
}

CCommandTable::~CCommandTable() {
    if (qApp) qApp->removeEventFilter(this);
}

QAction* CCommandTable::Action(int command) const {
    const auto it = m_entries.constFind(command);
    return it == m_entries.constEnd() ? nullptr : it->action;
}

std::vector<int> CCommandTable::Numbers() const {
    std::vector<int> numbers;
    numbers.reserve(static_cast<size_t>(m_entries.size()));
    for (const CMenuTable::SCommand& command : CMenuTable::Commands())
        if (m_entries.contains(command.command)) numbers.push_back(command.command);
    return numbers;
}

CCommandTable::SEntry* CCommandTable::Find(int command) {
    const auto it = m_entries.find(command);
    return it == m_entries.end() ? nullptr : &*it;
}

void CCommandTable::SetHandler(int command, FHandler handler) {
    if (SEntry* entry = Find(command)) {
        entry->handler = std::move(handler);
        entry->action->setEnabled(static_cast<bool>(entry->handler));
    }
}

void CCommandTable::SetUpdate(int command, FUpdate update) {
    if (SEntry* entry = Find(command)) entry->update = std::move(update);
}

CCommandTable::FHandler CCommandTable::Handler(int command) const {
    const auto it = m_entries.constFind(command);
    return it == m_entries.constEnd() ? FHandler{} : it->handler;
}

CCommandTable::FUpdate CCommandTable::UpdateRule(int command) const {
    const auto it = m_entries.constFind(command);
    return it == m_entries.constEnd() ? FUpdate{} : it->update;
}

void CCommandTable::SetIgnored(int command) {
    if (SEntry* entry = Find(command)) {
        entry->handler = [] {};
        entry->update = nullptr;
        entry->action->setEnabled(true);
    }
}

void CCommandTable::Update(int command) {
    SEntry* entry = Find(command);
    if (!entry) return;
    QAction& action = *entry->action;
    const bool wired = static_cast<bool>(entry->handler);
    action.setEnabled(wired);
    if (entry->update) {
        // A copy, so that a rule which replaces itself does not destroy the running function.
        const FUpdate update = entry->update;
        update(action);
        if (!wired) action.setEnabled(false);
    }
}

void CCommandTable::UpdateAll() {
    for (int command : Numbers()) Update(command);
}

bool CCommandTable::Run(int command) {
    SEntry* entry = Find(command);
    if (!entry || !entry->handler) return false;
    Update(command);
    if (!entry->action->isEnabled()) return false;
    // A copy: the handler may rewire its own command while it runs.
    const FHandler handler = entry->handler;
    handler();
    return true;
}

void CCommandTable::AttachTo(QWidget* window) {
    if (m_window == window) return;
    for (const SEntry& entry : std::as_const(m_entries)) {
        if (entry.action->shortcuts().isEmpty()) continue;
        if (m_window) m_window->removeAction(entry.action);
        if (window) window->addAction(entry.action);
    }
    m_window = window;
    // Key presses reach the focus widget of the window as ShortcutOverride before the
    // shortcut is matched; the application-wide filter sees them there.
    qApp->removeEventFilter(this);
    if (window) qApp->installEventFilter(this);
}

bool CCommandTable::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride && m_window && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() == m_window) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const auto it = m_keyCommands.constFind(LookupKey(key->keyCombination()));
        if (it != m_keyCommands.constEnd()) Update(*it);
    }
    return QObject::eventFilter(watched, event);
}

QList<QKeySequence> CCommandTable::KeySequences(const QString& notation) {
    if (notation.endsWith(u"Enter")) {
        // The main-block key is Return in Qt; Enter is the keypad key.
        QList<QKeySequence> both = KeySequences(notation.chopped(5) + QStringLiteral("Return"));
        const QKeySequence keypad = QKeySequence::fromString(notation, QKeySequence::PortableText);
        if (both.isEmpty() || keypad.count() != 1 || keypad[0].key() != Qt::Key_Enter) return {};
        both.append(keypad);
        return both;
    }
    const QKeySequence sequence = QKeySequence::fromString(notation, QKeySequence::PortableText);
    if (sequence.count() != 1 || sequence[0].key() == Qt::Key_unknown) return {};
    return {sequence};
}
