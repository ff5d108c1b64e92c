// Printing of the diary body: the page layout painted on a recording device (margins, page
// breaks, page numbers, fonts and colours), PDF output through Print, the missing-printer
// message, the preview and the remembered printer setup.
#include "shell/diary/diaryprinter.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSetupDialog>
#include <QPaintEngine>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <climits>
#include <vector>

#include "tests/support/scriptedui.h"

namespace {

// One text drawn on the recording device, in device units.
struct SDrawn {
    int page = 0;
    QString text;
    QPointF baseline;
    QFont font;
    QColor color;
};

// A paint engine that keeps every text it is asked to draw, with its page, position, font
// and pen colour; everything else is dropped.
class CRecordingEngine : public QPaintEngine {
public:
    CRecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}

    std::vector<SDrawn> texts;
    int page = 1;

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState& state) override {
        if (state.state() & DirtyTransform) m_transform = state.transform();
        if (state.state() & DirtyPen) m_pen = state.pen();
    }
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawPath(const QPainterPath&) override {}
    void drawTextItem(const QPointF& p, const QTextItem& item) override {
        texts.push_back({page, item.text(), m_transform.map(p), item.font(), m_pen.color()});
    }
    Type type() const override { return QPaintEngine::User; }

private:
    QTransform m_transform;
    QPen m_pen;
};

// A sheet of paper of a given size and resolution that records what is drawn on it.
class CRecordingSheet : public QPaintDevice {
public:
    CRecordingSheet(QSize size, int dpi) : m_size(size), m_dpi(dpi) {}
    QPaintEngine* paintEngine() const override { return &m_engine; }
    CRecordingEngine& Engine() { return m_engine; }

protected:
    int metric(PaintDeviceMetric m) const override {
        switch (m) {
            case PdmWidth:
                return m_size.width();
            case PdmHeight:
                return m_size.height();
            case PdmWidthMM:
                return m_size.width() * 254 / (10 * m_dpi);
            case PdmHeightMM:
                return m_size.height() * 254 / (10 * m_dpi);
            case PdmNumColors:
                return INT_MAX;
            case PdmDepth:
                return 32;
            case PdmDpiX:
            case PdmDpiY:
            case PdmPhysicalDpiX:
            case PdmPhysicalDpiY:
                return m_dpi;
            case PdmDevicePixelRatio:
                return 1;
            case PdmDevicePixelRatioScaled:
                return int(devicePixelRatioFScale());
            default:
                return 0;
        }
    }

private:
    QSize m_size;
    int m_dpi;
    mutable CRecordingEngine m_engine;
};

// An A4 sheet at `dpi`.
QSize A4At(int dpi) { return QSize(dpi * 827 / 100, dpi * 1169 / 100); }

// A body of `lines` numbered paragraphs "Line 0001" ... in one font that has every glyph,
// so that the metrics of the drawn texts are the metrics of the glyphs.
std::unique_ptr<QTextDocument> LinesBody(int lines) {
    auto doc = std::make_unique<QTextDocument>();
    doc->setDefaultFont(QFont(QStringLiteral("DejaVu Sans"), 12));
    QStringList text;
    for (int i = 1; i <= lines; ++i) text << QStringLiteral("Line %1").arg(i, 4, 10, QChar('0'));
    doc->setPlainText(text.join('\n'));
    return doc;
}

// One printed line: the texts drawn on one baseline of one page, joined.
struct SLine {
    int page = 0;
    QString text;
    QPointF start;
    double right = 0;    // end of the last text
    double ascent = 0;   // largest ascent of its texts
    double descent = 0;  // largest descent of its texts
};

struct SPrinted {
    int pages = 0;
    int newPageCalls = 0;
    std::vector<SDrawn> texts;
    CDiaryPrinter::SPageFrame frame;
};

// Paints `body` on a recording sheet, moving to the next page on every new-page call.
SPrinted PaintOnSheet(const QTextDocument& body, QSize sheetSize, int dpi,
                      QPoint origin = QPoint()) {
    CRecordingSheet sheet(sheetSize, dpi);
    SPrinted out;
    out.frame = CDiaryPrinter::FrameFor(sheet);
    out.frame.origin = origin;
    QPainter painter(&sheet);
    out.pages = CDiaryPrinter::PaintPages(body, painter, out.frame, [&] {
        ++out.newPageCalls;
        ++sheet.Engine().page;
    });
    painter.end();
    out.texts = sheet.Engine().texts;
    return out;
}

