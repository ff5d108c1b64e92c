/*
 * Builds dialog controls from a control table embedded in the program, parsed once on first use
 * into two hashes: dialog captions and control captions keyed by dialog and control number.
 * DialogCaption and ControlCaption read those hashes, and the Make helpers build buttons, folder
 * rows and radio groups with captions from them. Each control is named "id<number>" so FindControl
 * can locate it. CInputMethodOff records each widget's input-method state, switches it off, and
 * restores it when destroyed. CInputMethodOffDialog creates one on show and drops it on hide.
 */
#include "shell/common/dialogcontrols.h"

#include <QAbstractSpinBox>
#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHash>
#include <QInputMethod>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStringList>
#include <string_view>

#include "core/resources/controlids.h"
#include "core/store/uiport.h"

std::string_view EmbeddedControlsTsv();

namespace {

// Caption columns may carry the table's escapes (\n, \t, \\).
QString Unescape(QStringView text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A backslash at the end of the text is kept as it is. An unknown escape such as "\x"
        // keeps both characters. For example, "a\tb" becomes a, a tab, then b.
        if (text[i] == u'\\' && i + 1 < text.size()) {
            const QChar n = text[i + 1];
            if (n == u'n' || n == u't' || n == u'\\') {
                out += n == u'n' ? u'\n' : n == u't' ? u'\t' : u'\\';
                ++i;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

struct SControlTable {
    QHash<int, QString> dialogs;      // dialog number -> caption
    QHash<qint64, QString> controls;  // (dialog, control) -> caption
    // The dialog goes in the high 32 bits and the control, as unsigned, in the low 32, so negative
    // control numbers do not sign-extend into the dialog bits: dialog 5 with control -1 gives
    // 0x00000005FFFFFFFF.
    static qint64 Key(int dialog, int control) { return (qint64(dialog) << 32) ^ quint32(control); }
};

// Rows: NUMBER, NAME, KIND, CAPTION, NOTE, DIALOG separated by tabs; '#' lines are comments.
// The name is the code's (CtrlId::); captions are looked up by number.
SControlTable ParseControls(std::string_view data) {
    enum { kNumber, kName, kKind, kCaption, kNote, kDialog, kColumns };
    SControlTable table;
    const QString all = QString::fromUtf8(data.data(), qsizetype(data.size()));
    for (QStringView line : QStringView(all).split(u'\n')) {
        // Strips the carriage return, so table files with CRLF line ends parse the same.
        if (line.endsWith(u'\r')) line.chop(1);
        if (line.isEmpty() || line.startsWith(u'#')) continue;
        const QList<QStringView> columns = line.split(u'\t');
        // Rows without a caption column are skipped; a dialog row needs only four columns.
        if (columns.size() <= kCaption) continue;
        bool ok = false;
        const int number = columns[kNumber].toInt(&ok);
        if (!ok) continue;
        const QString caption = Unescape(columns[kCaption]);
        // A repeated number replaces the earlier row, since QHash::insert overwrites.
        if (columns[kKind] == u"dialog") {
            table.dialogs.insert(number, caption);
        } else if (columns.size() >= kColumns) {
            const int dialog = columns[kDialog].toInt(&ok);
            if (ok) table.controls.insert(SControlTable::Key(dialog, number), caption);
        }
    }
    return table;
}

const SControlTable& Controls() {
    // A function-local static, so the table is parsed once, on the first caption lookup.
    static const SControlTable table = ParseControls(EmbeddedControlsTsv());
    return table;
}

}  // namespace

QString ControlObjectName(int id) { return QStringLiteral("id%1").arg(id); }

void SetControlId(QWidget* w, int id) {
    if (w) w->setObjectName(ControlObjectName(id));
}

// An unknown number yields an empty QString through QHash::value.
QString DialogCaption(int dialogId) { return Controls().dialogs.value(dialogId); }

QString ControlCaption(int dialogId, int controlId) {
    return Controls().controls.value(SControlTable::Key(dialogId, controlId));
}

CInputMethodOff::CInputMethodOff(QWidget* root) {
    if (!root) return;
    // findChildren searches all descendants; root is added so it is switched off too.
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    m_saved.reserve(size_t(widgets.size()));
    for (QWidget* w : widgets) {
        // The state is saved before it changes, so the destructor restores the original values.
        m_saved.push_back({w, w->testAttribute(Qt::WA_InputMethodEnabled), w->inputMethodHints()});
        w->setAttribute(Qt::WA_InputMethodEnabled, false);
        w->setInputMethodHints(w->inputMethodHints() | Qt::ImhLatinOnly);
    }
    // The focus widget may be one of them: let the input method see the new state now.
    if (QGuiApplication::inputMethod())
        QGuiApplication::inputMethod()->update(Qt::ImEnabled | Qt::ImHints);
}

CInputMethodOff::~CInputMethodOff() {
    for (const SSaved& s : m_saved) {
        // QPointer is null for widgets destroyed since construction.
        if (!s.widget) continue;
        s.widget->setInputMethodHints(s.hints);
        s.widget->setAttribute(Qt::WA_InputMethodEnabled, s.enabled);
    }
    if (!m_saved.empty() && QGuiApplication::inputMethod())
        QGuiApplication::inputMethod()->update(Qt::ImEnabled | Qt::ImHints);
}

void FocusAndSelect(QWidget* field) {
    if (!field) return;
    field->setFocus(Qt::OtherFocusReason);
    if (auto* edit = qobject_cast<QLineEdit*>(field)) {
        edit->selectAll();
    } else if (auto* combo = qobject_cast<QComboBox*>(field)) {
        if (combo->lineEdit()) combo->lineEdit()->selectAll();
    } else if (auto* spin = qobject_cast<QAbstractSpinBox*>(field)) {
        spin->selectAll();
    }
}

void ShowFieldError(CUiPort& ui, int textId, QWidget* field, const QList<QVariant>& args) {
    ui.ShowMessage(textId, args, CUiPort::EIcon::Warning);
    FocusAndSelect(field);
}

void CInputMethodOffDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Guards against a second show without a hide, which would record the already-disabled state
    // as the one to restore.
    if (!m_imeOff) m_imeOff.emplace(this);
}

void CInputMethodOffDialog::hideEvent(QHideEvent* event) {
    // Restores the input method before the base class handles the hide.
    m_imeOff.reset();
    QDialog::hideEvent(event);
}

SDialogButtons MakeOkCancel(QDialog* dialog, int dialogId) {
    SDialogButtons b;
    b.ok = new QPushButton(ControlCaption(dialogId, CtrlId::Ok), dialog);
    SetControlId(b.ok, CtrlId::Ok);
    b.ok->setDefault(true);
    b.cancel = new QPushButton(ControlCaption(dialogId, CtrlId::Cancel), dialog);
    SetControlId(b.cancel, CtrlId::Cancel);
    // The row has no parent; it belongs to whatever layout the caller adds it to.
    b.row = new QHBoxLayout;
    b.row->addStretch();
    b.row->addWidget(b.ok);
    b.row->addWidget(b.cancel);
    return b;
}

SFolderRow MakeFolderRow(QDialog* dialog, int dialogId, QWidget* field, int fieldId, int browseId) {
    SFolderRow r;
    SetControlId(field, fieldId);
    // Sets the minimum width to room for forty average characters in the field's font.
    field->setMinimumWidth(field->fontMetrics().averageCharWidth() * 40);
    r.browse = new QPushButton(ControlCaption(dialogId, browseId), dialog);
    SetControlId(r.browse, browseId);
    // Keeps Enter from pressing Browse when it has focus.
    r.browse->setAutoDefault(false);
    r.row = new QHBoxLayout;
    r.row->addWidget(field, 1);
    r.row->addWidget(r.browse);
    return r;
}

SRadioGroup MakeRadioGroup(QDialog* dialog, int dialogId, int groupCaptionId, std::initializer_list<int> radioIds) {
    SRadioGroup g;
    g.box = new QGroupBox(ControlCaption(dialogId, groupCaptionId), dialog);
    auto* row = new QHBoxLayout(g.box);
    // QButtonGroup is exclusive by default; parenting it to the box ties its lifetime to the box.
    auto* exclusive = new QButtonGroup(g.box);
    for (int id : radioIds) {
        auto* radio = new QRadioButton(ControlCaption(dialogId, id), g.box);
        SetControlId(radio, id);
        exclusive->addButton(radio);
        row->addWidget(radio);
        g.radios.push_back(radio);
    }
    return g;
}
