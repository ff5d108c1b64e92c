// CMergeDlg: the merge dialog (dialog 165 "日記データのマージ"): the folder that holds the store
// to merge, chosen from the last five folders used or typed, and whether the merged entries
// and attachments are deleted from that store afterwards.
//
// The dialog starts from MERGE/LOCATION, MERGE/LOCATION_HIST1..5 (empty entries left out,
// every folder shown with a trailing separator) and MERGE/DAIART_DELETE. OK trims the folder
// (white space, trailing separators), refuses an empty one (202) and one that is not an
// existing folder (194) with the focus on the box; otherwise it writes the delete flag and
// the folder, moves the folder to the top of the history and closes. Choice() is then what
// CMergeStore::RunMerge takes. Cancel changes nothing. The folder browser is a public seam.
#pragma once

#include <QDialog>
#include <QString>
#include <functional>
#include <optional>

#include "core/resources/controlids.h"
#include "shell/common/dialogcontrols.h"

class CAppSettings;
class CUiPort;
class QCheckBox;
class QComboBox;

// The merge source as confirmed by OK.
struct SMergeChoice {
    QString folder;  // the folder holding "LumVan42.dat", without trailing separators
    bool deleteFromSource = false;
};

class CMergeDlg : public CInputMethodOffDialog {
    Q_OBJECT

public:
    static constexpr int kDialogId = CtrlId::Dialog::Merge;
    static constexpr int kFolderId = CtrlId::Merge::SourceFolder;
    static constexpr int kBrowseId = CtrlId::Merge::Browse;
    static constexpr int kDeleteFromSourceId = CtrlId::Merge::DeleteFromSource;

    CMergeDlg(CAppSettings& settings, CUiPort& ui, QWidget* parent = nullptr);
    ~CMergeDlg() override;

    // The folder and the delete flag confirmed by OK; empty before OK.
    const SMergeChoice& Choice() const { return m_choice; }

    // The folder browser: returns the chosen folder, or an empty text when none was chosen.
    std::function<QString(const QString& start, const QString& title)> browseFolder;

private:
    void OnBrowse();
    void OnOk();

    CAppSettings& m_settings;
    CUiPort& m_ui;
    QComboBox* m_folder = nullptr;
    QCheckBox* m_deleteFromSource = nullptr;
    SMergeChoice m_choice;
};
