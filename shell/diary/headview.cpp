/*
 * Builds the header pane of a diary window: a tab strip across the top and, for entries that are
 * not notes, a row with a title field, an optional weather field with a drop-down button, and a
 * colour button over grey bands. IsNote decides both PaneHeight and Layout, and SetDate recomputes
 * them. User edits in the fields emit edited(), while SetTitle and SetWeather suppress it through
 * m_settingText. Enter, F2 and Ctrl+Alt+Shift+Enter move the focus between the fields and the body
 * through focusBodyRequested. Tab and field context menus are built on demand and shown through
 * Popup, which keeps the open one in m_openMenu.
 */
#include "shell/diary/headview.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <algorithm>

#include "core/resources/commandids.h"
#include "core/resources/controlids.h"
#include "core/resources/stringids.h"
#include "core/settings/appsettings.h"
#include "shell/common/commandrouter.h"
#include "shell/common/commandtable.h"
#include "shell/common/diarycontext.h"
#include "shell/common/dialogcontrols.h"
#include "shell/common/menubuilder.h"
#include "shell/common/shellevents.h"
#include "core/state/tablist.h"
#include "shell/diary/tabstrip.h"
#include "core/resources/stringtable.h"
#include "core/richtext/bodyedits.h"
#include "core/store/uiport.h"
#include "shell/dialogs/colorsettingdlg.h"
#include "core/store/datekey.h"
#include "core/store/diarystore.h"

