/*
 * Implements the lumivane-cli commands. Run strips the tool's own options (--yes, --help, -h) up
 * to a "--". It then finds the command in a table that pairs each syntax with a member handler,
 * checks its options and positional count, and calls the handler. Most handlers open the store
 * through OpenStore, which sets the application key, retries while another process holds the
 * store, and can validate it and clear interrupted work. Results go to m_out through Out, problems
 * go through the terminal UI port, and each handler returns one of the kExit codes. Export,
 * import, search, maintenance and migration are forwarded to classes of their own.
 */
#include "tools/clicommands.h"

#include <termios.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <chrono>
#include <thread>
#include <array>
#include <set>

#include "core/settings/settingsfile.h"
#include "core/richtext/richtext.h"
#include "core/richtext/rtfreader.h"
#include "core/richtext/rtfwriter.h"
#include "core/resources/stringids.h"
#include "core/calendar/checkholiday.h"
#include "core/store/diarystore.h"
#include "core/store/filesystem.h"
#include "core/store/storekey.h"
#include "tools/cliexportimport.h"
#include "tools/clisearch.h"
#include "tools/clipictures.h"
#include "tools/climaintenance.h"
#include "tools/climigration.h"
#include "tools/cliports.h"
#include "tools/cliusage.h"

using namespace StoreFormat;

namespace {

// The most attachments one date holds.
constexpr std::size_t kMaxAttachmentsPerDate = 50;
// Bytes of Shift-JIS a password may have: the header keeps it NUL-terminated.
// The password boxes take at most 10 characters; the header's 11 bytes hold them.
constexpr qsizetype kMaxPasswordCharacters = 10;

// Indexed by record kind number, so its order must follow the kind values. Info counts only kinds
// below this array's size, and Check prints a damaged record's kind through it.
constexpr std::array<const char*, 8> kKindNames = {"free",         "entry",      "plain-text",
                                                   "sticky-note",  "attachment", "rich-text",
                                                   "weather-list", "thumbnail"};

// The face of a body saved from the command line: the Japanese interface font of Windows.
SCharFormat BodyFormat() {
    // Used only by Put, to build the rich text of a body given as plain text when the store is not
    // in plain-text mode.
    SCharFormat format;
    format.family = QStringLiteral("MS UI Gothic");
    format.charset = SCharFormat::kShiftJisCharset;
    return format;
}

QString OnOff(bool on) { return on ? QStringLiteral("on") : QStringLiteral("off"); }

// A field of a tab-separated line: tabs and line breaks would split it.
QString OneLine(QString text) {
    // Every tab and line break becomes a space, so each line of the list output keeps exactly four
    // fields. Example: "a\tb" is printed as "a b".
    for (QChar& c : text)
        if (c == u'\t' || c == u'\n' || c == u'\r') c = u' ';
    return text;
}

// What a command accepts: its positional argument count and its options.
struct SCommandSyntax {
    const char* name;
    int minPositional;
    int maxPositional;  // -1: any number
    QStringList valueOptions;
    QStringList flagOptions;
};

}  // namespace

CCliCommands::CCliCommands(CTerminalUiPort& ui, std::FILE* out, std::FILE* in)
    : m_ui(ui), m_out(out), m_in(in) {}

