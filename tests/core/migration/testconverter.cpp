// A converter for the tests, built only for them: it speaks the converter protocol from
// the converter's side and writes a version-5 store.
//
// Command line: OLD_FILE OUTPUT_STORE. The "old database" is a UTF-8 text file of
// "key=value" lines that says what to do, in this order:
//   hang=1                  sleep for two minutes without looking at anything
//   password=TEXT           the database is protected: ask for TEXT (Pass / Pass2)
//   progress=N,N,...        progress counters, each announced with Prog
//   wait-cancel=1           then wait up to 30 s for Cancel
//   entry=DATE|COLOUR|TITLE|WEATHER|BODY, sticky=DATE|TEXT|FACE|POSITION,
//   attachment=DATE|NUMBER|NAME|DATA
//                           records written into OUTPUT_STORE in the version-5 layouts
//   message=TEXT            a message (Msg), sent last, right before the end
//   exit=N                  the exit code when all went well (default 0)
// Everything it saw goes to OLD_FILE + ".report" as "key=value" lines: its two
// arguments, the channel scope, the mode of the shared block, the password answer and
// whether Cancel came. Exit codes of its own: 3 cancelled, 4 password prompt cancelled,
// 5 password refused, 10 no channel, 11 output store unusable, 12 no answer in time.
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QThread>
#include <cstdio>

#include "core/migration/convertchannel.h"
#include "core/store/diarystore.h"
#include "core/store/storekey.h"
#include "tests/core/migration/oldstorebuilder.h"

namespace {

constexpr int kVersion = 5;
constexpr int kLockMs = 10000;

QFile g_report;

void Report(const QString& key, const QString& value) {
    g_report.write((key + u'=' + value + u'\n').toUtf8());
    g_report.flush();
}

CDateKey DateOf(const QString& text) {
    CDateKey key;
    (void)CDateKey::Parse(text, key);
    return key;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    const QString oldPath = QString::fromLocal8Bit(argv[1]);
    const QString outputPath = QString::fromLocal8Bit(argv[2]);
    g_report.setFileName(oldPath + QStringLiteral(".report"));
    if (!g_report.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 2;
    Report(QStringLiteral("arg1"), oldPath);
    Report(QStringLiteral("arg2"), outputPath);

    QFile script(oldPath);
    if (!script.open(QIODevice::ReadOnly)) return 2;
    QList<QPair<QString, QString>> lines;
    for (const QByteArray& raw : script.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        const qsizetype eq = line.indexOf(u'=');
        if (eq > 0) lines.append({line.left(eq), line.mid(eq + 1)});
    }
    auto value = [&](const QString& key) {
        for (const auto& [k, v] : lines)
            if (k == key) return v;
        return QString();
    };

    if (value(QStringLiteral("hang")) == QLatin1String("1")) {
        QThread::sleep(120);
        return 0;
    }

    const QString scope = qEnvironmentVariable(CConvertChannel::kScopeVariable);
    Report(QStringLiteral("scope"), scope);
    CConvertChannel channel;
    if (!channel.Open(scope)) return 10;
    {
        struct stat st {};
        const QByteArray name =
            CConvertChannel::ObjectName(CConvertChannel::kSharedMemoryName, scope);
        if (::stat((QByteArray("/dev/shm") + name).constData(), &st) == 0)
            Report(QStringLiteral("mode"), QString::number(st.st_mode & 0777, 8));
    }

    if (const QString password = value(QStringLiteral("password")); !password.isEmpty()) {
        if (!channel.Lock(kLockMs)) return 12;
        channel.SetPasswordText(password);
        channel.Unlock();
        if (!channel.Signal(CConvertChannel::EEvent::Password)) return 10;
        if (!channel.Wait(CConvertChannel::EEvent::PasswordAnswer, 60000)) return 12;
        if (!channel.Lock(kLockMs)) return 12;
        const std::int32_t answer = channel.Answer();
        channel.Unlock();
        Report(QStringLiteral("answer"), QString::number(answer));
        if (answer == CConvertChannel::kPasswordCancelled) return 4;
        if (answer != CConvertChannel::kPasswordAccepted) return 5;
    }

    for (const QString& step : value(QStringLiteral("progress")).split(u',', Qt::SkipEmptyParts)) {
        if (!channel.Lock(kLockMs)) return 12;
        channel.SetProgress(step.toInt());
        channel.Unlock();
        if (!channel.Signal(CConvertChannel::EEvent::Progress)) return 10;
        // The next step is announced once the program has taken this one.
        for (int i = 0; i < 5000 && channel.IsSet(CConvertChannel::EEvent::Progress); ++i)
            QThread::msleep(2);
        if (channel.Wait(CConvertChannel::EEvent::Cancel, 0)) {
            Report(QStringLiteral("cancel"), QStringLiteral("1"));
            return 3;
        }
    }
    if (value(QStringLiteral("wait-cancel")) == QLatin1String("1")) {
        if (channel.Wait(CConvertChannel::EEvent::Cancel, 30000)) {
            Report(QStringLiteral("cancel"), QStringLiteral("1"));
            return 3;
        }
        Report(QStringLiteral("cancel"), QStringLiteral("0"));
    }

    CDiaryStore output;
    output.SetStoreKey(CStoreKey::Application());
    // Version-5 attachments keep their names as ANSI text, their data from byte 384.
    output.SetRecordLayout(StoreFormat::ERecordLayout::AnsiAttachmentNames);
    if (output.OpenStore(outputPath) != CDiaryStore::kOpened || !output.ValidateStore()) return 11;
    for (const auto& [key, line] : lines) {
        const QStringList f = line.split(u'|');
        QList<QByteArray> records;
        if (key == QLatin1String("entry") && f.size() == 5) {
            const CDateKey date = DateOf(f[0]);
            records.append(COldStoreBuilder::Entry(kVersion, date, f[2], f[3],
                                                   std::uint8_t(f[1].toInt()), {}));
            records.append(COldStoreBuilder::PlainText(kVersion, date, f[4]));
        } else if (key == QLatin1String("sticky") && f.size() == 4) {
            COldStoreBuilder::SNote note;
            note.text = f[1];
            note.face = f[2];
            note.position = f[3].toUInt();
            records.append(COldStoreBuilder::StickyNote(kVersion, DateOf(f[0]), note));
        } else if (key == QLatin1String("attachment") && f.size() == 4) {
            records.append(COldStoreBuilder::Attachment(kVersion, DateOf(f[0]), f[1].toUInt(), f[2],
                                                        f[3].toUtf8()));
        }
        for (const QByteArray& r : records)
            if (!output.WriteRecord(r)) return 11;
    }
    if (!output.Sync()) return 11;
    output.CloseStore();

    if (const QString message = value(QStringLiteral("message")); !message.isEmpty()) {
        if (!channel.Lock(kLockMs)) return 12;
        channel.SetMessageText(message);
        channel.Unlock();
        if (!channel.Signal(CConvertChannel::EEvent::Message)) return 10;
    }
    Report(QStringLiteral("done"), QStringLiteral("1"));
    return value(QStringLiteral("exit")).toInt();
}
