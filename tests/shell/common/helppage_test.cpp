// Where the program finds its help page: beside the executable (the build tree) first, then
// in the share folder of the prefix it is installed under, wherever that prefix lies (a
// package unpacked into another root, an install with --prefix).
#include "shell/common/helppage.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

void WritePage(const QString& path) {
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<html></html>");
}

TEST(HelpPageTest, BesideTheExecutableFirstThenTheShareFolderOfItsPrefix) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString bin = root.filePath(QStringLiteral("prefix/bin"));
    ASSERT_TRUE(QDir().mkpath(bin));
    const QString beside = root.filePath(QStringLiteral("prefix/bin/help/index.html"));
    const QString shared = root.filePath(QStringLiteral("prefix/share/lumivane/help/index.html"));

    // Nowhere: the place beside the executable, so that the browser names the missing file.
    EXPECT_EQ(FindHelpPage(bin).toStdString(), beside.toStdString());

    WritePage(shared);
    EXPECT_EQ(FindHelpPage(bin).toStdString(), shared.toStdString());

    WritePage(beside);
    EXPECT_EQ(FindHelpPage(bin).toStdString(), beside.toStdString());
}

}  // namespace