bool IsPageNumber(const QString& text) {
    static const QRegularExpression re(QStringLiteral("^-- \\d+ --$"));
    return re.match(text).hasMatch();
}

// The body lines of a printout (page numbers left out), measured on a device of `dpi`.
std::vector<SLine> BodyLines(const std::vector<SDrawn>& texts, QSize size, int dpi) {
    CRecordingSheet probe(size, dpi);
    std::vector<SLine> lines;
    for (const SDrawn& d : texts) {
        if (IsPageNumber(d.text)) continue;
        const QFontMetricsF fm(d.font, &probe);
        if (lines.empty() || lines.back().page != d.page ||
            lines.back().start.y() != d.baseline.y())
            lines.push_back({d.page, QString(), d.baseline, d.baseline.x(), 0, 0});
        SLine& line = lines.back();
        line.text += d.text;
        line.right = qMax(line.right, d.baseline.x() + fm.horizontalAdvance(d.text));
        line.ascent = qMax(line.ascent, fm.ascent());
        line.descent = qMax(line.descent, fm.descent());
    }
    return lines;
}

// Pages in a PDF file written by Qt: the page objects of its page tree.
int PdfPageCount(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return -1;
    const QByteArray data = file.readAll();
    static const QRegularExpression re(QStringLiteral("/Type\\s*/Page[^s]"));
    return int(QString::fromLatin1(data).count(re));
}

std::unique_ptr<QPrinter> PdfPrinter(const QString& path) {
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(path);
    printer->setPageSize(QPageSize(QPageSize::A4));
    return printer;
}

}  // namespace

// The text rectangle is one inch in from every edge of the sheet, at every resolution, and
// the painted lines stay inside it: each page's first line starts at the top-left corner of
// the rectangle and no line reaches past the right or bottom margin.
TEST(DiaryPrinterLayout, OneInchMarginsAtEveryResolution) {
    const auto body = LinesBody(120);
    // A paragraph long enough to wrap, so that lines reach the right margin.
    QTextCursor(body.get()).insertText(QStringLiteral("word ").repeated(300) + QChar('\n'));
    for (int dpi : {72, 300, 600, 1200}) {
        SCOPED_TRACE(dpi);
        const QSize size = A4At(dpi);
        const SPrinted out = PaintOnSheet(*body, size, dpi);
        EXPECT_EQ(out.frame.text, QRect(dpi, dpi, size.width() - 2 * dpi, size.height() - 2 * dpi));
        ASSERT_GT(out.pages, 1);

        const std::vector<SLine> lines = BodyLines(out.texts, size, dpi);
        ASSERT_FALSE(lines.empty());
        double widest = 0;
        for (size_t i = 0; i < lines.size(); ++i) {
            const SLine& l = lines[i];
            if (i == 0 || lines[i - 1].page != l.page) {
                EXPECT_NEAR(l.start.y() - l.ascent, dpi, 1.0) << l.text.toStdString();
            }
            EXPECT_NEAR(l.start.x(), dpi, 0.5) << l.text.toStdString();
            EXPECT_LE(l.right, size.width() - dpi + 1.0) << l.text.toStdString();
            EXPECT_LE(l.start.y() + l.descent, size.height() - dpi + 1.0) << l.text.toStdString();
            widest = qMax(widest, l.right);
        }
        // The wrapped paragraph fills the width: its lines end within a word of the margin.
        CRecordingSheet probe(size, dpi);
        const QFontMetricsF fm(QFont(QStringLiteral("DejaVu Sans"), 12), &probe);
        EXPECT_GT(widest, size.width() - dpi - fm.horizontalAdvance(QStringLiteral("word ")));
    }
}

