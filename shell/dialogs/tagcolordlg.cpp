/*
 * Edits the colours, blink mode and blink period of a copy of a sticky note and draws a live
 * sample of the result. The two colours live in m_text and m_back, and the blink mode in two check
 * boxes that clear each other. The period lives in two SDateRow rows inside a panel that can be
 * shown or hidden. CNoteSample asks the dialog for SampleLook() on each paint, so a change to the
 * colours, the blink mode or the phase set by SetBlinkPhase only needs an update() of the sample.
 * OnOk validates the dates through CheckDate when a blink mode is set, then writes the edited
 * fields into m_result and accepts.
 */
#include "shell/dialogs/tagcolordlg.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/calendar/calendar.h"
#include "core/resources/stringids.h"
#include "core/resources/stringtable.h"
#include "core/store/uiport.h"
#include "shell/common/dialogcontrols.h"

namespace {

namespace Id = CtrlId::TagColor;

// Colours are packed with red in the low byte, green next and blue above: for 0x00336699, red is
// 0x99, green 0x66 and blue 0x33. ToColorRef packs them back the same way and drops alpha.
QColor FromColorRef(std::uint32_t c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }
std::uint32_t ToColorRef(const QColor& c) {
    return std::uint32_t(c.red()) | (std::uint32_t(c.green()) << 8) | (std::uint32_t(c.blue()) << 16);
}

// Earliest year CheckDate accepts in a period date.
constexpr int kMinYear = 1900;

QLineEdit* DateEdit(QWidget* parent, int id, int digits, int value) {
    // A value of 0 or less gives an empty field, so a row without a date starts blank rather than
    // showing 0.
    auto* edit = new QLineEdit(value > 0 ? QString::number(value) : QString(), parent);
    SetControlId(edit, id);
    edit->setMaxLength(digits);
    edit->setAlignment(Qt::AlignRight);
    edit->setFixedWidth(edit->fontMetrics().horizontalAdvance(QLatin1Char('0')) * (digits + 2) + 12);
    return edit;
}

// A field's number; text that is no number reads as 0.
int NumberOf(const QLineEdit* edit) {
    bool ok = false;
    const int value = edit->text().trimmed().toInt(&ok);
    return ok ? value : 0;
}

class CNoteSample : public QWidget {
public:
    explicit CNoteSample(CTagColorDlg* dlg) : QWidget(dlg), m_dlg(dlg) {
        setMinimumSize(200, fontMetrics().height() * 2);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const CTagColorDlg::SSampleLook look = m_dlg->SampleLook();
        // Each paint asks the dialog for the current look, so the sample keeps no colour state of
        // its own.
        painter.fillRect(rect(), FromColorRef(look.fill));
        painter.setPen(QColor(128, 128, 128));
        // The rectangle is shrunk by one pixel on the right and bottom so the grey border lies
        // inside the widget.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
        if (!look.textShown) return;
        painter.setPen(FromColorRef(look.text));
        painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, m_dlg->SampleText());
    }

private:
    CTagColorDlg* m_dlg;
};

}  // namespace