// Help also parses this text with CCliUsage to find one command's usage, so the layout of each
// command's lines is what per-command help shows.
QString CCliCommands::UsageText() {
    return QStringLiteral(
        "usage: lumivane-cli [--yes] COMMAND ARGUMENTS\n"
        "\n"
        "  new STORE                    create an empty store (never over an existing file)\n"
        "  info STORE                   block and record counts, store-wide settings\n"
        "  check STORE [--deep]         print \"valid\", or exit 1 when the store is damaged;\n"
        "                               --deep also unpacks every text and attachment\n"
        "  list STORE [--from KEY] [--to KEY]\n"
        "                               dates with an entry, a text or attachments\n"
        "  cat STORE DATE [--rtf]       title, weather and text of a date (or its RTF)\n"
        "  put STORE DATE [--title T] [--weather W] [--body-file F|-]\n"
        "                               save an entry; what is not given is kept\n"
        "  rm STORE DATE [--attachments] [--sticky]\n"
        "                               delete a date's entry (and attachments, sticky note)\n"
        "  attach STORE DATE FILE...    attach files to a date\n"
        "  extract STORE DATE NUMBER PATH\n"
        "                               save an attachment as file PATH or into folder PATH\n"
        "  passwd STORE                 set the password read from standard input\n"
        "                               (an empty line removes it)\n"
        "  holidays YEAR                the year's holidays from holiday.xml\n"
        "  settings FILE                a settings file deciphered, as INI text\n"
        "  export STORE FOLDER [--utf16|--sjis] [--from KEY] [--to KEY] [--no-bodies]\n"
        "         [--no-attachments]    entries as text files with their attachments\n"
        "  import STORE FOLDER [--utf16|--sjis]\n"
        "                               text files and attachments of a folder\n"
        "  merge STORE SOURCE_FOLDER [--delete-source] [--takeover]\n"
        "                               merge another store (or take it over)\n"
        "  compact STORE                rewrite the store without free space\n"
        "  rebuild STORE                rewrite the store compressing what must be\n"
        "  repair STORE OUT             write what still reads whole of a damaged store\n"
        "                               into the new store OUT and name the lost dates\n"
        "  migrate STORE FOLDER         bring in the data of an older version\n"
        "  rtf2txt FILE|-               the text of an RTF file as the RTF reader reads it\n"
        "  search STORE TEXT [--and T2 | --or T2 | --not T2] [--from KEY] [--to KEY]\n"
        "         [--case] [--width] [--kana]\n"
        "                               the search dialog's list search: date, place, text\n"
        "  year STORE YEAR [--entries-only] [--pictures-only]\n"
        "                               the year's rows, month notes and year note as the\n"
        "                               sidebar shows them\n"
        "  help [COMMAND]               this usage, or one command's usage and exit codes\n"
        "                               (also COMMAND --help)\n"
        "\n"
        "DATE is YYYY-MM-DD, YYYY-MM (month note) or YYYY (year note); KEY is a DATE\n"
        "or eight digits. --yes answers Yes to every question (otherwise No / Cancel).\n"
        "Exit codes: 0 done, 1 failed or damaged store, 2 usage error or cannot open,\n"
        "3 store in use.\n");
}

int CCliCommands::Help(const QString& command) {
    if (command.isEmpty() || command == QLatin1String("help")) {
        Out(UsageText());
        return kExitOk;
    }
    // Per-command help is cut from the parsed usage text. An unknown name goes to Usage and gives
    // the usage exit code.
    const CCliUsage usage = CCliUsage::Parse(UsageText());
    const std::optional<CCliUsage::SEntry> entry = usage.Find(command);
    if (!entry) return Usage(QStringLiteral("unknown command \"%1\"").arg(command));
    Out(usage.CommandHelp(*entry));
    return kExitOk;
}

// Prints the problem through the UI port and then the whole usage on standard error, so that
// standard output carries only command results.
int CCliCommands::Usage(const QString& problem) {
    m_ui.Error(problem);
    const QByteArray text = UsageText().toUtf8();
    std::fwrite(text.constData(), 1, std::size_t(text.size()), stderr);
    return kExitUsage;
}

void CCliCommands::Out(const QString& text) { OutBytes(text.toUtf8()); }

// Flushed after each write, so output stays in order with messages written to other streams.
void CCliCommands::OutBytes(const QByteArray& bytes) {
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), m_out);
    std::fflush(m_out);
}

// "-" reads the stream given as input at construction. The result is false when opening fails or
// the read leaves an error. An empty input is still true, with empty bytes.
bool CCliCommands::ReadInput(const QString& path, QByteArray& bytes) {
    QFile f;
    bool opened = false;
    if (path == QLatin1String("-")) {
        opened = f.open(m_in, QIODevice::ReadOnly);
    } else {
        f.setFileName(path);
        opened = f.open(QIODevice::ReadOnly);
    }
    if (!opened) return false;
    bytes = f.readAll();
    return f.error() == QFileDevice::NoError;
}

// ---- Dispatch ------------------------------------------------------------------------

