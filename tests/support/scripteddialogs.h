// Shell dialogs for tests: each dialog answers from its own script and records that it was
// shown; an unscripted dialog answers Cancel.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "core/settings/appsettings.h"
#include "shell/dialogs/shelldialogs.h"

class CScriptedShellDialogs : public CShellDialogs {
public:
    // The data settings dialog: the change it makes to the settings on OK, or nothing for
    // Cancel.
    using FDataFileAnswer = std::optional<std::function<void(CAppSettings&)>>;
    std::deque<FDataFileAnswer> dataFile;
    int dataFileShown = 0;

    // The password prompt: a typed text, Cancel, or a press of the data-settings button
    // (after which the prompt is answered by the next script entry, unless the button
    // ended it).
    struct SPasswordStep {
        enum class EKind { Type, Cancel, DataSettings } kind = EKind::Cancel;
        QString text;
        static SPasswordStep Type(const QString& t) { return {EKind::Type, t}; }
        static SPasswordStep Cancel() { return {EKind::Cancel, {}}; }
        static SPasswordStep DataSettings() { return {EKind::DataSettings, {}}; }
    };
    std::deque<SPasswordStep> password;
    std::vector<QString> passwordsChecked;     // the password each showing checked against
    std::vector<bool> dataSettingsOffered;     // whether each showing had the button
    std::vector<bool> withoutEnterShown;       // whether each showing had entry without Enter

    std::deque<std::optional<QString>> passwordChange;
    std::deque<std::optional<bool>> security;
    std::deque<std::optional<SBodyFont>> font;
    std::deque<std::optional<CDateCaption::SDate>> dates;
    std::vector<CDateCaption::SDate> datesShown;  // the date each open-by-date dialog showed
    std::deque<std::optional<CDateCaption::SDate>> dateChanges;
    std::deque<std::optional<CDateCaption::SDate>> yearMonths;
    std::vector<CDateCaption::SDate> yearMonthsShown;
    std::vector<CDateCaption::SDate> dateChangesShown;  // the date each save-with-date dialog showed
    FDateQuery lastIsOpen;
    FDateQuery lastHasEntry;
    std::deque<std::optional<CStartSettingDlg::SStartSettings>> startSettings;
    std::vector<CStartSettingDlg::SStartSettings> startSettingsShown;
    std::deque<std::optional<SExportOptions>> exports;
    std::deque<std::optional<SImportOptions>> imports;
    std::deque<std::optional<SMergeChoice>> merges;
    std::deque<std::optional<QString>> convertFolders;
    std::deque<bool> retries;                // answers at exit for undeletable temporary files
    std::vector<QString> retriedFiles;
    std::deque<QString> folders;            // answers of the folder picker ("" is Cancel)
    std::vector<QString> folderTitles;      // the title of each folder picker shown
    // The attachment manager: the real dialog is built and filled from the store, then each
    // showing runs its script on it instead of the user (an unscripted one is just closed).
    std::deque<std::function<void(CFileManageDlg&)>> attachmentManager;
    int attachmentManagerShown = 0;          // showings whose list was filled
    std::vector<bool> attachmentManagerReadOnly;
    SAttachmentActions attachmentActions;    // what the last showing was handed

    bool DataFile(CAppSettings& settings, const QString&, CUiPort&, QWidget*) override {
        ++dataFileShown;
        if (dataFile.empty()) return false;
        FDataFileAnswer answer = std::move(dataFile.front());
        dataFile.pop_front();
        if (!answer) return false;
        (*answer)(settings);
        return true;
    }

