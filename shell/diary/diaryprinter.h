// CDiaryPrinter: prints the body of a diary entry, shows its print preview and keeps the
// printer chosen in the printer setup.
//
// Printing (command CmdId::Print) goes straight to a printer without a print dialog: the system's
// default printer unless the caller names one. Every page has the text rectangle one inch
// in from each edge of the sheet, the body's own fonts and colours, and above the text the
// page number "-- %d --", horizontally centred and 40 device units below the top of the
// printable area. The job is named "No Title". An empty body prints no page.
//
// The page painter works on any paint device, so the page layout is the same on a printer,
// in the preview and on a recording device in a test.
//
// On failure: without a printer, or when the printer cannot be opened for painting, the
// user sees "プリンタが取得できません" through the UI port and nothing is printed; Print
// then returns false. Errors that the print system reports while pages are sent are not
// examined.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <functional>
#include <memory>

class CUiPort;
class QPaintDevice;
class QPainter;
class QPrinter;
class QTextDocument;
class QWidget;

class CDiaryPrinter {
public:
    // One inch, the margin on every side.
    static constexpr int kMarginTwips = 1440;
    static constexpr int kTwipsPerInch = 1440;
    // The top of the page-number line below the top of the printable area, in device units.
    static constexpr int kPageNumberTop = 40;
    // The message shown when there is no printer. The text has no number of its own in the
    // string table, so it reaches the user as a text that stands as it is.
    static QString NoPrinterText();
    // The page-number line of page `page` (counted from 1): "-- %d --".
    static QString PageNumberText(int page);
    // The name of every print job.
    static QString JobName();

    // Where the parts of a page go, in device units of the paint device, measured from the
    // top-left corner of the sheet.
    struct SPageFrame {
        QSize sheet;        // the whole sheet
        QRect text;         // the text rectangle, one inch in from every edge
        int numberTop = 0;  // the top of the page-number line
        QPoint origin;      // where the painter's origin lies on the sheet
    };
    // The frame of a device that is the sheet itself (its whole area printable, the
    // painter's origin at its top-left corner).
    static SPageFrame FrameFor(const QPaintDevice& device);
    // The frame of a printer: its paper, its printable area and its paint rectangle.
    static SPageFrame FrameFor(const QPrinter& printer);

    // Paints the pages of `body` with `painter`, which must be active on the device the
    // pages are meant for: every page its band of the body and its page number. Calls
    // `newPage` between two pages. Returns the number of pages painted (0 for an empty body).
    static int PaintPages(const QTextDocument& body, QPainter& painter, const SPageFrame& frame,
                          const std::function<void()>& newPage);

    // Looks up the system's default printer; nullptr when there is none.
    using FDefaultPrinter = std::function<std::unique_ptr<QPrinter>()>;
    static std::unique_ptr<QPrinter> DefaultPrinter();

    // Prints `body` on `printer`, or on the default printer when `printer` is nullptr.
    // Returns false (after the no-printer message) when there is no printer or it cannot be
    // opened; true otherwise, also for an empty body, which sends no job at all.
    [[nodiscard]] static bool Print(const QTextDocument& body, CUiPort& ui,
                                    QPrinter* printer = nullptr);
    // The same with the default-printer lookup supplied by the caller.
    [[nodiscard]] static bool Print(const QTextDocument& body, CUiPort& ui, QPrinter* printer,
                                    const FDefaultPrinter& defaultPrinter);

    // The printer chosen in the printer setup, kept by its owner (the diary documents) for the
    // following previews and prints. Until a setup was accepted it names no printer, and
    // printing goes to the system's default printer.
    class CSetup {
    public:
        CSetup();
        ~CSetup();
        CSetup(const CSetup&) = delete;
        CSetup& operator=(const CSetup&) = delete;

        // The printer of the last accepted setup, or nullptr.
        QPrinter* Chosen() const;
        // The printer the setup dialog edits (created on the default printer at first use).
        QPrinter& Editable();
        // Keeps the edited printer as the chosen one.
        void Accept();

    private:
        std::unique_ptr<QPrinter> m_printer;
        bool m_accepted = false;
    };

    // The standard print preview of `body` with the pages exactly as Print lays them out, on
    // `printer` (the frame passes its setup's chosen printer) or, without one, on the default
    // printer, or on a PDF printer when the system has none. Modal.
    static void Preview(const QTextDocument& body, QWidget* parent, QPrinter* printer = nullptr);
    // The standard page setup dialog on the printer of `setup`; an accepted dialog is
    // remembered there for the following prints and previews, a cancelled one changes
    // nothing. Modal. Returns whether it was accepted.
    static bool Setup(CSetup& setup, QWidget* parent);
};
