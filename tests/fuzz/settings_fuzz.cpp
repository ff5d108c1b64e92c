// Fuzz target: the settings file and its INI text.
//
// Input: the deciphered INI text of "setting.dat" (CP932); the target enciphers it with the
// settings key, so the fuzzer mutates the text and not the cipher. The INI text must keep
// its meaning when written out and read again; settings loaded from the file must save
// and load back to the same saved form; the file dump masks what it must and never fails on a loaded file.
#include <QString>

#include "core/settings/appsettings.h"
#include "core/settings/inifile.h"
#include "core/settings/settingsfile.h"
#include "tests/fuzz/fuzzsupport.h"
#include "tests/fuzz/memoryfilesystem.h"

namespace {

// What a settings record writes to the file (keys read only from old versions' files are
// never written, so they take no part).
QString SavedForm(const CAppSettings& settings) {
    CIniFile ini;
    settings.WriteTo(ini);
    return ini.ToText();
}

// The lines on which two saved forms differ, for the report of a finding.
void PrintDifference(const QString& saved, const QString& read) {
    const QStringList a = saved.split(QStringLiteral("\r\n"));
    const QStringList b = read.split(QStringLiteral("\r\n"));
    for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i)
        if (a.value(i) != b.value(i))
            std::fprintf(stderr, "saved: %s\nread:  %s\n", qPrintable(a.value(i)),
                         qPrintable(b.value(i)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray plain = Fuzz::Bytes(data, size);

    // The INI text: once written out, it reads back to the same text.
    const CIniFile ini = CIniFile::FromAnsi(plain);
    const QString text = ini.ToText();
    FUZZ_EXPECT(CIniFile::FromText(text).ToText() == text);
    for (const QString& section : ini.SectionNames())
        for (const QString& key : ini.KeyNames(section)) (void)ini.ReadInt(section, key, 0);

    // The settings file.
    CMemoryFileSystem fs;
    const QString folder = QStringLiteral("/mem/program");
    CSettingsFile file(folder, fs);
    fs.Put(file.DatPath(), CSettingsFile::EncipherSettings(plain));
    CAppSettings settings;
    const CSettingsFile::ELoadResult loaded = file.LoadSettings(settings);
    FUZZ_EXPECT(loaded != CSettingsFile::ELoadResult::NoFile);
    if (loaded == CSettingsFile::ELoadResult::Loaded)
        FUZZ_EXPECT(CSettingsFile::DumpAsIni(file.DatPath(), fs).has_value());

    FUZZ_EXPECT(file.SaveSettings(settings));
    CAppSettings again;
    FUZZ_EXPECT(file.LoadSettings(again) == CSettingsFile::ELoadResult::Loaded);
    // Bytes that are not CP932 read as U+FFFD and are saved as '?': such a file keeps its
    // settings from the second save on; any other file from the first.
    // Each saved form is made once: writing every setting out is most of an input's time.
    const bool lossless = !text.contains(QChar(0xFFFD));
    const QString savedAgain = SavedForm(again);
    if (lossless) {
        const QString savedFirst = SavedForm(settings);
        if (savedAgain != savedFirst) PrintDifference(savedFirst, savedAgain);
        FUZZ_EXPECT(savedAgain == savedFirst);
    }
    FUZZ_EXPECT(file.SaveSettings(again));
    CAppSettings third;
    FUZZ_EXPECT(file.LoadSettings(third) == CSettingsFile::ELoadResult::Loaded);
    const QString savedThird = SavedForm(third);
    if (savedThird != savedAgain) PrintDifference(savedAgain, savedThird);
    FUZZ_EXPECT(savedThird == savedAgain);
    return 0;
}
