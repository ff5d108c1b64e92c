// The store search on real stores in a temporary folder: which places are found, the rows of
// the list search and their order, the period, FindAdjacent with its ranking, cancel, and the
// cache that a save must invalidate.
#include <gtest/gtest.h>

#include "core/resources/stringids.h"
#include "core/search/storesearch.h"
#include "tests/support/storefixture.h"

namespace {

class StoreSearchTest : public StoreFixture {
protected:
    void Put(CDiaryStore& store, CDateKey key, const QString& title, const QString& body,
             const QString& weather = {}) {
        SEntryContent c;
        c.entry.title = title;
        c.entry.weather = weather;
        c.plainText = body;
        ASSERT_TRUE(store.SaveEntry(key, c));
    }
    void Attach(CDiaryStore& store, CDateKey key, std::uint32_t number, const QString& name) {
        const QString path = WriteFile(name, QByteArray("attachment data"));
        ASSERT_TRUE(store.AddAttachment(path, key, number));
    }
    static CSearchQuery Query(const QString& text, const QString& from = {}, const QString& to = {}) {
        SSearchOptions o;
        o.text = text;
        o.fromKey = from;
        o.toKey = to;
        return CSearchQuery(o);
    }
    static QStringList Rows(std::vector<SSearchHit> hits, bool sort = true) {
        if (sort) CStoreSearch::SortHits(hits);
        QStringList rows;
        for (const auto& h : hits) rows << h.DateText() + u'|' + QString::number(h.place) + u'|' + h.found;
        return rows;
    }
};

TEST_F(StoreSearchTest, ListFindsTitlesBodiesAndAttachmentNamesButNeverTheWeather) {
    auto store = NewStore();
    const QString body = QStringLiteral("今日は雨が降った。午後から晴れて、夕方には虹が出た。明日はどうなるだろうか。");
    Put(*store, CDateKey::Day(2024, 5, 3), QStringLiteral("雨の日"), body);
    Put(*store, CDateKey::Day(2024, 5, 4), QStringLiteral("晴れ"), QStringLiteral("散歩"),
        QStringLiteral("雨"));  // weather only
    Attach(*store, CDateKey::Day(2024, 5, 5), 1, QStringLiteral("雨の日.jpg"));
    Attach(*store, CDateKey::Day(2024, 5, 5), 2, QStringLiteral("晴れ.jpg"));
    CStoreSearch search(*store);
    const auto result = search.ListSearch(Query(QStringLiteral("雨")));
    EXPECT_FALSE(result.cancelled);
    EXPECT_EQ(Rows(result.hits),
              (QStringList{QStringLiteral("2024年05月03日|0|雨の日"),
                           QStringLiteral("2024年05月03日|1|") + body.left(32),
                           QStringLiteral("2024年05月05日|3|雨の日.jpg")}));
}

TEST_F(StoreSearchTest, BodyExcerptStartsSixCharactersBeforeTheMatch) {
    auto store = NewStore();
    const QString body = QStringLiteral("0123456789ABCDEFGHIJ雨KLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    Put(*store, CDateKey::Day(2024, 1, 1), QString(), body);
    CStoreSearch search(*store);
    const auto hits = search.ListSearch(Query(QStringLiteral("雨"))).hits;
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].position, 20);
    EXPECT_EQ(hits[0].found, body.mid(14, 32));
}

