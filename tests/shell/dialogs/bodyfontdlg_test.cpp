// The body font dialog reports what the user changed and keeps what the user did not touch,
// even when the stored face or size is one this machine cannot show; it starts from the
// stored style, keeps it when another face is picked, and names each style of a face once,
// in Japanese.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLibraryInfo>
#include <QTranslator>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <set>

#include "core/settings/appsettings.h"
#include "shell/common/dialogcontrols.h"
#include "shell/dialogs/bodyfontdlg.h"

using namespace Qt::StringLiterals;

void PrintTo(const SBodyFont& f, std::ostream* os) {
    *os << f.name.toStdString() << " height " << f.height << " width " << f.width << " bold " << f.bold
        << " italic " << f.italic << " underline " << f.underline << " strike " << f.strikeOut << " colour "
        << f.color;
}

namespace {

using SStyle = CBodyFontDlg::SStyle;

SBodyFont StoredFont() {
    SBodyFont f;
    f.name = QStringLiteral("ＭＳ Ｐゴシック");  // not installed here
    f.height = 105;                              // a size the chooser has no entry for
    f.width = 7;
    f.bold = 400;
    f.color = 0x123456;                          // not one of the basic colours
    return f;
}

// The dialog as the program shows it: with Qt's Japanese translation when it is installed,
// which names Qt's own font styles ("標準", "斜体") so that they match none of a face's.
class BodyFontDlgTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (m_translation.load(u"qtbase_ja"_s, QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            QCoreApplication::installTranslator(&m_translation);
    }
    void TearDown() override { QCoreApplication::removeTranslator(&m_translation); }

private:
    QTranslator m_translation;
};

template <class T>
T* Control(CBodyFontDlg& d, int id) {
    T* control = FindControl<T>(&d, id);
    EXPECT_NE(control, nullptr) << id;
    return control;
}

// Picks the row showing `text` in list `id`, as a click on it does.
void Pick(CBodyFontDlg& d, int id, const QString& text) {
    auto* list = Control<QListWidget>(d, id);
    const QList<QListWidgetItem*> items = list->findItems(text, Qt::MatchExactly);
    ASSERT_EQ(items.size(), 1) << text.toStdString();
    list->setCurrentItem(items.first());
}

QStringList Items(CBodyFontDlg& d, int id) {
    QStringList texts;
    auto* list = Control<QListWidget>(d, id);
    for (int i = 0; i < list->count(); ++i) texts << list->item(i)->text();
    return texts;
}

QString CurrentStyle(CBodyFontDlg& d) {
    QListWidgetItem* item = Control<QListWidget>(d, CBodyFontDlg::kStyleListId)->currentItem();
    return item ? item->text() : QString();
}

TEST_F(BodyFontDlgTest, OkWithoutChangesGivesTheStoredFontBack) {
    CBodyFontDlg dialog(StoredFont(), 96);
    EXPECT_EQ(dialog.Choice(), StoredFont());
    EXPECT_EQ(Control<QLineEdit>(dialog, CBodyFontDlg::kFaceBoxId)->text(), StoredFont().name);
    EXPECT_EQ(Control<QLineEdit>(dialog, CBodyFontDlg::kSizeBoxId)->text(), u"10.5"_s);
}

TEST_F(BodyFontDlgTest, EachChangeComesBackInTheSettingsUnits) {
    struct SCase {
        const char* name;
        std::function<void(CBodyFontDlg&)> act;
        std::function<void(SBodyFont&)> expect;
    };
    const std::vector<SCase> cases = {
        {"colour", [](CBodyFontDlg& d) { Control<QComboBox>(d, CBodyFontDlg::kColorListId)->setCurrentIndex(1); },
         [](SBodyFont& f) { f.color = CAppSettings::kBasicColors[1]; }},
        {"face and bold",
         [](CBodyFontDlg& d) {
             Pick(d, CBodyFontDlg::kFaceListId, u"Noto Sans CJK JP"_s);
             Pick(d, CBodyFontDlg::kStyleListId, u"太字"_s);
         },
         [](SBodyFont& f) {
             f.name = QStringLiteral("Noto Sans CJK JP");
             f.bold = 700;
         }},
        {"italic",
         [](CBodyFontDlg& d) { Pick(d, CBodyFontDlg::kStyleListId, u"斜体"_s); },
         [](SBodyFont& f) { f.italic = 1; }},
        {"face and italic",
         [](CBodyFontDlg& d) {
             Pick(d, CBodyFontDlg::kFaceListId, u"DejaVu Serif"_s);
             Pick(d, CBodyFontDlg::kStyleListId, u"太字 斜体"_s);
         },
         [](SBodyFont& f) {
             f.name = QStringLiteral("DejaVu Serif");
             f.bold = 700;
             f.italic = 1;
         }},
        {"underline and strike-out",
         [](CBodyFontDlg& d) {
             Control<QCheckBox>(d, CBodyFontDlg::kUnderlineId)->setChecked(true);
             Control<QCheckBox>(d, CBodyFontDlg::kStrikeOutId)->setChecked(true);
         },
         [](SBodyFont& f) {
             f.underline = 1;
             f.strikeOut = 1;
         }},
        {"size from the list", [](CBodyFontDlg& d) { Pick(d, CBodyFontDlg::kSizeListId, u"14"_s); },
         [](SBodyFont& f) { f.height = 140; }},
        {"size typed",
         [](CBodyFontDlg& d) {
             auto* box = Control<QLineEdit>(d, CBodyFontDlg::kSizeBoxId);
             box->selectAll();
             QTest::keyClicks(box, u"9.5"_s);
         },
         [](SBodyFont& f) { f.height = 95; }},
        {"face typed",
         [](CBodyFontDlg& d) {
             auto* box = Control<QLineEdit>(d, CBodyFontDlg::kFaceBoxId);
             box->selectAll();
             QTest::keyClicks(box, u"noto serif cjk j"_s);
             QTest::keyClick(box, Qt::Key_Return);
             EXPECT_EQ(box->text(), u"Noto Serif CJK JP"_s);  // completed
         },
         [](SBodyFont& f) { f.name = QStringLiteral("Noto Serif CJK JP"); }},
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

// Picking a face keeps the style asked for: the face's own bold style is no choice of the
// user's, and a stored weight or slant that a face lacks stays as stored (the box names it,
// the list selects nothing).
TEST_F(BodyFontDlgTest, StartsFromTheStoredStyleAndKeepsItWhenAnotherFaceIsPicked) {
    const struct {
        QString face;
        int bold;
        int italic;
        QString shown;          // the style box, at the start and after picking Noto Serif CJK JP
        bool listedBefore;      // the list selects it at the start
        bool listedAfter;       // ... and after the pick
    } cases[] = {
        {u"Noto Sans CJK JP"_s, 400, 0, u"標準"_s, true, true},
        {u"Noto Sans CJK JP"_s, 700, 0, u"太字"_s, true, true},
        {u"Noto Sans CJK JP"_s, 700, 1, u"太字 斜体"_s, false, false},
        {u"ＭＳ Ｐゴシック"_s, 400, 0, u"標準"_s, true, true},
        {u"ＭＳ Ｐゴシック"_s, 400, 1, u"斜体"_s, true, false},
        {u"DejaVu Sans"_s, 400, 1, u"斜体"_s, true, false},
        {u"DejaVu Sans"_s, 0, 0, u"標準"_s, true, true},    // "any weight" reads as normal
        {u"DejaVu Sans"_s, 650, 0, u"太字"_s, true, true},  // kept as 650 unless a style is picked
        {u"DejaVu Sans"_s, 500, 0, u"中字"_s, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.face + u' ' + QString::number(c.bold) + u' ' + QString::number(c.italic)).toStdString());
        SBodyFont stored;
        stored.name = c.face;
        stored.height = 110;
        stored.bold = c.bold;
        stored.italic = c.italic;
        CBodyFontDlg dialog(stored, 96);
        auto* box = Control<QLineEdit>(dialog, CBodyFontDlg::kStyleBoxId);
        EXPECT_EQ(box->text(), c.shown);
        EXPECT_EQ(CurrentStyle(dialog), c.listedBefore ? c.shown : QString());
        EXPECT_EQ(dialog.Choice(), stored);

        Pick(dialog, CBodyFontDlg::kFaceListId, u"Noto Serif CJK JP"_s);
        EXPECT_EQ(box->text(), c.shown);
        EXPECT_EQ(CurrentStyle(dialog), c.listedAfter ? c.shown : QString());
        SBodyFont expected = stored;
        expected.name = u"Noto Serif CJK JP"_s;
        EXPECT_EQ(dialog.Choice(), expected);
        // The sample shows the stored style in the picked face.
        const QFont sample = dialog.SampleFont();
        EXPECT_EQ(sample.family(), u"Noto Serif CJK JP"_s);
        EXPECT_EQ(sample.bold(), c.shown.contains(u"太字"_s));
        EXPECT_EQ(sample.italic(), c.italic != 0);
    }
}

TEST_F(BodyFontDlgTest, AFacesStylesAreListedOnceEachByTheirJapaneseNames) {
    const std::set<QString> weightNames = {u"極細"_s, u"特細"_s, u"細字"_s, u"標準"_s, u"中字"_s,
                                           u"中太"_s, u"太字"_s, u"特太"_s, u"極太"_s};
    for (const QString& face : {u"Noto Serif CJK JP"_s, u"Noto Sans CJK JP"_s, u"DejaVu Sans"_s, u"DejaVu Serif"_s}) {
        SCOPED_TRACE(face.toStdString());
        SBodyFont stored;
        stored.name = face;
        CBodyFontDlg dialog(stored, 96);
        const QStringList styles = Items(dialog, CBodyFontDlg::kStyleListId);
        EXPECT_EQ(qsizetype(std::set<QString>(styles.begin(), styles.end()).size()), styles.size())
            << styles.join(u", "_s).toStdString();
        for (const QString& style : styles) {
            const QString weight = style == u"斜体"_s ? u"標準"_s : QString(style).remove(u" 斜体"_s);
            EXPECT_TRUE(weightNames.count(weight)) << style.toStdString();
        }
        EXPECT_TRUE(styles.contains(u"標準"_s));
        EXPECT_TRUE(styles.contains(u"太字"_s));
    }
    // The CJK faces here have a regular and a bold style and nothing else.
    CBodyFontDlg noto(SBodyFont{u"Noto Serif CJK JP"_s}, 96);
    EXPECT_EQ(Items(noto, CBodyFontDlg::kStyleListId), (QStringList{u"標準"_s, u"太字"_s}));
    // Book and Oblique are the normal weight upright and slanted; ExtraLight has a name too.
    CBodyFontDlg dejaVu(SBodyFont{u"DejaVu Sans"_s}, 96);
    EXPECT_EQ(Items(dejaVu, CBodyFontDlg::kStyleListId),
              (QStringList{u"特細"_s, u"標準"_s, u"斜体"_s, u"太字"_s, u"太字 斜体"_s}));
    // A face this machine lacks offers the four common styles.
    EXPECT_EQ(CBodyFontDlg::StylesOf(u"ＭＳ Ｐゴシック"_s),
              (std::vector<SStyle>{{400, false}, {400, true}, {700, false}, {700, true}}));
}

TEST_F(BodyFontDlgTest, StyleNamesFollowTheWeightAndTheSlant) {
    const struct {
        SStyle style;
        QString name;
    } cases[] = {
        {{400, false}, u"標準"_s}, {{400, true}, u"斜体"_s},       {{700, false}, u"太字"_s},
        {{700, true}, u"太字 斜体"_s}, {{100, false}, u"極細"_s},   {{300, true}, u"細字 斜体"_s},
        {{500, false}, u"中字"_s}, {{600, false}, u"中太"_s},       {{900, true}, u"極太 斜体"_s},
        {{650, false}, u"太字"_s},  // between two classes: the nearest hundred, up on a tie
        {{0, false}, u"標準"_s},
    };
    for (const auto& c : cases) EXPECT_EQ(CBodyFontDlg::StyleName(c.style), c.name) << c.style.weight;
}

TEST_F(BodyFontDlgTest, ALargeSizeShowsInTheSampleWithoutGrowingTheDialog) {
    CBodyFontDlg dialog(StoredFont(), 96);
    dialog.show();
    QCoreApplication::processEvents();
    const QSize before = dialog.size();
    Pick(dialog, CBodyFontDlg::kSizeListId, u"72"_s);
    QCoreApplication::processEvents();
    EXPECT_EQ(Control<QLabel>(dialog, CBodyFontDlg::kSampleId)->font().pointSizeF(), 72.0);
    EXPECT_EQ(dialog.size(), before);
}

TEST_F(BodyFontDlgTest, TheCurrentColourIsOfferedBesideTheBasicOnes) {
    CBodyFontDlg dialog(StoredFont(), 96);
    auto* colours = Control<QComboBox>(dialog, CBodyFontDlg::kColorListId);
    EXPECT_EQ(colours->count(), int(CAppSettings::kBasicColors.size()) + 1);
    EXPECT_EQ(colours->currentData().toInt(), 0x123456);
    SBodyFont basic = StoredFont();
    basic.color = 0x0000FF;
    CBodyFontDlg second(basic, 96);
    EXPECT_EQ(Control<QComboBox>(second, CBodyFontDlg::kColorListId)->count(), int(CAppSettings::kBasicColors.size()));
}

}  // namespace
