// CWebPages: the maker's web pages the program opens, and the one way they are opened.
//
// Every page lies under the product address, the build setting LUMIVANE_PRODUCT_URL: the
// product page itself, the page about importing the data of other programs (a fixed path
// under it) and the update check (a fixed path and the version). An empty product address
// means the program has no pages: every address is then empty, and opening an empty address
// does nothing and reports false. Pages open in the default browser through
// QDesktopServices; tests replace the opener to see the address without a browser.
#pragma once

#include <QString>
#include <QUrl>
#include <functional>

class CWebPages {
public:
    // Paths under the product address.
    static constexpr char kOtherSoftwarePath[] = "import/";
    static constexpr char kUpdatePath[] = "update/";

    // The pages under `productUrl` (a missing trailing slash is added).
    explicit CWebPages(const QString& productUrl = BuiltProductUrl());

    // The address this build was configured with.
    static QString BuiltProductUrl();

    bool HasPages() const { return !m_base.isEmpty(); }
    QUrl ProductPage() const;
    QUrl OtherSoftwarePage() const;
    // The update check: the update path with `version` appended.
    QUrl UpdatePage(const QString& version) const;

    // Opens `url` in the default browser; false for an empty address or when the desktop
    // cannot open it.
    static bool Open(const QUrl& url);

    using FOpener = std::function<bool(const QUrl&)>;
    // Replaces how Open opens an address and returns the opener in force before; an empty
    // opener restores QDesktopServices.
    static FOpener SetOpener(FOpener opener);

private:
    QUrl Under(const QString& path) const;

    QString m_base;  // ends with '/', or empty
};