namespace {

// Form labels with no visible role; the constructor creates each one hidden under its own number.
constexpr int kHiddenLabels[] = {CtrlId::HeadView::TitleLabel, CtrlId::HeadView::WeatherLabel, CtrlId::HeadView::TitleColourLabel};
// Masks a colour to its low 24 bits; it is also white in the packing that FromColorRef reads.
constexpr std::uint32_t kWhite = 0xFFFFFF;

// Tab menu commands in display order; a 0 entry becomes a separator.
constexpr int kTabMenu[] = {CmdId::TogglePin, 0, CmdId::CloseWindow, CmdId::CloseOtherTabs, 0, CmdId::SaveAsDate, CmdId::DeleteEntry, 0,
                            CmdId::AttachStickyNote, CmdId::RemoveStickyNote, 0, CmdId::AttachFile, CmdId::CopyDiaryLink, CmdId::SidebarToEntry};
// The fields' own menu "HeadTITLE": the field's editing and web search on its selection; attaching and
// moving the sidebar belong to others and go through the command router.
constexpr int kTitleMenu[] = {CmdId::FieldSelectAll, 0, CmdId::EditUndo, 0, CmdId::EditCut, CmdId::EditCopy, CmdId::EditPaste, 0,
                              CmdId::SearchGoogle, CmdId::SearchYahooJapan, CmdId::SearchBing, 0, CmdId::AttachFile,
                              CmdId::SidebarToEntry};
// Greyed in a read-only store: they write to it.
constexpr int kTabMenuWriting[] = {CmdId::SaveAsDate, CmdId::DeleteEntry, CmdId::AttachStickyNote, CmdId::RemoveStickyNote, CmdId::AttachFile};

// Red is read from the low byte, green from the next and blue from the third, so 0x0000FF gives
// pure red; higher bits are ignored.
QColor FromColorRef(std::uint32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

bool IsEnter(const QKeyEvent* e) { return e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter; }

// The keypad flag is dropped so that Enter on the keypad compares equal to the main Enter key.
Qt::KeyboardModifiers Mods(const QKeyEvent* e) { return e->modifiers() & ~Qt::KeypadModifier; }

// F2 (CmdId::SwitchTitleBody) and Ctrl+Alt+Shift+Enter (CmdId::InsertLineBreak) in a field move the
// focus in the header's own way, so the fields take these keys before the frame's shortcuts.
bool IsHeaderKey(const QKeyEvent* e) {
    if (e->key() == Qt::Key_F2 && Mods(e) == Qt::NoModifier) return true;
    return IsEnter(e) && Mods(e) == (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
}

}  // namespace

// The title and weather fields: Enter, F2 and Ctrl+Alt+Shift+Enter go to the header; the
// focus coming in and going out is announced.
class CTitleField : public QLineEdit {
public:
    // Hooks set by CHeadView. A key whose hook is unset is still consumed; an unset onContextMenu
    // falls back to the standard menu.
    std::function<void()> onEnter, onF2, onMoveOn, onFocusIn, onFocusOut;
    std::function<void(const QPoint&)> onContextMenu;

    using QLineEdit::QLineEdit;

protected:
    bool event(QEvent* e) override {
        // Accepting ShortcutOverride makes Qt deliver these keys to the field as key presses
        // instead of firing a window shortcut bound to them.
        if (e->type() == QEvent::ShortcutOverride && IsHeaderKey(static_cast<QKeyEvent*>(e))) {
            e->accept();
            return true;
        }
        return QLineEdit::event(e);
    }
    void keyPressEvent(QKeyEvent* e) override {
        // Modifiers are compared exactly, so Shift+Enter matches none of these cases and reaches
        // QLineEdit unchanged.
        if (IsEnter(e) && Mods(e) == (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier)) {
            if (onMoveOn) onMoveOn();
            return;
        }
        if (e->key() == Qt::Key_F2 && Mods(e) == Qt::NoModifier) {
            if (onF2) onF2();
            return;
        }
        if (IsEnter(e) && Mods(e) == Qt::NoModifier) {
            if (onEnter) onEnter();
            return;
        }
        QLineEdit::keyPressEvent(e);
    }
    void focusInEvent(QFocusEvent* e) override {
        // The base handler runs first, so the field already has the focus when the header reacts.
        QLineEdit::focusInEvent(e);
        if (onFocusIn) onFocusIn();
    }
    void focusOutEvent(QFocusEvent* e) override {
        QLineEdit::focusOutEvent(e);
        // A menu opening over the field does not take the entry away from it.
        if (e->reason() != Qt::PopupFocusReason && onFocusOut) onFocusOut();
    }
    // The header's menu "HeadTITLE" instead of the line edit's standard one.
    void contextMenuEvent(QContextMenuEvent* e) override {
        if (!onContextMenu) {
            QLineEdit::contextMenuEvent(e);
            return;
        }
        // Accepting the event stops it from reaching the parent widgets.
        onContextMenu(e->globalPos());
        e->accept();
    }
};

namespace {

// The colour button: filled with the background colour when it is on (white otherwise) and
// lettered "色設定" in the title colour; in the off blink phase mode 1 hides the caption and
// mode 2 shows the button inverted.
class CColourButton : public QAbstractButton {
public:
    CColourButton(const STitleColours& colours, const CDiaryContext& context, QWidget* parent)
        : QAbstractButton(parent), m_colours(colours), m_context(context) {
        setText(CStringTable::Text(StrId::ColourSettings));
        // NoFocus lets a click on the button leave the focus in the field.
        setFocusPolicy(Qt::NoFocus);
    }
    void SetColours(const STitleColours& colours) {
        m_colours = colours;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        // Without an own background the fill is white; both colours are masked to 24 bits.
        std::uint32_t fill = m_colours.hasBackground ? (m_colours.background & kWhite) : kWhite;
        std::uint32_t text = m_colours.text & kWhite;
        bool textShown = true;
        // XOR with kWhite inverts each channel: a fill of 0xFFFFFF becomes 0x000000, and text
        // 0x0000FF becomes 0xFFFF00.
        if (!m_context.BlinkPhase()) {
            if (m_colours.blink == 1) textShown = false;
            if (m_colours.blink == 2) {
                fill ^= kWhite;
                text ^= kWhite;
            }
        }
        QPainter p(this);
        p.fillRect(rect(), FromColorRef(fill));
        p.setPen(QColor(128, 128, 128));
        // The outline is drawn one pixel inside the right and bottom edges so that it stays within
        // the widget.
        p.drawRect(rect().adjusted(0, 0, -1, -1));
        if (!textShown) return;
        p.setPen(FromColorRef(text));
        p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, this->text());
    }

private:
    STitleColours m_colours;
    const CDiaryContext& m_context;
};

}  // namespace

CHeadView::CHeadView(CDiaryContext& context, CShellEvents& events, CCommandRouter& router, QWidget* parent)
    : QWidget(parent), m_context(context), m_events(events), m_router(router) {
    SetControlId(this, kDialogId);
    const CAppSettings& s = context.Settings();
    // The starting colours come from the settings; own stays false here and becomes true only when
    // the user picks colours in ChooseColours.
    m_colours.text = std::uint32_t(s.titleColTitleColor32) & kWhite;
    m_colours.hasBackground = s.titleColBackColSpec != 0;
    m_colours.background = std::uint32_t(s.titleColBackColor) & kWhite;
    // Blink is clamped to 0..2, so a stored 5 is used as 2.
    m_colours.blink = std::uint8_t(std::clamp(s.titleColBlink, 0, 2));
    m_colours.own = false;

    // The strip's signals are forwarded as the header's own, except the menu request, which the
    // header handles.
    m_strip = new CTabStrip(context, this);
    connect(m_strip, &CTabStrip::tabActivated, this, &CHeadView::tabActivated);
    connect(m_strip, &CTabStrip::tabCloseRequested, this, &CHeadView::tabCloseRequested);
    connect(m_strip, &CTabStrip::pinToggled, this, &CHeadView::pinToggled);
    connect(m_strip, &CTabStrip::tabMenuRequested, this, &CHeadView::ShowTabMenu);

    m_title = new CTitleField(this);
    m_title->setMaxLength(CEntryRecord::kTitleUnits);
    SetControlId(m_title, kTitleId);
    m_weather = new CTitleField(this);
    m_weather->setMaxLength(CEntryRecord::kWeatherUnits);
    SetControlId(m_weather, kWeatherId);
    // Both fields share the same wiring; Enter alone depends on which field it came from.
    for (CTitleField* field : {m_title, m_weather}) {
        connect(field, &QLineEdit::textChanged, this, &CHeadView::OnFieldChanged);
        field->onEnter = [this, field]() { OnFieldEnter(field); };
        field->onF2 = [this]() { SwitchToBody(); };
        field->onMoveOn = [this]() { MoveFocusOn(); };
        field->onFocusIn = [this]() { OnFieldFocusIn(); };
        field->onFocusOut = [this]() { emit fieldFocusLost(); };
        field->onContextMenu = [this, field](const QPoint& globalPos) { Popup(MakeTitleMenu(field), globalPos); };
    }
    // The default way of opening a web search URL; it is a replaceable member.
    openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };

