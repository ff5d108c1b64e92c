// The help menu of a started application: the product and update pages open under the
// product address, and the about box names the program, its version and the address.
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QTimer>

#include "core/resources/commandids.h"
#include "shell/common/commandtable.h"
#include "tests/support/shellfixture.h"
#include "tests/support/webpagerecorder.h"

using namespace Qt::StringLiterals;

namespace {

class HelpCommandsTest : public StartedAppFixture {};

// Both commands must succeed; when pages are configured, the recorder must hold exactly two
// addresses in this order: the product page, then that page's text with "update/4.7.0" appended.
TEST_F(HelpCommandsTest, ProductAndUpdateCommandsOpenTheirPages) {
    CWebPageRecorder recorder;
    auto app = Start();
    CMainFrame& frame = *app->MainFrame();
    ASSERT_TRUE(frame.RunCommand(CmdId::OfficialSite));
    ASSERT_TRUE(frame.RunCommand(CmdId::CheckForUpdates));
    if (CWebPages().HasPages()) {
        CWebPages pages;
        EXPECT_EQ(recorder.opened, (QList<QUrl>{pages.ProductPage(), QUrl(pages.ProductPage().toString() + u"update/4.7.0"_s)}));
    } else {
        // Without configured pages the commands still return true but open nothing.
        EXPECT_TRUE(recorder.opened.isEmpty());
    }
    Finish(app);
}

TEST_F(HelpCommandsTest, AboutBoxNamesTheProgramItsVersionAndTheProductAddress) {
    auto app = Start();
    CMainFrame& frame = *app->MainFrame();
    frame.show();

    struct SShown {
        QString title;
        QStringList texts;
        QStringList clipped;  // labels smaller than their text
        QWidget* parent = nullptr;
    };
    std::optional<SShown> shown;
    // RunCommand for About only returns once the modal dialog closes, so a zero-interval timer
    // inspects the dialog from inside its event loop, records what it shows and accepts it.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        // Ticks that find no visible modal dialog just return, so the timer keeps polling until
        // the box appears.
        if (!dlg || !dlg->isVisible()) return;
        poll.stop();
        SShown s{dlg->windowTitle(), {}, {}, dlg->parentWidget()};
        for (QLabel* label : dlg->findChildren<QLabel*>()) {
            if (!label->isVisible() || label->text().isEmpty()) continue;
            s.texts << label->text();
            // A label counts as clipped when either its width or its height is below its size
            // hint.
            if (label->width() < label->sizeHint().width() || label->height() < label->sizeHint().height())
                s.clipped << label->text();
        }
        shown = s;
        dlg->accept();
    });
    poll.start(0);
    ASSERT_TRUE(frame.RunCommand(CmdId::About));
    ASSERT_TRUE(shown.has_value());

    EXPECT_EQ(shown->title, u"バージョン情報"_s);
    // The box must be parented to the frame itself.
    EXPECT_EQ(shown->parent, &frame);
    const QString all = shown->texts.join(u'\n');
    EXPECT_TRUE(shown->texts.contains(u"ルミヴェイン"_s)) << all.toStdString();
    EXPECT_TRUE(all.contains(u"4.7.0"_s)) << all.toStdString();
    if (CWebPages().HasPages()) {
        EXPECT_TRUE(all.contains(CWebPages::BuiltProductUrl())) << all.toStdString();
    }
    EXPECT_TRUE(shown->clipped.isEmpty()) << shown->clipped.join(u'\n').toStdString();
    Finish(app);
}

}  // namespace
