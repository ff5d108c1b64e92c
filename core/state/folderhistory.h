// CFolderHistory: the folder texts of the folder boxes with history (data folder, backup
// folder): trimming a typed folder and moving a chosen folder to the top of its five-entry
// history.
//
// Owns nothing; the histories are arrays of the settings record (FILE/LOCATION_HIST1..5,
// BACKUP/LOCATION_HIST1..5). Nothing here fails: an empty folder leaves a history as it is.
#pragma once

#include <QString>
#include <array>

class CFolderHistory {
public:
    static constexpr int kEntries = 5;
    using History = std::array<QString, kEntries>;

    // `text` without leading and trailing white space and without trailing '/' and '\'
    // characters; a text that is nothing but separators starting with '/' gives "/".
    static QString TrimFolder(const QString& text);

    // `folder` with one trailing '/' (an empty text stays empty).
    static QString WithTrailingSlash(const QString& folder);

    // Puts `folder` at the top of `history`: an equal entry is removed from its place and the
    // entries above it move down one; without an equal entry the fifth entry is dropped.
    static void PushFront(History& history, const QString& folder);
};
