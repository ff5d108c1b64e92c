// Writes the seed inputs of the fuzz corpora with the program's own writers: a small store
// holding one record of every kind, RTF bodies, the shipped holiday rule file's form, the
// default settings, entry files in both encodings, old stores of every version index, and
// a block the converter fills. Run once after a change of a format:
//     fuzz_makeseeds tests/fuzz/corpus
// It writes seed-* files only; the inputs fuzzing found stay as they are.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cstdio>
#include <cstring>

#include "core/calendar/checkholiday.h"
#include "core/maintenance/textentryfile.h"
#include "core/migration/convertchannel.h"
#include "core/richtext/rtfwriter.h"
#include "core/settings/appsettings.h"
#include "core/settings/inifile.h"
#include "core/store/codepage.h"
#include "core/store/diarystore.h"
#include "core/store/storekey.h"
#include "core/store/uiport.h"
#include "tests/core/migration/oldstorebuilder.h"
#include "tests/fuzz/fuzzsupport.h"
#include "tests/fuzz/memoryfilesystem.h"

namespace {

// The corpus folder named on the command line. main sets it before any seed function runs, and
// Write puts every target's subfolder under it.
QString g_root;

// mkpath also creates missing parents and succeeds when the folder already exists. A failed open
// or a short write ends the program with status 1 at the first file that could not be written in
// full, and the seeds written before it stay on disk.
void Write(const QString& target, const QString& name, const QByteArray& bytes) {
    QDir().mkpath(g_root + u'/' + target);
    QFile f(g_root + u'/' + target + u'/' + name);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(f.fileName()));
        std::exit(1);
    }
}