int CCliCommands::Run(const QStringList& rawArgs) {
    // The tool's own options may stand anywhere before a "--". --help with a command asks for
    // that command's help, alone for the whole usage.
    QStringList args;
    // Once a "--" is seen, every later argument is kept as it stands. The "--" itself is kept too,
    // so the option parser below also stops at it.
    bool globalsEnded = false;
    bool helpAsked = false;
    for (const QString& arg : rawArgs) {
        globalsEnded = globalsEnded || arg == QLatin1String("--");
        if (!globalsEnded && (arg == QLatin1String("--help") || arg == QLatin1String("-h")))
            helpAsked = true;
        else if (!globalsEnded && arg == QLatin1String("--yes"))
            m_ui.SetAnswerYes(true);
        else
            args.append(arg);
    }
    // --help alone prints the usage and succeeds. An empty command line is a usage error.
    if (args.isEmpty()) return helpAsked ? Help(QString()) : Usage(QStringLiteral("no command given"));
    // "help" takes at most one command name. Example: "help put" prints put's usage, and "help put
    // cat" is a usage error.
    if (args.first() == QLatin1String("help")) {
        if (args.size() > 2) return Usage(QStringLiteral("wrong number of arguments for help"));
        return Help(args.size() == 2 ? args[1] : QString());
    }

    using Handler = int (CCliCommands::*)(const SArgs&);
    struct SEntry {
        SCommandSyntax syntax;
        Handler handler;
    };
    // This one table drives both the option parsing and the dispatch below. A command's options
    // are accepted only when listed here, and a maxPositional of -1 lets attach take any number of
    // files.
    const std::array<SEntry, 22> commands = {{
        {{"new", 1, 1, {}, {}}, &CCliCommands::New},
        {{"info", 1, 1, {}, {}}, &CCliCommands::Info},
        {{"check", 1, 1, {}, {QStringLiteral("--deep")}}, &CCliCommands::Check},
        {{"list", 1, 1, {QStringLiteral("--from"), QStringLiteral("--to")}, {}},
         &CCliCommands::List},
        {{"cat", 2, 2, {}, {QStringLiteral("--rtf")}}, &CCliCommands::Cat},
        {{"put",
          2,
          2,
          {QStringLiteral("--title"), QStringLiteral("--weather"), QStringLiteral("--body-file")},
          {}},
         &CCliCommands::Put},
        {{"rm", 2, 2, {}, {QStringLiteral("--attachments"), QStringLiteral("--sticky")}},
         &CCliCommands::Remove},
        {{"attach", 3, -1, {}, {}}, &CCliCommands::Attach},
        {{"extract", 4, 4, {}, {}}, &CCliCommands::Extract},
        {{"passwd", 1, 1, {}, {}}, &CCliCommands::Password},
        {{"holidays", 1, 1, {}, {}}, &CCliCommands::Holidays},
        {{"settings", 1, 1, {}, {}}, &CCliCommands::Settings},
        {{"export", 2, 2, {QStringLiteral("--from"), QStringLiteral("--to")},
          {QStringLiteral("--utf16"), QStringLiteral("--sjis"), QStringLiteral("--no-bodies"),
           QStringLiteral("--no-attachments")}},
         &CCliCommands::Export},
        {{"import", 2, 2, {}, {QStringLiteral("--utf16"), QStringLiteral("--sjis")}}, &CCliCommands::Import},
        {{"merge", 2, 2, {}, {QStringLiteral("--delete-source"), QStringLiteral("--takeover")}},
         &CCliCommands::Merge},
        {{"compact", 1, 1, {}, {}}, &CCliCommands::Compact},
        {{"rebuild", 1, 1, {}, {}}, &CCliCommands::Rebuild},
        {{"repair", 2, 2, {}, {}}, &CCliCommands::Repair},
        {{"migrate", 2, 2, {}, {}}, &CCliCommands::Migrate},
        {{"rtf2txt", 1, 1, {}, {}}, &CCliCommands::RtfToText},
        {{"search",
          2,
          2,
          {QStringLiteral("--and"), QStringLiteral("--or"), QStringLiteral("--not"),
           QStringLiteral("--from"), QStringLiteral("--to")},
          {QStringLiteral("--case"), QStringLiteral("--width"), QStringLiteral("--kana")}},
         &CCliCommands::Search},
        {{"year", 2, 2, {}, {QStringLiteral("--entries-only"), QStringLiteral("--pictures-only")}},
         &CCliCommands::Year},
    }};
    const QString name = args.takeFirst();
    const auto it = std::find_if(commands.begin(), commands.end(), [&](const SEntry& e) {
        return name == QLatin1String(e.syntax.name);
    });
    if (it == commands.end()) return Usage(QStringLiteral("unknown command \"%1\"").arg(name));
    // Help is checked only after the lookup, so "put --help" prints put's usage while "nosuch
    // --help" is an unknown-command error.
    if (helpAsked) return Help(name);
    const SCommandSyntax& syntax = it->syntax;

    SArgs parsed;
    bool optionsEnded = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        // Only arguments beginning with "--" are options. A single "-" (standard input for put and
        // rtf2txt) or a negative number stays positional.
        if (optionsEnded || !arg.startsWith(QLatin1String("--"))) {
            parsed.positional.append(arg);
            continue;
        }
        if (arg == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        // Splits at the first '=' only, so "--title=a=b" gives the title "a=b". A flag written
        // with '=', such as "--deep=1", falls through to the not-accepted error.
        const qsizetype eq = arg.indexOf(u'=');
        const QString option = eq < 0 ? arg : arg.left(eq);
        if (syntax.flagOptions.contains(option) && eq < 0) {
            parsed.options.insert(option, QString());
        } else if (syntax.valueOptions.contains(option)) {
            if (eq >= 0) {
                parsed.options.insert(option, arg.mid(eq + 1));
            } else if (i + 1 < args.size()) {
                // The next argument is taken as the value even when it starts with "--". Example:
                // "--title --x" sets the title "--x".
                parsed.options.insert(option, args[++i]);
            } else {
                return Usage(QStringLiteral("%1 needs a value").arg(option));
            }
        } else {
            return Usage(QStringLiteral("%1 does not take the option %2").arg(name, arg));
        }
    }
    // Counted after all options are removed, so options may stand before, between or after the
    // positional arguments.
    const int count = int(parsed.positional.size());
    if (count < syntax.minPositional || (syntax.maxPositional >= 0 && count > syntax.maxPositional))
        return Usage(QStringLiteral("wrong number of arguments for %1").arg(name));
    return (this->*(it->handler))(parsed);
}

