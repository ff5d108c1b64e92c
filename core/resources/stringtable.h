// The string table: every user-visible text of the program by its number.
//
// The texts live in resources/strings.tsv (number, tab, text with \n, \t and \\ escapes),
// embedded into the program at build time and parsed once on first use. A number that is
// not in the table yields an empty string; callers never crash on a missing text.
#pragma once

#include <QString>
#include <QVariant>
#include <initializer_list>

class CStringTable {
public:
    // The exact text of string `id`, or an empty string when the table has none.
    static QString Text(int id);
    static bool Has(int id);

    // Text `id` with its printf-style placeholders (%s, %d, %04d, %1d, %%) replaced in order
    // by `args`. Numbers are formatted with the placeholder's width and zero padding.
    static QString Format(int id, const QList<QVariant>& args);
    static QString FormatText(const QString& pattern, const QList<QVariant>& args);

    // Caption of command `id` (menu items, toolbar buttons), empty when unknown.
    static QString CommandCaption(int id);
};
