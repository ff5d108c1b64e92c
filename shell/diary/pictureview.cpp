/*
 * Shows the attachments of one diary entry as a horizontally scrolling row of cells, each a
 * reduced picture or a file icon with its name, and lets the user select, open, rename, rotate,
 * delete, save, copy, paste, reorder and add them. Reload builds the cells from the document's
 * attachment headers and keeps selection and focus by attachment number; every change to the
 * attachments goes through CLumivaneDoc, the store or the context's UI port, while the view itself
 * holds only selection, focus, anchor, drop marker and rubber-band state. A press on a cell
 * selects it and arms a drag, which reorders when released inside and goes out as extracted files
 * plus internal records when it leaves; a press on empty space starts a band that a timer scrolls
 * while the pointer is outside. Keys, the context menu and the router all pass through
 * IsCommandEnabled before RunCommand dispatches. The dialogs and the program launcher are
 * replaceable std::function members, given defaults in the constructor.
 */
#include "shell/diary/pictureview.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QDrag>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QLocale>
#include <QMenu>
#include <QMimeData>
#include <QMimeDatabase>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QToolTip>
#include <QUrl>
#include <QtEndian>
#include <algorithm>

#include "core/richtext/bodyedits.h"
#include "core/pictures/panepictures.h"
#include "core/pictures/picturefiles.h"
#include "core/resources/commandids.h"
#include "core/resources/stringids.h"
#include "core/resources/stringtable.h"
#include "core/settings/appsettings.h"
#include "core/store/diarystore.h"
#include "core/store/uiport.h"
#include "shell/common/attachmentwork.h"
#include "shell/common/commandrouter.h"
#include "shell/common/diarycontext.h"
#include "shell/common/shellopen.h"
#include "shell/diary/lumivanedoc.h"
#include "shell/diary/lumivaneview.h"
#include "shell/dialogs/changefilenamedlg.h"

namespace {

// Colours of the pane background, the frame of a selected cell, the outline of an unselected
// picture, the line under the row when no scroll bar shows, and the drop marker.
const QColor kBackground(240, 240, 255);
const QColor kSelectedFrame(105, 170, 184);
const QColor kOutline(128, 128, 128);
const QColor kBottomLine(192, 192, 192);
const QColor kMarker(128, 128, 128);

// "1,234,567".
QString WithCommas(std::uint64_t n) {
    QString digits = QString::number(n);
    // Inserts a comma every three digits from the right, stopping before the first digit: for
    // 1234567 the size is 7, so commas go in at 4 and then at 1.
    for (int i = int(digits.size()) - 3; i > 0; i -= 3) digits.insert(i, u',');
    return digits;
}

// Only local-file URLs count and any other URLs are skipped; null data, or data without URLs,
// gives an empty list.
QStringList LocalFiles(const QMimeData* source) {
    QStringList paths;
    if (!source || !source->hasUrls()) return paths;
    for (const QUrl& url : source->urls())
        if (url.isLocalFile()) paths.push_back(url.toLocalFile());
    return paths;
}

// The stored attachments our internal format names in `source`.
std::vector<AttachmentWork::SAttachmentRef> InternalAttachments(const QMimeData* source) {
    if (!source) return {};
    return AttachmentWork::ParseInternalFormat(source->data(QString::fromLatin1(AttachmentWork::kInternalFormatMime)));
}

// Whether a drop or paste of `source` attaches something here.
bool Attachable(const QMimeData* source) {
    return !InternalAttachments(source).empty() || !LocalFiles(source).isEmpty();
}

}  // namespace

// Sets up a viewport that paints its own background, takes drops and keyboard focus, and scrolls
// only sideways; the height is left to PaneHeight.
CPictureView::CPictureView(CDiaryContext& context, CCommandRouter& router, CLumivaneDoc& doc, QWidget* parent)
    : QAbstractScrollArea(parent), m_context(context), m_router(router), m_doc(doc) {
    setObjectName(QStringLiteral("pictureView"));
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    viewport()->setMouseTracking(false);
    QPalette p = viewport()->palette();
    p.setColor(QPalette::Window, kBackground);
    viewport()->setPalette(p);
    viewport()->setAutoFillBackground(true);
    horizontalScrollBar()->setSingleStep(S(10));
    // The timer runs for the whole life of the view; OnBandTimer returns at once unless a band is
    // being drawn, so autoscroll needs no starting or stopping.
    m_bandTimer.setInterval(100);
    connect(&m_bandTimer, &QTimer::timeout, this, &CPictureView::OnBandTimer);
    m_bandTimer.start();
    // These defaults use the Qt file dialogs, the rename dialog and CShellOpen, whose errors are
    // shown as system errors through the UI port; each can be replaced through its member.
    chooseOpenFile = [](QWidget* parent, const QString& title, const QString& folder, const QString& filter) {
        return QFileDialog::getOpenFileName(parent, title, folder, filter);
    };
    chooseSaveFile = [](QWidget* parent, const QString& proposed) {
        return QFileDialog::getSaveFileName(parent, QString(), proposed);
    };
    chooseNewName = [this](const QString& name, QWidget* parent) -> std::optional<QString> {
        CChangeFilenameDlg dialog(name, m_context.Ui(), parent);
        if (dialog.exec() != QDialog::Accepted) return std::nullopt;
        return dialog.NewName();
    };
    openWithProgram = [this](const QString& path) {
        (void)CShellOpen::OpenFile(path, this, [this](const QString& text) { m_context.Ui().ShowSystemError(text); });
    };
}