    m_weatherButton = new QToolButton(this);
    m_weatherButton->setArrowType(Qt::DownArrow);
    m_weatherButton->setFocusPolicy(Qt::NoFocus);
    SetControlId(m_weatherButton, kWeatherButtonId);
    connect(m_weatherButton, &QToolButton::clicked, this, &CHeadView::ShowWeatherMenu);

    auto* colour = new CColourButton(m_colours, context, this);
    SetControlId(colour, kColourButtonId);
    m_colourButton = colour;
    connect(colour, &QAbstractButton::clicked, this, &CHeadView::ChooseColours);
    // The button repaints on every blink phase change, so that blink modes 1 and 2 take effect.
    connect(&events, &CShellEvents::blinkPhaseChanged, colour, [colour]() { colour->update(); });

    // The form's remaining controls exist, hidden, so that they are found by number.
    auto* dummy = new QPushButton(this);
    SetControlId(dummy, CtrlId::HeadView::DummyButton);
    dummy->hide();
    auto* colourList = new QComboBox(this);
    SetControlId(colourList, CtrlId::HeadView::ColourList);
    colourList->hide();
    for (int id : kHiddenLabels) {
        auto* label = new QLabel(ControlCaption(kDialogId, id), this);
        SetControlId(label, id);
        label->hide();
    }

