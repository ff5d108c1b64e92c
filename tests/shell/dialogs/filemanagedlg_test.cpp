// The attachment manager on a small real store: the rows and their texts, the totals of the
// selection, sorting by the header, deleting with its questions, the read-only rule, the
// cancelled walk and the double click.
#include "shell/dialogs/filemanagedlg.h"

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTest>

#include "core/resources/controlids.h"
#include "core/resources/stringids.h"
#include "shell/common/dialogcontrols.h"
#include "tests/support/storefixture.h"

using namespace Qt::StringLiterals;
using EAnswer = CUiPort::EAnswer;

namespace {

// SetUp fills the store from NewStore with five attachments under three date keys and one
// thumbnail record. Open builds the dialog over that store, and the helpers read rows, labels and
// selections back by control id or by the name column.
class FileManageDlgTest : public StoreFixture {
protected:
    // There is one key for each granularity the date column handles: a day, a month and a year.
    // They are shown as different texts and sort year before month before day.
    static constexpr CDateKey kDay = CDateKey::Day(2024, 1, 5);
    static constexpr CDateKey kMonth = CDateKey::Month(2024, 1);
    static constexpr CDateKey kYear = CDateKey::Year(2023);

    void SetUp() override {
        StoreFixture::SetUp();
        store = NewStore();
        // Written in this order, so the store holds them in this order.
        Attach(u"a.txt"_s, QByteArray(1000, 'a'), kDay, 1);
        Attach(u"b.zip"_s, Noise(300), kDay, 2);       // an archive: stored as it is
        Attach(u"note.txt"_s, QByteArray(5000, 'n'), kMonth, 1);
        // Number 10 sits on the same day as numbers 1 and 2, so sorting by attachment order has to
        // compare numbers; compared as text, 10 would land between 1 and 2.
        Attach(u"c.txt"_s, QByteArray(2000, 'c'), kDay, 10);
        Attach(u"noise.bin"_s, Noise(200), kYear, 3);  // grows when packed
        // A thumbnail record is no attachment of its own.
        ASSERT_TRUE(store->AddThumbnailData(QByteArray(500, 't'), u"a.txt"_s, kDay, 1));
    }

    // The generator is reseeded with 7 on each call, so the same size always gives the same bytes,
    // and a noise file's stored size is the same on every run.
    static QByteArray Noise(int size) {
        QByteArray bytes(size, '\0');
        QRandomGenerator gen(7);
        for (char& c : bytes) c = char(gen.bounded(256));
        return bytes;
    }
    void Attach(const QString& name, const QByteArray& bytes, const CDateKey& key, std::uint32_t number) {
        ASSERT_TRUE(store->AddAttachment(WriteFile(name, bytes), key, number));
    }
    // What the store says the attachment's stored bytes are.
    std::uint64_t Stored(const CDateKey& key, std::uint32_t number) const {
        CAttachmentHeader h;
        // EXPECT_NE is used rather than ASSERT because gtest's ASSERT macros need a function
        // returning void. A missing record is reported and the header's size is returned anyway.
        EXPECT_NE(store->FindAttachment(key, number, &h), 0u);
        return h.DataBytes();
    }

    // LoadRows runs before show, so the list is filled when the window appears. A false result
    // fails here, which is why the cancelled-walk test builds its dialog itself.
    CFileManageDlg& Open(bool readOnly = false) {
        dlg = std::make_unique<CFileManageDlg>(*store, ui, readOnly, actions);
        EXPECT_TRUE(dlg->LoadRows());
        dlg->show();
        return *dlg;
    }
    QString Text(int id) const {
        auto* label = FindControl<QLabel>(dlg.get(), id);
        return label ? label->text() : u"<none>"_s;
    }
    std::vector<QString> Names() const {
        std::vector<QString> names;
        for (const SFileManageRow& r : dlg->List()->Rows()) names.push_back(r.name);
        return names;
    }
    // Clears the selection first, so each call replaces it. An empty list leaves nothing selected,
    // a name matching no row selects nothing, and a name shared by several rows selects all of
    // them.
    void Select(std::initializer_list<const char16_t*> names) {
        CFileManagListCtl* list = dlg->List();
        list->clearSelection();
        for (const char16_t* name : names)
            for (int i = 0; i < list->topLevelItemCount(); ++i)
                if (list->topLevelItem(i)->text(CFileManagListCtl::kName) == QString::fromUtf16(name))
                    list->topLevelItem(i)->setSelected(true);
    }