CPictureView::~CPictureView() = default;

// No minimum, so the layout is free to shrink the pane to nothing.
QSize CPictureView::minimumSizeHint() const { return QSize(0, 0); }
// Wide enough for the whole row without scrolling, and as tall as PaneHeight says.
QSize CPictureView::sizeHint() const { return QSize(S(kCellLeft) + S(kCellStep) * Count(), PaneHeight()); }

// Every pixel size in this view passes through here, scaling the design value to the context's
// DPI.
int CPictureView::S(int size) const { return CAppSettings::Scaled(size, m_context.Dpi()); }

bool CPictureView::ReadOnly() const { return m_context.IsReadOnlyStore(); }

// ---- Cells ---------------------------------------------------------------------------------

void CPictureView::Reload() {
    // Selection and focus are saved as attachment numbers, not indices, so they survive a reload
    // whose order or count differs; 0 stands for no focus.
    std::vector<std::uint32_t> selected = SelectedNumbers();
    const std::uint32_t focused = m_focus >= 0 && m_focus < Count() ? Attachment(m_focus).number : 0;
    const int oldHeight = PaneHeight();
    m_cells.clear();
    m_focus = -1;
    const QSize box(S(kBoxWidth), S(kBoxBottom) - S(kBoxTop));
    const std::vector<CAttachmentHeader>& headers = m_doc.Attachments();
    // Each picture read once and decoded at reduced size, on the worker threads.
    std::vector<PanePictures::SPanePicture> pictures =
        PanePictures::Load(m_context.Store(), m_doc.Key(), headers, box);
    bool memoryShort = false;
    // Indexes pictures by the header's position, so it relies on Load returning one entry per
    // header, in the same order.
    for (std::size_t i = 0; i < headers.size(); ++i) {
        const CAttachmentHeader& h = headers[i];
        SCell cell;
        cell.header = h;
        cell.selected = std::find(selected.begin(), selected.end(), h.number) != selected.end();
        cell.picture = std::move(pictures[i].picture);
        // A picture that has a size but could not be decoded.
        if (!cell.picture && pictures[i].sizeKnown) memoryShort = true;
        if (h.number == focused) m_focus = int(m_cells.size());
        m_cells.push_back(std::move(cell));
    }
    // A single warning per reload, however many pictures failed.
    if (memoryShort) m_context.Ui().Warn(StrId::PicturesOutOfMemory);
    UpdateScrollRange();
    viewport()->update();
    // The frame is told only when the height really changed, for example when the first attachment
    // appears or the last one goes.
    if (PaneHeight() != oldHeight) emit paneHeightChanged();
}

int CPictureView::PaneHeight() const {
    // An empty pane has no height, so the row disappears when the entry has no attachments.
    if (m_cells.empty()) return 0;
    const int extent = S(kCellLeft) + S(kCellStep) * Count();
    const bool bar = extent > width();
    // When the row is wider than the widget, the scroll bar's height is added below the row so
    // that it does not cover the cells.
    return S(kRowHeight) + (bar ? style()->pixelMetric(QStyle::PM_ScrollBarExtent) : 0);
}

void CPictureView::UpdateScrollRange() {
    const int extent = S(kCellLeft) + S(kCellStep) * Count();
    QScrollBar* bar = horizontalScrollBar();
    // The range is the part of the row that does not fit, floored at 0, so a row narrower than the
    // viewport cannot be scrolled.
    bar->setRange(0, std::max(0, extent - viewport()->width()));
    bar->setPageStep(viewport()->width());
}

void CPictureView::resizeEvent(QResizeEvent* event) {
    // The height is compared around the base handling because a change of width can show or hide
    // the scroll bar.
    const int before = PaneHeight();
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollRange();
    if (PaneHeight() != before) emit paneHeightChanged();
}

const CDibImage* CPictureView::Picture(int index) const {
    // Null for an index outside the row and for a cell whose picture was not decoded, a file that
    // is not a picture included.
    if (index < 0 || index >= Count()) return nullptr;
    return m_cells[std::size_t(index)].picture.get();
}

QString CPictureView::ToolTipOf(int index) const {
    const CAttachmentHeader& h = Attachment(index);
    QString tip = h.name;
    // A compressed attachment shows both the size before and after compression, a plain one just
    // its size, each line after the name joined with "\r\n".
    if (h.compressed)
        tip += QStringLiteral("\r\n 圧縮前サイズ: ") + WithCommas(h.size) + QStringLiteral(" バイト") +
               QStringLiteral("\r\n 圧縮後サイズ: ") + WithCommas(h.storedSize) + QStringLiteral(" バイト");
    else
        tip += QStringLiteral("\r\n サイズ: ") + WithCommas(h.size) + QStringLiteral(" バイト");
    return tip;
}

QRect CPictureView::BoxRect(int index) const {
    // In viewport coordinates: the cell's place in the row minus the scroll offset.
    const int x = S(kCellLeft) + index * S(kCellStep) - horizontalScrollBar()->value();
    return QRect(x, S(kBoxTop), S(kBoxWidth), S(kBoxBottom) - S(kBoxTop));
}

int CPictureView::CellAt(const QPoint& pos) const {
    // Measures x from the first cell's left edge in row coordinates; anything left of it or
    // outside the row's height hits no cell.
    const int x = pos.x() + horizontalScrollBar()->value() - S(kCellLeft);
    if (x < 0 || pos.y() < 0 || pos.y() > S(kRowHeight)) return -1;
    const int index = x / S(kCellStep);
    // The part of each step beyond the box width is the gap between cells, and a point in it hits
    // nothing.
    if (index >= Count() || x - index * S(kCellStep) >= S(kBoxWidth)) return -1;
    return index;
}