    // SetDate(0, 0, 0) sets the first height and layout before any entry is shown.
    ApplyReadOnly();
    SetDate(0, 0, 0);
}

CHeadView::~CHeadView() {
    if (m_openMenu) delete m_openMenu.data();
}

// Scales a size to the context's DPI through CAppSettings::Scaled.
int CHeadView::S(int size) const { return CAppSettings::Scaled(size, m_context.Dpi()); }

bool CHeadView::ScrollStepRunning() { return CTabStrip::ScrollStepRunning(); }

void CHeadView::ApplyReadOnly() {
    // In a read-only store the title stays focusable and selectable but not editable, while the
    // weather field and both buttons are disabled entirely.
    const bool readOnly = m_context.IsReadOnlyStore();
    m_title->setReadOnly(readOnly);
    m_weather->setEnabled(!readOnly);
    m_weatherButton->setEnabled(!readOnly);
    m_colourButton->setEnabled(!readOnly);
}

void CHeadView::SetDate(int year, int month, int day) {
    m_year = year;
    m_month = month;
    m_day = day;
    // The height is recomputed because PaneHeight depends on IsNote.
    setFixedHeight(PaneHeight());
    Layout();
    update();
}

QString CHeadView::Title() const { return m_title->text(); }
QString CHeadView::Weather() const { return m_weather->text(); }
QLineEdit* CHeadView::TitleField() const { return m_title; }
QLineEdit* CHeadView::WeatherField() const { return m_weather; }

void CHeadView::SetTitle(const QString& title) {
    // The flag makes the textChanged from this call skip edited(), so loading an entry does not
    // mark it modified.
    m_settingText = true;
    m_title->setText(title);
    m_settingText = false;
}

void CHeadView::SetWeather(const QString& weather) {
    m_settingText = true;
    m_weather->setText(weather);
    m_settingText = false;
}

void CHeadView::SetColours(const STitleColours& colours) {
    m_colours = colours;
    // m_colourButton is set only in the constructor, and always to a CColourButton, so the cast
    // matches the object.
    static_cast<CColourButton*>(m_colourButton)->SetColours(colours);
}

int CHeadView::PaneHeight() const {
    const int strip = S(CTabStrip::kHeight);
    // A dated entry adds the title row plus one pixel for the bottom line drawn in paintEvent.
    return IsNote() ? strip : strip + S(kTitleRowHeight) + 1;
}

// Only the value 1 shows the weather.
bool CHeadView::WeatherShown() const { return m_context.Settings().etcWeatherEnable == 1; }

void CHeadView::resizeEvent(QResizeEvent*) { Layout(); }

void CHeadView::Layout() {
    const int w = width();
    m_strip->setGeometry(0, 0, w, S(CTabStrip::kHeight));
    const bool row = !IsNote();
    const bool weather = row && WeatherShown();
    // The title takes what is left after kRowReserve, plus kWeatherReserve when the weather is
    // hidden, and never less than kMinTitleWidth. With, say, a width of 600, a reserve of 200 and
    // a weather reserve of 120, the title gets 400, or 520 without the weather.
    const int titleWidth =
        std::max(S(kMinTitleWidth), w - S(kRowReserve) + (weather ? 0 : S(kWeatherReserve)));
    const int top = S(kFieldTop);
    const int h = S(kFieldHeight);
    m_title->setGeometry(0, top, titleWidth, h);
    const int weatherLeft = titleWidth + S(kGap);
    m_weather->setGeometry(weatherLeft, top, S(kWeatherWidth), h);
    m_weatherButton->setGeometry(weatherLeft + S(kWeatherWidth), top, S(kWeatherButtonWidth), h);
    // The colour button sits after the weather's reserve only when the weather is shown; otherwise
    // it comes right after the title.
    const int colourLeft = titleWidth + (weather ? S(kWeatherReserve) : 0) + S(kGap);
    m_colourButton->setGeometry(colourLeft, top, S(kColourButtonWidth), h);
    // Every control is positioned even while hidden; visibility is set last.
    m_title->setVisible(row);
    m_weather->setVisible(weather);
    m_weatherButton->setVisible(weather);
    m_colourButton->setVisible(row);
}

