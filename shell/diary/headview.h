// CHeadView: the header of a diary window — the tab strip and, for a day entry, the title row.
//
// The tab strip (CTabStrip) shows the tabs of every open diary window. The title row holds
// the title field (1005, at most 64 characters), the weather field (1006, at most 10) with
// its drop-down button (CmdId::WeatherMenu) offering the store's weather names
// (CmdId::Weather1-CmdId::Weather20), and the colour button (1008) that shows the entry's title
// colours, blinking with the application's blink phase, and opens the title colour dialog. A month
// or year note shows the tab strip only. In a read-only store the title cannot be edited and the
// weather and colour controls are disabled.
//
// The header knows nothing of the diary document: it holds the title, weather and colours the
// document puts in, and tells the document through signals about user changes, the loss of
// the focus, colour changes (to be saved at once), focus moves towards the body and what the
// tab strip asks for. Commands of the tab menu that belong to the document or other parts
// (CmdId::CloseOtherTabs close others, CmdId::SaveAsDate, CmdId::DeleteEntry,
// CmdId::AttachStickyNote, CmdId::RemoveStickyNote, CmdId::AttachFile, CmdId::CopyDiaryLink,
// CmdId::SidebarToEntry) and the save before the menu (CmdId::Save) run through the command router,
// for the active diary; the pin (CmdId::TogglePin) is the header's own and ends in pinToggled;
// close (CmdId::CloseWindow) ends in tabCloseRequested.
//
// The title and weather fields have their own menu "HeadTITLE": the field's select all, undo,
// cut, copy and paste, the web searches of its selection, and attaching (CmdId::AttachFile) and
// moving the sidebar to the entry (CmdId::SidebarToEntry), which run through the command router.
// A web search of more than 100 characters shows message StrId::TextTooLong.
#pragma once

#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "core/resources/commandids.h"
#include "core/resources/controlids.h"
#include "core/richtext/bodyedits.h"
#include "core/store/entryrecord.h"

class CCommandRouter;
class CDiaryContext;
class CShellEvents;
class CTabStrip;
class CTitleField;
class QAbstractButton;
class QToolButton;

