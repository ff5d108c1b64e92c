#include "shell/diary/diaryprinter.h"

#include <QAbstractTextDocumentLayout>
#include <QFont>
#include <QFontMetrics>
#include <QPageLayout>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPalette>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextFrameFormat>

#include "core/store/uiport.h"

namespace {

// Device units of `twips` at `dpi` pixels per inch.
int TwipsToDevice(int twips, int dpi) {
    return int(qint64(twips) * dpi / CDiaryPrinter::kTwipsPerInch);
}

// The sheet of `sheet` device units with the text rectangle one inch in from every edge.
CDiaryPrinter::SPageFrame SheetFrame(QSize sheet, int dpiX, int dpiY) {
    CDiaryPrinter::SPageFrame frame;
    frame.sheet = sheet;
    const int mx = TwipsToDevice(CDiaryPrinter::kMarginTwips, dpiX);
    const int my = TwipsToDevice(CDiaryPrinter::kMarginTwips, dpiY);
    frame.text = QRect(mx, my, qMax(0, sheet.width() - 2 * mx), qMax(0, sheet.height() - 2 * my));
    frame.numberTop = CDiaryPrinter::kPageNumberTop;
    return frame;
}

void ShowNoPrinter(CUiPort& ui) { ui.ShowSystemError(CDiaryPrinter::NoPrinterText()); }

// Paints every page of `body` on `printer`, which must be able to paint. Returns false
// when the printer cannot be opened for painting. An empty body opens nothing.
bool PaintOnPrinter(const QTextDocument& body, QPrinter& printer) {
    printer.setDocName(CDiaryPrinter::JobName());
    if (body.isEmpty()) return true;
    QPainter painter;
    if (!painter.begin(&printer)) return false;
    CDiaryPrinter::PaintPages(body, painter, CDiaryPrinter::FrameFor(printer),
                              [&printer] { printer.newPage(); });
    painter.end();
    return true;
}

}  // namespace

QString CDiaryPrinter::NoPrinterText() { return QStringLiteral("プリンタが取得できません"); }

QString CDiaryPrinter::PageNumberText(int page) { return QStringLiteral("-- %1 --").arg(page); }

QString CDiaryPrinter::JobName() { return QStringLiteral("No Title"); }

CDiaryPrinter::SPageFrame CDiaryPrinter::FrameFor(const QPaintDevice& device) {
    return SheetFrame(QSize(device.width(), device.height()), device.logicalDpiX(),
                      device.logicalDpiY());
}

CDiaryPrinter::SPageFrame CDiaryPrinter::FrameFor(const QPrinter& printer) {
    const QRect paper = printer.paperRect(QPrinter::DevicePixel).toRect();
    const QRect paint = printer.pageRect(QPrinter::DevicePixel).toRect();
    const int resolution = printer.resolution();
    SPageFrame frame = SheetFrame(paper.size(), resolution, resolution);
    frame.origin = paint.topLeft() - paper.topLeft();
    // Page numbers are measured from the top of the printable area, as a printer's own
    // coordinates start there: below a margin the printer cannot print on.
    QPageLayout layout = printer.pageLayout();
    layout.setUnits(QPageLayout::Point);
    frame.numberTop += qRound(layout.minimumMargins().top() * resolution / 72.0);
    return frame;
}

int CDiaryPrinter::PaintPages(const QTextDocument& body, QPainter& painter, const SPageFrame& frame,
                              const std::function<void()>& newPage) {
    if (body.isEmpty() || frame.text.isEmpty()) return 0;

    // A copy laid out for the device, so that fonts take the device's resolution and lines
    // break at the text rectangle's width; the body itself keeps its screen layout.
    std::unique_ptr<QTextDocument> doc(body.clone());
    QAbstractTextDocumentLayout* layout = doc->documentLayout();
    layout->setPaintDevice(painter.device());
    QTextFrameFormat root = doc->rootFrame()->frameFormat();
    root.setMargin(0);
    root.setPadding(0);
    doc->rootFrame()->setFrameFormat(root);
    const QSizeF band = frame.text.size();
    doc->setPageSize(band);
    const int pages = doc->pageCount();

    QAbstractTextDocumentLayout::PaintContext context;
    // Text without a colour of its own prints in black, whatever the screen's palette says.
    context.palette.setColor(QPalette::Text, Qt::black);

    for (int page = 0; page < pages; ++page) {
        if (page > 0 && newPage) newPage();
        painter.save();
        painter.translate(-frame.origin);

        // The band of the body that falls on this page, shifted into the text rectangle.
        painter.save();
        const QRectF clip(0, page * band.height(), band.width(), band.height());
        painter.translate(frame.text.left(), frame.text.top() - clip.top());
        painter.setClipRect(clip);
        // Lines are laid out whole on one page; a line that merely touches the band's edge
        // belongs to the neighbouring page and is not drawn here.
        context.clip = clip.adjusted(0, 0.5, 0, -0.5);
        layout->draw(&painter, context);
        painter.restore();

        // The page number, centred on the sheet by its character count times the font's
        // average character width.
        painter.setFont(QFont());
        painter.setPen(Qt::black);
        const QString number = PageNumberText(page + 1);
        const QFontMetrics metrics = painter.fontMetrics();
        const int x = (frame.sheet.width() - int(number.size()) * metrics.averageCharWidth()) / 2;
        painter.drawText(QPoint(x, frame.numberTop + metrics.ascent()), number);
        painter.restore();
    }
    return pages;
}

std::unique_ptr<QPrinter> CDiaryPrinter::DefaultPrinter() {
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull()) return nullptr;
    return std::make_unique<QPrinter>(info, QPrinter::HighResolution);
}

bool CDiaryPrinter::Print(const QTextDocument& body, CUiPort& ui, QPrinter* printer) {
    return Print(body, ui, printer, &CDiaryPrinter::DefaultPrinter);
}

bool CDiaryPrinter::Print(const QTextDocument& body, CUiPort& ui, QPrinter* printer,
                          const FDefaultPrinter& defaultPrinter) {
    std::unique_ptr<QPrinter> own;
    if (!printer) {
        if (defaultPrinter) own = defaultPrinter();
        printer = own.get();
    }
    if (!printer || !printer->isValid() || !PaintOnPrinter(body, *printer)) {
        ShowNoPrinter(ui);
        return false;
    }
    return true;
}

CDiaryPrinter::CSetup::CSetup() = default;
CDiaryPrinter::CSetup::~CSetup() = default;

QPrinter* CDiaryPrinter::CSetup::Chosen() const { return m_accepted ? m_printer.get() : nullptr; }

QPrinter& CDiaryPrinter::CSetup::Editable() {
    // Qt's printer starts on the system's default printer, or on PDF output without one.
    if (!m_printer) m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *m_printer;
}

void CDiaryPrinter::CSetup::Accept() {
    Editable();
    m_accepted = true;
}

void CDiaryPrinter::Preview(const QTextDocument& body, QWidget* parent, QPrinter* printer) {
    std::unique_ptr<QPrinter> own;
    if (!printer) {
        own = DefaultPrinter();
        if (!own) own = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer = own.get();
    }
    QPrintPreviewDialog dialog(printer, parent);
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                     [&body](QPrinter* target) { PaintOnPrinter(body, *target); });
    dialog.exec();
}

bool CDiaryPrinter::Setup(CSetup& setup, QWidget* parent) {
    QPageSetupDialog dialog(&setup.Editable(), parent);
    if (dialog.exec() != QDialog::Accepted) return false;
    setup.Accept();
    return true;
}
