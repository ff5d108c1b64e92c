// The main frame's side of the two bars: the refresh of their states (timer 2) from the
// active body editor, and what the format bar's boxes hand to the body.
#include <QAction>
#include <QApplication>
#include <QLineEdit>

#include "core/resources/commandids.h"
#include "core/settings/appsettings.h"
#include "shell/bars/barcombobox.h"
#include "shell/bars/cmdbar.h"
#include "shell/bars/editbar.h"
#include "shell/common/commandtable.h"
#include "shell/diary/childframe.h"
#include "shell/diary/lumivaneview.h"
#include "shell/frame/lumivaneapp.h"
#include "shell/frame/mainframe.h"

namespace {

// Positions of the command bar's buttons whose state the body editor decides.
enum EButton { kCut, kCopy, kPaste, kUndo, kRedo, kEntryDaysOnly, kPictureDaysOnly };

}  // namespace

// Rebuilds the state of each command bar button and of the format bar. Button positions kCut
// through kRedo follow the focused widget of the active diary window, and positions from
// kEntryDaysOnly up to kButtonCount follow their commands' update rules, so each position is set
// on every call.
void CMainFrame::RefreshBarStates() {
    auto* window = qobject_cast<CChildFrame*>(ActiveDiary());
    // The body is null when there is no active diary or when the active one is not a CChildFrame;
    // the else branch below then covers it.
    CLumivaneView* body = window ? &window->View() : nullptr;
    const CAppSettings& s = m_app.Settings();
    const bool readOnly = ReadOnly();
    // The appearance settings may have chosen another scheme.
    m_commandBar->SetStyleColor(s.styleColor);

    if (body) {
        const bool bodyFocus = body->hasFocus();
        // A line edit counts only when it sits inside the active diary window, so a focused field
        // elsewhere gives no selection.
        auto* field = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        const bool fieldFocus = field && window->isAncestorOf(field);
        bool selected = false;
        // The selection comes from whichever of the two holds the focus; with neither focused, Cut
        // and Copy stay greyed.
        if (bodyFocus) selected = body->textCursor().hasSelection();
        else if (fieldFocus) selected = field->hasSelectedText();
        // Undo and Redo read only the body document's own stacks, so they are offered only while
        // the body itself has the focus and the store is writable.
        m_commandBar->SetButtonState(kUndo, !readOnly && bodyFocus && body->document()->isUndoAvailable(), false);
        m_commandBar->SetButtonState(kRedo, !readOnly && bodyFocus && body->document()->isRedoAvailable(), false);
        // Cut changes text and so also needs a writable store; Copy needs only a selection.
        m_commandBar->SetButtonState(kCut, !readOnly && selected, false);
        m_commandBar->SetButtonState(kCopy, selected, false);
        // Paste follows the body's CanPaste alone, whatever widget has the focus.
        m_commandBar->SetButtonState(kPaste, body->CanPaste(), false);

        // The body's format fields are copied one by one into the bar's own state type.
        const CLumivaneView::SFormatState format = body->SelectionFormat();
        CEditBar::SState state;
        state.face = format.face;
        state.twips = format.twips;
        state.bold = format.bold;
        state.italic = format.italic;
        state.underline = format.underline;
        state.strikeOut = format.strikeOut;
        m_formatBar->ShowState(state);
    } else {
        // With no body, the five editor-driven buttons are greyed and unpressed.
        for (int button : {kCut, kCopy, kPaste, kUndo, kRedo}) m_commandBar->SetButtonState(button, false, false);
        m_formatBar->ShowNoDiary();
    }

    // The rest follow their commands' own rules (a command nobody carries out is greyed).
    for (int i = kEntryDaysOnly; i < CCmdBar::kButtonCount; ++i) {
        // Commands() maps a button position to its command number; the index is converted to
        // std::size_t for the lookup.
        const int command = CCmdBar::Commands()[std::size_t(i)];
        // Running the update rule first means the action's enabled flag read just below is
        // current.
        m_commands->Update(command);
        const QAction* action = m_commands->Action(command);
        bool pressed = false;
        // A button shows pressed only when its setting is exactly 1.
        if (i == kEntryDaysOnly) pressed = s.dayBarExistOnly == 1;
        if (i == kPictureDaysOnly) pressed = s.dayBarPictureOnly == 1;
        // A command without an action is shown greyed.
        m_commandBar->SetButtonState(i, action && action->isEnabled(), pressed);
    }
    // Emitted only after every button has been set.
    emit refreshBarStates();
}

void CMainFrame::WireFormatBar() {
    // The body is looked up again on each signal, so the choice always goes to whichever diary is
    // active at that moment.
    auto activeBody = [this]() -> CLumivaneView* {
        auto* window = qobject_cast<CChildFrame*>(ActiveDiary());
        return window ? &window->View() : nullptr;
    };
    connect(m_formatBar, &CEditBar::faceChosen, this, [activeBody](const QString& face) {
        // The choice is dropped when the body cannot be formatted. Afterwards the focus goes back
        // to the body so typing carries on there.
        if (CLumivaneView* body = activeBody(); body && body->CanFormat()) {
            body->SetFaceName(face);
            body->setFocus(Qt::OtherFocusReason);
        }
    });
    connect(m_formatBar, &CEditBar::sizeChosen, this, [activeBody](int twips) {
        if (CLumivaneView* body = activeBody(); body && body->CanFormat()) {
            body->SetSizeTwips(twips);
            body->setFocus(Qt::OtherFocusReason);
        }
    });

    // Copy, cut and paste go to the format bar's box while it has the focus; otherwise to
    // whoever carried them out before.
    const struct {
        // The command number whose handler and update rule are wrapped.
        int command;
        // The member of the focused box that runs when it has the focus.
        void (CBarComboBox::*run)();
    } clipboard[] = {{CmdId::EditCopy, &CBarComboBox::Copy},
                     {CmdId::EditCut, &CBarComboBox::Cut},
                     {CmdId::EditPaste, &CBarComboBox::Paste}};
    for (const auto& item : clipboard) {
        // The current handler and update rule are captured by value before they are replaced. This
        // only works once the clipboard commands are already wired: if no handler is set yet, the
        // wrapper greys the command whenever no box is focused.
        CCommandTable::FHandler handler = m_commands->Handler(item.command);
        CCommandTable::FUpdate update = m_commands->UpdateRule(item.command);
        m_commands->SetHandler(item.command, [this, handler, run = item.run]() {
            // The focused box takes precedence over the previous handler.
            if (CBarComboBox* box = m_formatBar->FocusedBox()) {
                (box->*run)();
                return;
            }
            if (handler) handler();
        });
        m_commands->SetUpdate(item.command, [this, handler, update](QAction& a) {
            // While a box has the focus the command is enabled, even if it has no previous
            // handler.
            if (m_formatBar->FocusedBox()) {
                a.setEnabled(true);
                return;
            }
            // With no previous handler the command is greyed. Otherwise the previous update rule
            // decides, and without such a rule the enabled flag is left as it was.
            if (!handler) {
                a.setEnabled(false);
                return;
            }
            if (update) update(a);
        });
    }
}
