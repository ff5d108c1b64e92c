// The warning about a temporary file that is still open: what it shows, what its buttons
// and closing answer, and the clean-up at exit asking it about a file that will not go.
#include "shell/dialogs/failtempdeletedlg.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <deque>

#include "core/resources/controlids.h"
#include "shell/common/dialogcontrols.h"
#include "core/store/posixfilesystem.h"
#include "core/maintenance/storemaintenance.h"

using namespace Qt::StringLiterals;

namespace {

// The four ways a test answers the warning.
enum class EAct { Retry, Skip, Escape, CloseWindow };

// Answers the modal warnings as they come up, one act each, and records the file names
// they showed.
class CWarningAnswerer {
public:
    // A timer is armed only when there is an act to perform; an empty list starts nothing.
    explicit CWarningAnswerer(std::deque<EAct> acts) : m_acts(std::move(acts)) {
        if (!m_acts.empty()) Arm();
    }

    std::vector<QString> shown;

private:
    // Timers die with m_context, so none fires after the answerer is gone.
    void Arm() { QTimer::singleShot(0, &m_context, [this] { Poll(); }); }
    // Runs from the event loop, including the nested loop of a modal dialog. Until a visible
    // warning is the active modal widget, it re-arms and tries again on a later pass, so each act
    // waits for its dialog.
    void Poll() {
        auto* dlg = qobject_cast<CFailTempDeleteDlg*>(QApplication::activeModalWidget());
        if (!dlg || !dlg->isVisible() || m_acts.empty()) {
            if (!m_acts.empty()) Arm();
            return;
        }
        // The shown name is recorded before answering, so the vector gets one entry per dialog
        // answered.
        shown.push_back(FindControl<QLabel>(dlg, CFailTempDeleteDlg::kFileNameId)->text());
        const EAct act = m_acts.front();
        m_acts.pop_front();
        switch (act) {
            case EAct::Retry:
                FindControl<QPushButton>(dlg, CFailTempDeleteDlg::kRetryId)->click();
                break;
            case EAct::Skip:
                FindControl<QPushButton>(dlg, CFailTempDeleteDlg::kSkipId)->click();
                break;
            case EAct::Escape: {
                // Escape is delivered as a key press, as a user would give it, not as a direct
                // reject call.
                QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QApplication::sendEvent(dlg, &press);
                break;
            }
            case EAct::CloseWindow:
                dlg->close();
                break;
        }
        // Further acts wait for the next dialog, for example the one raised after a Retry.
        if (!m_acts.empty()) Arm();
    }

    // Consumed from the front, one per dialog.
    std::deque<EAct> m_acts;
    // The context object for the single-shot timers.
    QObject m_context;
};

// Only the last path segment is shown. The label uses plain text, so "<b>" and "<i>" appear
// literally instead of as markup.
TEST(FailTempDeleteDlgTest, ShowsTheFileNameBetweenTheWarnings) {
    const struct {
        QString file;
        QString shown;
    } cases[] = {
        {u"開いている.pdf"_s, u"開いている.pdf"_s},
        {u"/tmp/lumivane-x/添付/<b>report<i> 1.doc"_s, u"<b>report<i> 1.doc"_s},
    };
    for (const auto& c : cases) {
        CFailTempDeleteDlg dlg(c.file);
        dlg.show();
        EXPECT_EQ(dlg.windowTitle(), u"セキュリティ警告"_s);
        auto* name = FindControl<QLabel>(&dlg, CFailTempDeleteDlg::kFileNameId);
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(name->text(), c.shown);
        EXPECT_EQ(name->textFormat(), Qt::PlainText);
        QStringList texts;
        // The three labels are expected in this order: heading, file name, advice.
        for (QLabel* label : dlg.findChildren<QLabel*>()) texts.append(label->text());
        EXPECT_EQ(texts, (QStringList{u"以下のファイルが開いています。"_s, c.shown,
                                      u"セキュリティ確保のため、ファイルを閉じてください。"_s}));
        EXPECT_EQ(FindControl<QPushButton>(&dlg, CtrlId::FailTempDelete::Retry)->text(), u"再試行"_s);
        EXPECT_EQ(FindControl<QPushButton>(&dlg, CtrlId::FailTempDelete::Skip)->text(), u"スキップ"_s);
        // Retry is the default button.
        EXPECT_TRUE(FindControl<QPushButton>(&dlg, CtrlId::FailTempDelete::Retry)->isDefault());
    }
}

TEST(FailTempDeleteDlgTest, RetryIsTheOnlyYes) {
    const struct {
        EAct act;
        bool retry;
    } cases[] = {
        {EAct::Retry, true},
        {EAct::Skip, false},
        {EAct::Escape, false},
        {EAct::CloseWindow, false},
    };
    for (const auto& c : cases) {
        CWarningAnswerer answerer({c.act});
        // AskRetry runs the dialog modally. The answerer's queued timer fires inside that loop and
        // answers it.
        EXPECT_EQ(CFailTempDeleteDlg::AskRetry(u"/tmp/x/a.pdf"_s, nullptr), c.retry);
        EXPECT_EQ(answerer.shown, std::vector<QString>{u"a.pdf"_s});
    }
}

// Refuses to remove `path` the first `refusals` times.
class CStubbornFileSystem : public CPosixFileSystem {
public:
    CStubbornFileSystem(QString path, int refusals)
        : m_path(std::move(path)), m_refusals(refusals) {}
    // Only the given path is refused with InUse, as long as refusals remain; then, and for any
    // other path, the base class removes. For example, with 2 refusals, calls one and two fail and
    // call three removes.
    EIoError Remove(const QString& path) override {
        if (path == m_path && m_refusals > 0) {
            --m_refusals;
            return EIoError::InUse;
        }
        return CPosixFileSystem::Remove(path);
    }

private:
    QString m_path;
    int m_refusals;
};

// Each InUse failure asks the warning through RetryAsker. Retry tries the file again; Skip gives
// up and returns it in the list of files left. For example, "skipped" has three refusals, but one
// Skip ends the asking after one dialog.
TEST(FailTempDeleteDlgTest, AskedAtExitUntilTheFileGoesOrIsSkipped) {
    const struct {
        const char* name;
        int refusals;
        std::deque<EAct> acts;
        size_t asked;
        bool left;
    } cases[] = {
        {"goes at once", 0, {}, 0, false},
        {"retried once", 1, {EAct::Retry}, 1, false},
        {"retried twice", 2, {EAct::Retry, EAct::Retry}, 2, false},
        {"skipped", 3, {EAct::Skip}, 1, true},
        {"retried, then skipped", 3, {EAct::Retry, EAct::Skip}, 2, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir tmp;
        ASSERT_TRUE(tmp.isValid());
        const QString other = tmp.filePath(u"other.txt"_s);
        const QString open = tmp.filePath(u"開いている.xlsx"_s);
        for (const QString& path : {other, open}) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        CStubbornFileSystem fs(open, c.refusals);
        QWidget mainWindow;
        // The answerer is built before the clean-up call, so its timer is queued before any
        // warning opens.
        CWarningAnswerer answerer(c.acts);
        const QStringList left = CStoreMaintenance::RemoveTemporaryFiles(
            {open, other}, fs, CFailTempDeleteDlg::RetryAsker(&mainWindow));
        EXPECT_EQ(answerer.shown, std::vector<QString>(c.asked, u"開いている.xlsx"_s));
        EXPECT_EQ(left, c.left ? QStringList{open} : QStringList{});
        EXPECT_EQ(QFile::exists(open), c.left);
        EXPECT_FALSE(QFile::exists(other));  // the next file is handled either way
    }
}

}  // namespace