void CHeadView::paintEvent(QPaintEvent*) {
    // Notes have only the strip, so nothing is painted below it.
    if (IsNote()) return;
    QPainter p(this);
    const QColor line(128, 128, 128);
    const int top = S(CTabStrip::kHeight);
    // A grey line under the strip, nine bands falling in grey level, a grey line at the bottom.
    p.fillRect(QRect(0, top, width(), 1), line);
    int y = top + 1;
    for (int band = 0; band < kBandCount; ++band) {
        // Each band is kBandStep grey levels darker than the one above it, starting at
        // kFirstBandGrey.
        const int grey = kFirstBandGrey - kBandStep * band;
        p.fillRect(QRect(0, y, width(), S(kBandHeight)), QColor(grey, grey, grey));
        y += S(kBandHeight);
    }
    // The bottom line takes the extra pixel that PaneHeight adds.
    p.fillRect(QRect(0, height() - 1, width(), 1), line);
}

void CHeadView::RepaintTabs() {
    m_strip->update();
    m_colourButton->update();
}

void CHeadView::ScrollToActiveTab() { m_strip->ScrollToActive(); }

void CHeadView::ClearTabHover() { m_strip->ClearHover(); }

void CHeadView::OnFieldChanged() {
    // Text set through SetTitle or SetWeather is not a user edit.
    if (m_settingText) return;
    emit edited();
    // The document has marked its tab by now.
    RepaintTabs();
}

void CHeadView::OnFieldEnter(CTitleField* field) {
    // Enter in the title goes to the weather when it is shown, otherwise to the body; Enter in the
    // weather always goes to the body.
    if (field == m_title && WeatherShown()) {
        m_weather->setFocus(Qt::TabFocusReason);
        return;
    }
    emit focusBodyRequested();
}

void CHeadView::OnFieldFocusIn() {
    // A note has no title row; the focus goes on to the body.
    if (IsNote()) emit focusBodyRequested();
}

void CHeadView::SwitchToBody() {
    if (IsNote()) return;
    emit focusBodyRequested();
}

bool CHeadView::FocusTitle() {
    if (IsNote()) return false;
    m_title->setFocus(Qt::OtherFocusReason);
    return true;
}

// Steps through title, weather (when shown) and body; from anywhere else in the header, the focus
// goes to the title.
void CHeadView::MoveFocusOn() {
    if (IsNote()) {
        emit focusBodyRequested();
    } else if (m_title->hasFocus()) {
        if (WeatherShown()) {
            m_weather->setFocus(Qt::TabFocusReason);
        } else {
            emit focusBodyRequested();
        }
    } else if (m_weather->hasFocus()) {
        emit focusBodyRequested();
    } else {
        m_title->setFocus(Qt::TabFocusReason);
    }
}

void CHeadView::TogglePinOfActiveTab() { m_strip->TogglePin(m_context.Tabs().Active()); }

QStringList CHeadView::WeatherNames() const {
    // Reading only: a store without a list offers the names a new store starts with.
    return m_context.Store().ReadWeatherList().value_or(CDiaryStore::DefaultWeatherList());
}

std::unique_ptr<QMenu> CHeadView::MakeWeatherMenu() {
    auto menu = std::make_unique<QMenu>(this);
    const QStringList names = WeatherNames();
    // At most kWeatherCount names are offered. An empty name is skipped but keeps its index, so a
    // command is always kFirstWeatherCommand plus the list position.
    for (int k = 0; k < CDiaryStore::kWeatherCount && k < names.size(); ++k) {
        if (names[k].isEmpty()) continue;
        const int command = kFirstWeatherCommand + k;
        QString text = names[k];
        // '&' is doubled so that QMenu shows it literally instead of taking it as a mnemonic
        // marker.
        text.replace(QLatin1Char('&'), QStringLiteral("&&"));
        QAction* action = menu->addAction(text);
        action->setData(command);
        action->setObjectName(ControlObjectName(command));
        connect(action, &QAction::triggered, this, [this, command]() { ChooseWeather(command); });
    }
    return menu;
}