// ---- Helpers -------------------------------------------------------------------------

int CCliCommands::OpenStore(CDiaryStore& store, const QString& path, bool readOnly,
                            bool mustBeValid) {
    // Returns a kExit code, which callers pass on unchanged when it is not kExitOk. In order: in
    // use gives 3, any other open failure gives 2, a read-only store opened for writing gives 1,
    // and an invalid store (when validation is asked) gives 1.
    store.SetStoreKey(CStoreKey::Application());
    switch (OpenWaiting(store, path, readOnly)) {
        case CDiaryStore::kOpened:
            break;
        case CDiaryStore::kInUse:
            m_ui.Error(
                QStringLiteral("%1 is in use by another program; close it there first").arg(path));
            return kExitInUse;
        default:
            m_ui.Error(QStringLiteral("cannot open %1").arg(path));
            return kExitUsage;
    }
    // The open can succeed without write access even though writing was asked for. A writing
    // command stops here rather than fail on its first write.
    if (!readOnly && store.IsReadOnly()) {
        m_ui.Error(QStringLiteral("%1 is read-only").arg(path));
        return kExitFailed;
    }
    if (mustBeValid && !store.ValidateStore()) {
        m_ui.Warn(StrId::StoreInvalid);
        return kExitFailed;
    }
    // Interrupted work is cleared only by writing commands on a store that passed validation.
    // Read-only opens leave the file untouched.
    if (mustBeValid && !readOnly) (void)store.ClearInterruptedWork();
    return kExitOk;
}

int CCliCommands::OpenWaiting(CDiaryStore& store, const QString& path, bool readOnly) {
    // Another command's read or write holds the lock only for as long as it works: wait a
    // little for it rather than fail at once.
    constexpr int kTries = 40;
    // One first try plus up to 39 retries 50 ms apart, so a held store is waited for about two
    // seconds at most. Every result other than kInUse returns at once.
    constexpr auto kPause = std::chrono::milliseconds(50);
    int rc = store.OpenStore(path, readOnly);
    for (int i = 1; rc == CDiaryStore::kInUse && i < kTries; ++i) {
        std::this_thread::sleep_for(kPause);
        rc = store.OpenStore(path, readOnly);
    }
    return rc;
}

bool CCliCommands::ParseDate(const QString& text, CDateKey& key) {
    // On failure the usage has already been printed, so callers only return kExitUsage.
    if (CDateKey::Parse(text, key)) return true;
    Usage(QStringLiteral("\"%1\" is not a date (YYYY-MM-DD, YYYY-MM or YYYY)").arg(text));
    return false;
}

bool CCliCommands::ParseBound(const QString& text, QString& keyText) {
    // Eight digits are taken as they stand, so that bounds such as 00000000 and 99999999
    // work; anything else must be a date.
    static const QRegularExpression digits(QStringLiteral("^\\d{8}$"));
    // Any other text must parse as a date, and its key text is then used as the bound that List
    // compares against.
    if (digits.match(text).hasMatch()) {
        keyText = text;
        return true;
    }
    CDateKey key;
    if (!ParseDate(text, key)) return false;
    keyText = key.ToText();
    return true;
}

// ---- Commands ------------------------------------------------------------------------

int CCliCommands::New(const SArgs& a) {
    const QString path = a.positional[0];
    const QFileInfo fi(path);
    // exists() follows links, so a link pointing at nothing reads as absent. isSymLink stops such
    // a link from being created through.
    if (fi.exists() || fi.isSymLink()) {
        m_ui.Error(QStringLiteral("%1 exists already; it is left as it is").arg(path));
        return kExitUsage;
    }
    if (!QDir().mkpath(fi.absolutePath())) {
        m_ui.Error(QStringLiteral("cannot create the folder %1").arg(fi.absolutePath()));
        return kExitUsage;
    }
    CDiaryStore store(&m_ui);
    store.SetStoreKey(CStoreKey::Application());
    // failIfExists still refuses a file that appears after the check above.
    if (!store.CreateStore(path, CDiaryStore::ECreateValues::Normal, /*failIfExists=*/true)) {
        m_ui.Error(QStringLiteral("cannot create %1").arg(path));
        return kExitUsage;
    }
    // Opened without validation, because the new store has no weather list yet.
    if (const int rc = OpenStore(store, path, false, false); rc != kExitOk) return rc;
    // Loading the list writes the default weather names into the new store.
    (void)store.LoadWeatherList();
    // Both the list reading back and the sync must succeed. Otherwise the store is reported as
    // unusable.
    const bool ok = store.ReadWeatherList().has_value() && store.Sync();
    store.CloseStore();
    if (!ok) {
        m_ui.Error(QStringLiteral("cannot write the weather list into %1").arg(path));
        return kExitFailed;
    }
    Out(QStringLiteral("created %1\n").arg(path));
    return kExitOk;
}