TEST_F(StoreSearchTest, RowsSortYearNoteMonthNotesDaysAndPlacesWithinADay) {
    auto store = NewStore();
    // Written in an order that the file order does not already sort.
    Attach(*store, CDateKey::Day(2024, 1, 5), 2, QStringLiteral("b雨.txt"));
    Attach(*store, CDateKey::Day(2024, 1, 5), 1, QStringLiteral("a雨.txt"));
    Put(*store, CDateKey::Day(2024, 1, 5), QStringLiteral("雨"), QStringLiteral("雨"));
    Put(*store, CDateKey::Day(2024, 1, 1), QString(), QStringLiteral("雨"));
    Put(*store, CDateKey::Month(2024, 1), QString(), QStringLiteral("雨"));
    Put(*store, CDateKey::Year(2024), QString(), QStringLiteral("雨"));
    Put(*store, CDateKey::Day(2023, 12, 31), QString(), QStringLiteral("雨"));
    CStoreSearch search(*store);
    EXPECT_EQ(Rows(search.ListSearch(Query(QStringLiteral("雨"))).hits),
              (QStringList{QStringLiteral("2023年12月31日|1|雨"), QStringLiteral("2024年|1|雨"),
                           QStringLiteral("2024年01月|1|雨"), QStringLiteral("2024年01月01日|1|雨"),
                           QStringLiteral("2024年01月05日|0|雨"), QStringLiteral("2024年01月05日|1|雨"),
                           QStringLiteral("2024年01月05日|3|a雨.txt"),
                           QStringLiteral("2024年01月05日|4|b雨.txt")}));
}

TEST_F(StoreSearchTest, PeriodCoversTheYearNoteItsMonthNotesAndDays) {
    auto store = NewStore();
    for (CDateKey k : {CDateKey::Year(2024), CDateKey::Month(2024, 1), CDateKey::Month(2024, 3),
                       CDateKey::Month(2024, 4), CDateKey::Day(2024, 1, 1), CDateKey::Day(2024, 3, 31),
                       CDateKey::Day(2024, 4, 1), CDateKey::Day(2023, 12, 31), CDateKey::Year(2025)})
        Put(*store, k, QStringLiteral("雨"), QString());
    CStoreSearch search(*store);
    EXPECT_EQ(Rows(search.ListSearch(Query(QStringLiteral("雨"), QStringLiteral("20240000"),
                                           QStringLiteral("20240399"))).hits),
              (QStringList{QStringLiteral("2024年|0|雨"), QStringLiteral("2024年01月|0|雨"),
                           QStringLiteral("2024年01月01日|0|雨"), QStringLiteral("2024年03月|0|雨"),
                           QStringLiteral("2024年03月31日|0|雨")}));
}

TEST_F(StoreSearchTest, FindAdjacentTakesTheNearestDateAndRanksItsPlaces) {
    auto store = NewStore();
    Put(*store, CDateKey::Day(2024, 1, 1), QStringLiteral("雨"), QStringLiteral("雨"));
    Put(*store, CDateKey::Day(2024, 2, 1), QString(), QStringLiteral("雨"));
    Attach(*store, CDateKey::Day(2024, 2, 1), 4, QStringLiteral("雨.png"));
    Put(*store, CDateKey::Day(2024, 3, 1), QStringLiteral("晴れ"), QStringLiteral("晴れ"));
    CStoreSearch search(*store);
    const CSearchQuery q = Query(QStringLiteral("雨"));
    struct SCase {
        std::optional<CDateKey> current;
        bool down;
        std::optional<CDateKey> key;
        int place;
    };
    const SCase cases[] = {
        {std::nullopt, true, CDateKey::Day(2024, 1, 1), 0},        // from the beginning: title first
        {std::nullopt, false, CDateKey::Day(2024, 2, 1), 6},       // from the end: attachment before body
        {CDateKey::Day(2024, 1, 1), true, CDateKey::Day(2024, 2, 1), 6},
        {CDateKey::Day(2024, 3, 1), false, CDateKey::Day(2024, 2, 1), 6},
        {CDateKey::Day(2024, 2, 1), false, CDateKey::Day(2024, 1, 1), 0},
        {CDateKey::Day(2024, 2, 1), true, std::nullopt, 0},        // the last match: none (218)
        {CDateKey::Day(2024, 1, 1), false, std::nullopt, 0},
    };
    for (const auto& c : cases) {
        const auto hit = search.FindAdjacent(q, c.current, c.down);
        const QString what = (c.current ? c.current->ToText() : QStringLiteral("none")) +
                             (c.down ? QStringLiteral(" down") : QStringLiteral(" up"));
        ASSERT_EQ(hit.has_value(), c.key.has_value()) << what.toStdString();
        if (!hit) continue;
        EXPECT_EQ(hit->key, *c.key) << what.toStdString();
        EXPECT_EQ(hit->place, c.place) << what.toStdString();
    }
}