// A long body is cut into pages at the text rectangle's height: every line is printed once,
// in order, every page but the last is full, and each page carries its own number,
// "-- n --", once, centred by character count times the average character width, with its
// top 40 device units from the top of the sheet.
TEST(DiaryPrinterLayout, LongBodyPagesAndNumbers) {
    const int dpi = 600;
    const QSize size = A4At(dpi);
    const int count = 200;
    const auto body = LinesBody(count);
    const SPrinted out = PaintOnSheet(*body, size, dpi);
    ASSERT_GE(out.pages, 3);
    EXPECT_EQ(out.newPageCalls, out.pages - 1);

    CRecordingSheet probe(size, dpi);
    std::vector<int> numbered;
    int previousPage = 1;
    for (const SDrawn& d : out.texts) {
        ASSERT_GE(d.page, previousPage) << "drawing went back to an earlier page";
        previousPage = d.page;
        if (!IsPageNumber(d.text)) continue;
        numbered.push_back(d.page);
        EXPECT_EQ(d.text, QStringLiteral("-- %1 --").arg(d.page));
        const QFontMetrics fm(d.font, &probe);
        EXPECT_NEAR(d.baseline.y() - fm.ascent(), 40, 0.5);
        EXPECT_NEAR(d.baseline.x(), (size.width() - d.text.size() * fm.averageCharWidth()) / 2,
                    0.5);
    }
    std::vector<int> everyPage;
    for (int p = 1; p <= out.pages; ++p) everyPage.push_back(p);
    EXPECT_EQ(numbered, everyPage);

    const std::vector<SLine> lines = BodyLines(out.texts, size, dpi);
    QStringList printed;
    for (const SLine& l : lines) printed << l.text;
    EXPECT_EQ(printed, body->toPlainText().split('\n'));

    // Every page but the last is full: the next line would not have fitted under its last.
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        if (lines[i + 1].page == lines[i].page) continue;
        const double spacing = lines[i].start.y() - lines[i - 1].start.y();
        EXPECT_GT(lines[i].start.y() + spacing + lines[i].descent, size.height() - dpi)
            << "page " << lines[i].page << " ends early at " << lines[i].text.toStdString();
    }
}

// The body of three pages prints exactly three pages numbered 1, 2 and 3 in that order.
TEST(DiaryPrinterLayout, ThreePageBodyIsNumberedOneToThree) {
    const int dpi = 300;
    const QSize size = A4At(dpi);
    // Find the line count that fills one page, then make a body of two full pages and one
    // line more.
    const SPrinted one = PaintOnSheet(*LinesBody(400), size, dpi);
    int perPage = 0;
    for (const SDrawn& d : one.texts)
        if (d.page == 1 && !IsPageNumber(d.text)) ++perPage;
    ASSERT_GT(perPage, 10);
    const SPrinted three = PaintOnSheet(*LinesBody(2 * perPage + 1), size, dpi);
    EXPECT_EQ(three.pages, 3);
    QStringList numbers;
    for (const SDrawn& d : three.texts)
        if (IsPageNumber(d.text)) numbers << d.text;
    EXPECT_EQ(numbers, (QStringList{"-- 1 --", "-- 2 --", "-- 3 --"}));
    const SPrinted two = PaintOnSheet(*LinesBody(2 * perPage), size, dpi);
    EXPECT_EQ(two.pages, 2);
}

// The painter's origin may lie inside the sheet (a printer's paint rectangle): the text and
// the page numbers still land where they belong on the sheet.
TEST(DiaryPrinterLayout, PainterOriginInsideTheSheet) {
    const int dpi = 300;
    const QSize size = A4At(dpi);
    const QPoint origin(70, 90);
    const auto body = LinesBody(3);
    const SPrinted shifted = PaintOnSheet(*body, size, dpi, origin);
    const SPrinted plain = PaintOnSheet(*body, size, dpi);
    ASSERT_EQ(shifted.texts.size(), plain.texts.size());
    ASSERT_FALSE(plain.texts.empty());
    for (size_t i = 0; i < plain.texts.size(); ++i)
        EXPECT_EQ(shifted.texts[i].baseline, plain.texts[i].baseline - QPointF(origin));
}