int CCliCommands::Info(const SArgs& a) {
    CDiaryStore store(&m_ui);
    if (const int rc = OpenStore(store, a.positional[0], true, true); rc != kExitOk) return rc;
    // One counter per kind name in kKindNames. Free records add their block lengths as well,
    // giving the free-space total.
    std::array<std::uint64_t, 8> counts{};
    std::uint64_t freeBlocks = 0;
    for (const auto& [block, e] : store.Index().Records()) {
        if (e.kind >= counts.size()) continue;  // the store header in block 0
        ++counts[e.kind];
        if (e.kind == kFree) freeBlocks += e.length;
    }
    QString text;
    text += QStringLiteral("blocks: %1\n").arg(store.BlockCount());
    text +=
        QStringLiteral("file size: %1 bytes\n").arg(store.FileSystem().Status(store.Path()).size);
    text += QStringLiteral("records:\n");
    for (std::size_t k = 0; k < counts.size(); ++k)
        text += QStringLiteral("  %1: %2\n").arg(QLatin1String(kKindNames[k])).arg(counts[k]);
    text += QStringLiteral("free blocks: %1\n").arg(freeBlocks);
    // Three states are shown: never chosen, on, or off.
    const QString plainMode = !store.IsPlainTextModeChosen() ? QStringLiteral("never chosen")
                                                             : OnOff(store.GetPlainTextMode());
    text += QStringLiteral("plain-text mode: %1\n").arg(plainMode);
    text += QStringLiteral("password entry without Enter: %1\n")
                .arg(OnOff(store.GetPasswordWithoutEnter()));
    text += QStringLiteral("shrink pictures: %1\n").arg(OnOff(store.GetShrinkPictures()));
    const std::uint32_t side = store.GetMaxPictureSide();
    // A stored zero means the side was never set, so the default value is printed with a note.
    text += side == 0 ? QStringLiteral("largest picture side: %1 (not set)\n")
                            .arg(CDiaryStore::kDefaultMaxPictureSide)
                      : QStringLiteral("largest picture side: %1\n").arg(side);
    // Whether there is a password, never what it is.
    text += store.GetPassword().isEmpty() ? QStringLiteral("password: none\n")
                                          : QStringLiteral("password: set\n");
    Out(text);
    return kExitOk;
}

int CCliCommands::Check(const SArgs& a) {
    CDiaryStore store(&m_ui);
    // Opened read-only and without validation, so that checking never changes the file and Check
    // prints the validation result itself.
    if (const int rc = OpenStore(store, a.positional[0], true, false); rc != kExitOk) return rc;
    if (!store.ValidateStore()) {
        m_ui.Warn(StrId::StoreInvalid);
        return kExitFailed;
    }
    if (a.Has(QStringLiteral("--deep"))) {
        std::vector<std::uint64_t> damaged;
        // VerifyAllData lists the block positions of the records that fail to unpack. Each one is
        // printed with its date key, kind name and block before exiting with 1.
        if (!store.VerifyAllData(&damaged)) {
            QString text;
            for (std::uint64_t pos : damaged) {
                const SIndexEntry* e = store.Index().At(pos);
                text += QStringLiteral("damaged\t%1\t%2\tblock %3\n")
                            .arg(e->key.ToText(), QLatin1String(kKindNames[e->kind]))
                            .arg(pos);
            }
            Out(text);
            m_ui.Warn(StrId::StoreInvalid);
            return kExitFailed;
        }
    }
    Out(QStringLiteral("valid\n"));
    return kExitOk;
}

int CCliCommands::List(const SArgs& a) {
    QString lowest;
    QString highest;
    if (a.Has(QStringLiteral("--from")) && !ParseBound(a.Value(QStringLiteral("--from")), lowest))
        return kExitUsage;
    if (a.Has(QStringLiteral("--to")) && !ParseBound(a.Value(QStringLiteral("--to")), highest))
        return kExitUsage;
    CDiaryStore store(&m_ui);
    if (const int rc = OpenStore(store, a.positional[0], true, true); rc != kExitOk) return rc;
    // The index is in file order; a set of keys puts the dates in key order. A date counts
    // when it has an entry record, a plain text or an attachment.
    std::set<CDateKey> keys;
    for (const auto& [block, e] : store.Index().Records()) {
        if (e.kind != kEntry && e.kind != kPlainText && e.kind != kAttachment) continue;
        if (CDateKey::InRange(e.key.ToText(), lowest, highest)) keys.insert(e.key);
    }
    QString text;
    for (const CDateKey& key : keys) {
        CEntryRecord entry;
        (void)store.ReadEntry(key, &entry);
        // Find gives null when the date has no attachments, and that is printed as 0.
        const auto* attachments = store.Index().Find(kAttachment, key);
        text += key.ToText() + u'\t' + OneLine(entry.title) + u'\t' + OneLine(entry.weather) +
                u'\t' + QString::number(attachments ? attachments->size() : 0) + u'\n';
    }
    Out(text);
    return kExitOk;
}