// ---- Selection -----------------------------------------------------------------------------

std::vector<std::uint32_t> CPictureView::SelectedNumbers() const {
    // In row order, which is also the order in which the commands below process a selection.
    std::vector<std::uint32_t> numbers;
    for (const SCell& c : m_cells)
        if (c.selected) numbers.push_back(c.header.number);
    return numbers;
}

void CPictureView::SetFocusIndex(int index) {
    // Moves focus only; the selection is left as it is.
    m_focus = index;
    EnsureVisible(index);
    viewport()->update();
}

void CPictureView::ClickCell(int index, Qt::KeyboardModifiers modifiers) {
    if (index < 0 || index >= Count()) return;
    SCell& cell = m_cells[std::size_t(index)];
    // Ctrl toggles one cell and moves the anchor there, leaving every other cell untouched.
    if (modifiers & Qt::ControlModifier) {
        cell.selected = !cell.selected;
        m_anchor = index;
    } else if ((modifiers & Qt::ShiftModifier) && m_focus >= 0) {
        // Shift selects exactly the cells from the anchor (or the focus when there is no anchor)
        // to the clicked one, in either direction, and clears all the others; without a focus, a
        // Shift click falls through to a plain click.
        const int from = std::min(m_anchor >= 0 ? m_anchor : m_focus, index);
        const int to = std::max(m_anchor >= 0 ? m_anchor : m_focus, index);
        for (int i = 0; i < Count(); ++i) m_cells[std::size_t(i)].selected = i >= from && i <= to;
    } else {
        // A click on a selected cell keeps the selection, so that several can be dragged.
        if (!cell.selected) {
            for (SCell& c : m_cells) c.selected = false;
            cell.selected = true;
        }
        m_anchor = index;
    }
    SetFocusIndex(index);
}

void CPictureView::SelectAll() {
    for (SCell& c : m_cells) c.selected = true;
    viewport()->update();
}

void CPictureView::ClearSelection() {
    for (SCell& c : m_cells) c.selected = false;
    viewport()->update();
}

bool CPictureView::SelectAttachment(std::uint32_t number) {
    int index = -1;
    for (int i = 0; i < Count(); ++i)
        if (m_cells[std::size_t(i)].header.number == number) index = i;
    // False when no cell has that number; the selection is then unchanged.
    if (index < 0) return false;
    for (int i = 0; i < Count(); ++i) m_cells[std::size_t(i)].selected = i == index;
    m_anchor = index;
    // Keyboard focus is taken so that the focus rectangle appears, since painting draws it only
    // while the view has focus.
    setFocus(Qt::OtherFocusReason);
    SetFocusIndex(index);
    return true;
}

std::uint32_t CPictureView::FocusedNumber() const {
    // 0 when nothing is focused or the focus is out of range.
    return m_focus >= 0 && m_focus < Count() ? Attachment(m_focus).number : 0;
}

bool CPictureView::AnySelectedPicture() const {
    for (const SCell& c : m_cells)
        if (c.selected && c.picture) return true;
    return false;
}

void CPictureView::EnsureVisible(int index) {
    if (index < 0) return;
    QScrollBar* bar = horizontalScrollBar();
    const int left = S(kCellLeft) + index * S(kCellStep);
    const int right = left + S(kCellStep);
    // The cell's left edge minus the leading margin is scrolled to, so that bringing back cell 0
    // scrolls to 0 and shows the margin too; otherwise the view scrolls just far enough to show
    // the cell's right end.
    if (left - S(kCellLeft) < bar->value()) bar->setValue(left - S(kCellLeft));
    else if (right > bar->value() + viewport()->width()) bar->setValue(right - viewport()->width());
}

// ---- Painting ------------------------------------------------------------------------------