// The body's own fonts and colours print as they are; text without a colour prints black.
TEST(DiaryPrinterLayout, OwnFontsAndColours) {
    QTextDocument body;
    body.setDefaultFont(QFont(QStringLiteral("DejaVu Serif"), 11));
    QTextCursor cursor(&body);
    cursor.insertText(QStringLiteral("普通"));
    QTextCharFormat red;
    red.setForeground(QColor(255, 0, 0));
    red.setFontWeight(QFont::Bold);
    red.setFontPointSize(20);
    red.setFontFamilies({QStringLiteral("DejaVu Sans Mono")});
    cursor.insertText(QStringLiteral("赤字"), red);

    // A screen palette whose text is not black must not colour the print.
    const QPalette screen = QApplication::palette();
    QPalette blue = screen;
    blue.setColor(QPalette::Text, Qt::blue);
    QApplication::setPalette(blue);
    const SPrinted out = PaintOnSheet(body, A4At(600), 600);
    QApplication::setPalette(screen);
    bool plainSeen = false;
    bool redSeen = false;
    for (const SDrawn& d : out.texts) {
        if (d.text == QStringLiteral("普通")) {
            plainSeen = true;
            EXPECT_EQ(d.color, QColor(Qt::black));
            EXPECT_EQ(d.font.families().value(0), QStringLiteral("DejaVu Serif"));
            EXPECT_EQ(d.font.pointSizeF(), 11);
        } else if (d.text == QStringLiteral("赤字")) {
            redSeen = true;
            EXPECT_EQ(d.color, QColor(255, 0, 0));
            EXPECT_TRUE(d.font.bold());
            EXPECT_EQ(d.font.pointSizeF(), 20);
            EXPECT_EQ(d.font.families().value(0), QStringLiteral("DejaVu Sans Mono"));
        }
    }
    EXPECT_TRUE(plainSeen);
    EXPECT_TRUE(redSeen);
}

// An empty body paints no page at all, and Print sends no job for it.
TEST(DiaryPrinterLayout, EmptyBodyPrintsNoPage) {
    QTextDocument body;
    const SPrinted out = PaintOnSheet(body, A4At(300), 300);
    EXPECT_EQ(out.pages, 0);
    EXPECT_EQ(out.newPageCalls, 0);
    EXPECT_TRUE(out.texts.empty());

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("empty.pdf"));
    auto printer = PdfPrinter(path);
    CScriptedUiPort ui;
    EXPECT_TRUE(CDiaryPrinter::Print(body, ui, printer.get()));
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(ui.messages.empty());
}

// Print writes one PDF page per laid-out page and names the job "No Title".
TEST(DiaryPrinterPrint, LongBodyToPdf) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("body.pdf"));
    auto printer = PdfPrinter(path);
    const auto body = LinesBody(200);
    CScriptedUiPort ui;
    ASSERT_TRUE(CDiaryPrinter::Print(*body, ui, printer.get()));
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(printer->docName(), QStringLiteral("No Title"));

    const CDiaryPrinter::SPageFrame frame = CDiaryPrinter::FrameFor(*printer);
    const SPrinted expected = PaintOnSheet(*body, frame.sheet, printer->resolution());
    ASSERT_GE(expected.pages, 3);
    EXPECT_EQ(PdfPageCount(path), expected.pages);
}

// A printer's frame: the whole paper is the sheet, the text one inch in from its edges, and
// the painter's origin at the printer's paint rectangle.
TEST(DiaryPrinterPrint, FrameOfAPrinterWithMargins) {
    QTemporaryDir dir;
    auto printer = PdfPrinter(dir.filePath(QStringLiteral("m.pdf")));
    printer->setPageMargins(QMarginsF(20, 10, 15, 25), QPageLayout::Millimeter);
    const int r = printer->resolution();
    const CDiaryPrinter::SPageFrame frame = CDiaryPrinter::FrameFor(*printer);
    // Qt keeps PDF page sizes and margins in whole points.
    const double point = r / 72.0;
    EXPECT_NEAR(frame.sheet.width(), 210 / 25.4 * r, point);
    EXPECT_NEAR(frame.sheet.height(), 297 / 25.4 * r, point);
    EXPECT_EQ(frame.text, QRect(r, r, frame.sheet.width() - 2 * r, frame.sheet.height() - 2 * r));
    EXPECT_NEAR(frame.origin.x(), 20 / 25.4 * r, point);
    EXPECT_NEAR(frame.origin.y(), 10 / 25.4 * r, point);
    EXPECT_EQ(frame.numberTop, 40);  // PDF output has no unprintable margin
}