    std::unique_ptr<CDiaryStore> store;
    SAttachmentActions actions;
    // Declared after store and actions, so it is destroyed first, before the objects handed to its
    // constructor.
    std::unique_ptr<CFileManageDlg> dlg;
};

TEST_F(FileManageDlgTest, ListsEveryAttachmentInFileOrderWithItsTexts) {
    Open();
    CFileManagListCtl* list = dlg->List();
    ASSERT_EQ(FindControl<CFileManagListCtl>(dlg.get(), CFileManageDlg::kListId), list);
    EXPECT_EQ(dlg->windowTitle(), u"添付ファイルの管理"_s);
    // The thumbnail added in SetUp gets no row: five attachments give five rows, in the order they
    // were written.
    EXPECT_EQ(Names(), (std::vector<QString>{u"a.txt"_s, u"b.zip"_s, u"note.txt"_s, u"c.txt"_s, u"noise.bin"_s}));
    const QStringList headers = {u"ファイル名"_s, u"日付"_s, u"圧縮前サイズ"_s, u"圧縮後サイズ"_s, u"添付順"_s};
    for (int c = 0; c < headers.size(); ++c) EXPECT_EQ(list->headerItem()->text(c), headers[c]);

    // This is the expected text of each row. A packed file's stored size is read from the store,
    // since only the store holds what compression made of it, while the archive keeps its 300
    // bytes.
    const struct {
        int row;
        const char16_t* date;
        const char16_t* size;
        std::uint64_t stored;
        const char16_t* order;
        bool compressed;
    } rows[] = {
        {0, u"2024年01月05日", u"1,000", Stored(kDay, 1), u"1", true},
        {1, u"2024年01月05日", u"300", 300, u"2", false},
        {2, u"2024年01月", u"5,000", Stored(kMonth, 1), u"1", true},
        {3, u"2024年01月05日", u"2,000", Stored(kDay, 10), u"10", true},
        {4, u"2023年", u"200", Stored(kYear, 3), u"3", true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.row);
        const QTreeWidgetItem* item = list->topLevelItem(r.row);
        EXPECT_EQ(item->text(CFileManagListCtl::kDate), QString::fromUtf16(r.date));
        EXPECT_EQ(item->text(CFileManagListCtl::kOriginalSize), QString::fromUtf16(r.size));
        EXPECT_EQ(item->text(CFileManagListCtl::kStoredSize), CFileManagListCtl::SizeText(r.stored));
        EXPECT_EQ(item->text(CFileManagListCtl::kOrder), QString::fromUtf16(r.order));
        EXPECT_EQ(CFileManagListCtl::RowOf(*item).compressed, r.compressed);
        EXPECT_EQ(item->textAlignment(CFileManagListCtl::kOriginalSize) & Qt::AlignRight, Qt::AlignRight);
    }
    // Packed noise is larger than the file itself.
    EXPECT_GT(Stored(kYear, 3), 200u);
}

TEST(FileManageTexts, SizesAndSavings) {
    const std::pair<std::uint64_t, const char*> sizes[] = {
        {0, "0"}, {999, "999"}, {1000, "1,000"}, {123456, "123,456"}, {1234567, "1,234,567"}, {19999999, "19,999,999"}};
    for (const auto& [bytes, text] : sizes) EXPECT_EQ(CFileManagListCtl::SizeText(bytes), QString::fromLatin1(text));

    // The saving is (original - stored) / original in percent with one decimal. For example, 1000
    // and 250 give 750 / 1000 = 75.0, while 3 and 1 give 66.66..., shown rounded as 66.7. An
    // original of 0 gives 0.0 rather than a division by zero.
    const struct {
        std::uint64_t original, stored;
        const char* text;
    } savings[] = {
        {1000, 250, "75.0"},
        {1000, 999, "0.1"},
        {1000, 1000, "0.0"},
        {3, 1, "66.7"},          // 1000 - 333
        {1000, 1025, "-2.5"},    // stored grew: a negative saving keeps its sign once
        {1000, 2500, "-150.0"},
        {0, 0, "0.0"},           // no attachments at all
        {1000, 0, "100.0"},
    };
    for (const auto& s : savings)
        EXPECT_EQ(CFileManageDlg::SavingText(s.original, s.stored), QString::fromLatin1(s.text))
            << s.original << " " << s.stored;
}

TEST_F(FileManageDlgTest, TotalsCoverTheSelectionOrEveryRow) {
    Open();
    // This is the sum of the five rows' stored sizes. The original sizes add to 1000 + 300 + 5000
    // + 2000 + 200 = 8500, the first case's total.
    const std::uint64_t allStored = Stored(kDay, 1) + 300 + Stored(kMonth, 1) + Stored(kDay, 10) + Stored(kYear, 3);
    const struct {
        const char* name;
        std::initializer_list<const char16_t*> selected;
        std::uint64_t original, stored;
    } cases[] = {
        {"nothing selected", {}, 8500, allStored},
        {"one row", {u"b.zip"}, 300, 300},
        {"two rows", {u"a.txt", u"note.txt"}, 6000, Stored(kDay, 1) + Stored(kMonth, 1)},
        {"a row that grew", {u"noise.bin"}, 200, Stored(kYear, 3)},
    };
    // All cases share one dialog; Select replaces the selection each time, so the cases do not add
    // up.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Select(c.selected);
        EXPECT_EQ(Text(CFileManageDlg::kOriginalSizeId), CFileManagListCtl::SizeText(c.original));
        EXPECT_EQ(Text(CFileManageDlg::kStoredSizeId), CFileManagListCtl::SizeText(c.stored));
        EXPECT_EQ(Text(CFileManageDlg::kSavingId), CFileManageDlg::SavingText(c.original, c.stored));
    }
    // The single archive saves nothing; the noise shows a negative saving.
    Select({u"b.zip"});
    EXPECT_EQ(Text(CFileManageDlg::kSavingId), u"0.0"_s);
    Select({u"noise.bin"});
    EXPECT_TRUE(Text(CFileManageDlg::kSavingId).startsWith(u'-'));
}