    std::optional<CStartupHost::SPasswordAnswer> Password(const QString& checked, bool withoutEnter,
                                                          const CStartupHost::FDataSettings& dataSettings,
                                                          QWidget*) override {
        QString current = checked;
        passwordsChecked.push_back(current);
        withoutEnterShown.push_back(withoutEnter);
        dataSettingsOffered.push_back(bool(dataSettings));
        while (!password.empty()) {
            const SPasswordStep step = password.front();
            password.pop_front();
            switch (step.kind) {
            case SPasswordStep::EKind::Type:
                return CStartupHost::SPasswordAnswer{step.text, false};
            case SPasswordStep::EKind::Cancel:
                return std::nullopt;
            case SPasswordStep::EKind::DataSettings:
                if (!dataSettings) continue;
                if (const auto next = dataSettings()) {
                    if (next->isEmpty()) return CStartupHost::SPasswordAnswer{QString(), true};
                    current = *next;
                    passwordsChecked.push_back(current);
                }
                continue;
            }
        }
        return std::nullopt;
    }

    std::optional<QString> PasswordChange(const QString&, CUiPort&, QWidget*) override {
        return Pop(passwordChange);
    }
    std::optional<bool> Security(bool, QWidget*) override { return Pop(security); }
    bool Font(SBodyFont& f, QWidget*) override {
        const auto answer = Pop(font);
        if (!answer) return false;
        f = *answer;
        return true;
    }

    std::optional<CDateCaption::SDate> SpecifyDate(const CDateCaption::SDate& date, CUiPort&, QWidget*) override {
        datesShown.push_back(date);
        return Pop(dates);
    }
    std::optional<CDateCaption::SDate> SpecifyYearMonth(int year, int month, CUiPort&, QWidget*) override {
        yearMonthsShown.push_back({year, month, 0});
        return Pop(yearMonths);
    }
    std::optional<CDateCaption::SDate> DateChange(const CDateCaption::SDate& date, FDateQuery isOpen,
                                                  FDateQuery hasEntry, CUiPort&, QWidget*) override {
        dateChangesShown.push_back(date);
        // The real dialog refuses an open date and asks before replacing; the script's
        // answer is checked the same way through the queries it was given.
        lastIsOpen = std::move(isOpen);
        lastHasEntry = std::move(hasEntry);
        return Pop(dateChanges);
    }
    std::optional<CStartSettingDlg::SStartSettings> StartSettings(const CStartSettingDlg::SStartSettings& values,
                                                                  CUiPort&, QWidget*) override {
        startSettingsShown.push_back(values);
        return Pop(startSettings);
    }
    std::optional<SExportOptions> Export(CAppSettings&, CUiPort&, QWidget*) override { return Pop(exports); }
    std::optional<SImportOptions> Import(CAppSettings&, QWidget*) override { return Pop(imports); }
    std::optional<SMergeChoice> Merge(CAppSettings&, CUiPort&, QWidget*) override { return Pop(merges); }
    std::optional<QString> ConvertOld(const CAppSettings&, const QString&, CUiPort&, QWidget*) override {
        return Pop(convertFolders);
    }
    bool RetryTemporaryFile(const QString& fileName, QWidget*) override {
        retriedFiles.push_back(fileName);
        if (retries.empty()) return false;
        const bool retry = retries.front();
        retries.pop_front();
        return retry;
    }
    bool ManageAttachments(CDiaryStore& store, CUiPort& ui, bool readOnly, const SAttachmentActions& actions,
                           QWidget* parent) override {
        attachmentManagerReadOnly.push_back(readOnly);
        attachmentActions = actions;
        CFileManageDlg dialog(store, ui, readOnly, actions, parent);
        if (!dialog.LoadRows()) return false;
        ++attachmentManagerShown;
        if (!attachmentManager.empty()) {
            const auto script = std::move(attachmentManager.front());
            attachmentManager.pop_front();
            if (script) script(dialog);
        }
        return dialog.DeletedAny();
    }

    QString BrowseFolder(const QString&, const QString& title, QWidget*) override {
        folderTitles.push_back(title);
        if (folders.empty()) return QString();
        QString folder = folders.front();
        folders.pop_front();
        return folder;
    }

private:
    template <class T>
    static std::optional<T> Pop(std::deque<std::optional<T>>& script) {
        std::optional<T> v;
        if (!script.empty()) {
            v.swap(script.front());
            script.pop_front();
        }
        return v;
    }
};
