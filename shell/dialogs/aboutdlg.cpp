/*
 * Builds the about box as a vertical stack of centred widgets: an enlarged bold program name, the
 * version caption with the given version, an optional product link and an OK button. The link
 * appears only when the product page is not empty, and activating it passes the address to
 * CWebPages::Open, so any opener installed there is used.
 */
#include "shell/dialogs/aboutdlg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/resources/stringids.h"
#include "core/resources/stringtable.h"
#include "shell/common/dialogcontrols.h"

CAboutDlg::CAboutDlg(const QString& version, const CWebPages& pages, QWidget* parent) : QDialog(parent) {
    setWindowTitle(DialogCaption(kDialogId));
    auto* layout = new QVBoxLayout(this);
    // The box takes the size its texts need and keeps it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // Margins scale with the font: two line heights at the sides, one line height above and below.
    const int margin = fontMetrics().height();
    layout->setContentsMargins(margin * 2, margin, margin * 2, margin);

    auto* name = new QLabel(CStringTable::Text(StrId::AppTitle), this);
    SetControlId(name, kNameId);
    QFont nameFont = name->font();
    nameFont.setPointSizeF(nameFont.pointSizeF() * 1.6);
    nameFont.setBold(true);
    name->setFont(nameFont);
    layout->addWidget(name, 0, Qt::AlignHCenter);

    auto* versionLabel =
        new QLabel(ControlCaption(kDialogId, kVersionId) + QLatin1Char(' ') + version, this);
    SetControlId(versionLabel, kVersionId);
    layout->addWidget(versionLabel, 0, Qt::AlignHCenter);

    const QUrl address = pages.ProductPage();
    if (!address.isEmpty()) {
        auto* link = new QLabel(this);
        SetControlId(link, kAddressId);
        link->setTextFormat(Qt::RichText);
        // The href takes the fully encoded form and the visible text the display form; both are
        // HTML-escaped because the label renders rich text.
        link->setText(QStringLiteral("<a href=\"%1\">%2</a>")
                          .arg(address.toString(QUrl::FullyEncoded).toHtmlEscaped(),
                               address.toDisplayString().toHtmlEscaped()));
        link->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
        // Open's result is ignored, so a failed open leaves the box as it is.
        connect(link, &QLabel::linkActivated, this, [](const QString& url) { (void)CWebPages::Open(QUrl(url)); });
        layout->addWidget(link, 0, Qt::AlignHCenter);
    }

    layout->addSpacing(margin);
    auto* ok = new QPushButton(ControlCaption(kDialogId, CtrlId::Ok), this);
    SetControlId(ok, CtrlId::Ok);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(ok, 0, Qt::AlignHCenter);
}
