// lumivane-cli merge, compact and rebuild, run as a separate process: the questions and
// --yes, the source password on standard input, the messages and exit codes, and what the
// commands leave in the stores.
#include "core/maintenance/mergestore.h"
#include "core/maintenance/storemaintenance.h"
#include "tests/cli/clifixture.h"

using namespace StoreFormat;

namespace {

// Every store made by MakeStore holds its entry at this day, so a merge always meets the same key
// in both stores.
const CDateKey kDay = CDateKey::Day(2025, 3, 3);

class CliMaintenance : public CliFixture {
protected:
    // A store in `folder` with one day, its body, a sticky note and an attachment; `freed`
    // adds a day that is deleted again (free space).
    QString MakeStore(const QString& folder, const QString& title,
                      const QString& password = QString(), bool freed = false) {
        // The store file sits inside `folder`, because merge is given the folder as its source.
        const QString path = NewStore(folder + QStringLiteral("/LumVan42.dat"));
        auto s = Open(path);
        SEntryContent c;
        c.entry.title = title;
        c.plainText = title + QStringLiteral("の本文");
        c.richText = QByteArray("{\\rtf1 x}");
        EXPECT_TRUE(s->SaveEntry(kDay, c));
        // The attached file is written into a sibling "-files" folder, outside the store's folder,
        // as attachment number 1.
        EXPECT_TRUE(s->AddAttachment(WriteFile(folder + QStringLiteral("-files/a.txt"), "attached"),
                                     kDay, 1));
        // Saving a second day and deleting it again leaves free blocks in the file for compact to
        // reclaim.
        if (freed) {
            EXPECT_TRUE(s->SaveEntry(CDateKey::Day(2025, 3, 4), c));
            EXPECT_TRUE(s->DeleteDay(CDateKey::Day(2025, 3, 4), true, true));
        }
        if (!password.isEmpty()) {
            EXPECT_TRUE(s->SetPassword(password));
        }
        return path;
    }
    // The result of ReadEntry is ignored. A missing entry leaves `e` default-constructed, so its
    // title comes back empty.
    QString Title(const QString& path, const CDateKey& key) {
        auto s = Open(path, true);
        CEntryRecord e;
        (void)s->ReadEntry(key, &e);
        return e.title;
    }
};

TEST_F(CliMaintenance, CompactAsksAndOnlyYesCompacts) {
    const QString store = MakeStore(PathOf(QStringLiteral("data")), QStringLiteral("題"), {}, true);
    const QByteArray before = ReadFile(store);

    // Without --yes the question prints with "-> No", the command exits 1 and the file stays
    // byte-for-byte the same.
    SRun r = Run({QStringLiteral("compact"), store});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(
        r.Err().contains(QStringLiteral("[146] 日記データの容量最適化を行いますか？ -> No")))
        << r.err.toStdString();
    EXPECT_EQ(ReadFile(store), before);

    r = Run({QStringLiteral("--yes"), QStringLiteral("compact"), store});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.Err().contains(QStringLiteral("[117] 容量最適化が完了しました。")));
    EXPECT_TRUE(r.Out().startsWith(QStringLiteral("compacted ")));
    // Compacting shrinks the file, leaves no free blocks and keeps the entry readable.
    EXPECT_LT(ReadFile(store).size(), before.size());
    EXPECT_EQ(InfoOf(store).value(QStringLiteral("free blocks")), QStringLiteral("0"));
    EXPECT_EQ(Title(store, kDay), QStringLiteral("題"));
}

TEST_F(CliMaintenance, RebuildCompressesAStoredAttachment) {
    const QString store = MakeStore(PathOf(QStringLiteral("data")), QStringLiteral("題"));
    {
        // An attachment stored as it is, as an older version wrote it.
        auto s = Open(store);
        // The attachment record is written by hand: the encoded fixed header, then the raw data,
        // with no compression.
        CAttachmentHeader h;
        h.key = kDay;
        h.number = 2;
        h.name = QStringLiteral("old.txt");
        const QByteArray data = QByteArray("uncompressed ").repeated(100);
        h.size = std::uint64_t(data.size());
        h.recordLength = std::uint32_t(CAttachmentHeader::RecordBlocks(h.size));
        QByteArray image = h.EncodeFixedPart() + data;
        // The image is padded with zeros to the whole 128-byte blocks that recordLength counts.
        image.resize(qsizetype(h.recordLength) * 128, '\0');
        ASSERT_TRUE(s->WriteRecord(image));
    }
    const SRun r = Run({QStringLiteral("rebuild"), store});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.Out().contains(QStringLiteral("1 attachments compressed")))
        << r.out.toStdString();
    auto s = Open(store, true);
    CAttachmentHeader h;
    ASSERT_NE(s->FindAttachment(kDay, 2, &h), 0u);
    EXPECT_TRUE(h.compressed);
    // After rebuild the record is marked compressed, but reading it still gives the original 1300
    // bytes.
    EXPECT_EQ(s->ReadAttachmentData(s->FindAttachment(kDay, 2)),
              QByteArray("uncompressed ").repeated(100));
}

