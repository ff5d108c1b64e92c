#include "shell/dialogs/bodyfontdlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/resources/commandids.h"
#include "core/resources/controlids.h"
#include "core/resources/stringids.h"
#include "core/settings/appsettings.h"
#include "shell/common/dialogcontrols.h"
#include "core/resources/stringtable.h"

namespace {
QColor FromColorRef(int c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

QIcon Swatch(int colorRef) {
    QPixmap pixmap(24, 12);
    pixmap.fill(FromColorRef(colorRef));
    QPainter painter(&pixmap);
    painter.setPen(Qt::gray);
    painter.drawRect(pixmap.rect().adjusted(0, 0, -1, -1));
    return QIcon(pixmap);
}

QFont ToQFont(const SBodyFont& f) {
    QFont font(f.name);
    font.setPointSizeF(f.height / 10.0);
    font.setWeight(f.bold >= 600 ? QFont::Bold : QFont::Normal);
    font.setItalic(f.italic != 0);
    font.setUnderline(f.underline != 0);
    font.setStrikeOut(f.strikeOut != 0);
    return font;
}
}  // namespace

CBodyFontDlg::CBodyFontDlg(const SBodyFont& font, int dpi, QWidget* parent)
    : QDialog(parent), m_initial(font) {
    setWindowTitle(CStringTable::CommandCaption(CmdId::BodyFont).remove(QStringLiteral("(&N)")));
    auto* layout = new QVBoxLayout(this);

    m_fonts = new QFontDialog(this);
    m_fonts->setWindowFlags(Qt::Widget);
    m_fonts->setOptions(QFontDialog::NoButtons | QFontDialog::DontUseNativeDialog | QFontDialog::ScalableFonts |
                        QFontDialog::NonScalableFonts | QFontDialog::ProportionalFonts | QFontDialog::MonospacedFonts);
    m_fonts->setCurrentFont(ToQFont(font));
    // The face may not exist here; what the chooser shows instead is not a choice.
    m_shown = m_fonts->currentFont();
    // No choice of script: the body font serves every script the text holds.
    for (QComboBox* combo : m_fonts->findChildren<QComboBox*>()) {
        for (QLabel* label : m_fonts->findChildren<QLabel*>())
            if (label->buddy() == combo) label->hide();
        combo->hide();
    }
    layout->addWidget(m_fonts);

    auto* colorRow = new QHBoxLayout;
    auto* colorLabel = new QLabel(QStringLiteral("色(&C):"), this);
    colorRow->addWidget(colorLabel);
    m_colors = new QComboBox(this);
    colorLabel->setBuddy(m_colors);
    SetControlId(m_colors, kColorListId);
    for (int c : CAppSettings::kBasicColors) m_colors->addItem(Swatch(c), QString(), c);
    int index = m_colors->findData(font.color);
    if (index < 0) {
        m_colors->addItem(Swatch(font.color), QString(), font.color);
        index = m_colors->count() - 1;
    }
    m_colors->setCurrentIndex(index);
    colorRow->addWidget(m_colors);
    colorRow->addStretch(1);
    layout->addLayout(colorRow);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Cancel)->setText(CStringTable::Text(StrId::Cancel));
    SetControlId(buttons->button(QDialogButtonBox::Ok), CtrlId::Ok);
    SetControlId(buttons->button(QDialogButtonBox::Cancel), CtrlId::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    (void)dpi;
}

SBodyFont CBodyFontDlg::Choice() const {
    const QFont font = m_fonts->currentFont();
    SBodyFont f = m_initial;
    // What the user did not change keeps its stored value: a face that does not exist here,
    // a size the chooser rounds, a weight between normal and bold.
    if (font.family() != m_shown.family()) f.name = font.family();
    if (font.pointSizeF() > 0 && font.pointSizeF() != m_shown.pointSizeF()) f.height = qRound(font.pointSizeF() * 10);
    const bool bold = font.weight() >= QFont::DemiBold;
    if (bold != (m_shown.weight() >= QFont::DemiBold)) f.bold = bold ? 700 : 400;
    f.italic = font.italic() ? 1 : 0;
    f.underline = font.underline() ? 1 : 0;
    f.strikeOut = font.strikeOut() ? 1 : 0;
    f.color = m_colors->currentData().toInt();
    return f;
}