// Both colours are masked to 24 bits so a stored top byte never reaches the sample or the result.
CTagColorDlg::CTagColorDlg(const CStickyNoteRecord& note, CUiPort& ui, bool blinkPhase, QWidget* parent)
    : QDialog(parent), m_ui(ui), m_result(note), m_text(note.textColour & 0xFFFFFF),
      m_back(note.backColour & 0xFFFFFF), m_phase(blinkPhase) {
    // Qt's colour dialog reports a cancel as an invalid colour, which becomes no value here.
    chooseColour = [](std::uint32_t current, QWidget* parent) -> std::optional<std::uint32_t> {
        const QColor chosen = QColorDialog::getColor(FromColorRef(current), parent);
        if (!chosen.isValid()) return std::nullopt;
        return ToColorRef(chosen);
    };
    setWindowTitle(DialogCaption(kDialogId));

    m_sample = new CNoteSample(this);
    SetControlId(m_sample, Id::Sample);
    auto button = [this](int id) {
        auto* b = new QPushButton(ControlCaption(kDialogId, id), this);
        SetControlId(b, id);
        // Without autoDefault, Enter goes to OK, the default button, rather than to a focused
        // colour or toggle button.
        b->setAutoDefault(false);
        return b;
    };
    auto check = [this](int id, bool on) {
        auto* box = new QCheckBox(ControlCaption(kDialogId, id), this);
        SetControlId(box, id);
        box->setChecked(on);
        return box;
    };
    QPushButton* textButton = button(Id::TextColour);
    QPushButton* backButton = button(Id::BackColour);
    // A blink value of 1 ticks the text box and 2 ticks the both box. Any other value leaves both
    // clear, which reads back as mode 0.
    m_blinkText = check(Id::BlinkText, note.blink == 1);
    m_blinkBoth = check(Id::BlinkBoth, note.blink == 2);
    m_periodToggle = button(Id::PeriodToggle);

    m_period = new QWidget(this);
    m_start = MakeDateRow(Id::HasStartDate, Id::StartYear, Id::StartMonth, Id::StartDay, note.hasStart, note.start);
    m_end = MakeDateRow(Id::HasEndDate, Id::EndYear, Id::EndMonth, Id::EndDay, note.hasEnd, note.end);
    auto* grid = new QGridLayout(m_period);
    grid->setContentsMargins(0, 0, 0, 0);
    int row = 0;
    for (const SDateRow* r : {&m_start, &m_end}) {
        grid->addWidget(r->enabled, row, 0);
        grid->addWidget(r->year, row, 1);
        grid->addWidget(new QLabel(ControlCaption(kDialogId, Id::YearLabel), m_period), row, 2);
        grid->addWidget(r->month, row, 3);
        grid->addWidget(new QLabel(ControlCaption(kDialogId, Id::MonthLabel), m_period), row, 4);
        grid->addWidget(r->day, row, 5);
        grid->addWidget(new QLabel(ControlCaption(kDialogId, Id::DayLabel), m_period), row, 6);
        ++row;
    }
    // The panel starts open only when the note already has a start or an end date.
    m_period->setVisible(note.hasStart || note.hasEnd);
    // isVisibleTo is used because the dialog itself is not shown yet, and isVisible would report
    // false for every child.
    m_periodToggle->setText(CStringTable::Text(m_period->isVisibleTo(this) ? StrId::HidePeriod : StrId::ShowPeriod));

    auto* colours = new QHBoxLayout;
    colours->addWidget(textButton);
    colours->addWidget(backButton);
    colours->addStretch();
    auto* toggleRow = new QHBoxLayout;
    toggleRow->addStretch();
    toggleRow->addWidget(m_periodToggle);

    auto* ok = new QPushButton(ControlCaption(kDialogId, Id::Ok), this);
    SetControlId(ok, Id::Ok);
    ok->setDefault(true);
    auto* cancel = button(Id::Cancel);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto* layout = new QVBoxLayout(this);
    // The fixed-size constraint makes the dialog grow and shrink as the period panel is shown or
    // hidden.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(m_sample);
    layout->addLayout(colours);
    layout->addWidget(m_blinkText);
    layout->addWidget(m_blinkBoth);
    layout->addLayout(toggleRow);
    layout->addWidget(m_period);
    layout->addLayout(buttons);

    connect(textButton, &QPushButton::clicked, this, [this]() {
        // An empty chooseColour or a cancelled choice leaves the colour and the sample as they
        // were.
        if (const auto c = chooseColour ? chooseColour(m_text, this) : std::nullopt) {
            m_text = *c & 0xFFFFFF;
            m_sample->update();
        }
    });
    connect(backButton, &QPushButton::clicked, this, [this]() {
        if (const auto c = chooseColour ? chooseColour(m_back, this) : std::nullopt) {
            m_back = *c & 0xFFFFFF;
            m_sample->update();
        }
    });
    connect(m_blinkText, &QCheckBox::toggled, this, [this](bool on) {
        // Checking one blink box clears the other; if that one was checked, its toggled(false)
        // runs UpdateEnabling a second time. Clearing both is allowed and means no blink.
        if (on) m_blinkBoth->setChecked(false);
        UpdateEnabling();
    });
    connect(m_blinkBoth, &QCheckBox::toggled, this, [this](bool on) {
        if (on) m_blinkText->setChecked(false);
        UpdateEnabling();
    });
    connect(m_start.enabled, &QCheckBox::toggled, this, [this]() { OnDateToggled(m_start); });
    connect(m_end.enabled, &QCheckBox::toggled, this, [this]() { OnDateToggled(m_end); });
    connect(m_periodToggle, &QPushButton::clicked, this, &CTagColorDlg::TogglePeriod);
    connect(ok, &QPushButton::clicked, this, &CTagColorDlg::OnOk);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Run once by hand because the setChecked calls made before these connections fired no
    // handler.
    UpdateEnabling();
}

CTagColorDlg::SDateRow CTagColorDlg::MakeDateRow(int checkId, int yearId, int monthId, int dayId, bool has,
                                                 const CDateKey& date) {
    SDateRow row;
    row.enabled = new QCheckBox(ControlCaption(kDialogId, checkId), this);
    SetControlId(row.enabled, checkId);
    row.enabled->setChecked(has);
    row.year = DateEdit(this, yearId, 4, has ? date.year() : 0);
    row.month = DateEdit(this, monthId, 2, has ? date.month() : 0);
    row.day = DateEdit(this, dayId, 2, has ? date.day() : 0);
    return row;
}

bool CTagColorDlg::PeriodShown() const { return m_period->isVisibleTo(this); }

int CTagColorDlg::BlinkMode() const {
    // The text box is tested first, so if both were ever checked, mode 1 wins.
    if (m_blinkText->isChecked()) return 1;
    if (m_blinkBoth->isChecked()) return 2;
    return 0;
}