TEST_F(StoreSearchTest, CancelKeepsWhatWasFoundBeforeAndSaysSo) {
    auto store = NewStore();
    for (int d = 1; d <= 10; ++d) Put(*store, CDateKey::Day(2024, 1, d), QString(), QStringLiteral("雨"));
    CStoreSearch search(*store);
    search.SetBatchSize(1);
    // Each day is an entry record and a plain-text record; the pumps come at 0% and after
    // each record: cancel after the sixth record, three days.
    ui.cancelAtPump = 6;
    const auto result = search.ListSearch(Query(QStringLiteral("雨")), &ui);
    EXPECT_TRUE(result.cancelled);
    EXPECT_EQ(Rows(result.hits, false),
              (QStringList{QStringLiteral("2024年01月01日|1|雨"), QStringLiteral("2024年01月02日|1|雨"),
                           QStringLiteral("2024年01月03日|1|雨")}));
    EXPECT_EQ(ui.progressOpened, 1);
    EXPECT_EQ(ui.progressClosed, 1);
    EXPECT_EQ(ui.MessageIds(), std::vector<int>{StrId::Cancelled});

    ui.Clear();
    ui.progress.clear();
    ui.cancelAtPump = -1;
    const auto full = search.ListSearch(Query(QStringLiteral("雨")), &ui);
    EXPECT_FALSE(full.cancelled);
    EXPECT_EQ(full.hits.size(), 10u);
    EXPECT_TRUE(ui.MessageIds().empty());
    EXPECT_EQ(ui.progress.back(), 100);
}

TEST_F(StoreSearchTest, RepeatedSearchReusesTextsUntilASave) {
    auto store = NewStore();
    for (int d = 1; d <= 5; ++d) Put(*store, CDateKey::Day(2024, 1, d), QStringLiteral("題"), QStringLiteral("ほんぶん"));
    CStoreSearch search(*store);
    EXPECT_TRUE(search.ListSearch(Query(QStringLiteral("雨"))).hits.empty());
    EXPECT_EQ(search.LastDecodedCount(), 10u);
    EXPECT_TRUE(search.ListSearch(Query(QStringLiteral("雪"))).hits.empty());
    EXPECT_EQ(search.LastDecodedCount(), 0u);  // every text came from the previous search

    // Other switches renormalise but need no new decoding.
    SSearchOptions o;
    o.text = QStringLiteral("ホンブン");
    EXPECT_EQ(search.ListSearch(CSearchQuery(o)).hits.size(), 5u);
    EXPECT_EQ(search.LastDecodedCount(), 0u);
    o.distinction.matchKana = true;
    EXPECT_TRUE(search.ListSearch(CSearchQuery(o)).hits.empty());

    Put(*store, CDateKey::Day(2024, 1, 3), QStringLiteral("題"), QStringLiteral("雨の本文"));
    const auto hits = search.ListSearch(Query(QStringLiteral("雨"))).hits;
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].key, CDateKey::Day(2024, 1, 3));
    EXPECT_GT(search.LastDecodedCount(), 0u);

    // A renamed attachment is a write as well.
    Attach(*store, CDateKey::Day(2024, 1, 4), 1, QStringLiteral("a.txt"));
    EXPECT_TRUE(search.ListSearch(Query(QStringLiteral("雨"))).hits.size() == 1u);
    ASSERT_TRUE(store->RenameAttachment(CDateKey::Day(2024, 1, 4), 1, QStringLiteral("雨.txt")));
    EXPECT_EQ(search.ListSearch(Query(QStringLiteral("雨"))).hits.size(), 2u);

    // So is a reopen of the store, even to another file at the same address.
    store->CloseStore();
    EXPECT_TRUE(search.ListSearch(Query(QStringLiteral("雨"))).hits.empty());
}