// Plays the part of FUZZ_EXPECT for this tool. When a writer the seeds are made with reports
// failure, it prints the file, line and condition and exits with status 1 instead of aborting.
#define CHECK(x)                                                        \
    do {                                                                \
        if (!(x)) {                                                     \
            std::fprintf(stderr, "%s:%d: failed: %s\n", __FILE__, __LINE__, #x); \
            std::exit(1);                                               \
        }                                                               \
    } while (0)

// One document is shared by the store seed and the RTF seed. It holds a bold, coloured run in a
// named font and a plain run. Its text has braces, a backslash and a tab, which RTF needs escaped.
// After the paragraph break comes a centred paragraph holding a Unicode line separator.
CRichText SampleRichText() {
    SCharFormat plain;
    SCharFormat gothic;
    gothic.family = QStringLiteral("ＭＳ ゴシック");
    gothic.bold = true;
    gothic.colour = 0xC00000;
    CRichText text;
    text.Append(u"今日は{晴れ}\\", gothic);
    text.Append(u" and tab\tend", plain);
    text.NewParagraph();
    text.SetLastAlignment(SParagraph::kCentre);
    text.Append(u"line\u2028break", plain);
    return text;
}

// Writes two store seeds: the image just after creation, and one holding a day entry with both
// bodies, a month entry, a sticky note, the weather list, two attachments, a thumbnail and a free
// record. Both are written deciphered, the form the store target takes as input.
void StoreSeeds() {
    CMemoryFileSystem fs;
    CSilentUiPort ui;
    const QString path = QStringLiteral("/mem/store/lumvan.dat");
    CDiaryStore store(&ui, &fs);
    store.SetStoreKey(CStoreKey::Application());
    CHECK(store.CreateStore(path));
    // CreateStore has just succeeded on this path, so Get holds the image here. The bytes on the
    // memory disk are enciphered, hence the DecipherStore.
    Write(QStringLiteral("store"), QStringLiteral("seed-empty"), Fuzz::DecipherStore(*fs.Get(path)));

    // Records are saved only after the created store has been opened.
    CHECK(store.OpenStore(path) == CDiaryStore::kOpened);
    SEntryContent day;
    day.entry.title = QStringLiteral("晴れの日");
    day.entry.weather = QStringLiteral("晴");
    day.plainText = QStringLiteral("今日は{晴れ}\n二行目");
    // The rich body is the writer's own RTF of the sample, so the store seed carries RTF in
    // exactly the form the writer produces.
    day.richText = CRtfWriter::Write(SampleRichText());
    CHECK(store.SaveEntry(CDateKey::Day(2024, 2, 29), day));
    SEntryContent month;
    month.entry.title = QStringLiteral("month note");
    month.plainText = QStringLiteral("only plain text");
    CHECK(store.SaveEntry(CDateKey::Month(2024, 3), month));
    CStickyNoteRecord note;
    note.fontFace = QStringLiteral("Meiryo");
    note.fontHeight = 16;
    note.text = QStringLiteral("付箋");
    note.position = 5000;
    CHECK(store.WriteStickyNote(CDateKey::Day(2024, 2, 29), note));
    CHECK(store.WriteWeatherList(CDiaryStore::DefaultWeatherList()));
    // The source file is put on the same memory file system the store was built with, so
    // AddAttachment can find it. Twenty repeats of the 15-byte line make a 300-byte file.
    fs.Put(QStringLiteral("/mem/files/memo.txt"), QByteArray("attached text\r\n").repeated(20));
    CHECK(store.AddAttachment(QStringLiteral("/mem/files/memo.txt"), CDateKey::Day(2024, 2, 29), 1));
    fs.Put(QStringLiteral("/mem/files/archive.zip"), QByteArray("PK\x03\x04 stored as it is", 22));
    // Same date as the first attachment but with 2 in place of 1 as the last argument, so the seed
    // holds two attachment records under one day.
    CHECK(store.AddAttachment(QStringLiteral("/mem/files/archive.zip"), CDateKey::Day(2024, 2, 29), 2));
    // Uses the first attachment's file name, date and 1, and bytes that are not a real image.
    CHECK(store.AddThumbnailData(QByteArray("BM thumbnail"), QStringLiteral("memo.txt"),
                                 CDateKey::Day(2024, 2, 29), 1));
    // A free record left by a second save of the month note.
    month.plainText = QStringLiteral("saved again");
    CHECK(store.SaveEntry(CDateKey::Month(2024, 3), month));
    // The store's own check runs before anything is written, so a seed it rejects never reaches
    // the corpus.
    CHECK(store.ValidateStore());
    // The image is taken after CloseStore, so whatever the store writes while closing is in the
    // seed.
    store.CloseStore();
    Write(QStringLiteral("store"), QStringLiteral("seed-every-kind"), Fuzz::DecipherStore(*fs.Get(path)));
}

void RichTextSeeds() {
    Write(QStringLiteral("richtext"), QStringLiteral("seed-written"), CRtfWriter::Write(SampleRichText()));
    Write(QStringLiteral("richtext"), QStringLiteral("seed-wordpad"),
          "{\\rtf1\\ansi\\ansicpg932\\deff0{\\fonttbl{\\f0\\fnil\\fcharset128 \\'82\\'6c\\'82\\'72 "
          "\\'96\\'be\\'92\\'a9;}{\\f1\\fswiss\\fcharset0 Arial;}}{\\colortbl ;\\red255\\green0\\blue0;}"
          "{\\*\\generator Msftedit 5.41.21.2510;}\\viewkind4\\uc1\\pard\\lang1041\\f0\\fs20 "
          "\\'93\\'fa\\'8b\\'4c\\cf1\\b bold\\b0\\i italic\\i0\\ul u\\ulnone\\strike s\\strike0"
          "\\par\\qr\\f1 \\u26085?\\tab\\line{\\v hidden}{\\pict\\wmetafile8 0102}\\emdash\\par}");
}

void HolidaySeeds() {
    // The path is fixed at build time by the source-folder macro, so the tool must run where that
    // tree still exists. CHECK stops it otherwise.
    QFile shipped(QStringLiteral(LUMIVANE_SOURCE_DIR "/core/calendar/holiday.xml"));
    CHECK(shipped.open(QIODevice::ReadOnly));
    Write(QStringLiteral("holiday"), QStringLiteral("seed-shipped"), shipped.readAll());
    // One rule for each kind value from 1 to 4. They differ in which of toYear, month, day and
    // week they carry.
    Write(QStringLiteral("holiday"), QStringLiteral("seed-every-kind"),
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<holidays>\n"
          "<holiday><kind>1</kind><fromYear>1948</fromYear><toYear>9999</toYear><month>1</month><day>1</day>"
          "<name>元日</name></holiday>\n"
          "<holiday><kind>2</kind><fromYear>2000</fromYear><month>1</month><week>2</week>"
          "<name>成人の日</name></holiday>\n"
          "<holiday><kind>3</kind><fromYear>1949</fromYear><name>春分の日</name></holiday>\n"
          "<holiday><kind>4</kind><fromYear>1948</fromYear><name>秋分の日</name></holiday>\n"
          "</holidays>\n");
}

void SettingsSeeds() {
    CIniFile ini;
    CAppSettings::Defaults().WriteTo(ini);
    Write(QStringLiteral("settings"), QStringLiteral("seed-defaults"), ini.ToAnsi());
    // Covers a comment line, CRLF, LF and bare CR line ends, and spaces around key and value. It
    // also has two section names that differ only in case, a line without '=', an unknown section,
    // and -2147483649, one below the smallest 32-bit int.
    Write(QStringLiteral("settings"), QStringLiteral("seed-hand"),
          "; comment\r\n[Main]\r\n Width = 1024 \r\nTitle=日記\n[main]\rWidth=1\r\nnot a key\r\n"
          "[UNKNOWN]\r\nKEY=-2147483649\r\n");
}

// The day seeds hold the same content in both encodings. The month seed has an empty title and
// weather. The import target decodes every input both ways, so each seed runs through both
// decoders.
void ImportTextSeeds() {
    using EEncoding = CTextEntryFile::EEncoding;
    const CDateKey day = CDateKey::Day(2024, 2, 29);
    const QString body = QStringLiteral("本文の一行目\r\n二行目\ttab\r\n");
    Write(QStringLiteral("importtext"), QStringLiteral("seed-day-cp932"),
          CTextEntryFile::Encode(day, QStringLiteral("題名"), QStringLiteral("晴"), body,
                                 EEncoding::MultiByte));
    Write(QStringLiteral("importtext"), QStringLiteral("seed-day-utf16"),
          CTextEntryFile::Encode(day, QStringLiteral("題名"), QStringLiteral("晴"), body,
                                 EEncoding::Utf16));
    Write(QStringLiteral("importtext"), QStringLiteral("seed-month-cp932"),
          CTextEntryFile::Encode(CDateKey::Month(2024, 3), QString(), QString(), body,
                                 EEncoding::MultiByte));
}

// Writes one seed per version index from 4 to 10. Each image holds an entry, a one-block entry for
// the next day, a plain-text body, a sticky note and an attachment, built by the old-store builder
// for that version.
void OldStoreSeeds() {
    using B = COldStoreBuilder;
    const CDateKey day = CDateKey::Day(2003, 4, 5);
    for (int version = 4; version <= 10; ++version) {
        B store;
        store.Append(B::Entry(version, day, QStringLiteral("古い日記"), QStringLiteral("雨"), 3,
                              {0x0000FF, 1, 0xFFFFFF, 0}));
        store.Append(B::Entry(version, CDateKey::Day(2003, 4, 6), QStringLiteral("one block"),
                              QString(), 1, {}, /*oneBlock=*/true));
        store.Append(B::PlainText(version, day, QStringLiteral("本文 body text")));
        B::SNote note;
        note.text = QStringLiteral("付箋");
        note.face = QStringLiteral("MS Gothic");
        note.height = 12;
        note.position = 300;
        store.Append(B::StickyNote(version, day, note));
        store.Append(B::Attachment(version, day, 1, QStringLiteral("添付.txt"), "attached"));
        // The leading byte is what the oldstore target turns back into the version with 4 +
        // data[0] % 7. For version 10 it writes 6, and 4 + 6 % 7 gives 10 again. Plain() is the
        // deciphered image that the target enciphers itself.
        QByteArray input(1, char(version - 4));
        input.append(store.Plain());
        Write(QStringLiteral("oldstore"), QStringLiteral("seed-version-%1").arg(version),
              input);
    }
}

void ConvertChannelSeeds() {
    // The block starts all zero, and that zero fill is what ends each string shorter than its
    // field.
    QByteArray block(qsizetype(CConvertChannel::kBlockSize), '\0');
    auto* b = reinterpret_cast<std::uint8_t*>(block.data());
    StoreFormat::Put32(b + CConvertChannel::kProgressOffset, 150);
    const QByteArray message = CCodePage::ToAnsi(QStringLiteral("変換中です: LumVan.dat"));
    std::memcpy(b + CConvertChannel::kMessageOffset, message.constData(), std::size_t(message.size()));
    const QByteArray password = CCodePage::ToAnsi(QStringLiteral("ぱすわーど"));
    // The password is cut to kPasswordBytes so it cannot run past its field.
    std::memcpy(b + CConvertChannel::kPasswordOffset, password.constData(),
                std::size_t(std::min<qsizetype>(password.size(), CConvertChannel::kPasswordBytes)));
    Write(QStringLiteral("convertchannel"), QStringLiteral("seed-message"), block);
    // A converter that fills every field to its end without a terminator.
    Write(QStringLiteral("convertchannel"), QStringLiteral("seed-full"),
          QByteArray(qsizetype(CConvertChannel::kBlockSize), '\x82'));
}

}  // namespace

// The replay program's entry point is not linked here.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t*, std::size_t) { return 0; }

// Takes exactly one argument, the corpus folder, and exits with status 2 otherwise. The seed
// functions run in a fixed order, each writing its own target subfolders, and the first failure
// exits with status 1.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s CORPUS-FOLDER\n", argv[0]);
        return 2;
    }
    // fromLocal8Bit decodes the argument in the local encoding, so a folder name outside ASCII
    // keeps its form.
    g_root = QString::fromLocal8Bit(argv[1]);
    StoreSeeds();
    RichTextSeeds();
    HolidaySeeds();
    SettingsSeeds();
    ImportTextSeeds();
    OldStoreSeeds();
    ConvertChannelSeeds();
    std::printf("seeds written to %s\n", argv[1]);
    return 0;
}