TEST_F(FileManageDlgTest, HeaderClicksSortAscendingThenReverse) {
    Open();
    CFileManagListCtl* list = dlg->List();
    QHeaderView* header = list->header();
    EXPECT_FALSE(header->isSortIndicatorShown());
    const auto click = [&](int column) {
        // The click lands at the centre of the section in the header's viewport coordinates, where
        // sectionViewportPosition already accounts for any scrolling.
        const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    };
    using V = std::vector<QString>;
    // The steps run in order on the same list, so each expectation depends on the step before. A
    // second click on a column reverses it, and a click on another column sorts ascending.
    const struct {
        const char* name;
        int column;
        Qt::SortOrder order;
        V names;
    } steps[] = {
        {"uncompressed size", CFileManagListCtl::kOriginalSize, Qt::AscendingOrder,
         V{u"noise.bin"_s, u"b.zip"_s, u"a.txt"_s, u"c.txt"_s, u"note.txt"_s}},
        {"uncompressed size again", CFileManagListCtl::kOriginalSize, Qt::DescendingOrder,
         V{u"note.txt"_s, u"c.txt"_s, u"a.txt"_s, u"b.zip"_s, u"noise.bin"_s}},
        // Numbers compare as numbers: 10 after 3 (the two 1s keep the order they had).
        {"attachment order", CFileManagListCtl::kOrder, Qt::AscendingOrder,
         V{u"note.txt"_s, u"a.txt"_s, u"b.zip"_s, u"noise.bin"_s, u"c.txt"_s}},
        {"name", CFileManagListCtl::kName, Qt::AscendingOrder,
         V{u"a.txt"_s, u"b.zip"_s, u"c.txt"_s, u"noise.bin"_s, u"note.txt"_s}},
        {"name again", CFileManagListCtl::kName, Qt::DescendingOrder,
         V{u"note.txt"_s, u"noise.bin"_s, u"c.txt"_s, u"b.zip"_s, u"a.txt"_s}},
        // Another column starts ascending again; a year before its month before its days.
        {"date", CFileManagListCtl::kDate, Qt::AscendingOrder,
         V{u"noise.bin"_s, u"note.txt"_s, u"c.txt"_s, u"b.zip"_s, u"a.txt"_s}},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        click(s.column);
        // Only the number sequence and the last row are compared here, so the tie between the two
        // rows numbered 1 is not part of the check.
        if (s.column == CFileManagListCtl::kOrder) {
            std::vector<std::uint32_t> numbers;
            for (const SFileManageRow& r : list->Rows()) numbers.push_back(r.number);
            EXPECT_EQ(numbers, (std::vector<std::uint32_t>{1, 1, 2, 3, 10}));
            EXPECT_EQ(Names()[4], u"c.txt"_s);
        } else if (s.column == CFileManagListCtl::kDate) {
            // Equal dates keep the order they had: check only what the date decides.
            const V names = Names();
            // noise.bin has the year key and note.txt the month key; the three day rows tie and
            // are not compared.
            EXPECT_EQ(names[0], s.names[0]);
            EXPECT_EQ(names[1], s.names[1]);
        } else {
            EXPECT_EQ(Names(), s.names);
        }
        EXPECT_TRUE(header->isSortIndicatorShown());
        EXPECT_EQ(header->sortIndicatorSection(), s.column);
        EXPECT_EQ(header->sortIndicatorOrder(), s.order);
        EXPECT_EQ(list->CurrentSortOrder(), s.order);
    }
    // The stored size column sorts by the number of bytes.
    list->SortByColumn(CFileManagListCtl::kStoredSize);
    std::uint64_t last = 0;
    for (const SFileManageRow& r : list->Rows()) {
        EXPECT_GE(r.storedSize, last);
        last = r.storedSize;
    }
}