void CPictureView::paintEvent(QPaintEvent*) {
    QPainter p(viewport());
    p.fillRect(viewport()->rect(), kBackground);
    const QSize box(S(kBoxWidth), S(kBoxBottom) - S(kBoxTop));
    for (int i = 0; i < Count(); ++i) {
        const QRect r = BoxRect(i);
        // Cells wholly outside the viewport are skipped; the right bound has one step of slack.
        if (r.right() < 0 || r.left() > viewport()->width() + S(kCellStep)) continue;
        const SCell& cell = m_cells[std::size_t(i)];
        // The frame lies 2 pixels outside the box on every side and is shared by the selection
        // frame, the focus rectangle and the selected file fill.
        const QRect frame = r.adjusted(-2, -2, 3, 3);
        if (cell.picture) {
            const QImage& thumb = cell.picture->Thumbnail();
            const QRect source = cell.picture->ThumbnailSource(box);
            // The part of the thumbnail that ThumbnailSource picks for the box size is drawn
            // unscaled and centred in the box.
            const QRect target(r.left() + (r.width() - source.width()) / 2,
                               r.top() + (r.height() - source.height()) / 2, source.width(), source.height());
            p.drawImage(target, thumb, source);
            // A selected picture gets the selection frame instead of the grey outline.
            if (!cell.selected) {
                p.setPen(kOutline);
                p.setBrush(Qt::NoBrush);
                p.drawRect(r.adjusted(0, 0, -1, -1));
            }
        } else {
            if (cell.selected) p.fillRect(frame, kBackground);
            const int side = S(28);
            // The icon is looked up by the MIME type guessed from the name's extension, falling
            // back to the generic file icon of the icon provider and then of the style.
            QIcon icon = QIcon::fromTheme(
                QMimeDatabase().mimeTypeForFile(cell.header.name, QMimeDatabase::MatchExtension).iconName());
            if (icon.isNull()) icon = QFileIconProvider().icon(QFileIconProvider::File);
            if (icon.isNull()) icon = style()->standardIcon(QStyle::SP_FileIcon);
            // The cell starts half the gap to the left of its box, so that the elided name can use
            // the full step width under the icon.
            const int cellLeft = r.left() - (S(kCellStep) - S(kBoxWidth)) / 2;
            icon.paint(&p, QRect(r.left() + (r.width() - side) / 2, r.top(), side, side));
            const QRect nameRect(cellLeft, r.top() + side, S(kCellStep), S(kRowHeight) - r.top() - side);
            p.setPen(palette().color(QPalette::Text));
            p.drawText(nameRect, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine,
                       fontMetrics().elidedText(cell.header.name, Qt::ElideRight, S(kCellStep)));
        }
        if (cell.selected) {
            p.setPen(QPen(kSelectedFrame, 2));
            p.setBrush(Qt::NoBrush);
            p.drawRect(frame);
        }
        if (i == m_focus && hasFocus()) {
            p.setPen(QPen(kSelectedFrame, 1, Qt::DotLine));
            p.drawRect(frame.adjusted(-2, -2, 2, 2));
        }
    }
    if (m_dropIndex >= 0) {
        // The marker is a 4-pixel bar in the gap to the left of the cell that the drop index
        // names; an index of Count() puts it after the last cell.
        const int x = S(kCellLeft) + m_dropIndex * S(kCellStep) - horizontalScrollBar()->value() - S(6);
        p.fillRect(QRect(x, S(kBoxTop), 4, S(kBoxBottom) - S(kBoxTop)), kMarker);
    }
    if (m_banding) {
        // The band's start is kept in row coordinates and turned back into viewport coordinates
        // here, so it stays fixed to the cells while the row scrolls.
        const QRect band = QRect(QPoint(m_bandStart.x() - horizontalScrollBar()->value(), m_bandStart.y()),
                                 m_lastMouse).normalized();
        p.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(band);
    }
    // Without a scroll bar a thin line marks the bottom of the pane.
    if (!horizontalScrollBar()->isVisible()) {
        p.setPen(kBottomLine);
        p.drawLine(0, viewport()->height() - 1, viewport()->width(), viewport()->height() - 1);
    }
}

bool CPictureView::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        // Passing the box as the tooltip's rectangle hides it once the pointer leaves that box;
        // the event is consumed on every path, so the base class shows no tooltip of its own.
        const int cell = CellAt(help->pos());
        if (cell >= 0) {
            QString tip = ToolTipOf(cell);
            tip.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
            QToolTip::showText(help->globalPos(), tip, viewport(), BoxRect(cell));
        } else {
            QToolTip::hideText();
        }
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

// ---- Mouse and keys ------------------------------------------------------------------------

void CPictureView::mousePressEvent(QMouseEvent* event) {
    // Any press takes keyboard focus, so Delete, F2 and the arrows act on the pane after a click.
    setFocus(Qt::MouseFocusReason);
    const QPoint pos = event->position().toPoint();
    const int cell = CellAt(pos);
    if (event->button() == Qt::RightButton) {
        // A right click on an unselected cell makes it the only selection so the menu acts on it;
        // on a selected cell it keeps a multiple selection.
        if (cell >= 0 && !IsSelected(cell)) ClickCell(cell, Qt::NoModifier);
        return;
    }
    if (event->button() != Qt::LeftButton) return;
    m_pressPos = pos;
    m_lastMouse = pos;
    if (cell >= 0) {
        const bool wasSelected = IsSelected(cell);
        ClickCell(cell, event->modifiers());
        // A drag is armed after a plain click, or after any click on a cell that was already
        // selected; a Ctrl or Shift click on an unselected cell only changes the selection.
        m_dragArmed = wasSelected || !(event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier));
        m_dragCell = cell;
        return;
    }
    // A press on empty space clears the selection and starts a band from that point, kept in row
    // coordinates so that scrolling does not move it.
    ClearSelection();
    m_banding = true;
    m_bandStart = QPoint(pos.x() + horizontalScrollBar()->value(), pos.y());
    UpdateBand(pos);
}

void CPictureView::UpdateBand(const QPoint& viewportPos) {
    // The pointer is clamped to the viewport for hit testing, but m_lastMouse keeps the raw point
    // so the timer can see that it has left the viewport.
    QPoint pos(std::min(viewportPos.x(), viewport()->width()), std::min(viewportPos.y(), viewport()->height()));
    m_lastMouse = viewportPos;
    const int scroll = horizontalScrollBar()->value();
    QRect band = QRect(QPoint(m_bandStart.x(), m_bandStart.y()), QPoint(pos.x() + scroll, pos.y())).normalized();
    // The band is at least 2 by 2 pixels, so a press without movement still has an area to
    // intersect.
    if (band.width() < 2) band.setWidth(2);
    if (band.height() < 2) band.setHeight(2);
    bool changed = false;
    for (int i = 0; i < Count(); ++i) {
        const int left = S(kCellLeft) + i * S(kCellStep);
        const QRect inner(QPoint(left, S(kBoxTop) + 1), QPoint(left + S(kBoxWidth), S(kBoxBottom - 4) - 1));
        // Each cell's selection is set afresh from the band, so cells the band leaves again are
        // deselected.
        const bool hit = inner.intersects(band);
        if (m_cells[std::size_t(i)].selected != hit) {
            m_cells[std::size_t(i)].selected = hit;
            changed = true;
        }
    }
    // The band itself moved, whether or not the selection changed.
    (void)changed;
    viewport()->update();
}