int CCliCommands::Cat(const SArgs& a) {
    CDateKey key;
    if (!ParseDate(a.positional[1], key)) return kExitUsage;
    CDiaryStore store(&m_ui);
    if (const int rc = OpenStore(store, a.positional[0], true, true); rc != kExitOk) return rc;
    // The stored RTF bytes are printed as they are, without converting them to text. FindRichText
    // tells "no rich text" apart from "present but unreadable".
    if (a.Has(QStringLiteral("--rtf"))) {
        const auto rtf = store.ReadRichText(key);
        if (!rtf) {
            m_ui.Error(store.FindRichText(key) != 0
                           ? QStringLiteral("the rich text of %1 cannot be read").arg(key.Stem())
                           : QStringLiteral("%1 has no rich text").arg(key.Stem()));
            return kExitFailed;
        }
        OutBytes(*rtf);
        return kExitOk;
    }
    CEntryRecord entry;
    // A position of 0 means no entry record, since block 0 holds the store header.
    const std::uint64_t position = store.ReadEntry(key, &entry);
    const auto body = store.ReadPlainText(key);
    if (!body && store.FindRecord(kPlainText, key) != 0) {
        // Printing the entry without its body would pass for the whole entry.
        m_ui.Error(QStringLiteral("the text of %1 cannot be read").arg(key.Stem()));
        return kExitFailed;
    }
    // The command fails only when neither an entry record nor a readable text exists. A text-only
    // date still prints, with an empty title and weather.
    if (position == 0 && !body) {
        m_ui.Error(QStringLiteral("%1 has no entry").arg(key.Stem()));
        return kExitFailed;
    }
    Out(QStringLiteral("TITLE:") + entry.title + QStringLiteral("\nWEATHER:") + entry.weather +
        QStringLiteral("\n\n") + body.value_or(QString()));
    return kExitOk;
}

int CCliCommands::Put(const SArgs& a) {
    CDateKey key;
    if (!ParseDate(a.positional[1], key)) return kExitUsage;
    std::optional<QString> newBody;
    if (a.Has(QStringLiteral("--body-file"))) {
        const QString source = a.Value(QStringLiteral("--body-file"));
        QByteArray bytes;
        if (!ReadInput(source, bytes)) {
            m_ui.Error(QStringLiteral("cannot read %1").arg(source));
            return kExitFailed;
        }
        // Dropped so that the byte order mark does not begin the saved body.
        if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);  // a UTF-8 byte order mark
        // Bytes that are not valid UTF-8 are decoded by Qt into replacement characters instead of
        // being rejected.
        newBody = QString::fromUtf8(bytes);
    }
    CDiaryStore store(&m_ui);
    if (const int rc = OpenStore(store, a.positional[0], false, true); rc != kExitOk) return rc;

    // As a document save: start from what the date has and replace only what was given.
    SEntryContent content;
    (void)store.ReadEntry(key, &content.entry);
    if (a.Has(QStringLiteral("--title"))) content.entry.title = a.Value(QStringLiteral("--title"));
    if (a.Has(QStringLiteral("--weather")))
        content.entry.weather = a.Value(QStringLiteral("--weather"));
    std::optional<QByteArray> oldRichText;
    if (newBody) {
        content.plainText = *newBody;
    } else {
        // A body that exists but cannot be read must not be replaced by an empty one.
        const auto oldBody = store.ReadPlainText(key);
        // The old rich text is read only when no new body is given. A new body always gets fresh
        // rich text built from its plain text.
        oldRichText = store.ReadRichText(key);
        const bool lostBody = !oldBody && store.FindRecord(kPlainText, key) != 0;
        const bool lostRich = !oldRichText && store.FindRichText(key) != 0;
        if (lostBody || lostRich) {
            m_ui.Error(
                QStringLiteral("the text of %1 cannot be read; nothing saved").arg(key.Stem()));
            return kExitFailed;
        }
        content.plainText = oldBody.value_or(QString());
    }
    // In plain-text mode no rich text is set. Example: "put --title T" in rich mode keeps the old
    // body and its stored RTF, and changes only the title.
    if (!store.GetPlainTextMode()) {
        // The body's formatting stays when the body was not given.
        content.richText =
            oldRichText ? *oldRichText
                        : CRtfWriter::Write(CRichText::FromPlainText(content.plainText, BodyFormat()));
    }
    // A failed sync counts as a failed save, even when SaveEntry succeeded.
    if (!store.SaveEntry(key, content) || !store.Sync()) {
        m_ui.Error(QStringLiteral("saving %1 failed").arg(key.Stem()));
        return kExitFailed;
    }
    return kExitOk;
}