TEST_F(FileManageDlgTest, DeleteAsksAndRemovesTheRecordsAndRows) {
    Open();
    auto* button = FindControl<QPushButton>(dlg.get(), CFileManageDlg::kDeleteId);
    ASSERT_TRUE(button);
    EXPECT_EQ(button->text(), u"選択ファイルを削除"_s);
    ASSERT_TRUE(button->isEnabled());

    // Nothing selected: told to choose, nothing asked.
    button->click();
    // With nothing selected, the dialog only tells the user to choose; no question is asked and
    // nothing is deleted.
    EXPECT_EQ(ui.MessageIds(), std::vector<int>{StrId::SelectToDelete});
    EXPECT_TRUE(ui.questions.empty());

    // No keeps everything.
    ui.Clear();
    Select({u"a.txt", u"noise.bin"});
    ui.answers = {EAnswer::No};
    button->click();
    EXPECT_EQ(ui.questions, std::vector<int>{StrId::AskDeleteSelectedFiles});
    EXPECT_EQ(Names().size(), 5u);
    EXPECT_NE(store->FindAttachment(kDay, 1), 0u);
    EXPECT_FALSE(dlg->DeletedAny());

    // Yes deletes the attachments, the picture's thumbnail with them, and their rows.
    ui.Clear();
    ui.answers = {EAnswer::Yes};
    // There is no new Select: the two rows chosen before the No answer are still selected, so the
    // No left the selection as it was.
    button->click();
    EXPECT_EQ(ui.questions, std::vector<int>{StrId::AskDeleteSelectedFiles});
    EXPECT_EQ(store->FindAttachment(kDay, 1), 0u);
    // Deleting a.txt also removes the thumbnail stored under the same key and number.
    EXPECT_EQ(store->FindThumbnail(kDay, 1), 0u);
    EXPECT_EQ(store->FindAttachment(kYear, 3), 0u);
    // b.zip and c.txt share the day key with a.txt and remain, so deletion goes by key and number
    // together.
    EXPECT_NE(store->FindAttachment(kDay, 2), 0u);
    EXPECT_NE(store->FindAttachment(kDay, 10), 0u);
    EXPECT_EQ(Names(), (std::vector<QString>{u"b.zip"_s, u"note.txt"_s, u"c.txt"_s}));
    EXPECT_TRUE(dlg->DeletedAny());
    // The totals follow: nothing is selected any more.
    EXPECT_EQ(Text(CFileManageDlg::kOriginalSizeId), u"7,300"_s);
    // A fresh walk agrees with the list.
    const auto rows = CFileManageDlg::CollectRows(*store, ui);
    ASSERT_TRUE(rows);
    EXPECT_EQ(*rows, dlg->List()->Rows());
}