void CPictureView::OnBandTimer() {
    if (!m_banding) return;
    QScrollBar* bar = horizontalScrollBar();
    // Each tick scrolls by 20 scaled pixels toward the side the pointer has left the viewport on,
    // within the scroll range; a pointer inside stops the scrolling.
    if (m_lastMouse.x() > viewport()->width()) bar->setValue(std::min(bar->maximum(), bar->value() + S(20)));
    else if (m_lastMouse.x() < 0) bar->setValue(std::max(0, bar->value() - S(20)));
    else return;
    // The band is laid again so that cells scrolled under it join the selection.
    UpdateBand(m_lastMouse);
}

int CPictureView::DropIndexAt(const QPoint& pos) const {
    // The gap before which a drop goes: a point left of the first cell gives 0, one over cell i
    // gives i, one beyond the row gives Count().
    const int x = pos.x() + horizontalScrollBar()->value() - S(kCellLeft);
    if (x < 0) return 0;
    return std::min(x / S(kCellStep), Count());
}

void CPictureView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    if (m_banding) {
        UpdateBand(pos);
        return;
    }
    // Nothing happens before the pointer has moved the platform's drag distance from the press.
    if (!m_dragArmed || (pos - m_pressPos).manhattanLength() < QApplication::startDragDistance()) return;
    if (viewport()->rect().contains(pos)) {
        // Inside the pane the drag only moves the marker, and only in a writable store; the
        // reorder waits for the release.
        if (!ReadOnly()) {
            m_dropIndex = DropIndexAt(pos);
            viewport()->update();
        }
        return;
    }
    // Leaving the pane with an armed drag: the selection goes out as files.
    m_dragArmed = false;
    m_dropIndex = -1;
    viewport()->update();
    // The drag owns its data, and exec blocks until the drop ends; m_draggingOut makes this view's
    // own drag handlers refuse the data while it passes over the pane.
    auto* drag = new QDrag(this);
    drag->setMimeData(MakeDragData());
    m_draggingOut = true;
    drag->exec(Qt::CopyAction, Qt::CopyAction);
    m_draggingOut = false;
}

void CPictureView::mouseReleaseEvent(QMouseEvent* event) {
    if (m_banding) {
        m_banding = false;
        viewport()->update();
        return;
    }
    // A release with a drop marker shown reorders the selection to that gap.
    if (m_dragArmed && m_dropIndex >= 0) {
        const int drop = m_dropIndex;
        m_dropIndex = -1;
        m_dragArmed = false;
        // The gaps just before and just after the pressed cell are where it already stands, so the
        // order is not changed: for a press on cell 2 these are gaps 2 and 3.
        if (drop != m_dragCell && drop != m_dragCell + 1) MoveSelectionTo(drop);
        viewport()->update();
        return;
    }
    m_dragArmed = false;
    m_dropIndex = -1;
    QAbstractScrollArea::mouseReleaseEvent(event);
}

void CPictureView::mouseDoubleClickEvent(QMouseEvent* event) {
    const int cell = CellAt(event->position().toPoint());
    if (cell < 0) return;
    // The double click's first press armed a drag; it is disarmed so that further movement does
    // not start one.
    m_dragArmed = false;
    SetFocusIndex(cell);
    OpenFocused();
}

void CPictureView::keyPressEvent(QKeyEvent* event) {
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right: {
        // With no cells the arrows do nothing.
        if (Count() == 0) return;
        const int step = event->key() == Qt::Key_Left ? -1 : 1;
        // Without a focus either arrow goes to the first cell; otherwise the focus moves one step
        // and is held within the row.
        const int next = std::clamp(m_focus < 0 ? 0 : m_focus + step, 0, Count() - 1);
        if (shift) {
            // The anchor is set on the first Shift step, so that further Shift steps stretch the
            // range from where it began.
            if (m_anchor < 0) m_anchor = m_focus < 0 ? next : m_focus;
            m_focus = next;
            ClickCell(next, Qt::ShiftModifier);
        } else {
            ClickCell(next, Qt::NoModifier);
            // ClickCell keeps an existing selection when the cell is already selected, so the
            // selection is narrowed to the new cell afterward.
            for (int i = 0; i < Count(); ++i) m_cells[std::size_t(i)].selected = i == next;
        }
        return;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter:
        OpenFocused();
        return;
    case Qt::Key_Delete:
        // The Delete key deletes with renumbering; the menu command passes false.
        DeleteSelection(true);
        return;
    case Qt::Key_F2:
        RenameSelection();
        return;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        if (event->modifiers() & Qt::ControlModifier) {
            // Ctrl+Tab and Ctrl+Shift+Tab go to the router to switch diary windows; a plain Tab
            // falls through to the base handling.
            const bool back = shift || event->key() == Qt::Key_Backtab;
            (void)RunCommand(back ? CmdId::PreviousWindow : CmdId::NextWindow);
            return;
        }
        break;
    default:
        break;
    }
    if (event->matches(QKeySequence::SelectAll)) SelectAll();
    else if (event->matches(QKeySequence::Copy)) CopyFiles();
    else if (event->matches(QKeySequence::Paste)) Paste();
    else QAbstractScrollArea::keyPressEvent(event);
}

