// The body font dialog reports what the user changed and keeps what the user did not touch,
// even when the stored face or size is one this machine cannot show.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFontDialog>

#include "core/settings/appsettings.h"
#include "shell/dialogs/bodyfontdlg.h"

void PrintTo(const SBodyFont& f, std::ostream* os) {
    *os << f.name.toStdString() << " height " << f.height << " width " << f.width << " bold " << f.bold
        << " italic " << f.italic << " underline " << f.underline << " strike " << f.strikeOut << " colour "
        << f.color;
}

namespace {

SBodyFont StoredFont() {
    SBodyFont f;
    f.name = QStringLiteral("ＭＳ Ｐゴシック");  // not installed here
    f.height = 105;                              // a size the chooser has no entry for
    f.width = 7;
    f.bold = 400;
    f.color = 0x123456;                          // not one of the basic colours
    return f;
}

TEST(BodyFontDlgTest, OkWithoutChangesGivesTheStoredFontBack) {
    CBodyFontDlg dialog(StoredFont(), 96);
    EXPECT_EQ(dialog.Choice(), StoredFont());
}

TEST(BodyFontDlgTest, EachChangeComesBackInTheSettingsUnits) {
    struct SCase {
        const char* name;
        std::function<void(CBodyFontDlg&)> act;
        std::function<void(SBodyFont&)> expect;
    };
    const std::vector<SCase> cases = {
        {"colour", [](CBodyFontDlg& d) { d.ColorList()->setCurrentIndex(1); },
         [](SBodyFont& f) { f.color = CAppSettings::kBasicColors[1]; }},
        {"face and bold",
         [](CBodyFontDlg& d) {
             QFont font = d.FontChooser()->currentFont();
             font.setFamily(QStringLiteral("Noto Sans CJK JP"));
             font.setBold(true);
             d.FontChooser()->setCurrentFont(font);
         },
         [](SBodyFont& f) {
             f.name = QStringLiteral("Noto Sans CJK JP");
             f.bold = 700;
         }},
        {"underline and strike-out",
         [](CBodyFontDlg& d) {
             QFont font = d.FontChooser()->currentFont();
             font.setUnderline(true);
             font.setStrikeOut(true);
             d.FontChooser()->setCurrentFont(font);
         },
         [](SBodyFont& f) {
             f.underline = 1;
             f.strikeOut = 1;
         }},
        {"size",
         [](CBodyFontDlg& d) {
             QFont font = d.FontChooser()->currentFont();
             font.setPointSize(14);
             d.FontChooser()->setCurrentFont(font);
         },
         [](SBodyFont& f) { f.height = 140; }},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CBodyFontDlg dialog(StoredFont(), 96);
        c.act(dialog);
        SBodyFont expected = StoredFont();
        c.expect(expected);
        EXPECT_EQ(dialog.Choice(), expected);
    }
}

TEST(BodyFontDlgTest, TheCurrentColourIsOfferedBesideTheBasicOnes) {
    CBodyFontDlg dialog(StoredFont(), 96);
    EXPECT_EQ(dialog.ColorList()->count(), int(CAppSettings::kBasicColors.size()) + 1);
    EXPECT_EQ(dialog.ColorList()->currentData().toInt(), 0x123456);
    SBodyFont basic = StoredFont();
    basic.color = 0x0000FF;
    CBodyFontDlg second(basic, 96);
    EXPECT_EQ(second.ColorList()->count(), int(CAppSettings::kBasicColors.size()));
}

}  // namespace