TEST_F(CliMaintenance, MergeAsksUnlessYesAndReportsWhatItMerged) {
    const QString dest = MakeStore(PathOf(QStringLiteral("dest")), QStringLiteral("元"));
    MakeStore(PathOf(QStringLiteral("src")), QStringLiteral("新"));
    const QByteArray before = ReadFile(dest);

    // Without --yes the start question is answered No, the failure message follows, and the
    // destination is unchanged.
    SRun r = Run({QStringLiteral("merge"), dest, PathOf(QStringLiteral("src"))});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(
        r.Err().contains(QStringLiteral("[251] 日記データの取り込みを開始してよろしいですか？")));
    EXPECT_TRUE(r.Err().contains(QStringLiteral("-> No")));
    EXPECT_TRUE(r.Err().contains(QStringLiteral("[137] 取り込みに失敗しました。")));
    EXPECT_EQ(ReadFile(dest), before);

    r = Run(
        {QStringLiteral("merge"), dest, PathOf(QStringLiteral("src")), QStringLiteral("--yes")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.Err().contains(QStringLiteral("[138] 取り込みが完了しました。")));
    // The counts match the source MakeStore built. It wrote no sticky note, so that count is 0.
    EXPECT_TRUE(r.Out().contains(
        QStringLiteral("1 entries, 1 plain texts, 1 rich texts, 0 sticky notes, 1 attachments")))
        << r.out.toStdString();
    // The source's title replaces the destination's at the same key.
    EXPECT_EQ(Title(dest, kDay), QStringLiteral("新"));
}

TEST_F(CliMaintenance, TheSourcePasswordComesFromStandardInput) {
    struct SCase {
        const char* name;
        QByteArray input;
        int exitCode;
        int wrong;
    };
    // Input lines are tried as passwords in order. After three wrong ones the merge stops with
    // exit 1 before "kagi" is reached. Empty input fails without counting a wrong attempt.
    const SCase cases[] = {
        {"right", "kagi\n", 0, 0},
        {"right at the second attempt", "kago\nkagi\n", 0, 1},
        {"three wrong", "a\nb\nc\nkagi\n", 1, 3},
        {"nothing to read", "", 1, 0},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Both folders are removed first, because MakeStore writes to the same paths in every
        // case.
        QDir(PathOf(QStringLiteral("dest"))).removeRecursively();
        QDir(PathOf(QStringLiteral("src"))).removeRecursively();
        const QString dest = MakeStore(PathOf(QStringLiteral("dest")), QStringLiteral("元"));
        MakeStore(PathOf(QStringLiteral("src")), QStringLiteral("新"), QStringLiteral("kagi"));
        const SRun r = Run(
            {QStringLiteral("--yes"), QStringLiteral("merge"), dest, PathOf(QStringLiteral("src"))},
            c.input);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err.toStdString();
        EXPECT_EQ(r.Err().count(QStringLiteral("[143] パスワードが違います。")), c.wrong);
        EXPECT_TRUE(r.Err().contains(
            QStringLiteral("[252] 取り込み元の日記データはパスワードで保護されています。")));
        // The destination takes the source's title only when the merge succeeds.
        EXPECT_EQ(Title(dest, kDay), c.exitCode == 0 ? QStringLiteral("新") : QStringLiteral("元"));
    }
}

TEST_F(CliMaintenance, TakeoverAndDeleteFromSource) {
    const QString dest = MakeStore(PathOf(QStringLiteral("dest")), QStringLiteral("元"));
    const QString src = MakeStore(PathOf(QStringLiteral("src")), QStringLiteral("新"));
    {
        auto s = Open(src);
        // This setting exists only in the source. The takeover below must carry it to the
        // destination.
        ASSERT_TRUE(s->SetMaxPictureSide(512));
    }
    // A takeover asks nothing.
    SRun r = Run({QStringLiteral("merge"), dest, PathOf(QStringLiteral("src")),
                  QStringLiteral("--takeover")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_FALSE(r.Err().contains(QStringLiteral("[251]")));
    EXPECT_TRUE(r.Err().contains(QStringLiteral("[316] ")));
    EXPECT_EQ(InfoOf(dest).value(QStringLiteral("largest picture side")), QStringLiteral("512"));

    // The second merge, with --delete-source, empties the source: list prints nothing and check
    // still passes.
    r = Run({QStringLiteral("--yes"), QStringLiteral("merge"), dest, PathOf(QStringLiteral("src")),
             QStringLiteral("--delete-source")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.Out().contains(QStringLiteral("deleted from the source")));
    EXPECT_EQ(Run({QStringLiteral("list"), src}).Out(), QString());
    EXPECT_EQ(Run({QStringLiteral("check"), src}).exitCode, 0);
}

// Merging a store into its own folder and merging from a missing folder fail with exit 1. Wrong
// arguments, a missing store and an option the command does not take are usage errors with exit 2.
TEST_F(CliMaintenance, RefusalsAndUsage) {
    const QString dest = MakeStore(PathOf(QStringLiteral("dest")), QStringLiteral("元"));
    struct SCase {
        QStringList args;
        int exitCode;
        QString shown;
    };
    const SCase cases[] = {
        {{QStringLiteral("merge"), dest, PathOf(QStringLiteral("dest")), QStringLiteral("--yes")},
         1,
         QStringLiteral("[246] 自分自身への取り込みはできません。")},
        {{QStringLiteral("merge"), dest, PathOf(QStringLiteral("none")), QStringLiteral("--yes")},
         1,
         QStringLiteral("[247] 取り込み元の日記データが見つかりません。")},
        {{QStringLiteral("merge"), dest}, 2, QStringLiteral("wrong number of arguments")},
        {{QStringLiteral("compact"), PathOf(QStringLiteral("missing.dat"))},
         2,
         QStringLiteral("cannot open")},
        {{QStringLiteral("rebuild"), dest, QStringLiteral("--takeover")},
         2,
         QStringLiteral("does not take")},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        const SRun r = Run(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_TRUE(r.Err().contains(c.shown)) << r.err.toStdString();
    }
}

}  // namespace
