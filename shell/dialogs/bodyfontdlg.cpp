/*
 * Builds and runs the body font dialog: a face list with a type-ahead box, a style list refilled
 * from whichever face is current, a size list with a free-entry box, strike-out and underline
 * checks, a colour combo and a sample label. Changes to the lists, boxes, checks and colour redraw
 * the sample through UpdateSample, which builds its font from Choice(). Face() decides which name
 * the style list and Choice use: the list's current row once the user has picked or typed a face,
 * the stored name before that. m_wanted carries the style asked for across face changes, and
 * m_filling keeps FillStyles' own list changes from counting as picks.
 */
#include "shell/dialogs/bodyfontdlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleValidator>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <set>

#include "core/settings/appsettings.h"
#include "shell/common/dialogcontrols.h"

namespace {

// Sizes the list offers, in tenths of a point.
constexpr int kSizes[] = {80, 90, 100, 105, 110, 120, 140, 160, 180, 200, 220, 240, 260, 280, 360, 480, 720};
// Every weight has a name of its own: -8 for 100 .. -16 for 900.
constexpr int kWeightNames[] = {
    CtrlId::BodyFont::Weight100, CtrlId::BodyFont::Weight200, CtrlId::BodyFont::Weight300,
    CtrlId::BodyFont::Weight400, CtrlId::BodyFont::Weight500, CtrlId::BodyFont::Weight600,
    CtrlId::BodyFont::Weight700, CtrlId::BodyFont::Weight800, CtrlId::BodyFont::Weight900};
// The weights StylesOf offers when a family yields no styles; the normal one is also what
// WeightClass gives a stored 0.
constexpr int kNormalWeight = 400;
constexpr int kBoldWeight = 700;

QString Caption(int id) { return ControlCaption(CBodyFontDlg::kDialogId, id); }

// Settings keep colours as 0x00BBGGRR with red in the low byte, so 0x0000FF gives pure red and
// 0xFF0000 pure blue.
QColor FromColorRef(int c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

QIcon Swatch(int colorRef) {
    QPixmap pixmap(24, 12);
    pixmap.fill(FromColorRef(colorRef));
    QPainter painter(&pixmap);
    painter.setPen(Qt::gray);
    // The frame is shrunk by one pixel right and bottom so the pen stays inside the pixmap, giving
    // light colours such as white a visible edge.
    painter.drawRect(pixmap.rect().adjusted(0, 0, -1, -1));
    return QIcon(pixmap);
}

// A weight as the list names it: the nearest hundred from 100 to 900. A stored 0 ("any")
// reads as normal.
int WeightClass(int weight) {
    if (weight <= 0) return kNormalWeight;
    // Adding 50 before the integer division rounds to the nearest hundred: 550 gives 600, 349
    // gives 300, 950 clamps to 900 and 30 (which rounds to 0) clamps up to 100.
    return std::clamp((weight + 50) / 100 * 100, 100, 900);
}

// Tenths of a point as the size box writes them: "11", "10.5".
QString SizeText(int tenths) {
    // 105 has a remainder and gives "10.5"; 110 gives "11" with no decimal, the same form the size
    // list items and m_initialSize are compared in.
    return tenths % 10 == 0 ? QString::number(tenths / 10) : QString::number(tenths / 10.0, 'f', 1);
}

// The faces a user can choose: no vertical-writing faces, no private ones.
QStringList Faces() {
    QStringList faces;
    for (const QString& family : QFontDatabase::families()) {
        if (family.startsWith(u'@') || QFontDatabase::isPrivateFamily(family)) continue;
        faces << family;
    }
    return faces;
}

}  // namespace

// A family the font database does not list yields no styles, so the four fallback styles apply.
std::vector<CBodyFontDlg::SStyle> CBodyFontDlg::StylesOf(const QString& family) {
    std::set<std::pair<int, bool>> seen;
    std::vector<SStyle> styles;
    if (QFontDatabase::families().contains(family)) {
        for (const QString& style : QFontDatabase::styles(family)) {
            // Oblique faces slant as italic ones do; the settings know only italic.
            const QFont font = QFontDatabase::font(family, style, 12);
            const SStyle s{WeightClass(QFontDatabase::weight(family, style)), font.style() != QFont::StyleNormal};
            // The set keeps only the first style met for each rounded weight and slant, so two
            // styles whose weights both round to 400 upright give one entry.
            if (seen.insert({s.weight, s.italic}).second) styles.push_back(s);
        }
    }
    if (styles.empty()) {
        styles = {{kNormalWeight, false}, {kNormalWeight, true}, {kBoldWeight, false}, {kBoldWeight, true}};
    }
    // Ordered by weight and then upright (false) before italic (true), matching the order the
    // style list shows.
    std::sort(styles.begin(), styles.end(), [](const SStyle& a, const SStyle& b) {
        return std::pair(a.weight, a.italic) < std::pair(b.weight, b.italic);
    });
    return styles;
}

QString CBodyFontDlg::StyleName(const SStyle& style) {
    const int weight = WeightClass(style.weight);
    const QString italic = Caption(CtrlId::BodyFont::Italic);
    // kWeightNames holds 100..900 in order, so 700 gives index 6; WeightClass above keeps the
    // index within 0..8 for any weight passed in.
    const QString name = Caption(kWeightNames[weight / 100 - 1]);
    if (!style.italic) return name;
    // The normal weight's italic is named by the italic caption alone; 700 italic gives the bold
    // name, a space, then the italic caption.
    return weight == kNormalWeight ? italic : name + QLatin1Char(' ') + italic;
}

// m_wanted takes the stored weight as it is (0 or 550 included); FillStyles rounds it with
// WeightClass before comparing with the face's styles.
CBodyFontDlg::CBodyFontDlg(const SBodyFont& font, int dpi, QWidget* parent)
    : QDialog(parent), m_initial(font), m_wanted{font.bold, font.italic != 0} {
    (void)dpi;
    setWindowTitle(DialogCaption(kDialogId));
    auto* layout = new QVBoxLayout(this);
    // A fixed size, as the lists and the sample need it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    auto* columns = new QGridLayout;
    layout->addLayout(columns);

    const auto label = [this](int id, QWidget* buddy) {
        auto* l = new QLabel(Caption(id), this);
        l->setBuddy(buddy);
        return l;
    };
    // Lists are eight text lines high and columns are sized in average characters (faces 30,
    // styles 16, sizes 9), so they follow the dialog font.
    const int listHeight = fontMetrics().height() * 8;
    const int charWidth = fontMetrics().averageCharWidth();
    const auto column = [listHeight](QLineEdit* box, QListWidget* list, int width) {
        box->setFixedWidth(width);
        list->setFixedSize(width, listHeight);
    };

    // The box shows the stored name even when no installed face has it; Choice keeps that name
    // unless a face is picked.
    m_faceBox = new QLineEdit(font.name, this);
    SetControlId(m_faceBox, kFaceBoxId);
    m_faces = new QListWidget(this);
    SetControlId(m_faces, kFaceListId);
    m_faces->addItems(Faces());
    column(m_faceBox, m_faces, charWidth * 30);
    columns->addWidget(label(CtrlId::BodyFont::FaceLabel, m_faceBox), 0, 0);
    columns->addWidget(m_faceBox, 1, 0);
    columns->addWidget(m_faces, 2, 0);

    m_styleBox = new QLineEdit(this);
    SetControlId(m_styleBox, kStyleBoxId);
    // The style box is written only by FillStyles and OnStyleRow, so it always names either the
    // wanted style or the picked one.
    m_styleBox->setReadOnly(true);
    m_styleList = new QListWidget(this);
    SetControlId(m_styleList, kStyleListId);
    column(m_styleBox, m_styleList, charWidth * 16);
    columns->addWidget(label(CtrlId::BodyFont::StyleLabel, m_styleList), 0, 1);
    columns->addWidget(m_styleBox, 1, 1);
    columns->addWidget(m_styleList, 2, 1);

    // Kept so Choice can tell whether the size box still shows the stored size and leave the
    // stored height untouched if so.
    m_initialSize = SizeText(font.height);
    m_sizeBox = new QLineEdit(m_initialSize, this);
    SetControlId(m_sizeBox, kSizeBoxId);
    // Accepts 1.0 to 1638.0 with one decimal in plain notation under the C locale, so "." is the
    // decimal separator whatever the system locale; Choice parses with the same locale.
    auto* sizeValidator = new QDoubleValidator(1.0, 1638.0, 1, m_sizeBox);
    sizeValidator->setNotation(QDoubleValidator::StandardNotation);
    sizeValidator->setLocale(QLocale::c());
    m_sizeBox->setValidator(sizeValidator);
    m_sizes = new QListWidget(this);
    SetControlId(m_sizes, kSizeListId);
    for (int tenths : kSizes) m_sizes->addItem(SizeText(tenths));
    column(m_sizeBox, m_sizes, charWidth * 9);
    columns->addWidget(label(CtrlId::BodyFont::SizeLabel, m_sizeBox), 0, 2);
    columns->addWidget(m_sizeBox, 1, 2);
    columns->addWidget(m_sizes, 2, 2);

    auto* lower = new QHBoxLayout;
    layout->addLayout(lower);
    auto* effects = new QGroupBox(Caption(CtrlId::BodyFont::EffectsGroup), this);
    auto* effectsLayout = new QVBoxLayout(effects);
    m_strikeOut = new QCheckBox(Caption(kStrikeOutId), effects);
    SetControlId(m_strikeOut, kStrikeOutId);
    m_strikeOut->setChecked(font.strikeOut != 0);
    m_underline = new QCheckBox(Caption(kUnderlineId), effects);
    SetControlId(m_underline, kUnderlineId);
    m_underline->setChecked(font.underline != 0);
    effectsLayout->addWidget(m_strikeOut);
    effectsLayout->addWidget(m_underline);
    m_colors = new QComboBox(effects);
    SetControlId(m_colors, kColorListId);
    // The basic colours come first; a stored colour outside them is appended as an extra entry so
    // it stays selected and Choice returns it unchanged.
    for (int c : CAppSettings::kBasicColors) m_colors->addItem(Swatch(c), QString(), c);
    int index = m_colors->findData(font.color);
    if (index < 0) {
        m_colors->addItem(Swatch(font.color), QString(), font.color);
        index = m_colors->count() - 1;
    }
    m_colors->setCurrentIndex(index);
    effectsLayout->addWidget(label(CtrlId::BodyFont::ColorLabel, m_colors));
    effectsLayout->addWidget(m_colors);
    effectsLayout->addStretch(1);
    lower->addWidget(effects);

    auto* sampleBox = new QGroupBox(Caption(CtrlId::BodyFont::SampleGroup), this);
    auto* sampleLayout = new QVBoxLayout(sampleBox);
    m_sample = new QLabel(Caption(CtrlId::BodyFont::SampleText), sampleBox);
    SetControlId(m_sample, kSampleId);
    m_sample->setAlignment(Qt::AlignCenter);
    // The sample clips a large size rather than resize the dialog.
    m_sample->setFixedHeight(fontMetrics().height() * 4);
    // Ignored width lets the sample take the room the layout gives it rather than widen the dialog
    // for a long sample in a large font.
    m_sample->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    sampleLayout->addWidget(m_sample);
    lower->addWidget(sampleBox, 1);

    const SDialogButtons buttons = MakeOkCancel(this, kDialogId);
    layout->addLayout(buttons.row);
    connect(buttons.ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(buttons.cancel, &QPushButton::clicked, this, &QDialog::reject);

    // The stored face, when this machine has it, and the stored size, when the list has it.
    {
        // The first selection happens before any slot is connected and with signals blocked, so
        // m_faceChosen stays false and Face() keeps returning the stored name, even when the
        // case-insensitive match found it under another spelling.
        const QSignalBlocker blockFaces(m_faces);
        const QList<QListWidgetItem*> face = m_faces->findItems(font.name, Qt::MatchFixedString);
        if (!face.isEmpty()) m_faces->setCurrentItem(face.first());
        else m_faces->setCurrentRow(-1);
        if (m_faces->currentItem()) m_faces->scrollToItem(m_faces->currentItem(), QAbstractItemView::PositionAtCenter);
        const QSignalBlocker blockSizes(m_sizes);
        // An exact match on the SizeText form: a stored 105 finds "10.5", while a stored 113
        // ("11.3") leaves no row selected.
        const QList<QListWidgetItem*> size = m_sizes->findItems(m_initialSize, Qt::MatchExactly);
        m_sizes->setCurrentRow(size.isEmpty() ? -1 : m_sizes->row(size.first()));
    }
    // Runs after the face selection because it reads Face() to list the styles.
    FillStyles();

    connect(m_faces, &QListWidget::currentRowChanged, this, &CBodyFontDlg::OnFaceRow);
    connect(m_faceBox, &QLineEdit::textEdited, this, &CBodyFontDlg::OnFaceEdited);
    // Leaving the box completes a typed beginning to the face it selected.
    connect(m_faceBox, &QLineEdit::editingFinished, this, [this] {
        // After typing "ari" selected a face whose name begins so, leaving the box writes that
        // face's full name in; without a chosen face the typed text stays.
        if (m_faceChosen && m_faces->currentItem()) m_faceBox->setText(m_faces->currentItem()->text());
    });
    connect(m_styleList, &QListWidget::currentRowChanged, this, &CBodyFontDlg::OnStyleRow);
    connect(m_sizes, &QListWidget::currentRowChanged, this, &CBodyFontDlg::OnSizeRow);
    connect(m_sizeBox, &QLineEdit::textEdited, this, [this](const QString& text) {
        // Blocked so OnSizeRow does not rewrite the box while the user types; a text not in the
        // list clears the row, e.g. "13".
        const QSignalBlocker block(m_sizes);
        const QList<QListWidgetItem*> size = m_sizes->findItems(text, Qt::MatchExactly);
        m_sizes->setCurrentRow(size.isEmpty() ? -1 : m_sizes->row(size.first()));
        UpdateSample();
    });
    connect(m_strikeOut, &QCheckBox::toggled, this, &CBodyFontDlg::UpdateSample);
    connect(m_underline, &QCheckBox::toggled, this, &CBodyFontDlg::UpdateSample);
    connect(m_colors, &QComboBox::currentIndexChanged, this, &CBodyFontDlg::UpdateSample);
    UpdateSample();
    m_faceBox->setFocus();
}

QString CBodyFontDlg::Face() const {
    // Before the user picks or types a face, or when the list has no current row, the stored name
    // wins.
    if (m_faceChosen && m_faces->currentItem()) return m_faces->currentItem()->text();
    return m_initial.name;
}

void CBodyFontDlg::FillStyles() {
    m_styles = StylesOf(Face());
    // The wanted style is selected when the face has it; otherwise the box names it alone,
    // as it is what OK keeps.
    const SStyle wanted{WeightClass(m_wanted.weight), m_wanted.italic};
    const auto found = std::find(m_styles.begin(), m_styles.end(), wanted);
    // Clearing and refilling the list emits currentRowChanged; m_filling makes OnStyleRow ignore
    // those so m_wanted and m_styleChosen survive a face change.
    m_filling = true;
    m_styleList->clear();
    for (const SStyle& s : m_styles) m_styleList->addItem(StyleName(s));
    // A face without the wanted style gets no selected row rather than a substitute, so picking
    // another face never changes the style asked for.
    m_styleList->setCurrentRow(found == m_styles.end() ? -1 : int(found - m_styles.begin()));
    m_styleBox->setText(StyleName(wanted));
    m_filling = false;
}

void CBodyFontDlg::OnFaceRow(int row) {
    // Row -1 comes from a cleared or deselected list and changes nothing.
    if (row < 0) return;
    m_faceChosen = true;
    if (m_faceBox->text() != m_faces->item(row)->text()) m_faceBox->setText(m_faces->item(row)->text());
    FillStyles();
    UpdateSample();
}

void CBodyFontDlg::OnFaceEdited(const QString& text) {
    if (text.isEmpty()) return;
    // The first face, in list order, whose name begins with the typed text regardless of case:
    // "ar" selects the first face starting "Ar". No match leaves the previous selection.
    for (int i = 0; i < m_faces->count(); ++i) {
        if (!m_faces->item(i)->text().startsWith(text, Qt::CaseInsensitive)) continue;
        // Blocked so OnFaceRow does not replace the partly typed text with the full face name
        // while the user types.
        const QSignalBlocker block(m_faces);
        m_faces->setCurrentRow(i);
        m_faces->scrollToItem(m_faces->item(i), QAbstractItemView::PositionAtTop);
        m_faceChosen = true;
        FillStyles();
        UpdateSample();
        return;
    }
}

void CBodyFontDlg::OnStyleRow(int row) {
    // Guards against refill changes and rows outside m_styles, so m_styles[row] below is always in
    // range.
    if (m_filling || row < 0 || row >= int(m_styles.size())) return;
    m_wanted = m_styles[size_t(row)];
    // Only from here on does Choice write m_wanted into bold and italic.
    m_styleChosen = true;
    m_styleBox->setText(m_styleList->item(row)->text());
    UpdateSample();
}

void CBodyFontDlg::OnSizeRow(int row) {
    if (row < 0) return;
    m_sizeBox->setText(m_sizes->item(row)->text());
    UpdateSample();
}

QFont CBodyFontDlg::SampleFont() const {
    const SBodyFont f = Choice();
    QFont font(f.name);
    // Heights under 10 tenths draw at 1 point; a stored 0 shows as 1.0 pt.
    font.setPointSizeF(std::max(f.height, 10) / 10.0);
    // WeightClass maps the stored weight to a hundred from 100 to 900 before it becomes a
    // QFont::Weight, so 0 draws at 400.
    font.setWeight(QFont::Weight(WeightClass(f.bold)));
    font.setItalic(f.italic != 0);
    font.setUnderline(f.underline != 0);
    font.setStrikeOut(f.strikeOut != 0);
    return font;
}

void CBodyFontDlg::UpdateSample() {
    m_sample->setFont(SampleFont());
    QPalette palette = m_sample->palette();
    // The colour goes into WindowText, the role a QLabel draws its text in.
    palette.setColor(QPalette::WindowText, FromColorRef(m_colors->currentData().toInt()));
    m_sample->setPalette(palette);
}

SBodyFont CBodyFontDlg::Choice() const {
    // Starting from the stored font keeps every field the dialog does not touch, and the stored
    // values of those the user left alone.
    SBodyFont f = m_initial;
    f.name = Face();
    // A size typed or picked counts; the stored one stays while the box shows it.
    if (m_sizeBox->text() != m_initialSize) {
        bool ok = false;
        // "12.5" gives 125 tenths; an empty or unparsable box, or a value under 1, keeps the
        // stored height.
        const double points = QLocale::c().toDouble(m_sizeBox->text(), &ok);
        if (ok && points >= 1.0) f.height = int(std::lround(points * 10));
    }
    // Without a pick from the style list the stored bold and italic pass through unchanged, even
    // when FillStyles showed them rounded.
    if (m_styleChosen) {
        f.bold = m_wanted.weight;
        f.italic = m_wanted.italic ? 1 : 0;
    }
    f.underline = m_underline->isChecked() ? 1 : 0;
    f.strikeOut = m_strikeOut->isChecked() ? 1 : 0;
    f.color = m_colors->currentData().toInt();
    return f;
}