CTagColorDlg::SSampleLook CTagColorDlg::SampleLook() const {
    SSampleLook look{m_back, m_text, true};
    if (!m_phase) {
        if (BlinkMode() == 1) look.textShown = false;
        if (BlinkMode() == 2) {
            // XOR with 0xFFFFFF inverts each channel: a white fill 0x00FFFFFF turns to 0, and
            // 0x00336699 turns to 0x00CC9966.
            look.fill ^= 0xFFFFFF;
            look.text ^= 0xFFFFFF;
        }
    }
    return look;
}

void CTagColorDlg::SetBlinkPhase(bool on) {
    // Repaints only when the phase really changes.
    if (m_phase == on) return;
    m_phase = on;
    m_sample->update();
}

void CTagColorDlg::UpdateEnabling() {
    const bool blinking = BlinkMode() != 0;
    // The panel and its toggle are enabled only while a blink mode is set. Each row's three edits
    // separately follow that row's own check box.
    m_period->setEnabled(blinking);
    m_periodToggle->setEnabled(blinking);
    for (SDateRow* row : {&m_start, &m_end}) {
        const bool on = row->enabled->isChecked();
        for (QLineEdit* edit : {row->year, row->month, row->day}) edit->setEnabled(on);
    }
    m_sample->update();
}

void CTagColorDlg::OnDateToggled(SDateRow& row) {
    // Unticking a date wipes its fields, so ticking it again starts with empty edits that
    // CheckDate reports as missing until they are filled.
    if (!row.enabled->isChecked())
        for (QLineEdit* edit : {row.year, row.month, row.day}) edit->clear();
    UpdateEnabling();
}

void CTagColorDlg::TogglePeriod() {
    const bool show = !m_period->isVisibleTo(this);
    m_period->setVisible(show);
    m_periodToggle->setText(CStringTable::Text(show ? StrId::HidePeriod : StrId::ShowPeriod));
}

bool CTagColorDlg::CheckDate(const SDateRow& row) {
    auto fail = [this](int textId, QLineEdit* edit) {
        // A hidden panel would hide the edit that needs the correction.
        if (!m_period->isVisibleTo(this)) TogglePeriod();
        ShowFieldError(m_ui, textId, edit);
        return false;
    };
    if (row.year->text().trimmed().isEmpty()) return fail(StrId::YearRequired, row.year);
    const int year = NumberOf(row.year);
    // Text that is no number reads 0 and therefore fails here as too early, not as missing; the
    // missing message is only for a blank field.
    if (year < kMinYear) return fail(StrId::YearTooEarly, row.year);
    if (row.month->text().trimmed().isEmpty()) return fail(StrId::MonthRequired, row.month);
    const int month = NumberOf(row.month);
    if (month < 1 || month > 12) return fail(StrId::MonthInvalid, row.month);
    if (row.day->text().trimmed().isEmpty()) return fail(StrId::DayRequired, row.day);
    const int day = NumberOf(row.day);
    // The upper day limit comes from CCalendar::DaysInMonth for that year and month.
    if (day < 1 || day > CCalendar::DaysInMonth(year, month)) return fail(StrId::DayInvalid, row.day);
    return true;
}

void CTagColorDlg::OnOk() {
    const int mode = BlinkMode();
    const bool hasStart = m_start.enabled->isChecked();
    const bool hasEnd = m_end.enabled->isChecked();
    // Dates are checked only with a blink mode; with mode 0 the rows are taken as they stand.
    if (mode != 0) {
        if (hasStart && !CheckDate(m_start)) return;
        if (hasEnd && !CheckDate(m_end)) return;
        if (hasStart && hasEnd) {
            // year * 10000 + month * 100 + day sorts like the calendar once month and day are
            // known to be below 100. Equal start and end dates pass; only a start after the end is
            // refused.
            const auto number = [](const SDateRow& r) { return NumberOf(r.year) * 10000 + NumberOf(r.month) * 100 + NumberOf(r.day); };
            if (number(m_start) > number(m_end)) {
                ShowFieldError(m_ui, StrId::BlinkPeriodReversed, m_start.year);
                return;
            }
        }
    }
    m_result.textColour = m_text;
    m_result.backColour = m_back;
    // Only the colours, the blink mode and the period are written; every other field of the note
    // stays as copied in the constructor.
    m_result.blink = std::uint8_t(mode);
    const auto take = [](const SDateRow& r) {
        // An unticked row gives a default CDateKey, whatever its edits hold.
        return r.enabled->isChecked() ? CDateKey::Day(NumberOf(r.year), NumberOf(r.month), NumberOf(r.day)) : CDateKey();
    };
    m_result.hasStart = hasStart;
    m_result.start = take(m_start);
    m_result.hasEnd = hasEnd;
    m_result.end = take(m_end);
    accept();
}