TEST_F(StoreSearchTest, ThreadsAndBatchesGiveTheSameRowsAsOneThread) {
    auto store = NewStore();
    QString longBody;
    for (int i = 0; i < 400; ++i) longBody += QStringLiteral("晴れのち曇り。");
    for (int d = 0; d < 400; ++d) {
        const QDate date = QDate(2020, 1, 1).addDays(d);
        const QString body = d % 7 == 0 ? longBody + QStringLiteral("雨") : (d % 3 ? QStringLiteral("雨") : QStringLiteral("晴"));
        Put(*store, CDateKey::Day(date.year(), date.month(), date.day()),
            d % 5 ? QString() : QStringLiteral("雨の題"), body);
    }
    CStoreSearch one(*store);
    one.SetThreads(1);
    const auto expected = one.ListSearch(Query(QStringLiteral("雨"))).hits;
    ASSERT_GT(expected.size(), 300u);
    CStoreSearch many(*store);
    many.SetThreads(4);
    many.SetBatchSize(300);
    EXPECT_EQ(many.ListSearch(Query(QStringLiteral("雨"))).hits, expected);
    // And with a period only the range is decoded.
    CStoreSearch ranged(*store);
    const auto inJanuary = ranged.ListSearch(Query(QStringLiteral("雨"), QStringLiteral("20200100"),
                                                   QStringLiteral("20200199"))).hits;
    EXPECT_EQ(ranged.LastDecodedCount(), 62u);  // 31 entry and 31 plain-text records
    std::size_t januaryExpected = 0;
    for (const auto& h : expected) januaryExpected += h.key.year() == 2020 && h.key.month() == 1;
    EXPECT_EQ(inJanuary.size(), januaryExpected);
}

// The fast paths (texts matched without normalising when the query allows it; texts not
// kept, bodies matched where they were inflated) against the plain path: the same rows for
// every query under every switch setting, over texts where width, case and kana matter.
TEST_F(StoreSearchTest, FastPathsGiveTheRowsOfThePlainPathUnderEverySwitch) {
    auto store = NewStore();
    const QStringList bodies = {
        QStringLiteral("花見に行った。サクラが満開で、ｻｸﾗ餅も食べた。"),
        QStringLiteral("ガイドブックを買う。ｶﾞｲﾄﾞﾌﾞｯｸではない。花見は来週。"),
        QStringLiteral("ABC と ａｂｃ と abc。花 見ではない。花\n見でもない。"),
        QStringLiteral("さくら さくら 弥生の空は。花見😀の帰りに温泉。"),
        QStringLiteral("温泉。おんせん。オンセン。ｵﾝｾﾝ。"),
        QStringLiteral("ﾊﾟﾝとバンとパン。日記　２０２４と日記 2024。"),
        QString(),
    };
    const QStringList titles = {QStringLiteral("花見"), QStringLiteral("ｻｸﾗ"), QStringLiteral("abc"),
                                QString(), QStringLiteral("温泉の花見"), QStringLiteral("パン"), QStringLiteral("空")};
    for (int d = 0; d < bodies.size(); ++d)
        Put(*store, CDateKey::Day(2024, 4, d + 1), titles[d], bodies[d]);
    Attach(*store, CDateKey::Day(2024, 4, 2), 1, QStringLiteral("花見のｻｸﾗ.jpg"));
    Attach(*store, CDateKey::Day(2024, 4, 3), 1, QStringLiteral("ABC温泉.txt"));

    const struct {
        const char* t1;
        const char* t2;
        int mode;  // 0 alone, 1 AND, 2 AND NOT, 3 OR
    } queries[] = {
        {"花見", "", 0},         {"温泉", "", 0},         {"花見", "温泉", 1},     {"花見", "温泉", 2},
        {"花見", "温泉", 3},     {"さくら", "", 0},       {"サクラ", "", 0},       {"ｻｸﾗ", "", 0},
        {"ガイド", "", 0},       {"abc", "", 0},          {"ABC", "", 0},          {"ａｂｃ", "", 0},
        {"パン", "", 0},         {"日記 2024", "", 0},    {"花見", "さくら", 1},   {"花見", "ｻｸﾗ", 3},
        {"花", "", 0},           {"見", "", 0},           {"空", "", 0},           {"おんせん", "温泉", 3},
    };
    int fastQueries = 0;
    for (const auto& q : queries) {
        for (int bits = 0; bits < 8; ++bits) {
            SSearchOptions o;
            o.text = QString::fromUtf8(q.t1);
            o.text2 = QString::fromUtf8(q.t2);
            o.useAnd = q.mode == 1 || q.mode == 2;
            o.useOr = q.mode == 3;
            o.contain = q.mode != 2;
            o.distinction = {bool(bits & 1), bool(bits & 2), bool(bits & 4)};
            const CSearchQuery query(o);
            fastQueries += query.MatchesUnnormalised();
            SCOPED_TRACE(std::string(q.t1) + " " + q.t2 + " mode " + std::to_string(q.mode) +
                         " switches " + std::to_string(bits));
            CStoreSearch plain(*store);
            plain.SetMatchUnnormalised(false);
            const auto expected = plain.ListSearch(query).hits;
            CStoreSearch fast(*store);
            EXPECT_EQ(fast.ListSearch(query).hits, expected);
            CStoreSearch once(*store);
            once.SetKeepTexts(false);
            EXPECT_EQ(once.ListSearch(query).hits, expected);
            CStoreSearch oncePlain(*store);
            oncePlain.SetKeepTexts(false);
            oncePlain.SetMatchUnnormalised(false);
            EXPECT_EQ(oncePlain.ListSearch(query).hits, expected);
            // And both ways of choosing the date.
            EXPECT_EQ(once.FindAdjacent(query, std::nullopt, true), plain.FindAdjacent(query, std::nullopt, true));
        }
    }
    EXPECT_GT(fastQueries, 40);  // the fast path was taken, not only the plain one
    // A few rows the table must find, so that agreeing on nothing cannot pass.
    CStoreSearch once(*store);
    once.SetKeepTexts(false);
    EXPECT_EQ(Rows(once.ListSearch(Query(QStringLiteral("花見"))).hits).size(), 6);
    EXPECT_EQ(once.ListSearch(Query(QStringLiteral("ガイド"))).hits.size(), 1u);
}

