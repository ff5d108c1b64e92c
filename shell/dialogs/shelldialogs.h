// CShellDialogs: the modal dialogs the application object and the main frame show.
//
// The shell calls these instead of constructing the dialogs itself, so that start-up and
// the frame's commands can be driven in tests with scripted answers while the dialogs
// themselves are tested on their own by control number. CQtShellDialogs shows the real
// ones. Every answer that is nothing means Cancel.
#pragma once

#include <QString>
#include <functional>
#include <optional>

#include "shell/dialogs/filemanagedlg.h"
#include "shell/dialogs/mergedlg.h"
#include "shell/dialogs/startsettingdlg.h"
#include "core/state/startuphost.h"
#include "core/calendar/datecaption.h"
#include "core/maintenance/exportdiary.h"
#include "core/maintenance/importdiary.h"

class CAppSettings;
class CDiaryStore;
class CUiPort;
class QWidget;

// The body font as the FONT settings keep it (height in tenths of a point, colour 0x00BBGGRR).
struct SBodyFont {
    QString name;
    int height = 110;
    int width = 0;
    int bold = 400;
    int italic = 0;
    int underline = 0;
    int strikeOut = 0;
    int color = 0;

    static SBodyFont FromSettings(const CAppSettings& s);
    void ToSettings(CAppSettings& s) const;
    friend bool operator==(const SBodyFont&, const SBodyFont&) = default;
};

class CShellDialogs {
public:
    virtual ~CShellDialogs() = default;

    // The data settings dialog; true on OK with the values taken over into `settings`.
    virtual bool DataFile(CAppSettings& settings, const QString& programFolder, CUiPort& ui,
                          QWidget* parent) = 0;
    virtual std::optional<CStartupHost::SPasswordAnswer> Password(
        const QString& password, bool withoutEnter, const CStartupHost::FDataSettings& dataSettings,
        QWidget* parent) = 0;
    // The password change dialog; the new password (empty: remove it) on OK.
    virtual std::optional<QString> PasswordChange(const QString& stored, CUiPort& ui, QWidget* parent) = 0;
    // The security settings dialog; the new state of entry without Enter on OK.
    virtual std::optional<bool> Security(bool withoutEnter, QWidget* parent) = 0;
    // The body font dialog; true on OK with `font` changed to the choice.
    virtual bool Font(SBodyFont& font, QWidget* parent) = 0;
    // The open-by-date dialog filled with a date; the date chosen (day 0: month note, month 0:
    // year note) on OK.
    virtual std::optional<CDateCaption::SDate> SpecifyDate(const CDateCaption::SDate& date, CUiPort& ui,
                                                           QWidget* parent) = 0;
    // The sidebar's year-and-month dialog filled with the displayed year and month; the
    // choice on OK (day 0).
    virtual std::optional<CDateCaption::SDate> SpecifyYearMonth(int year, int month, CUiPort& ui,
                                                                QWidget* parent) = 0;
    // The save-with-another-date dialog filled with the entry's date; the new date (of the same
    // kind) on OK. It refuses a date that is open (isOpen) and asks before replacing an entry
    // (hasEntry).
    using FDateQuery = std::function<bool(int year, int month, int day)>;
    virtual std::optional<CDateCaption::SDate> DateChange(const CDateCaption::SDate& date, FDateQuery isOpen,
                                                          FDateQuery hasEntry, CUiPort& ui, QWidget* parent) = 0;
    // The other-settings dialog; the values taken on OK.
    virtual std::optional<CStartSettingDlg::SStartSettings> StartSettings(
        const CStartSettingDlg::SStartSettings& values, CUiPort& ui, QWidget* parent) = 0;
    // The export dialog (writes EXPORT/LOCATION on OK); what to export on OK.
    virtual std::optional<SExportOptions> Export(CAppSettings& settings, CUiPort& ui, QWidget* parent) = 0;
    // The import dialog (writes IMPORT/* on OK); what to import on OK.
    virtual std::optional<SImportOptions> Import(CAppSettings& settings, QWidget* parent) = 0;
    // The merge dialog (writes MERGE/* and the folder history on OK); the source on OK.
    virtual std::optional<SMergeChoice> Merge(CAppSettings& settings, CUiPort& ui, QWidget* parent) = 0;
    // The old-version migration dialog; the folder to look in on OK.
    virtual std::optional<QString> ConvertOld(const CAppSettings& settings, const QString& programFolder,
                                              CUiPort& ui, QWidget* parent) = 0;
    // At exit, a temporary file that could not be deleted: true to try again, false to skip.
    virtual bool RetryTemporaryFile(const QString& fileName, QWidget* parent) = 0;
    // The folder picker titled `title`, starting at `start`; an empty text is Cancel.
    virtual QString BrowseFolder(const QString& start, const QString& title, QWidget* parent) = 0;
    // The attachment manager on the open store (nothing shown when its walk was cancelled);
    // true when it deleted attachments.
    virtual bool ManageAttachments(CDiaryStore& store, CUiPort& ui, bool readOnly,
                                   const SAttachmentActions& actions, QWidget* parent) = 0;
};
