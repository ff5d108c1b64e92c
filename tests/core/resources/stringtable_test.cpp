// The string table by number and by its generated StrId:: names: the text and the name of a
// row, and nothing for a number the table does not have.
#include "core/resources/stringtable.h"

#include <gtest/gtest.h>

#include "core/resources/commandids.h"
#include "core/resources/stringids.h"

namespace {

// A StrId:: name stands for the number whose row carries that name, and Text gives that
// row's text with its escapes resolved (a shifted column would give the name or nothing).
TEST(StringTable, GeneratedNamesNameTheirRows) {
    const struct {
        int id;
        const char* name;
        const char16_t* text;
    } cases[] = {
        {StrId::OleInitFailed, "OleInitFailed",
         u"OLE の初期化に失敗しました。OLE ﾗｲﾌﾞﾗﾘが正しいﾊﾞｰｼﾞｮﾝのものか確認してください。"},
        {StrId::DiskFull, "DiskFull", u"これ以上書き込めません。"},
        {StrId::StoreInvalid, "StoreInvalid", u"日記データが正しくありません。"},
        {StrId::AskChangeLocationInUse, "AskChangeLocationInUse",
         u"日記データは使用中です。\r\n日記データの場所を変更しますか？"},
        {StrId::Migrated, "Migrated", u"旧バージョンの日記を新バージョンに移行しました。\n"},
        {StrId::OpenSidebarWide, "OpenSidebarWide", u"サイドバーを開く(&W)\tF4"},
        {StrId::AppTitle, "AppTitle", u"ルミヴェイン"},
        {StrId::YearTooEarly, "YearTooEarly", u"年は1900以降を指定してください。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(CStringTable::Has(c.id));
        EXPECT_EQ(CStringTable::Name(c.id), QLatin1String(c.name));
        EXPECT_EQ(CStringTable::Text(c.id), QString::fromUtf16(c.text));
    }
}

TEST(StringTable, UnknownNumbersGiveNothing) {
    for (int id : {0, 100, 102, 57345, -1}) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(CStringTable::Has(id));
        EXPECT_TRUE(CStringTable::Text(id).isEmpty());
        EXPECT_TRUE(CStringTable::Name(id).isEmpty());
    }
}

// The same number in the string and the command table is two rows: the string's text is not
// the command's caption.
TEST(StringTable, StringAndCommandOfOneNumberStayApart) {
    static_assert(StrId::OpenSidebar == CmdId::ToggleSidebarWide);
    EXPECT_EQ(CStringTable::Text(StrId::OpenSidebar), QStringLiteral("サイドバーを開く"));
    EXPECT_EQ(CStringTable::CommandCaption(CmdId::ToggleSidebarWide),
              QStringLiteral("サイドバーを開く(&W)\tF4"));
    EXPECT_EQ(CStringTable::CommandCaption(CmdId::KeyEscape), QString());
}

}  // namespace
