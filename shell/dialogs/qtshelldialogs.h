// CQtShellDialogs: the real modal dialogs behind CShellDialogs.
#pragma once

#include "shell/dialogs/shelldialogs.h"

// Implements each of the sixteen pure virtual methods of CShellDialogs with the real Qt dialogs;
// the class has no members, so one object can serve every call.
class CQtShellDialogs : public CShellDialogs {
public:
    bool DataFile(CAppSettings& settings, const QString& programFolder, CUiPort& ui, QWidget* parent) override;
    // Nothing on Cancel; otherwise the typed text and whether the store switched to one without a
    // password.
    std::optional<CStartupHost::SPasswordAnswer> Password(const QString& password, bool withoutEnter,
                                                          const CStartupHost::FDataSettings& dataSettings,
                                                          QWidget* parent) override;
    std::optional<QString> PasswordChange(const QString& stored, CUiPort& ui, QWidget* parent) override;
    std::optional<bool> Security(bool withoutEnter, QWidget* parent) override;
    // Returns true and changes `font` only when the dialog closed with OK.
    bool Font(SBodyFont& font, QWidget* parent) override;
    std::optional<CDateCaption::SDate> SpecifyDate(const CDateCaption::SDate& date, CUiPort& ui,
                                                   QWidget* parent) override;
    std::optional<CDateCaption::SDate> SpecifyYearMonth(int year, int month, CUiPort& ui, QWidget* parent) override;
    std::optional<CDateCaption::SDate> DateChange(const CDateCaption::SDate& date, FDateQuery isOpen,
                                                  FDateQuery hasEntry, CUiPort& ui, QWidget* parent) override;
    std::optional<CStartSettingDlg::SStartSettings> StartSettings(const CStartSettingDlg::SStartSettings& values,
                                                                  CUiPort& ui, QWidget* parent) override;
    std::optional<SExportOptions> Export(CAppSettings& settings, CUiPort& ui, QWidget* parent) override;
    // Unlike Export and Merge, Import takes no CUiPort, since the import dialog shows no messages
    // of its own.
    std::optional<SImportOptions> Import(CAppSettings& settings, QWidget* parent) override;
    std::optional<SMergeChoice> Merge(CAppSettings& settings, CUiPort& ui, QWidget* parent) override;
    std::optional<QString> ConvertOld(const CAppSettings& settings, const QString& programFolder, CUiPort& ui,
                                      QWidget* parent) override;
    bool RetryTemporaryFile(const QString& fileName, QWidget* parent) override;
    // Calls the Qt directory picker directly, without one of the dialog classes.
    QString BrowseFolder(const QString& start, const QString& title, QWidget* parent) override;
    // The result reports deletions, not OK or Cancel; false also when no dialog was shown.
    bool ManageAttachments(CDiaryStore& store, CUiPort& ui, bool readOnly, const SAttachmentActions& actions,
                           QWidget* parent) override;
};
