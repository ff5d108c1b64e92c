// CAboutDlg: the about box (dialog 100 "バージョン情報"): the program's name, its version and
// the product address.
//
// The address is a link that opens in the default browser through CWebPages; a build
// without web pages shows no address. OK closes the box.
#pragma once

#include <QDialog>
#include <QString>
#include <QUrl>

#include "core/resources/controlids.h"
#include "shell/common/webpages.h"

class CAboutDlg : public QDialog {
    Q_OBJECT

public:
    static constexpr int kDialogId = CtrlId::Dialog::About;
    static constexpr int kNameId = CtrlId::About::NameLabel;
    static constexpr int kVersionId = CtrlId::About::VersionLabel;
    static constexpr int kAddressId = CtrlId::About::AddressLabel;

    CAboutDlg(const QString& version, const CWebPages& pages = CWebPages(), QWidget* parent = nullptr);
};