void CPictureView::wheelEvent(QWheelEvent* event) {
    // Without a scroll bar the wheel is left to the parent.
    if (!horizontalScrollBar()->isVisible()) {
        event->ignore();
        return;
    }
    // Whole notches of 120 scroll 10 pixels each: a delta of 240 moves the row 20 pixels to the
    // left, and a delta under 120 moves nothing.
    const int notches = event->angleDelta().y() / 120;
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() - notches * 10);
    event->accept();
}

void CPictureView::contextMenuEvent(QContextMenuEvent* event) {
    const bool onCell = CellAt(event->pos()) >= 0;
    std::unique_ptr<QMenu> menu = MakeContextMenu(onCell);
    // Each menu item carries its command number; RunCommand checks the enabled state again before
    // acting.
    if (QAction* chosen = menu->exec(event->globalPos())) (void)RunCommand(chosen->data().toInt());
}

// ---- Drops ---------------------------------------------------------------------------------

void CPictureView::dragEnterEvent(QDragEnterEvent* event) {
    // Drags are refused in a read-only store, while this view's own drag is under way, and for
    // data that carries neither stored attachments nor local files.
    if (ReadOnly() || m_draggingOut || !Attachable(event->mimeData())) return event->ignore();
    event->acceptProposedAction();
    // Whatever is dropped is attached with the next numbers: after the last cell.
    m_dropIndex = Count();
    viewport()->update();
}

void CPictureView::dragMoveEvent(QDragMoveEvent* event) {
    if (ReadOnly() || m_draggingOut || !Attachable(event->mimeData())) return event->ignore();
    event->acceptProposedAction();
    // Repainted only when the marker actually moves.
    if (m_dropIndex != Count()) {
        m_dropIndex = Count();
        viewport()->update();
    }
}

void CPictureView::dragLeaveEvent(QDragLeaveEvent*) {
    m_dropIndex = -1;
    viewport()->update();
}

void CPictureView::dropEvent(QDropEvent* event) {
    m_dropIndex = -1;
    viewport()->update();
    // The marker is cleared before the checks, so a refused drop leaves none behind.
    if (ReadOnly() || m_draggingOut) return event->ignore();
    const QMimeData* mime = event->mimeData();
    // Stored attachments named by the internal format are preferred over the file URLs that the
    // same drag also carries.
    if (const auto refs = InternalAttachments(mime); !refs.empty())
        (void)m_doc.CopyAttachmentsFrom(refs);
    else
        (void)m_doc.AttachDroppedFiles(LocalFiles(mime));
    event->acceptProposedAction();
}

// ---- Commands ------------------------------------------------------------------------------

bool CPictureView::IsCommandEnabled(int command) const {
    // Several commands below need at least one selected attachment.
    const bool any = !SelectedNumbers().empty();
    switch (command) {
    case CmdId::PicturePaneRename:
        return !ReadOnly();
    case CmdId::PicturePaneDelete:
    case CmdId::PicturePaneInsertLinks:
    case CmdId::RotateRight:
    case CmdId::RotateLeft:
    case CmdId::Rotate180:
        return any && !ReadOnly();
    case CmdId::CopyPictureLink:
        // Link commands need a writable store, since SelectedLinks returns nothing in a read-only
        // one.
        return any && !ReadOnly();
    case CmdId::PicturePaneSave:
    case CmdId::EditCopy:
    case CmdId::PicturePaneCopyFiles:
        return any;
    case CmdId::EditPaste: {
        if (ReadOnly()) return false;
        const QMimeData* clip = QGuiApplication::clipboard()->mimeData();
        // Mirrors Paste: stored attachments, local files, or a picture that comes without text.
        return clip && (Attachable(clip) || (clip->hasImage() && !clip->hasText()));
    }
    case CmdId::AttachFile:
        return !ReadOnly();
    case CmdId::OpenWithApp:
        // Opening needs a focused cell, not a selection.
        return m_focus >= 0;
    default:
        return true;
    }
}

std::unique_ptr<QMenu> CPictureView::MakeContextMenu(bool onCell) {
    auto menu = std::make_unique<QMenu>(this);
    std::vector<int> items;
    if (onCell) {
        // A 0 in the list stands for a separator.
        items = {CmdId::OpenWithApp, 0, CmdId::PicturePaneDelete, CmdId::PicturePaneSave, CmdId::PicturePaneRename, 0,
                 CmdId::EditCopy, CmdId::EditPaste, CmdId::PicturePaneSelectAll, 0, CmdId::PicturePaneInsertLinks,
                 CmdId::CopyPictureLink, 0, CmdId::RotateRight, CmdId::RotateLeft, CmdId::Rotate180, 0,
                 CmdId::SidebarToEntry};
        const bool pictures = AnySelectedPicture();
        const auto selected = SelectedNumbers();
        // Opening with a program is offered only for exactly one selected picture and while
        // etcNoUseInternalPicViewer is 0.
        const bool onePicture = selected.size() == 1 && pictures &&
                                m_context.Settings().etcNoUseInternalPicViewer == 0;
        auto drop = [&items](int c) { items.erase(std::remove(items.begin(), items.end(), c), items.end()); };
        // Without a selected picture, the opening, link and rotation items are removed rather than
        // greyed.
        if (!pictures)
            for (int c : {CmdId::OpenWithApp, CmdId::PicturePaneInsertLinks, CmdId::CopyPictureLink,
                          CmdId::RotateRight, CmdId::RotateLeft, CmdId::Rotate180})
                drop(c);
        if (!onePicture) drop(CmdId::OpenWithApp);
    } else {
        items = {CmdId::PicturePaneSelectAll, CmdId::EditPaste, CmdId::AttachFile, 0, CmdId::SidebarToEntry};
    }
    // A separator is added only when items come before it and another item follows, so the menu
    // never starts or ends with one and never shows two in a row.
    bool separator = false;
    for (int c : items) {
        if (c == 0) {
            separator = !menu->isEmpty();
            continue;
        }
        if (separator) menu->addSeparator();
        separator = false;
        QString caption = CStringTable::CommandCaption(c);
        // Only the caption before the tab is kept, leaving out the shortcut text.
        caption = caption.section(u'\t', 0, 0);
        QAction* action = menu->addAction(caption);
        action->setData(c);
        action->setEnabled(IsCommandEnabled(c));
    }
    return menu;
}