int CCliCommands::RtfToText(const SArgs& a) {
    const QString source = a.positional[0];
    QByteArray bytes;
    if (!ReadInput(source, bytes)) {
        m_ui.Error(QStringLiteral("cannot read %1").arg(source));
        return kExitFailed;
    }
    // Uses the same RTF reader as the program. Input it cannot read fails with exit 1 rather than
    // printing partial text.
    const std::optional<CRichText> text = CRtfReader::Read(bytes);
    if (!text) {
        m_ui.Error(QStringLiteral("%1 is not an RTF document that can be read").arg(source));
        return kExitFailed;
    }
    Out(text->PlainText());
    return kExitOk;
}

int CCliCommands::Remove(const SArgs& a) {
    CDateKey key;
    if (!ParseDate(a.positional[1], key)) return kExitUsage;
    CDiaryStore store(&m_ui);
    if (const int rc = OpenStore(store, a.positional[0], false, true); rc != kExitOk) return rc;
    // Without the two flags, only the entry is deleted, and the date's attachments and sticky note
    // are kept.
    if (!store.DeleteDay(key, a.Has(QStringLiteral("--attachments")),
                         a.Has(QStringLiteral("--sticky"))) ||
        !store.Sync()) {
        m_ui.Error(QStringLiteral("deleting %1 failed").arg(key.Stem()));
        return kExitFailed;
    }
    return kExitOk;
}

int CCliCommands::Attach(const SArgs& a) {
    CDateKey key;
    if (!ParseDate(a.positional[1], key)) return kExitUsage;
    CDiaryStore store(&m_ui);
    CCliPictures pictures(&m_ui);
    // The picture support is loaded and installed before the store opens. If loading fails, the
    // command ends without opening the store.
    if (!pictures.Load(m_ui)) return kExitFailed;
    pictures.InstallOn(store);
    if (const int rc = OpenStore(store, a.positional[0], false, true); rc != kExitOk) return rc;
    bool allOk = true;
    for (const QString& file : a.positional.mid(2)) {
        // The list is read again for each file, so the limit and the numbering include files added
        // earlier in this run. Once 50 are present, the remaining files are not attached and the
        // exit code is 1.
        const std::vector<CAttachmentHeader> present = store.ListAttachments(key);
        if (present.size() >= kMaxAttachmentsPerDate) {
            m_ui.Warn(StrId::TooManyAttachments);
            allOk = false;
            break;
        }
        // The new number is one above the highest present, so gaps left by deleted attachments are
        // not reused. Example: with numbers 1 and 3 present, the next file gets 4.
        std::uint32_t number = 0;
        for (const CAttachmentHeader& h : present) number = std::max(number, h.number);
        ++number;
        SAttachmentInfo info;
        // A file that fails is reported and skipped, and the later files are still attached.
        if (!store.AddAttachment(file, key, number, &info)) {
            m_ui.Error(QStringLiteral("attaching %1 failed").arg(file));
            allOk = false;
            continue;
        }
        Out(QStringLiteral("%1\t%2\n").arg(number).arg(info.name));
    }
    // One sync after all files. A failed sync turns the exit code to 1 even if every file was
    // attached.
    if (!store.Sync()) allOk = false;
    return allOk ? kExitOk : kExitFailed;
}

int CCliCommands::Extract(const SArgs& a) {
    CDateKey key;
    if (!ParseDate(a.positional[1], key)) return kExitUsage;
    bool isNumber = false;
    const std::uint32_t number = a.positional[2].toUInt(&isNumber);
    // toUInt fails for signs, text and overflow, and 0 is refused as well, so only positive
    // numbers reach the store.
    if (!isNumber || number == 0)
        return Usage(QStringLiteral("\"%1\" is not an attachment number").arg(a.positional[2]));
    CDiaryStore store(&m_ui);
    if (const int rc = OpenStore(store, a.positional[0], true, true); rc != kExitOk) return rc;
    // Into an existing folder the store names the file itself, safely and without
    // overwriting an attachment of the same name.
    const QString target = a.positional[3];
    // Whether an existing folder was named is decided here, before the store writes. The path
    // actually written comes back in `written` and is printed.
    const bool intoFolder = QFileInfo(target).isDir();
    QString written;
    if (!store.SaveAttachmentToFile(key, number, target, !intoFolder, &written)) {
        m_ui.Error(
            QStringLiteral("extracting attachment %1 of %2 failed").arg(number).arg(key.Stem()));
        return kExitFailed;
    }
    Out(written + u'\n');
    return kExitOk;
}