// The search begun while the store opens (the command-line tool's) against the search after
// the open, on a store where the walk reads some records along whole and others not (long
// runs of days between incompressible attachments): the same rows on one worker and on
// several, for queries with and without a period. What it did is taken only by a search of
// the same query on the store as that open left it.
TEST_F(StoreSearchTest, SearchBegunDuringTheOpenGivesTheRowsOfASearchAfterIt) {
    auto store = NewStore();
    std::uint32_t seed = 7;
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    for (int d = 0; d < 240; ++d) {
        const QDate date = QDate(2021, 1, 1).addDays(d);
        const CDateKey key = CDateKey::Day(date.year(), date.month(), date.day());
        // Kanji in no order compress little: bodies of one to several blocks.
        QString body;
        const int length = 20 + int(next() % 600);
        for (int i = 0; i < length; ++i) body += QChar(char16_t(0x4E00 + next() % 2000));
        if (d % 3 == 0) body.insert(int(next() % uint32_t(body.size())), QStringLiteral("花見"));
        Put(*store, key, d % 4 ? QString() : QStringLiteral("花見の題"), body);
        if (d % 30 == 0) {
            QByteArray data(20000 + int(next() % 30000), '\0');
            for (char& c : data) c = char(next() >> 24);
            const QString name = d % 2 ? QStringLiteral("花見%1.bin").arg(d) : QStringLiteral("写真%1.bin").arg(d);
            ASSERT_TRUE(store->AddAttachment(WriteFile(name, data), key, 1));
        }
    }
    store->CloseStore();

    const CSearchQuery queries[] = {Query(QStringLiteral("花見")),
                                    Query(QStringLiteral("花見"), QStringLiteral("20210300"),
                                          QStringLiteral("20210599"))};
    for (const CSearchQuery& query : queries) {
        SCOPED_TRACE(query.Options().fromKey.toStdString());
        store = Reopen(std::move(store));
        CStoreSearch plain(*store);
        plain.SetKeepTexts(false);
        const std::vector<SSearchHit> expected = plain.ListSearch(query).hits;
        ASSERT_GT(expected.size(), 20u);
        for (unsigned threads : {1u, 2u, 4u}) {
            SCOPED_TRACE(threads);
            store->CloseStore();
            CStoreSearch early(*store);
            early.SetThreads(threads);
            early.SetKeepTexts(false);
            store->ListenToNextOpenWalk(early.SearchDuringOpen(query));
            ASSERT_EQ(store->OpenStore(StorePath(), true), CDiaryStore::kOpened);
            ASSERT_TRUE(store->ValidateStore());
            EXPECT_EQ(early.ListSearch(query).hits, expected);
            EXPECT_EQ(early.LastDecodedCount(), plain.LastDecodedCount());
            // Both kinds of record were there: taken from the walk, and read after it.
            EXPECT_GT(early.LastTakenFromOpen(), 0u);
            EXPECT_LT(early.LastTakenFromOpen(), early.LastDecodedCount());
            // Taken once: the next search does everything itself.
            EXPECT_EQ(early.ListSearch(query).hits, expected);
            EXPECT_EQ(early.LastTakenFromOpen(), 0u);
        }
    }

    // Another query, or a save after the open, and nothing of it is taken.
    store->CloseStore();
    {
        CStoreSearch early(*store);
        early.SetKeepTexts(false);
        store->ListenToNextOpenWalk(early.SearchDuringOpen(Query(QStringLiteral("花見"))));
        ASSERT_EQ(store->OpenStore(StorePath()), CDiaryStore::kOpened);
        const auto other = early.ListSearch(Query(QStringLiteral("花")));
        EXPECT_EQ(early.LastTakenFromOpen(), 0u);
        CStoreSearch plain(*store);
        EXPECT_EQ(other.hits, plain.ListSearch(Query(QStringLiteral("花"))).hits);
    }
    store->CloseStore();
    CStoreSearch early(*store);
    early.SetKeepTexts(false);
    store->ListenToNextOpenWalk(early.SearchDuringOpen(Query(QStringLiteral("花見"))));
    ASSERT_EQ(store->OpenStore(StorePath()), CDiaryStore::kOpened);
    Put(*store, CDateKey::Day(2021, 1, 1), QStringLiteral("題"), QStringLiteral("晴れ"));
    const auto afterSave = early.ListSearch(Query(QStringLiteral("花見"))).hits;
    EXPECT_EQ(early.LastTakenFromOpen(), 0u);
    CStoreSearch plain(*store);
    EXPECT_EQ(afterSave, plain.ListSearch(Query(QStringLiteral("花見"))).hits);
    // The day saved over had the word in its title and body; now it is not found.
    for (const SSearchHit& h : afterSave) EXPECT_NE(h.key, CDateKey::Day(2021, 1, 1));
}

// A search that keeps no texts reuses nothing either, and still sees every save.
TEST_F(StoreSearchTest, SearchWithoutKeptTextsDecodesEveryRecordEachTime) {
    auto store = NewStore();
    for (int d = 1; d <= 3; ++d) Put(*store, CDateKey::Day(2024, 1, d), QStringLiteral("題"), QStringLiteral("雨の日"));
    CStoreSearch search(*store);
    search.SetKeepTexts(false);
    EXPECT_EQ(search.ListSearch(Query(QStringLiteral("雨"))).hits.size(), 3u);
    EXPECT_EQ(search.LastDecodedCount(), 6u);
    EXPECT_EQ(search.ListSearch(Query(QStringLiteral("雨"))).hits.size(), 3u);
    EXPECT_EQ(search.LastDecodedCount(), 6u);
    Put(*store, CDateKey::Day(2024, 1, 2), QStringLiteral("題"), QStringLiteral("晴れ"));
    EXPECT_EQ(search.ListSearch(Query(QStringLiteral("雨"))).hits.size(), 2u);
}

}  // namespace