bool CPictureView::RunCommand(int command) {
    // False for a disabled or unknown command; true when handled here, or the router's result for
    // the frame's commands.
    if (!IsCommandEnabled(command)) return false;
    switch (command) {
    case CmdId::AttachFile: AttachWithDialog(); return true;
    case CmdId::PicturePaneDelete: DeleteSelection(false); return true;
    case CmdId::PicturePaneSave: SaveSelection(); return true;
    case CmdId::PicturePaneRename: RenameSelection(); return true;
    case CmdId::PicturePaneSelectAll:
    case CmdId::EditSelectAll: SelectAll(); return true;
    case CmdId::EditCopy:
    case CmdId::PicturePaneCopyFiles: CopyFiles(); return true;
    case CmdId::EditPaste: Paste(); return true;
    case CmdId::PicturePaneInsertLinks: InsertLinks(); return true;
    case CmdId::CopyPictureLink: CopyLinks(); return true;
    case CmdId::RotateRight: RotateSelection(1); return true;
    case CmdId::RotateLeft: RotateSelection(-1); return true;
    case CmdId::Rotate180: RotateSelection(2); return true;
    case CmdId::OpenWithApp: OpenFocused(); return true;
    // The sidebar and the other diary windows belong to the frame.
    case CmdId::SidebarToEntry:
    case CmdId::NextWindow:
    case CmdId::PreviousWindow: return m_router.RunCommand(command);
    default: return false;
    }
}

void CPictureView::AttachWithDialog() {
    if (ReadOnly()) return;
    CAppSettings& settings = m_context.Settings();
    const QString filter = QStringLiteral(
        "すべてのファイル (*.*);;画像ファイル (*.bmp *.jpg *.jpeg *.gif *.png *.tif *.tiff *.webp *.ico)");
    const QString path = chooseOpenFile(this, CStringTable::Text(StrId::ReadingAttachments),
                                        settings.etcAttachLoadFolder, filter);
    if (path.isEmpty()) return;
    // The folder is remembered only when a file was chosen.
    settings.etcAttachLoadFolder = QFileInfo(path).absolutePath();
    (void)m_doc.AttachFiles({path});
}

void CPictureView::DeleteSelection(bool renumber) {
    const auto numbers = SelectedNumbers();
    if (ReadOnly() || numbers.empty()) return;
    // Nothing is deleted unless the user answers Yes.
    if (m_context.Ui().AskYesNo(StrId::AskDeleteAttachment, {}, false) != CUiPort::EAnswer::Yes) return;
    m_doc.DeleteAttachments(numbers, renumber);
}

void CPictureView::SaveSelection() {
    CAppSettings& settings = m_context.Settings();
    // Each selected attachment gets its own save dialog, and cancelling one skips only that one;
    // the folder chosen last becomes the next proposal.
    for (std::uint32_t n : SelectedNumbers()) {
        QString name;
        for (const SCell& c : m_cells)
            if (c.header.number == n) name = CDiaryStore::SafeFileName(c.header.name);
        const QString proposed = QDir(settings.etcAttachSaveFolder.isEmpty() ? QDir::homePath()
                                                                             : settings.etcAttachSaveFolder)
                                     .filePath(name);
        const QString path = chooseSaveFile(this, proposed);
        if (path.isEmpty()) continue;
        settings.etcAttachSaveFolder = QFileInfo(path).absolutePath();
        (void)m_context.Store().SaveAttachmentToFile(m_doc.Key(), n, path, true);
    }
}

void CPictureView::RenameSelection() {
    if (ReadOnly()) return;
    const auto numbers = SelectedNumbers();
    // Renaming takes exactly one attachment; none or several only shows a warning.
    if (numbers.empty()) return m_context.Ui().Warn(StrId::SelectAttachment);
    if (numbers.size() > 1) return m_context.Ui().Warn(StrId::SelectOneAttachment);
    QString name;
    for (const SCell& c : m_cells)
        if (c.header.number == numbers.front()) name = c.header.name;
    const auto chosen = chooseNewName(name, this);
    // A cancelled dialog or an unchanged name leaves the attachment alone.
    if (!chosen || *chosen == name) return;
    (void)m_doc.RenameAttachment(numbers.front(), *chosen);
}