int CCliCommands::Password(const SArgs& a) {
    // One line from standard input; nothing at all is not an empty password, so that an
    // empty pipe never removes a password by mistake.
    QFile in;
    if (!in.open(m_in, QIODevice::ReadOnly))
        return Usage(QStringLiteral("cannot read standard input"));
    QByteArray line;
    // Echo is turned off only when standard input is a terminal whose settings can be read. The
    // saved settings are put back right after the line is read. TCSAFLUSH also drops input typed
    // before the prompt.
    const int fd = ::fileno(m_in);
    termios saved{};
    if (::isatty(fd) && ::tcgetattr(fd, &saved) == 0) {
        // Typed at a terminal: ask, and keep the typed characters off the screen.
        m_ui.Error(QStringLiteral("new password (an empty line removes it): "));
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        (void)::tcsetattr(fd, TCSAFLUSH, &quiet);
        line = in.readLine();
        (void)::tcsetattr(fd, TCSAFLUSH, &saved);
    } else {
        line = in.readLine();
    }
    // readLine gives empty bytes only when there is no input at all. A bare line break is kept
    // here and becomes the empty password, which removes the password. Example: "\r\n" chops to
    // "".
    if (line.isEmpty()) return Usage(QStringLiteral("no password line on standard input"));
    while (line.endsWith('\n') || line.endsWith('\r')) line.chop(1);
    const QString password = QString::fromUtf8(line);

    CDiaryStore store(&m_ui);
    if (const int rc = OpenStore(store, a.positional[0], false, true); rc != kExitOk) return rc;
    // The same rule as the program's password boxes, so a password set here can be typed there.
    const bool fits = password.size() <= kMaxPasswordCharacters &&
                      CDiaryStore::IsStorablePassword(password);
    if (!fits || !store.SetPassword(password)) {
        m_ui.Error(
            QStringLiteral("the password must be at most 10 characters that Shift-JIS (CP932) "
                           "can represent, and fit 11 bytes (a double-byte character counts "
                           "as two); the password is unchanged"));
        return kExitFailed;
    }
    if (!store.Sync()) {
        m_ui.Error(QStringLiteral("writing the password failed"));
        return kExitFailed;
    }
    Out(password.isEmpty() ? QStringLiteral("password removed\n")
                           : QStringLiteral("password set\n"));
    return kExitOk;
}

int CCliCommands::Holidays(const SArgs& a) {
    bool ok = false;
    const int year = a.positional[0].toInt(&ok);
    // Years outside 100 to 9999, or text that is not a number, are usage errors rather than
    // failures.
    if (!ok || year < 100 || year > 9999) return Usage(QStringLiteral("\"%1\" is not a year (100-9999)").arg(a.positional[0]));
    CCheckHoliday holidays;
    if (!holidays.LoadHolidayFile()) {
        m_ui.Error(QStringLiteral("cannot read holiday.xml (looked in: %1)")
                       .arg(CCheckHoliday::HolidayFileCandidates().join(QStringLiteral(", "))));
        return kExitFailed;
    }
    for (const QString& line : holidays.FormatYear(year)) Out(line + u'\n');
    return kExitOk;
}

int CCliCommands::Settings(const SArgs& a) {
    // Works on the settings file alone and opens no store. Any read failure gives exit 1.
    const auto text = CSettingsFile::DumpAsIni(a.positional[0]);
    if (!text) {
        m_ui.Error(QStringLiteral("cannot read the settings file %1").arg(a.positional[0]));
        return kExitFailed;
    }
    Out(*text);
    return kExitOk;
}

// The maintenance, export and migration commands live in files of their own.
int CCliCommands::Export(const SArgs& a) { return CCliExportImport::Export(a, m_ui, m_out); }
// Each forwarded command gets the parsed arguments, the UI port and the output stream, and returns
// its own exit code unchanged.
int CCliCommands::Import(const SArgs& a) { return CCliExportImport::Import(a, m_ui, m_out); }
int CCliCommands::Search(const SArgs& a) { return CCliSearch::Search(a, m_ui, m_out); }
int CCliCommands::Merge(const SArgs& a) { return CCliMaintenance::Merge(a, m_ui, m_out); }
int CCliCommands::Compact(const SArgs& a) { return CCliMaintenance::Compact(a, m_ui, m_out); }
int CCliCommands::Rebuild(const SArgs& a) { return CCliMaintenance::Rebuild(a, m_ui, m_out); }
int CCliCommands::Repair(const SArgs& a) { return CCliMaintenance::Repair(a, m_ui, m_out); }
int CCliCommands::Migrate(const SArgs& a) { return CCliMigration::Migrate(a, m_ui, m_out); }