// Without a default printer, or with a printer that cannot print, the user is told
// "プリンタが取得できません" and nothing is printed; with a default printer the body goes there.
TEST(DiaryPrinterPrint, DefaultPrinterOrTheMessage) {
    const auto body = LinesBody(5);
    {
        CScriptedUiPort ui;
        int lookups = 0;
        EXPECT_FALSE(CDiaryPrinter::Print(*body, ui, nullptr, [&] {
            ++lookups;
            return std::unique_ptr<QPrinter>();
        }));
        EXPECT_EQ(lookups, 1);
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_EQ(ui.messages[0].text, QStringLiteral("プリンタが取得できません"));
    }
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("default.pdf"));
        CScriptedUiPort ui;
        EXPECT_TRUE(CDiaryPrinter::Print(*body, ui, nullptr, [&] { return PdfPrinter(path); }));
        EXPECT_TRUE(ui.messages.empty());
        EXPECT_EQ(PdfPageCount(path), 1);
    }
    {
        // A PDF printer whose file cannot be written cannot be opened for painting.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("no/such/folder/x.pdf"));
        auto printer = PdfPrinter(path);
        CScriptedUiPort ui;
        EXPECT_FALSE(CDiaryPrinter::Print(*body, ui, printer.get()));
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_EQ(ui.messages[0].text, QStringLiteral("プリンタが取得できません"));
        EXPECT_FALSE(QFile::exists(path));
    }
}

// The preview shows the pages as Print lays them out.
TEST(DiaryPrinterPreview, ShowsThePrintedPages) {
    QTemporaryDir dir;
    auto printer = PdfPrinter(dir.filePath(QStringLiteral("p.pdf")));
    const auto body = LinesBody(200);
    const CDiaryPrinter::SPageFrame frame = CDiaryPrinter::FrameFor(*printer);
    const int expected = PaintOnSheet(*body, frame.sheet, printer->resolution()).pages;
    ASSERT_GE(expected, 3);

    int shownPages = -1;
    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        seen = true;
        if (auto* view = dialog->findChild<QPrintPreviewWidget*>()) shownPages = view->pageCount();
        dialog->reject();
    });
    CDiaryPrinter::Preview(*body, nullptr, printer.get());
    EXPECT_TRUE(seen);
    EXPECT_EQ(shownPages, expected);
}

// An accepted printer setup is remembered for the next print; a cancelled one changes
// nothing.
TEST(DiaryPrinterSetup, AcceptedSetupIsRemembered) {
    CDiaryPrinter::CSetup setup;
    EXPECT_EQ(setup.Chosen(), nullptr);
    QTemporaryDir dir;
    setup.Editable().setOutputFormat(QPrinter::PdfFormat);
    setup.Editable().setOutputFileName(dir.filePath(QStringLiteral("s.pdf")));
    setup.Editable().setPageOrientation(QPageLayout::Portrait);

    // Accept with landscape chosen.
    bool found = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QPageSetupDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        for (QRadioButton* b : dialog->findChildren<QRadioButton*>()) {
            if (b->objectName() == QStringLiteral("landscape")) {
                b->click();
                found = true;
            }
        }
        dialog->accept();
    });
    EXPECT_TRUE(CDiaryPrinter::Setup(setup, nullptr));
    ASSERT_TRUE(found);
    ASSERT_NE(setup.Chosen(), nullptr);
    EXPECT_EQ(setup.Chosen()->pageLayout().orientation(), QPageLayout::Landscape);
    const CDiaryPrinter::SPageFrame frame = CDiaryPrinter::FrameFor(*setup.Chosen());
    EXPECT_GT(frame.sheet.width(), frame.sheet.height());

    // Cancel after choosing portrait: the landscape setup stays.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QPageSetupDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        for (QRadioButton* b : dialog->findChildren<QRadioButton*>())
            if (b->objectName() == QStringLiteral("portrait")) b->click();
        dialog->reject();
    });
    EXPECT_FALSE(CDiaryPrinter::Setup(setup, nullptr));
    ASSERT_NE(setup.Chosen(), nullptr);
    EXPECT_EQ(setup.Chosen()->pageLayout().orientation(), QPageLayout::Landscape);

    // The remembered printer is the one printed on.
    const auto body = LinesBody(3);
    CScriptedUiPort ui;
    EXPECT_TRUE(CDiaryPrinter::Print(*body, ui, setup.Chosen()));
    EXPECT_EQ(PdfPageCount(dir.filePath(QStringLiteral("s.pdf"))), 1);
}