void CHeadView::ChooseWeather(int command) {
    const int k = command - kFirstWeatherCommand;
    // Checked again because the list or the read-only state can change while the menu is open; the
    // names are read again as well.
    if (k < 0 || k >= CDiaryStore::kWeatherCount || !m_weather->isEnabled()) return;
    const QStringList names = WeatherNames();
    if (k >= names.size() || names[k].isEmpty()) return;
    m_weather->setText(names[k]);  // a user change: edited() follows
}

void CHeadView::ShowWeatherMenu() {
    if (!m_weatherButton->isEnabled()) return;
    // The menu opens just below the button's bottom-left corner.
    Popup(MakeWeatherMenu(), m_weatherButton->mapToGlobal(QPoint(0, m_weatherButton->height())));
}

void CHeadView::ChooseColours() {
    if (m_context.IsReadOnlyStore()) return;
    std::optional<STitleColours> chosen;
    // A chooseColours hook, when set, replaces the dialog.
    if (chooseColours) {
        chosen = chooseColours(Title(), m_colours, this);
    } else {
        CColorSettingDlg dlg(Title(), m_colours, m_context.BlinkPhase(), this);
        // The dialog's preview follows the same blink phase as the button.
        connect(&m_events, &CShellEvents::blinkPhaseChanged, &dlg, &CColorSettingDlg::SetBlinkPhase);
        if (dlg.exec() == QDialog::Accepted) chosen = dlg.Colours();
    }
    if (!chosen) return;
    STitleColours colours = *chosen;
    // own marks the colours as chosen for this entry rather than taken from the settings.
    colours.own = true;
    SetColours(colours);
    emit edited();
    emit coloursChanged();
}

std::unique_ptr<QMenu> CHeadView::MakeTabMenu(int index) {
    auto menu = std::make_unique<QMenu>(this);
    const CTabList& tabs = m_context.Tabs();
    // An index outside the tab list yields an empty menu.
    if (index < 0 || index >= tabs.Count()) return menu;
    const STab tab = tabs.At(index);
    const bool readOnly = m_context.IsReadOnlyStore();
    // A non-zero sticky note value counts as the date having a note.
    const bool hasNote = m_context.Store().ReadStickyNote(CDateKey::Day(tab.year, tab.month, tab.day)) != 0;
    for (int command : kTabMenu) {
        if (command == 0) {
            menu->addSeparator();
            continue;
        }
        // The pin item's caption says which way it will toggle.
        const QString text = command == CmdId::TogglePin ? CStringTable::Text(tab.pinned ? StrId::Unpin : StrId::Pin)
                                             : CStringTable::CommandCaption(command);
        QAction* action = menu->addAction(text);
        action->setData(command);
        action->setObjectName(ControlObjectName(command));
        bool enabled = true;
        if (readOnly && std::find(std::begin(kTabMenuWriting), std::end(kTabMenuWriting), command) !=
                            std::end(kTabMenuWriting))
            enabled = false;
        // Attach and remove sticky note are exclusive, depending on whether the date already has a
        // note.
        if (command == CmdId::AttachStickyNote && hasNote) enabled = false;
        if (command == CmdId::RemoveStickyNote && !hasNote) enabled = false;
        action->setEnabled(enabled);
        connect(action, &QAction::triggered, this, [this, command, tab]() {
            if (command == CmdId::TogglePin) {
                // The tab is looked up again by its date because its index may change while the
                // menu is open.
                m_strip->TogglePin(m_context.Tabs().Find(tab.year, tab.month, tab.day));
            } else if (command == CmdId::CloseWindow) {
                emit tabCloseRequested(tab.year, tab.month, tab.day);
            } else {
                // The tab's diary is the active one since the press: its document runs these.
                (void)m_router.Commands().Run(command);
            }
        });
    }
    return menu;
}

