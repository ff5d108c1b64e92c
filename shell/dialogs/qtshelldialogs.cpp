/*
 * Each method builds its dialog on the stack, runs it modally with exec() and turns a rejected
 * result into std::nullopt or false; an accepted one is returned as the value read from the
 * dialog's getters. The values are copied out before the method returns, because the dialog is
 * destroyed with it. The dialogs that write settings do so themselves on OK; these methods only
 * pass the settings object through.
 */
#include "shell/dialogs/qtshelldialogs.h"

#include <QFileDialog>
#include <QGuiApplication>
#include <QScreen>

#include "shell/dialogs/bodyfontdlg.h"
#include "shell/dialogs/chooseyearmonthdlg.h"
#include "shell/dialogs/convertolddlg.h"
#include "shell/dialogs/datechangedlg.h"
#include "shell/dialogs/datafiledlg.h"
#include "shell/dialogs/exportdlg.h"
#include "shell/dialogs/failtempdeletedlg.h"
#include "shell/dialogs/importdlg.h"
#include "shell/dialogs/passworddlg.h"
#include "shell/dialogs/pwchangedlg.h"
#include "shell/dialogs/securitydlg.h"
#include "shell/dialogs/choosedatedlg.h"

bool CQtShellDialogs::DataFile(CAppSettings& settings, const QString& programFolder, CUiPort& ui, QWidget* parent) {
    CDataFileDlg dialog(settings, programFolder, ui, parent);
    // Only the outcome is returned; the dialog has already taken the values over into `settings`.
    return dialog.exec() == QDialog::Accepted;
}

std::optional<CStartupHost::SPasswordAnswer> CQtShellDialogs::Password(
    const QString& password, bool withoutEnter, const CStartupHost::FDataSettings& dataSettings, QWidget* parent) {
    CPasswordDlg dialog(password, withoutEnter, dataSettings, parent);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    // Only the typed text and the no-comparison flag are passed to the caller.
    return CStartupHost::SPasswordAnswer{dialog.EnteredText(), dialog.NoComparisonNeeded()};
}

std::optional<QString> CQtShellDialogs::PasswordChange(const QString& stored, CUiPort& ui, QWidget* parent) {
    CPwChangeDlg dialog(stored, ui, parent);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.NewPassword();
}

std::optional<bool> CQtShellDialogs::Security(bool withoutEnter, QWidget* parent) {
    CSecurityDlg dialog(withoutEnter, parent);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.WithoutEnter();
}

bool CQtShellDialogs::Font(SBodyFont& font, QWidget* parent) {
    // primaryScreen() can be null; in that case 96 dots per inch is used. A screen reporting 144.0
    // gives 144 after qRound.
    const QScreen* screen = QGuiApplication::primaryScreen();
    CBodyFontDlg dialog(font, screen ? qRound(screen->logicalDotsPerInchY()) : 96, parent);
    if (dialog.exec() != QDialog::Accepted) return false;
    // `font` is changed only on OK; Cancel leaves the caller's value as it was.
    font = dialog.Choice();
    return true;
}

QString CQtShellDialogs::BrowseFolder(const QString& start, const QString& title, QWidget* parent) {
    // Qt returns an empty string when the picker is cancelled, which the interface treats as
    // Cancel.
    return QFileDialog::getExistingDirectory(parent, title, start, QFileDialog::ShowDirsOnly);
}

bool CQtShellDialogs::ManageAttachments(CDiaryStore& store, CUiPort& ui, bool readOnly,
                                        const SAttachmentActions& actions, QWidget* parent) {
    CFileManageDlg dialog(store, ui, readOnly, actions, parent);
    // When LoadRows fails nothing is shown and nothing counts as deleted.
    if (!dialog.LoadRows()) return false;
    // How the dialog was closed does not matter; the result is only whether attachments were
    // deleted while it was open.
    dialog.exec();
    return dialog.DeletedAny();
}

std::optional<CDateCaption::SDate> CQtShellDialogs::SpecifyDate(const CDateCaption::SDate& date, CUiPort& ui,
                                                                QWidget* parent) {
    CSpecifyDateDlg dialog(date.year, date.month, date.day, ui, parent);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return CDateCaption::SDate{dialog.Year(), dialog.Month(), dialog.Day()};
}

std::optional<CDateCaption::SDate> CQtShellDialogs::SpecifyYearMonth(int year, int month, CUiPort& ui,
                                                                     QWidget* parent) {
    CSpecifyYearMonthDlg dialog(year, month, ui, parent);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    // The year-and-month dialog has no day, so 0 is returned as the day.
    return CDateCaption::SDate{dialog.Year(), dialog.Month(), 0};
}

std::optional<CDateCaption::SDate> CQtShellDialogs::DateChange(const CDateCaption::SDate& date, FDateQuery isOpen,
                                                               FDateQuery hasEntry, CUiPort& ui, QWidget* parent) {
    CDateChangeDlg dialog(date.year, date.month, date.day, ui, parent);
    // The two queries are moved into the dialog's public members before exec(), so they are in
    // place when its OK checks run.
    dialog.isOpen = std::move(isOpen);
    dialog.hasEntry = std::move(hasEntry);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return CDateCaption::SDate{dialog.Year(), dialog.Month(), dialog.Day()};
}

std::optional<CStartSettingDlg::SStartSettings> CQtShellDialogs::StartSettings(
    const CStartSettingDlg::SStartSettings& values, CUiPort& ui, QWidget* parent) {
    CStartSettingDlg dialog(values, ui, parent);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.Values();
}

std::optional<SExportOptions> CQtShellDialogs::Export(CAppSettings& settings, CUiPort& ui, QWidget* parent) {
    CExportDlg dialog(settings, ui, parent);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.Options();
}

std::optional<SImportOptions> CQtShellDialogs::Import(CAppSettings& settings, QWidget* parent) {
    // This dialog takes no CUiPort; its web pages come from the constructor's default argument.
    CImportDlg dialog(settings, parent);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.Options();
}

std::optional<SMergeChoice> CQtShellDialogs::Merge(CAppSettings& settings, CUiPort& ui, QWidget* parent) {
    CMergeDlg dialog(settings, ui, parent);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.Choice();
}

std::optional<QString> CQtShellDialogs::ConvertOld(const CAppSettings& settings, const QString& programFolder,
                                                   CUiPort& ui, QWidget* parent) {
    CConvertOldDlg dialog(settings, programFolder, ui, parent);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.Folder();
}

bool CQtShellDialogs::RetryTemporaryFile(const QString& fileName, QWidget* parent) {
    // The question is asked by the dialog's static AskRetry; no dialog object is kept here.
    return CFailTempDeleteDlg::AskRetry(fileName, parent);
}
