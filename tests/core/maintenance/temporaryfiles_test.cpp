// Removing at exit the temporary files made for attachments opened in other programs:
// gone, read-only and stubborn files, and what the retry question decides.
#include <QFile>

#include "core/maintenance/storemaintenance.h"
#include "core/store/filesystemwrapper.h"
#include "tests/core/maintenance/maintenancefixture.h"

namespace {

// Refuses to remove `path` the first `refusals` times it is asked to.
class CStubbornFileSystem : public CFileSystemWrapper {
public:
    CStubbornFileSystem(CFileSystem& real, QString path, int refusals)
        : CFileSystemWrapper(real), m_path(std::move(path)), m_refusals(refusals) {}
    EIoError Remove(const QString& p) override {
        if (p == m_path && m_refusals > 0) {
            --m_refusals;
            return EIoError::InUse;
        }
        return Inner().Remove(p);
    }

private:
    QString m_path;
    int m_refusals;
};

class TemporaryFiles : public MaintenanceFixture {};

TEST_F(TemporaryFiles, DeletesWhatItCanAndAsksAboutTheRest) {
    struct SCase {
        const char* name;
        int refusals;                // times the stubborn file refuses to go
        std::vector<bool> answers;   // to the retry question, in order
        bool stubbornLeft;           // the stubborn file is still there afterwards
        std::vector<QString> asked;  // names the question was asked about
    };
    const SCase cases[] = {
        {"everything goes at once", 0, {}, false, {}},
        {"skipped", 1, {false}, true, {QStringLiteral("開いている.pdf")}},
        {"gone on the second try", 1, {true}, false, {QStringLiteral("開いている.pdf")}},
        {"gone on the third try",
         2,
         {true, true},
         false,
         {QStringLiteral("開いている.pdf"), QStringLiteral("開いている.pdf")}},
        {"skipped after a retry",
         3,
         {true, false},
         true,
         {QStringLiteral("開いている.pdf"), QStringLiteral("開いている.pdf")}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = Folder(QStringLiteral("tmp"));
        const QString plain = QDir(folder).filePath(QStringLiteral("a.txt"));
        const QString readOnly = QDir(folder).filePath(QStringLiteral("photo.jpg"));
        const QString stubborn = QDir(folder).filePath(QStringLiteral("開いている.pdf"));
        const QString gone = QDir(folder).filePath(QStringLiteral("gone.txt"));
        PutFile(plain, "a");
        PutFile(readOnly, "b");
        ASSERT_TRUE(QFile::setPermissions(readOnly, QFileDevice::ReadOwner));
        PutFile(stubborn, "c");
        CStubbornFileSystem sfs(fs, stubborn, c.refusals);
        std::vector<QString> asked;
        std::size_t next = 0;
        const QStringList left = CStoreMaintenance::RemoveTemporaryFiles(
            {plain, gone, stubborn, readOnly}, sfs, [&](const QString& name) {
                asked.push_back(name);
                return next < c.answers.size() ? bool(c.answers[next++]) : false;
            });
        EXPECT_EQ(asked, c.asked);
        EXPECT_FALSE(QFile::exists(plain));
        EXPECT_FALSE(QFile::exists(readOnly));
        EXPECT_EQ(QFile::exists(stubborn), c.stubbornLeft);
        EXPECT_EQ(left, c.stubbornLeft ? QStringList{stubborn} : QStringList{});
        QFile::remove(stubborn);
    }
}

}  // namespace
