// The Qt UI port: message boxes (icon, title, text, buttons, default button, the answer of
// every way to close them), the password prompt and the progress window. The modal boxes
// are handled from a timer while the port waits in their event loop.
#include "shell/common/qtuiport.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include "core/resources/controlids.h"
#include "core/resources/stringids.h"
#include "shell/common/dialogcontrols.h"
#include "shell/common/progresswnd.h"
#include "core/resources/stringtable.h"

using namespace Qt::StringLiterals;

namespace {

// Runs `act` on the next modal dialog of type T once it is shown.
template <class T>
class CNextModal {
public:
    explicit CNextModal(std::function<void(T*)> act) : m_act(std::move(act)) {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            // Each tick checks the active modal widget; qobject_cast gives null when there is no
            // modal widget or it is of another type, so the tick is skipped and polling goes on.
            auto* dlg = qobject_cast<T*>(QApplication::activeModalWidget());
            if (!dlg || !dlg->isVisible()) return;
            // The timer stops before act runs, so act runs once per CNextModal even though it
            // closes the dialog and later modal loops would keep the timer firing.
            m_timer.stop();
            m_handled = true;
            m_act(dlg);
        });
        m_timer.start(0);
    }
    // False means the port's blocking call returned without a visible T ever being the active
    // modal widget; each test asserts this before reading what the callback recorded.
    bool Handled() const { return m_handled; }

private:
    std::function<void(T*)> m_act;
    // The timer is a member, so it stops when the CNextModal is destroyed; one made inside a loop
    // iteration does not poll into the next case.
    QTimer m_timer;
    bool m_handled = false;
};

// What a message box showed.
struct SBox {
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString title;
    QString text;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    QWidget* parent = nullptr;
};

// The default button is mapped back to its standard button, and NoButton is used when the box has
// no default, so tests can compare it with plain enum values.
SBox Describe(QMessageBox* box) {
    return {
        box->icon(),
        box->windowTitle(),
        box->text(),
        box->standardButtons(),
        box->defaultButton() ? box->standardButton(box->defaultButton()) : QMessageBox::NoButton,
        box->parentWidget()};
}

// How the test ends a box: a button, closing the window or the Escape key.
enum class EEnd { Yes, No, Cancel, Ok, Close, Escape };

// The four button ends click the box's own button of that kind, so each case pairs them only with
// boxes that show that button; Close and Escape end the box without any button, which tests how
// the port maps a rejection to an answer.
void End(QMessageBox* box, EEnd end) {
    switch (end) {
        case EEnd::Yes:
            box->button(QMessageBox::Yes)->click();
            break;
        case EEnd::No:
            box->button(QMessageBox::No)->click();
            break;
        case EEnd::Cancel:
            box->button(QMessageBox::Cancel)->click();
            break;
        case EEnd::Ok:
            box->button(QMessageBox::Ok)->click();
            break;
        case EEnd::Close:
            box->close();
            break;
        case EEnd::Escape:
            QTest::keyClick(box, Qt::Key_Escape);
            break;
    }
}

