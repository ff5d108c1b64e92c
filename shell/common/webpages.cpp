/*
 * Builds the maker's page addresses by joining a base, trimmed and ending in '/', with a relative
 * path. Pages open through a process-wide opener that SetOpener can swap, with QDesktopServices as
 * the fallback.
 */
#include "shell/common/webpages.h"

#include <QDesktopServices>

#include "buildsettings.h"

namespace {

// A function-local static, created on first use and shared by Open and SetOpener; while it is
// empty, Open uses QDesktopServices.
CWebPages::FOpener& Opener() {
    static CWebPages::FOpener opener;
    return opener;
}

}  // namespace

CWebPages::CWebPages(const QString& productUrl) : m_base(productUrl.trimmed()) {
    if (!m_base.isEmpty() && !m_base.endsWith(u'/')) m_base += u'/';
}

QString CWebPages::BuiltProductUrl() { return QString::fromUtf8(BuildSettings::kProductUrl); }

// An empty base makes every page an empty QUrl, which Open refuses; with version 1.2, UpdatePage
// asks for the base followed by update/1.2.
QUrl CWebPages::Under(const QString& path) const {
    if (m_base.isEmpty()) return {};
    return QUrl(m_base + path);
}

QUrl CWebPages::ProductPage() const { return Under(QString()); }

QUrl CWebPages::OtherSoftwarePage() const { return Under(QString::fromLatin1(kOtherSoftwarePath)); }

QUrl CWebPages::UpdatePage(const QString& version) const {
    return Under(QString::fromLatin1(kUpdatePath) + version);
}

bool CWebPages::Open(const QUrl& url) {
    if (url.isEmpty()) return false;
    if (const FOpener& opener = Opener()) return opener(url);
    return QDesktopServices::openUrl(url);
}

CWebPages::FOpener CWebPages::SetOpener(FOpener opener) {
    FOpener before = std::move(Opener());
    Opener() = std::move(opener);
    return before;
}
