// The main frame's display settings: the dialog of command CmdId::AppearanceSettings and the
// taking over of its values by every window they concern.
#include "core/resources/commandids.h"
#include "core/resources/stringids.h"
#include "core/settings/appsettings.h"
#include "core/store/diarystore.h"
#include "core/store/uiport.h"
#include "shell/common/diaryframebase.h"
#include "shell/common/shellevents.h"
#include "shell/dialogs/appearancedlg.h"
#include "shell/dialogs/weathersettingdlg.h"
#include "shell/diary/lumivaneview.h"
#include "shell/frame/lumivaneapp.h"
#include "shell/frame/mainframe.h"
#include "shell/frame/mdiclient.h"
#include "shell/sidebar/daybar.h"

// Shows the weather-name dialog, starting from the stored list or, when none can be read, the
// default list; a cancelled dialog or a read-only store writes nothing, and a failed write shows
// the disk-write warning.
void CMainFrame::EditWeatherChoices(QWidget* parent) {
    CDiaryStore& store = m_app.Store();
    QStringList names = store.ReadWeatherList().value_or(CDiaryStore::DefaultWeatherList());
    CWeatherSettingDlg dialog(names, parent);
    if (dialog.exec() != QDialog::Accepted) return;
    if (ReadOnly()) return;
    if (!store.WriteWeatherList(dialog.Names()))
        m_app.Ui().ShowMessage(StrId::DiskWriteFailed, {}, CUiPort::EIcon::Warning);
}

// Opens the display-settings dialog on the current settings and the translucency flag; the
// connection lets the dialog follow the blink phase while it is open.
void CMainFrame::OnAppearanceSettings() {
    CAppearanceDlg dialog(SAppearance::FromSettings(m_app.Settings()), m_translucency, m_app.Ui(), this);
    connect(&m_app.Events(), &CShellEvents::blinkPhaseChanged, &dialog, &CAppearanceDlg::SetBlinkPhase);
    dialog.editWeather = [this](QWidget* parent) { EditWeatherChoices(parent); };
    if (dialog.exec() != QDialog::Accepted) return;
    ApplyAppearance(dialog.Values());
}

// Stores the chosen values, then brings each window into line with them.
void CMainFrame::ApplyAppearance(const SAppearance& chosen) {
    CAppSettings& s = m_app.Settings();
    // Read before ToSettings, so the comparisons below see the old values.
    const SAppearance before = SAppearance::FromSettings(s);
    chosen.ToSettings(s);

    RestartBlinkTimer();
    // Note opacity is recomputed only when one of the three TAG values changed.
    if (chosen.tagTransparent != before.tagTransparent || chosen.tagTransparentRate != before.tagTransparentRate ||
        chosen.tagTransparentSetAll != before.tagTransparentSetAll)
        ApplyNoteOpacity();
    // The sidebar moves only when its side changed; 1 means the left edge.
    if (chosen.dayBarLeft != before.dayBarLeft) PlaceSideBar(chosen.dayBarLeft == 1);
    RecomputeTabCaptions();

    // The sidebar and the command bar paint their scheme; the day list reads the year again
    // (body text, attachments, Saturday colour).
    if (CDayBar* bar = m_sideBar->findChild<CDayBar*>()) bar->ReloadYear();
    // Each child widget is asked to repaint as well.
    m_sideBar->update();
    for (QWidget* child : m_sideBar->findChildren<QWidget*>()) child->update();
    m_commandBar->update();
    for (QWidget* child : m_commandBar->findChildren<QWidget*>()) child->update();

    // The client background comes first, then each diary window's views, header and child widgets.
    m_mdi->SetBackColor(s.mainWindowBackColor);
    for (CDiaryFrameBase* diary : DiaryWindows()) {
        for (CLumivaneView* view : diary->findChildren<CLumivaneView*>()) view->ApplyBackColour();
        diary->RepaintHeader();
        diary->update();
        for (QWidget* child : diary->findChildren<QWidget*>()) child->update();
    }
    update();
}
