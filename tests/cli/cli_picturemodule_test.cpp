// lumivane-cli and its picture module: the module is loaded only by the picture commands,
// found beside the tool or below its installation prefix; without it every other command
// works and a picture command fails before it touches the store.
#include <QDir>
#include <QFile>
#include <QImage>

#include "core/store/diarystore.h"
#include "core/store/storekey.h"
#include "testpaths.h"
#include "tests/cli/clifixture.h"
#include "tests/support/picturemaker.h"

namespace {

using cliPictureModule = CliFixture;

// A copy of the built tool at `folder`/bin, and of its module at `moduleFolder` (none when
// empty), as an installation would place them.
QString PlaceTool(const QString& folder, const QString& moduleFolder) {
    const QString bin = QDir(folder).filePath(QStringLiteral("bin"));
    EXPECT_TRUE(QDir().mkpath(bin));
    const QString tool = QDir(bin).filePath(QStringLiteral("lumivane-cli"));
    EXPECT_TRUE(QFile::copy(QStringLiteral(LUMIVANE_CLI_PATH), tool));
    if (!moduleFolder.isEmpty()) {
        EXPECT_TRUE(QDir().mkpath(moduleFolder));
        EXPECT_TRUE(QFile::copy(QStringLiteral(LUMIVANE_CLI_PICTURE_MODULE_PATH),
                                QDir(moduleFolder).filePath(QStringLiteral("lumivane-cli-pictures.so"))));
    }
    return tool;
}

}  // namespace

// Without the module: the commands that need no picture work run as always; attach, import
// and migrate say that the picture support is missing, fail, and leave the store's bytes
// as they were.
TEST_F(cliPictureModule, WithoutTheModuleOnlyThePictureCommandsFail) {
    const QString tool = PlaceTool(PathOf(QStringLiteral("alone")), {});
    const QString store = PathOf(QStringLiteral("LumVan42.dat"));
    ASSERT_EQ(RunCliAt(tool, {QStringLiteral("new"), store}).exitCode, 0);
    const SRun put = RunCliAt(tool, {QStringLiteral("put"), store, QStringLiteral("2024-04-01"),
                                     QStringLiteral("--title"), QStringLiteral("花見"),
                                     QStringLiteral("--body-file"), QStringLiteral("-")},
                              QStringLiteral("川沿いの桜で花見をした").toUtf8());
    ASSERT_EQ(put.exitCode, 0) << put.err.toStdString();
    const SRun search = RunCliAt(tool, {QStringLiteral("search"), store, QStringLiteral("花見")});
    EXPECT_EQ(search.exitCode, 0) << search.err.toStdString();
    EXPECT_EQ(search.OutLines().size(), 2) << search.out.toStdString();  // title and body
    EXPECT_EQ(RunCliAt(tool, {QStringLiteral("check"), store}).Out(), QStringLiteral("valid\n"));
    const QString exported = PathOf(QStringLiteral("export"));
    ASSERT_TRUE(QDir().mkpath(exported));
    EXPECT_EQ(RunCliAt(tool, {QStringLiteral("export"), store, exported, QStringLiteral("--yes")}).exitCode,
              0);

    const QString picture = WriteFile(QStringLiteral("in/photo.png"),
                                      PictureMaker::Encode(PictureMaker::Photo(64, 48), "png"));
    const QString folder = QFileInfo(picture).absolutePath();
    const QByteArray before = ReadFile(store);
    const QStringList commands[] = {
        {QStringLiteral("attach"), store, QStringLiteral("2024-04-01"), picture},
        {QStringLiteral("import"), store, folder},
        {QStringLiteral("migrate"), store, folder},
    };
    for (const QStringList& args : commands) {
        SCOPED_TRACE(args.first().toStdString());
        const SRun r = RunCliAt(tool, args);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.Err().contains(QStringLiteral("lumivane-cli-pictures.so"))) << r.err.toStdString();
        EXPECT_TRUE(r.Out().isEmpty()) << r.out.toStdString();
        EXPECT_EQ(ReadFile(store), before);
    }
}

// The module is found beside the tool (the build folder) and in lib/lumivane below the
// tool's prefix (an installation): a picture attached there gets its thumbnail record.
TEST_F(cliPictureModule, TheModuleIsFoundWhereItIsPlaced) {
    struct SCase {
        const char* name;
        const char* moduleFolder;  // below the case's folder
    };
    const SCase cases[] = {{"beside the tool", "bin"}, {"installed", "lib/lumivane"}};
    const QString picture = WriteFile(QStringLiteral("in/photo.png"),
                                      PictureMaker::Encode(PictureMaker::Photo(64, 48), "png"));
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = PathOf(QString::fromLatin1(c.name));
        const QString tool =
            PlaceTool(folder, QDir(folder).filePath(QString::fromLatin1(c.moduleFolder)));
        const QString store = QDir(folder).filePath(QStringLiteral("LumVan42.dat"));
        ASSERT_EQ(RunCliAt(tool, {QStringLiteral("new"), store}).exitCode, 0);
        const SRun attach = RunCliAt(tool, {QStringLiteral("attach"), store,
                                            QStringLiteral("2024-04-01"), picture});
        ASSERT_EQ(attach.exitCode, 0) << attach.err.toStdString();
        CDiaryStore s;
        s.SetStoreKey(CStoreKey::Application());
        ASSERT_EQ(s.OpenStore(store, true), CDiaryStore::kOpened);
        const std::uint64_t thumb = s.FindThumbnail(CDateKey::Day(2024, 4, 1), 1);
        ASSERT_NE(thumb, 0u);
        EXPECT_FALSE(QImage::fromData(s.ReadThumbnailData(thumb).value_or(QByteArray()), "BMP").isNull());
    }
}
