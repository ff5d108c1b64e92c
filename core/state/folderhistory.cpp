/*
 * Normalises typed folder texts and keeps a five-entry history, most recent first.
 */
#include "core/state/folderhistory.h"

namespace {

bool IsSeparator(QChar c) { return c == u'/' || c == u'\\'; }

}  // namespace

QString CFolderHistory::TrimFolder(const QString& text) {
    QString folder = text.trimmed();
    const bool rooted = folder.startsWith(u'/');
    while (!folder.isEmpty() && IsSeparator(folder.back())) folder.chop(1);
    // "///" trims to "" but started with '/', so it gives "/"; "\\" gives "".
    if (folder.isEmpty() && rooted) return QStringLiteral("/");
    return folder;
}

QString CFolderHistory::WithTrailingSlash(const QString& folder) {
    if (folder.isEmpty() || IsSeparator(folder.back())) return folder;
    return folder + u'/';
}

void CFolderHistory::PushFront(History& history, const QString& folder) {
    if (folder.isEmpty()) return;
    // The match is exact and case-sensitive. For A,B,C,D,E, pushing C gives C,A,B,D,E, and pushing
    // F drops E to give F,A,B,C,D.
    int last = kEntries - 1;  // the entry that is overwritten by the move
    for (int i = 0; i < kEntries; ++i) {
        if (history[size_t(i)] == folder) {
            last = i;
            break;
        }
    }
    for (int i = last; i > 0; --i) history[size_t(i)] = history[size_t(i - 1)];
    history[0] = folder;
}
