/*
 * Parses two embedded tab-separated tables, one of menu rows and one of commands, into read-only
 * structures built once on first use. Both texts go through ForEachLine, which drops blank and '#'
 * lines and splits the rest on tabs. Each rejected row becomes a "file line N: reason" entry in
 * one shared problem list instead of stopping the parse. Menu rows are placed into a tree by a
 * dotted path, so a row can only attach to a popup that an earlier row built. Commands are sorted
 * by number so that Command can find one by binary search.
 */
#include "core/resources/menutable.h"

#include <QStringView>
#include <algorithm>
#include <map>
#include <optional>

std::string_view EmbeddedMenusTsv();
std::string_view EmbeddedCommandsTsv();

namespace {

using SMenuItem = CMenuTable::SMenuItem;
using EKind = SMenuItem::EKind;

QString Unescape(QStringView text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\\' && i + 1 < text.size()) {
            const QChar n = text[i + 1];
            const char16_t replaced = n == u'n'    ? u'\n'
                                      : n == u'r'  ? u'\r'
                                      : n == u't'  ? u'\t'
                                      : n == u'\\' ? u'\\'
                                                   : u'\0';
            if (replaced != u'\0') {
                out += QChar(replaced);
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

// Calls `use(lineNumber, columns)` for every line that is neither empty nor a comment.
template <typename FUse>
void ForEachLine(std::string_view data, FUse use) {
    const QString all = QString::fromUtf8(data.data(), static_cast<qsizetype>(data.size()));
    // The counter also counts skipped lines, so a reported number matches the line in the file;
    // the '\r' chop makes CRLF files parse the same as LF files.
    int number = 0;
    for (QStringView line : QStringView(all).split(u'\n')) {
        ++number;
        if (line.endsWith(u'\r')) line.chop(1);
        if (line.isEmpty() || line.startsWith(u'#')) continue;
        use(number, line.split(u'\t'));
    }
}

std::optional<int> ToInt(QStringView text) {
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok) return std::nullopt;
    return value;
}

// A name as the id headers declare it: a capital letter, then letters and digits.
bool IsName(QStringView text) {
    if (text.isEmpty() || text[0] < u'A' || text[0] > u'Z') return false;
    for (QChar c : text)
        if (!((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9')))
            return false;
    return true;
}

// With no list given, the description is dropped; callers return right after reporting, so the bad
// row is simply left out.
void Report(QStringList* problems, const char* file, int line, const QString& what) {
    if (problems)
        problems->append(
            QStringLiteral("%1 line %2: %3").arg(QLatin1String(file)).arg(line).arg(what));
}

// Each row holds menuId, dotted path, kind, command and an optional caption. The path gives
// positions from the menu bar down: "2" is the third top-level popup, and "2.0" is the first entry
// inside it.
std::map<int, std::vector<SMenuItem>> ParseMenus(std::string_view data, QStringList* problems) {
    std::map<int, std::vector<SMenuItem>> menus;
    ForEachLine(data, [&](int line, const QList<QStringView>& columns) {
        auto fail = [&](const QString& what) { Report(problems, "menus.tsv", line, what); };
        if (columns.size() < 4 || columns.size() > 5)
            return fail(QStringLiteral("expected 5 columns"));
        const auto menuId = ToInt(columns[0]);
        const auto command = ToInt(columns[3]);
        if (!menuId || !command) return fail(QStringLiteral("menu or command is not a number"));
        std::vector<int> path;
        for (QStringView part : columns[1].split(u'.')) {
            const auto position = ToInt(part);
            if (!position || *position < 0) return fail(QStringLiteral("bad path"));
            path.push_back(*position);
        }
        SMenuItem item{EKind::Item, *command, Unescape(columns.value(4)), {}};
        if (columns[2] == u"popup") {
            item.kind = EKind::Popup;
        } else if (columns[2] == u"separator") {
            item.kind = EKind::Separator;
        } else if (columns[2] != u"item") {
            return fail(QStringLiteral("unknown kind"));
        }
        // Only items may have a positive command, and only separators may have an empty caption,
        // so an item row without a caption is rejected.
        if ((item.kind == EKind::Item) != (item.command > 0))
            return fail(QStringLiteral("only items carry a command"));
        if ((item.kind == EKind::Separator) != item.caption.isEmpty())
            return fail(QStringLiteral("only separators have no caption"));
        if (path.size() == 1 && item.kind != EKind::Popup)
            return fail(QStringLiteral("the menu bar holds popups only"));

        // operator[] creates the menu's top-level list on its first row; every path element but
        // the last must name a popup that already exists.
        std::vector<SMenuItem>* level = &menus[*menuId];
        for (size_t i = 0; i + 1 < path.size(); ++i) {
            const size_t at = static_cast<size_t>(path[i]);
            if (at >= level->size() || (*level)[at].kind != EKind::Popup)
                return fail(QStringLiteral("no popup at the path"));
            level = &(*level)[at].children;
        }
        // The last position must equal the current count, so entries must come in order: after
        // "2.0" and "2.1" the level holds 2 entries, so a row "2.3" is rejected.
        if (static_cast<size_t>(path.back()) != level->size())
            return fail(QStringLiteral("position out of order"));
        level->push_back(std::move(item));
    });
    return menus;
}

struct SParsed {
    std::map<int, std::vector<SMenuItem>> menus;
    std::vector<CMenuTable::SCommand> commands;
    QStringList problems;
};

// A function-local static is built once on the first call and is thread-safe under C++11, so Menu,
// Commands and Problems share one parse and one problem list.
const SParsed& Parsed() {
    static const SParsed parsed = [] {
        SParsed out;
        out.menus = ParseMenus(EmbeddedMenusTsv(), &out.problems);
        out.commands = CMenuTable::ParseCommands(EmbeddedCommandsTsv(), &out.problems);
        return out;
    }();
    return parsed;
}

}  // namespace

const std::vector<SMenuItem>& CMenuTable::Menu(int menuId) {
    static const std::vector<SMenuItem> none;
    const auto& menus = Parsed().menus;
    const auto it = menus.find(menuId);
    return it == menus.end() ? none : it->second;
}

int CMenuTable::RecentSubmenuPosition(int menuId) {
    if (menuId == kFrameMenu) return 5;
    if (menuId == kDiaryMenu) return 6;
    return -1;
}

const std::vector<CMenuTable::SCommand>& CMenuTable::Commands() { return Parsed().commands; }

// The binary search relies on ParseCommands having sorted by number. If a number is listed twice,
// the row earlier in the file is found, because the sort is stable.
const CMenuTable::SCommand* CMenuTable::Command(int command) {
    const auto& commands = Commands();
    const auto it = std::lower_bound(commands.begin(), commands.end(), command,
                                     [](const SCommand& c, int n) { return c.command < n; });
    return it != commands.end() && it->command == command ? &*it : nullptr;
}

const QStringList& CMenuTable::Problems() { return Parsed().problems; }

// The whole text is parsed, so rows of other menus are still checked and reported; only the
// requested menu is moved out.
std::vector<SMenuItem> CMenuTable::ParseMenu(std::string_view data, int menuId,
                                             QStringList* problems) {
    auto menus = ParseMenus(data, problems);
    const auto it = menus.find(menuId);
    return it == menus.end() ? std::vector<SMenuItem>{} : std::move(it->second);
}

std::vector<CMenuTable::SCommand> CMenuTable::ParseCommands(std::string_view data,
                                                            QStringList* problems) {
    std::vector<SCommand> commands;
    ForEachLine(data, [&](int line, const QList<QStringView>& columns) {
        const auto number = ToInt(columns[0]);
        if (!number || *number <= 0)
            return Report(problems, "commands.tsv", line, QStringLiteral("no command number"));
        if (!IsName(columns.value(1)))
            return Report(problems, "commands.tsv", line, QStringLiteral("no command name"));
        SCommand command{*number, columns[1].toString(), Unescape(columns.value(2)), {},
                         Unescape(columns.value(4))};
        // Keys are split on ';' and trimmed, and empty pieces are dropped: "Ctrl+Down; Shift+F3;"
        // gives two keys.
        for (QStringView key : columns.value(3).split(u';')) {
            key = key.trimmed();
            if (!key.isEmpty()) command.keys.append(key.toString());
        }
        commands.push_back(std::move(command));
    });
    std::stable_sort(commands.begin(), commands.end(),
                     [](const SCommand& a, const SCommand& b) { return a.command < b.command; });
    // After sorting, equal numbers sit next to each other; only the first such pair is reported,
    // and both rows stay in the list.
    const auto twin = std::adjacent_find(
        commands.begin(), commands.end(),
        [](const SCommand& a, const SCommand& b) { return a.command == b.command; });
    if (twin != commands.end() && problems)
        problems->append(
            QStringLiteral("commands.tsv: command %1 is listed twice").arg(twin->command));
    return commands;
}