TEST_F(FileManageDlgTest, ReadOnlyStoreDeletesNothing) {
    // The store is closed and opened again with true as the second argument, which the IsReadOnly
    // check confirms as the read-only flag.
    store = Reopen(std::move(store));
    store->CloseStore();
    ASSERT_EQ(store->OpenStore(StorePath(), true), CDiaryStore::kOpened);
    ASSERT_TRUE(store->IsReadOnly());
    Open(true);
    auto* button = FindControl<QPushButton>(dlg.get(), CFileManageDlg::kDeleteId);
    ASSERT_TRUE(button);
    EXPECT_FALSE(button->isEnabled());
    Select({u"a.txt"});
    ui.answers = {EAnswer::Yes};
    // The disabled button cannot be clicked, so DeleteSelected is called directly. Even with Yes
    // as the answer, it asks nothing and deletes nothing.
    dlg->DeleteSelected();
    EXPECT_TRUE(ui.questions.empty());
    EXPECT_EQ(Names().size(), 5u);
    EXPECT_NE(store->FindAttachment(kDay, 1), 0u);
    EXPECT_FALSE(dlg->DeletedAny());
}

TEST_F(FileManageDlgTest, CancelledWalkShowsNoList) {
    ui.cancelAtPump = 0;
    // Built directly instead of through Open, since Open expects LoadRows to succeed.
    CFileManageDlg dialog(*store, ui, false, actions);
    EXPECT_FALSE(dialog.LoadRows());
    // A cancelled walk returns false, shows one Cancelled message, opens and closes its progress
    // once, and leaves the list empty.
    EXPECT_EQ(ui.MessageIds(), std::vector<int>{StrId::Cancelled});
    EXPECT_EQ(ui.progressOpened, 1);
    EXPECT_EQ(ui.progressClosed, 1);
    EXPECT_EQ(dialog.List()->topLevelItemCount(), 0);

    // Uncancelled, the progress runs up to 100 and closes.
    ui.Clear();
    ui.cancelAtPump = -1;
    ui.progress.clear();
    EXPECT_TRUE(dialog.LoadRows());
    ASSERT_FALSE(ui.progress.empty());
    EXPECT_EQ(ui.progress.front(), 0);
    EXPECT_EQ(ui.progress.back(), 100);
    EXPECT_TRUE(std::is_sorted(ui.progress.begin(), ui.progress.end()));
    EXPECT_EQ(ui.progressClosed, 2);
}

TEST_F(FileManageDlgTest, DoubleClickOpensTheRowsAttachment) {
    std::vector<std::pair<CDateKey, std::uint32_t>> opened;
    actions.open = [&](const CDateKey& key, std::uint32_t number) { opened.emplace_back(key, number); };
    Open();
    CFileManagListCtl* list = dlg->List();
    // Sorted by name, the rows run a.txt, b.zip, c.txt, noise.bin, note.txt.
    list->SortByColumn(CFileManagListCtl::kName);
    const QRect rect = list->visualItemRect(list->topLevelItem(3));  // noise.bin
    // A double click as the system delivers it: press, release, then the double click.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    EXPECT_TRUE(opened.empty());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    // The action gets noise.bin's year key and number 3, so the row's data travels with its item
    // through the sort.
    EXPECT_EQ(opened, (std::vector<std::pair<CDateKey, std::uint32_t>>{{kYear, 3}}));
}

}  // namespace