class CHeadView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDialogId = CtrlId::Dialog::HeadView;
    // Object name of the fields' context menu.
    static constexpr const char* kTitleMenuName = "HeadTITLE";
    static constexpr int kTitleId = CtrlId::HeadView::Title;
    static constexpr int kWeatherId = CtrlId::HeadView::Weather;
    static constexpr int kColourButtonId = CtrlId::HeadView::ColourButton;
    static constexpr int kWeatherButtonId = CmdId::WeatherMenu;
    static constexpr int kFirstWeatherCommand = CmdId::Weather1;  // choice 1; choice 20 is CmdId::Weather20
    static constexpr int kTitleRowHeight = 34;          // unscaled
    // Unscaled geometry of the title row.
    static constexpr int kFieldTop = 29;
    static constexpr int kFieldHeight = 22;
    static constexpr int kRowReserve = 270;       // the title field is the width minus this
    static constexpr int kWeatherReserve = 125;   // ... of which the weather part takes this
    static constexpr int kMinTitleWidth = 50;
    static constexpr int kWeatherWidth = 100;
    static constexpr int kWeatherButtonWidth = 18;
    static constexpr int kColourButtonWidth = 72;
    static constexpr int kGap = 4;
    // The title row's background: bands from this grey level down by kBandStep per band.
    static constexpr int kBandCount = 9;
    static constexpr int kBandHeight = 4;
    static constexpr int kFirstBandGrey = 234;
    static constexpr int kBandStep = 4;

    CHeadView(CDiaryContext& context, CShellEvents& events, CCommandRouter& router, QWidget* parent = nullptr);
    ~CHeadView() override;

    // Which tab is this window's; a note (day 0) hides the title row.
    void SetDate(int year, int month, int day);
    int Year() const { return m_year; }
    int Month() const { return m_month; }
    int Day() const { return m_day; }
    bool IsNote() const { return m_day == 0; }

    // The fields' texts; setting them is not a user change (no edited()).
    QString Title() const;
    void SetTitle(const QString& title);
    QString Weather() const;
    void SetWeather(const QString& weather);
    STitleColours Colours() const { return m_colours; }
    void SetColours(const STitleColours& colours);

    QLineEdit* TitleField() const;
    QLineEdit* WeatherField() const;
    QToolButton* WeatherButton() const { return m_weatherButton; }
    QAbstractButton* ColourButton() const { return m_colourButton; }
    CTabStrip* TabStrip() const { return m_strip; }

    // What the splitter row must be: tab strip + title row + 1 for a day entry, the tab
    // strip alone for a note (each size scaled by itself).
    int PaneHeight() const;
    // Whether the weather field is shown (ETC/WEATHER_ENABLE = 1); read at every layout.
    bool WeatherShown() const;

    void RepaintTabs();
    // After the document added or selected the tab of its date: scroll it into view.
    void ScrollToActiveTab();
    void ClearTabHover();

    // CmdId::SwitchTitleBody in the header: the body becomes the active pane; nothing for a note.
    void SwitchToBody();
    // CmdId::SwitchTitleBody in the body: the title field gets the focus; false for a note (the
    // focus stays).
    bool FocusTitle();
    // CmdId::InsertLineBreak in the header: title field -> weather field (when shown) -> body.
    void MoveFocusOn();
    // CmdId::TogglePin: toggles the pin of the active tab.
    void TogglePinOfActiveTab();
    // CmdId::Weather1-CmdId::Weather20: takes weather choice (command - CmdId::Weather1 + 1) from
    // the store's list; a user change.
    void ChooseWeather(int command);
    // CmdId::WeatherMenu: shows the weather menu just below its button.
    void ShowWeatherMenu();
    // 1008: shows the title colour dialog; on OK the colours become the entry's own.
    void ChooseColours();

    // The weather menu: one item per non-empty name of the store's list, commands
    // CmdId::Weather1-CmdId::Weather20 by position in the list.
    std::unique_ptr<QMenu> MakeWeatherMenu();
    // The tab menu "TAB" for tab `index`, with its items enabled by the store's state and the
    // date's sticky note.
    std::unique_ptr<QMenu> MakeTabMenu(int index);
    // The context menu "HeadTITLE" of the title or weather field: select all (CmdId::FieldSelectAll),
    // undo, cut, copy and paste in the field, the web searches of its selection, attaching a file
    // (CmdId::AttachFile) and moving the sidebar to the entry (CmdId::SidebarToEntry), the last two
    // run through the command router and enabled as its rules say.
    std::unique_ptr<QMenu> MakeTitleMenu(QLineEdit* field);
    // The menu shown last (weather, tab or field menu), while it is open.
    QMenu* OpenMenu() const { return m_openMenu; }

    // How the web searches of a field's selection open their address; QDesktopServices by default.
    std::function<bool(const QUrl&)> openUrl;

    // The title colour dialog; answers the colours taken by OK, nothing after Cancel. By
    // default CColorSettingDlg, following the blink phase while open.
    std::function<std::optional<STitleColours>(const QString& sample, const STitleColours& colours,
                                               QWidget* parent)>
        chooseColours;

    // True while a scroll step of a tab strip runs (closing waits for it).
    static bool ScrollStepRunning();

signals:
    void edited();
    void fieldFocusLost();
    void coloursChanged();
    void focusBodyRequested();
    void tabActivated(int year, int month, int day);
    void tabCloseRequested(int year, int month, int day);
    void pinToggled(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int S(int size) const;
    void Layout();
    void ApplyReadOnly();
    void OnFieldChanged();
    void OnFieldEnter(CTitleField* field);
    void OnFieldFocusIn();
    void ShowTabMenu(int index, const QPoint& globalPos);
    // CmdId::SearchGoogle, CmdId::SearchYahooJapan, CmdId::SearchBing on a field's selection: more
    // than 100 characters are refused with StrId::TextTooLong.
    void WebSearch(const QLineEdit& field, BodyEdits::ESearchService service);
    void Popup(std::unique_ptr<QMenu> menu, const QPoint& globalPos);
    QStringList WeatherNames() const;

    CDiaryContext& m_context;
    CShellEvents& m_events;
    CCommandRouter& m_router;
    CTabStrip* m_strip = nullptr;
    CTitleField* m_title = nullptr;
    CTitleField* m_weather = nullptr;
    QToolButton* m_weatherButton = nullptr;
    QAbstractButton* m_colourButton = nullptr;
    QPointer<QMenu> m_openMenu;
    STitleColours m_colours;
    int m_year = 0, m_month = 0, m_day = 0;
    bool m_settingText = false;
};