std::unique_ptr<QMenu> CHeadView::MakeTitleMenu(QLineEdit* field) {
    auto menu = std::make_unique<QMenu>(this);
    menu->setObjectName(QString::fromUtf8(kTitleMenuName));
    if (field != m_title && field != m_weather) return menu;
    // A field counts as read-only if it is read-only itself, disabled, or in a read-only store.
    const bool readOnly = field->isReadOnly() || !field->isEnabled() || m_context.IsReadOnlyStore();
    const bool selected = field->hasSelectedText();
    const QMimeData* clip = QGuiApplication::clipboard()->mimeData();
    const bool textOnClipboard = clip && clip->hasText();
    const auto enabled = [&](int command) {
        switch (command) {
            case CmdId::FieldSelectAll: return !field->text().isEmpty();
            case CmdId::EditUndo: return !readOnly && field->isUndoAvailable();
            case CmdId::EditCut: return !readOnly && selected;
            case CmdId::EditCopy:
            case CmdId::SearchGoogle:
            case CmdId::SearchYahooJapan:
            case CmdId::SearchBing: return selected;
            case CmdId::EditPaste: return !readOnly && textOnClipboard;
            default: {
                // Routed commands show what their owner's rule says now.
                CCommandTable& commands = m_router.Commands();
                // Update runs the owner's rule first, so the enabled state read next is current.
                commands.Update(command);
                const QAction* routed = commands.Action(command);
                return routed && routed->isEnabled();
            }
        }
    };
    // QPointer makes run do nothing if the field is destroyed while the menu is open.
    QPointer<QLineEdit> target = field;
    const auto run = [this, target](int command) {
        if (!target) return;
        switch (command) {
            case CmdId::FieldSelectAll: target->selectAll(); break;
            case CmdId::EditUndo: target->undo(); break;
            case CmdId::EditCut: target->cut(); break;
            case CmdId::EditCopy: target->copy(); break;
            case CmdId::EditPaste: target->paste(); break;
            case CmdId::SearchGoogle:
            case CmdId::SearchYahooJapan:
            case CmdId::SearchBing:
                // Only the three search commands reach this branch, and each has a search service.
                WebSearch(*target, *BodyEdits::SearchServiceOfCommand(command));
                break;
            default:
                (void)m_router.Commands().Run(command);
                break;
        }
    };
    CMenuBuilder::AddPopupItems(menu.get(), kTitleMenu, enabled, run);
    return menu;
}

void CHeadView::WebSearch(const QLineEdit& field, BodyEdits::ESearchService service) {
    const QString selection = field.selectedText();
    if (selection.isEmpty()) return;
    // A selection longer than kMaxSearchLength gives a warning instead of a search.
    if (selection.size() > BodyEdits::kMaxSearchLength) {
        m_context.Ui().Warn(StrId::TextTooLong);
        return;
    }
    const std::optional<QUrl> url = BodyEdits::WebSearchUrl(service, selection);
    // No URL, or no openUrl hook, means nothing is opened.
    if (url && openUrl) (void)openUrl(*url);
}

void CHeadView::ShowTabMenu(int index, const QPoint& globalPos) {
    // The entry is saved first if it is modified (the save command is enabled only then).
    (void)m_router.Commands().Run(CmdId::Save);
    Popup(MakeTabMenu(index), globalPos);
}

void CHeadView::Popup(std::unique_ptr<QMenu> menu, const QPoint& globalPos) {
    // A menu still open is deleted first, so the header shows at most one of its menus at a time.
    if (m_openMenu) delete m_openMenu.data();
    QMenu* shown = menu.release();
    // WA_DeleteOnClose frees the menu once it closes; ownership passed out of the unique_ptr so
    // that it is not deleted on return.
    shown->setAttribute(Qt::WA_DeleteOnClose);
    m_openMenu = shown;
    shown->popup(globalPos);
}
