// Records the addresses that CWebPages::Open is asked to open, instead of starting a
// browser, for as long as it lives; the opener in force before comes back afterwards.
#pragma once

#include <QList>
#include <QUrl>

#include "shell/common/webpages.h"

class CWebPageRecorder {
public:
    CWebPageRecorder() {
        m_before = CWebPages::SetOpener([this](const QUrl& url) {
            opened.append(url);
            return true;
        });
    }
    ~CWebPageRecorder() { CWebPages::SetOpener(std::move(m_before)); }
    CWebPageRecorder(const CWebPageRecorder&) = delete;
    CWebPageRecorder& operator=(const CWebPageRecorder&) = delete;

    QList<QUrl> opened;

private:
    CWebPages::FOpener m_before;
};