// Every port icon is checked against the box icon it becomes, Error becoming Critical, and each
// box must have only an OK button and the formatted text.
TEST(QtUiPortTest, MessagesShowTheirIconTitleAndFormattedText) {
    const struct {
        CUiPort::EIcon icon;
        QMessageBox::Icon boxIcon;
    } cases[] = {
        {CUiPort::EIcon::Information, QMessageBox::Information},
        {CUiPort::EIcon::Warning, QMessageBox::Warning},
        {CUiPort::EIcon::Error, QMessageBox::Critical},
        {CUiPort::EIcon::Question, QMessageBox::Question},
    };
    CQtUiPort port;
    for (const auto& c : cases) {
        SBox seen;
        CNextModal<QMessageBox> closer([&](QMessageBox* box) {
            seen = Describe(box);
            End(box, EEnd::Ok);
        });
        port.ShowMessage(StrId::FileOpenFailed, {u"a.txt"_s}, c.icon);  // ファイル「%s」の読み込みに失敗しました。
        ASSERT_TRUE(closer.Handled());
        EXPECT_EQ(seen.icon, c.boxIcon);
        EXPECT_EQ(seen.title, u"ルミヴェイン"_s);
        EXPECT_EQ(seen.text, u"ファイル「a.txt」の読み込みに失敗しました。"_s);
        EXPECT_EQ(seen.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    }
}

// The text holds a percent sign, so an unchanged result shows that a system error is not run
// through placeholder formatting.
TEST(QtUiPortTest, SystemErrorShowsTheTextAsItStands) {
    CQtUiPort port;
    SBox seen;
    CNextModal<QMessageBox> closer([&](QMessageBox* box) {
        seen = Describe(box);
        End(box, EEnd::Ok);
    });
    port.ShowSystemError(u"No space left on device (100%)"_s);
    ASSERT_TRUE(closer.Handled());
    EXPECT_EQ(seen.text, u"No space left on device (100%)"_s);
    EXPECT_EQ(seen.title, u"ルミヴェイン"_s);
    EXPECT_EQ(seen.icon, QMessageBox::Warning);
}

// defaultNo only chooses which button is the default; the box has no Cancel button, so closing the
// window and pressing Escape both answer No.
TEST(QtUiPortTest, YesNoQuestions) {
    const struct {
        bool defaultNo;
        EEnd end;
        CUiPort::EAnswer answer;
    } cases[] = {
        {false, EEnd::Yes, CUiPort::EAnswer::Yes},  {false, EEnd::No, CUiPort::EAnswer::No},
        {true, EEnd::Yes, CUiPort::EAnswer::Yes},   {true, EEnd::No, CUiPort::EAnswer::No},
        {false, EEnd::Close, CUiPort::EAnswer::No}, {false, EEnd::Escape, CUiPort::EAnswer::No},
    };
    CQtUiPort port;
    for (const auto& c : cases) {
        SBox seen;
        CNextModal<QMessageBox> closer([&](QMessageBox* box) {
            seen = Describe(box);
            End(box, c.end);
        });
        // An empty argument list: this message has no placeholders to fill.
        const CUiPort::EAnswer answer = port.AskYesNo(StrId::AskRemovePassword, {}, c.defaultNo);
        ASSERT_TRUE(closer.Handled());
        EXPECT_EQ(answer, c.answer) << int(c.end);
        EXPECT_EQ(seen.text, u"パスワードを削除してよろしいですか？"_s);
        EXPECT_EQ(seen.title, u"ルミヴェイン"_s);
        EXPECT_EQ(seen.icon, QMessageBox::Warning);
        EXPECT_EQ(seen.buttons, QMessageBox::Yes | QMessageBox::No);
        EXPECT_EQ(seen.defaultButton, c.defaultNo ? QMessageBox::No : QMessageBox::Yes);
    }
}

// With a Cancel button present, closing the window and pressing Escape both answer Cancel instead
// of No.
TEST(QtUiPortTest, YesNoCancelQuestions) {
    const struct {
        EEnd end;
        CUiPort::EAnswer answer;
    } cases[] = {
        {EEnd::Yes, CUiPort::EAnswer::Yes},       {EEnd::No, CUiPort::EAnswer::No},
        {EEnd::Cancel, CUiPort::EAnswer::Cancel}, {EEnd::Close, CUiPort::EAnswer::Cancel},
        {EEnd::Escape, CUiPort::EAnswer::Cancel},
    };
    CQtUiPort port;
    for (const auto& c : cases) {
        SBox seen;
        CNextModal<QMessageBox> closer([&](QMessageBox* box) {
            seen = Describe(box);
            End(box, c.end);
        });
        // The three numbers are formatted into the message, which also has a line break.
        const CUiPort::EAnswer answer = port.AskYesNoCancel(StrId::AskSkipBrokenFile, {2024, 2, 29});
        ASSERT_TRUE(closer.Handled());
        EXPECT_EQ(answer, c.answer) << int(c.end);
        EXPECT_EQ(seen.text,
                  u"破損したファイルがあります(2024年2月29日)\nスキップしてよろしいですか？"_s);
        EXPECT_EQ(seen.buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        EXPECT_EQ(seen.icon, QMessageBox::Warning);
    }
}

// Every end other than OK, including Close and Escape, answers Cancel.
TEST(QtUiPortTest, OkCancelQuestions) {
    const struct {
        EEnd end;
        CUiPort::EAnswer answer;
    } cases[] = {
        {EEnd::Ok, CUiPort::EAnswer::Ok},
        {EEnd::Cancel, CUiPort::EAnswer::Cancel},
        {EEnd::Close, CUiPort::EAnswer::Cancel},
        {EEnd::Escape, CUiPort::EAnswer::Cancel},
    };
    CQtUiPort port;
    for (const auto& c : cases) {
        SBox seen;
        QStringList captions;
        CNextModal<QMessageBox> closer([&](QMessageBox* box) {
            seen = Describe(box);
            // The captions are read inside the callback, before End closes the box.
            for (QAbstractButton* b : box->buttons()) captions << b->text();
            End(box, c.end);
        });
        const CUiPort::EAnswer answer = port.AskOkCancel(StrId::AskReplaceEntry, {});
        ASSERT_TRUE(closer.Handled());
        EXPECT_EQ(answer, c.answer) << int(c.end);
        EXPECT_EQ(seen.text, u"この日の日記は既に存在します。\n置き換えてよろしいですか？"_s);
        EXPECT_EQ(seen.icon, QMessageBox::Warning);
        EXPECT_EQ(seen.buttons, QMessageBox::Ok | QMessageBox::Cancel);
        EXPECT_EQ(seen.defaultButton, QMessageBox::Ok);
        // Sorting makes the check independent of the order in which the box lays out its buttons.
        captions.sort();
        EXPECT_EQ(captions, (QStringList{u"OK"_s, u"キャンセル"_s}));
    }
}

// The function given to the port supplies the parent, and the box is created as a child of that
// widget.
TEST(QtUiPortTest, BoxesBelongToTheOwner) {
    QWidget owner;
    owner.show();
    CQtUiPort port([&owner] { return &owner; });
    SBox seen;
    CNextModal<QMessageBox> closer([&](QMessageBox* box) {
        seen = Describe(box);
        End(box, EEnd::Ok);
    });
    port.ShowMessage(StrId::Aborted, {}, CUiPort::EIcon::Information);
    ASSERT_TRUE(closer.Handled());
    EXPECT_EQ(seen.parent, &owner);
}

// An empty entry with OK is an empty string rather than no answer, and Cancel gives no answer even
// after the right text has been typed.
TEST(QtUiPortTest, PasswordPrompt) {
    const struct {
        const char* typed;
        bool ok;
        std::optional<QString> answer;
    } cases[] = {
        {"Secret", true, u"Secret"_s},
        {"", true, QString()},
        {"abcdefghijkl", true, u"abcdefghij"_s},  // the box takes 10 characters
        {"Secret", false, std::nullopt},
    };
    CQtUiPort port;
    for (const auto& c : cases) {
        QString label;
        QLineEdit::EchoMode echo = QLineEdit::Normal;
        CNextModal<QDialog> closer([&](QDialog* dlg) {
            for (QLabel* l : dlg->findChildren<QLabel*>()) label += l->text();
            auto* edit = FindControl<QLineEdit>(dlg, CtrlId::Password::Password);
            // Rejecting the dialog when the edit is missing lets the port's modal loop end, so the
            // test fails on its checks rather than waiting forever.
            if (!edit) {
                dlg->reject();
                return;
            }
            echo = edit->echoMode();
            // keyClicks types one key at a time, so the edit's length limit cuts off extra
            // characters as it would for a user.
            QTest::keyClicks(edit, QString::fromLatin1(c.typed));
            FindControl<QPushButton>(dlg, c.ok ? CtrlId::Password::Ok : CtrlId::Password::Cancel)->click();
        });
        const std::optional<QString> answer = port.AskPassword(StrId::MergeSourcePassword, u"Secret"_s);
        ASSERT_TRUE(closer.Handled());
        EXPECT_EQ(answer, c.answer) << c.typed << c.ok;
        // All label texts joined must equal the prompt, so the dialog shows no other label text.
        EXPECT_EQ(label, CStringTable::Text(StrId::MergeSourcePassword));
        EXPECT_EQ(echo, QLineEdit::Password);
    }
}

TEST(QtUiPortTest, ProgressWindowThroughThePort) {
    QWidget owner;
    owner.show();
    CQtUiPort port([&owner] { return &owner; });
    // ProgressPump answers false to go on and true once the operation is cancelled.
    EXPECT_FALSE(port.ProgressPump(10));  // nothing open: go on

    port.ProgressOpen(StrId::BackingUp);
    CProgressWnd* wnd = port.Progress();
    ASSERT_NE(wnd, nullptr);
    EXPECT_EQ(wnd->windowTitle(), u"バックアップ中です"_s);
    // The window is parented to the widget that the owner function returns.
    EXPECT_EQ(wnd->parentWidget(), &owner);
    EXPECT_TRUE(wnd->isVisible());

    EXPECT_FALSE(port.ProgressPump(40));
    EXPECT_EQ(wnd->Bar()->value(), 40);

    QPushButton* cancel = wnd->CancelButton();
    const QPointF at = QRectF(cancel->rect()).center();
    // The click is posted, not sent, so it reaches the button only while ProgressPump processes
    // events; this shows that the pump lets the window's own input through.
    QCoreApplication::postEvent(
        cancel, new QMouseEvent(QEvent::MouseButtonPress, at, cancel->mapToGlobal(at),
                                Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(
        cancel, new QMouseEvent(QEvent::MouseButtonRelease, at, cancel->mapToGlobal(at),
                                Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
    // The click posted above is delivered inside this pump, and the pump answers true for cancel.
    EXPECT_TRUE(port.ProgressPump(50));

    // After closing, the port refers to no window and the owner holds no progress window child.
    port.ProgressClose();
    EXPECT_EQ(port.Progress(), nullptr);
    EXPECT_TRUE(owner.findChildren<CProgressWnd*>().isEmpty());

    // A new operation starts with a fresh window that has not been cancelled.
    port.ProgressOpen(StrId::Compacting);
    ASSERT_NE(port.Progress(), nullptr);
    EXPECT_EQ(port.Progress()->windowTitle(), u"容量最適化中です"_s);
    EXPECT_FALSE(port.ProgressPump(0));
}

// The window is a child of the owner, so it dies with the owner; the port must then report no
// window, and pumping must go on rather than touch the deleted window.
TEST(QtUiPortTest, ProgressWindowDeletedWithItsOwnerIsForgotten) {
    CQtUiPort* port = nullptr;
    {
        QWidget owner;
        port = new CQtUiPort([&owner] { return &owner; });
        port->ProgressOpen(StrId::BackingUp);
        ASSERT_NE(port->Progress(), nullptr);
    }
    EXPECT_EQ(port->Progress(), nullptr);
    // With its window gone, the port pumps as if nothing were open.
    EXPECT_FALSE(port->ProgressPump(10));
    delete port;  // must not delete the window a second time
}

}  // namespace
