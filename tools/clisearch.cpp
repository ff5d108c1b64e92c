/*
 * Turns the search command's arguments into search options and rejects usage errors before the
 * store is touched: conflicting second-text options, an empty text, a bad period or a start after
 * the end. It then opens the store with the search already listening to the open's walk, validates
 * the store and runs the list search with a progress port that Ctrl+C can cancel. The hits go to
 * `out` as tab-separated lines, sorted unless the search was cancelled.
 */
#include "tools/clisearch.h"

#include <QRegularExpression>

#include "core/maintenance/exportrange.h"
#include "core/resources/stringids.h"
#include "core/search/searchperiod.h"
#include "core/search/storesearch.h"
#include "core/store/diarystore.h"
#include "core/store/storekey.h"
#include "tools/clicommands.h"
#include "tools/cliports.h"
#include "tools/terminalprogressport.h"

namespace {

// Keeps the found text one field on one line, so "a\tb\nc" prints as "a b c".
QString OneLine(QString text) {
    for (QChar& c : text)
        if (c == u'\t' || c == u'\n' || c == u'\r') c = u' ';
    return text;
}

// One end of the period: eight digits as a key text, or a date checked as the dialog does.
bool ParseEnd(const SCliArgs& a, const QString& option, bool isFrom, CTerminalUiPort& ui,
              QString& key) {
    // An absent option leaves `key` empty and is not an error.
    if (!a.Has(option)) return true;
    const QString text = a.Value(option);
    static const QRegularExpression eightDigits(QStringLiteral("^[0-9]{8}$"));
    // Eight digits, such as "20240315", become the key as they are, with no date check.
    if (eightDigits.match(text).hasMatch()) {
        key = text;
        return true;
    }
    CExportRange::SFields f;
    if (!CExportRange::FieldsFromText(text, f)) {
        ui.Error(QStringLiteral("\"%1\" is not a date (YYYY, YYYY-MM, YYYY-MM-DD) nor a key of "
                                "eight digits")
                     .arg(text));
        return false;
    }
    // `isFrom` decides whether the start key or the end key of the checked date is taken below.
    const CSearchPeriod::SResult r = CSearchPeriod::CheckEnd({f.year, f.month, f.day}, isFrom);
    if (!r.Ok()) {
        ui.Warn(r.messageId);
        return false;
    }
    key = isFrom ? r.fromKey : r.toKey;
    return true;
}

}  // namespace

int CCliSearch::Search(const SCliArgs& a, CTerminalUiPort& ui, std::FILE* out) {
    SSearchOptions o;
    o.text = a.positional[1];
    int seconds = 0;
    // Every present option is counted, but the fields keep the last one's settings: --not gives
    // useAnd only, --and gives useAnd and contain, --or gives useOr only. More than one option is
    // rejected below, so mixed settings never reach the search.
    for (const char* option : {"--and", "--or", "--not"}) {
        const QString name = QString::fromLatin1(option);
        if (!a.Has(name)) continue;
        ++seconds;
        o.text2 = a.Value(name);
        o.useAnd = name != QLatin1String("--or");
        o.useOr = name == QLatin1String("--or");
        o.contain = name == QLatin1String("--and");
    }
    if (seconds > 1) {
        ui.Error(QStringLiteral("--and, --or and --not exclude each other"));
        return CCliCommands::kExitUsage;
    }
    // This is checked after the option conflict, so conflicting options are reported first.
    if (o.text.isEmpty()) {
        ui.Warn(StrId::SearchTextRequired);
        return CCliCommands::kExitUsage;
    }
    o.distinction.matchCase = a.Has(QStringLiteral("--case"));
    o.distinction.matchWidth = a.Has(QStringLiteral("--width"));
    o.distinction.matchKana = a.Has(QStringLiteral("--kana"));
    if (!ParseEnd(a, QStringLiteral("--from"), true, ui, o.fromKey) ||
        !ParseEnd(a, QStringLiteral("--to"), false, ui, o.toKey))
        return CCliCommands::kExitUsage;
    // The keys are compared as strings, so "20240301" against "20231231" compares greater and is
    // refused.
    if (!o.fromKey.isEmpty() && !o.toKey.isEmpty() && QString::compare(o.fromKey, o.toKey) > 0) {
        ui.Warn(StrId::StartAfterEnd);
        return CCliCommands::kExitUsage;
    }

    CDiaryStore store(&ui);
    store.SetStoreKey(CStoreKey::Application());
    CStoreSearch search(store);
    search.SetKeepTexts(false);  // one search, then the tool ends
    const CSearchQuery query(o);
    // The search starts on the other cores while the open walks the store; its rows are
    // only used once the open has found the store valid.
    store.ListenToNextOpenWalk(search.SearchDuringOpen(query));
    const QString path = a.positional[0];
    // A store in use has its own exit code; every other failure to open is a usage error.
    switch (store.OpenStore(path, true)) {
        case CDiaryStore::kOpened:
            break;
        case CDiaryStore::kInUse:
            ui.Error(QStringLiteral("%1 is in use by another program; close it there first").arg(path));
            return CCliCommands::kExitInUse;
        default:
            ui.Error(QStringLiteral("cannot open %1").arg(path));
            return CCliCommands::kExitUsage;
    }
    if (!store.ValidateStore()) {
        ui.Warn(StrId::StoreInvalid);
        return CCliCommands::kExitFailed;
    }

    CTerminalProgressPort port(ui);
    // From here, Ctrl+C makes the port's next pump return true, which ends ListSearch with
    // `cancelled` set.
    port.CancelOnInterrupt();
    CStoreSearch::SListResult result = search.ListSearch(query, &port);
    // A cancelled search with no hits prints nothing but still ends with the failure code below.
    if (!result.cancelled && result.hits.empty()) {
        ui.ShowMessage(StrId::TextNotFound, {}, CUiPort::EIcon::Information);
        return CCliCommands::kExitFailed;
    }
    // A cancelled search prints its partial rows in the order they were found.
    if (!result.cancelled) CStoreSearch::SortHits(result.hits);
    // All rows are gathered as UTF-8 and written with one fwrite.
    QByteArray text;
    for (const SSearchHit& h : result.hits)
        text += (h.DateText() + u'\t' + QString::number(h.place) + u'\t' + OneLine(h.found) + u'\n')
                    .toUtf8();
    std::fwrite(text.constData(), 1, std::size_t(text.size()), out);
    std::fflush(out);
    return result.cancelled ? CCliCommands::kExitFailed : CCliCommands::kExitOk;
}