void CPictureView::RotateSelection(int turns) {
    if (ReadOnly()) return;
    std::vector<std::uint32_t> pictures;
    // Only cells holding a decoded picture are rotated; turns is 1 for right, -1 for left and 2
    // for half a turn, as RunCommand passes them.
    for (const SCell& c : m_cells)
        if (c.selected && c.picture) pictures.push_back(c.header.number);
    m_doc.RotateAttachments(pictures, turns);
}

QList<QUrl> CPictureView::ExtractSelection() {
    QList<QUrl> urls;
    for (std::uint32_t n : SelectedNumbers()) {
        const QString path = AttachmentWork::ExtractForProgram(m_context, m_doc.Key(), n);
        // An attachment that cannot be extracted shows a warning and is left out; the others still
        // go.
        if (path.isEmpty()) {
            m_context.Ui().Warn(StrId::AttachmentBroken);
            continue;
        }
        urls.append(QUrl::fromLocalFile(path));
    }
    return urls;
}

QMimeData* CPictureView::MakeDragData() {
    auto* mime = new QMimeData;
    // The returned data is owned by whoever takes it, such as the drag or the clipboard.
    mime->setUrls(ExtractSelection());
    // Inside the program the attachments go as records, with their rotation.
    std::vector<AttachmentWork::SAttachmentRef> refs;
    // Each record carries the entry's date and the attachment number.
    for (std::uint32_t n : SelectedNumbers()) refs.push_back({m_doc.Year(), m_doc.Month(), m_doc.Day(), n});
    mime->setData(QString::fromLatin1(AttachmentWork::kInternalFormatMime), AttachmentWork::InternalFormat(refs));
    return mime;
}

void CPictureView::CopyFiles() {
    // With nothing selected the clipboard is left as it was.
    if (SelectedNumbers().empty()) return;
    QGuiApplication::clipboard()->setMimeData(MakeDragData());
}

void CPictureView::Paste() {
    if (ReadOnly()) return;
    const QMimeData* clip = QGuiApplication::clipboard()->mimeData();
    if (!clip) return;
    const QStringList files = LocalFiles(clip);
    // Stored attachments take precedence over files, and a picture is attached only when the
    // clipboard has no text besides it.
    if (const auto refs = InternalAttachments(clip); !refs.empty()) (void)m_doc.CopyAttachmentsFrom(refs);
    else if (!files.isEmpty()) (void)m_doc.AttachDroppedFiles(files);
    else if (clip->hasImage() && !clip->hasText()) (void)m_doc.AttachClipboardPicture(*clip);
}

QString CPictureView::SelectedLinks() const {
    // Nothing in a read-only store, so link insertion and link copying do nothing there.
    if (ReadOnly()) return {};
    QString links;
    for (const SCell& c : m_cells)
        if (c.selected)
            links += BodyEdits::AttachmentLink(m_doc.Year(), m_doc.Month(), m_doc.Day(), c.header.number,
                                                PictureFiles::IsPictureName(c.header.name));
    return links;
}

void CPictureView::InsertLinks() {
    const QString links = SelectedLinks();
    if (!links.isEmpty()) emit insertLinksRequested(links);
}

void CPictureView::CopyLinks() {
    const QString links = SelectedLinks();
    if (!links.isEmpty()) QGuiApplication::clipboard()->setText(links);
}

void CPictureView::OpenFocused() {
    if (m_focus < 0 || m_focus >= Count()) return;
    const SCell& cell = m_cells[std::size_t(m_focus)];
    // Pictures open in the internal viewer unless etcNoUseInternalPicViewer is 1; other files, or
    // pictures then, are extracted and handed to the launcher.
    if (cell.picture && m_context.Settings().etcNoUseInternalPicViewer != 1) {
        m_context.ShowPicture(m_doc.Year(), m_doc.Month(), m_doc.Day(), cell.header.number);
        return;
    }
    // A name without an extension has no program to open it.
    if (!cell.header.name.contains(u'.')) return;
    const QString path = AttachmentWork::ExtractForProgram(m_context, m_doc.Key(), cell.header.number);
    if (!path.isEmpty() && openWithProgram) openWithProgram(path);
}

void CPictureView::MoveSelectionTo(int index) {
    if (ReadOnly() || Count() == 0) return;
    // Builds the new order: unselected cells before the gap, then every selected cell in its
    // current order, then the unselected cells from the gap on; for cells 1 to 5 with 2 and 4
    // selected and a gap of 1, the order is 1, 2, 4, 3, 5.
    index = std::clamp(index, 0, Count());
    std::vector<std::uint32_t> order;
    for (int i = 0; i < index; ++i)
        if (!m_cells[std::size_t(i)].selected) order.push_back(m_cells[std::size_t(i)].header.number);
    for (const SCell& c : m_cells)
        if (c.selected) order.push_back(c.header.number);
    for (int i = index; i < Count(); ++i)
        if (!m_cells[std::size_t(i)].selected) order.push_back(m_cells[std::size_t(i)].header.number);
    std::vector<std::uint32_t> selectedAfter;
    // Records the 1-based positions the selected attachments take in the new order, 2 and 3 in
    // that example.
    for (std::size_t i = 0; i < order.size(); ++i)
        for (const SCell& c : m_cells)
            if (c.selected && c.header.number == order[i]) selectedAfter.push_back(std::uint32_t(i + 1));
    (void)m_doc.RenumberAttachments(order);
    // Selection is reapplied by matching cell numbers against those positions.
    for (SCell& c : m_cells)
        c.selected = std::find(selectedAfter.begin(), selectedAfter.end(), c.header.number) != selectedAfter.end();
    viewport()->update();
}
