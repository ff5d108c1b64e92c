// The string table: every user-visible text of the program by its number.
//
// The texts live in resources/strings.tsv (number, name, text with \n, \t and \\ escapes,
// separated by tabs), embedded into the program at build time and parsed once on first use;
// code names a text by the StrId:: name generated from the same rows. A number that is not
// in the table yields an empty string; callers never crash on a missing text.
#pragma once

#include <QString>
#include <QVariant>
#include <initializer_list>

class CStringTable {
public:
    // The exact text of string `id`, or an empty string when the table has none.
    static QString Text(int id);
    // The name of string `id` in the table (StrId::<name>), or an empty string.
    static QString Name(int id);
    static bool Has(int id);

    // Text `id` with its printf-style placeholders (%s, %d, %04d, %1d, %%) replaced in order
    // by `args`. Numbers are formatted with the placeholder's width and zero padding.
    static QString Format(int id, const QList<QVariant>& args);
    static QString FormatText(const QString& pattern, const QList<QVariant>& args);

    // Caption of command `id` (menu items, toolbar buttons), empty when unknown.
    static QString CommandCaption(int id);
};
