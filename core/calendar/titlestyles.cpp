/*
 * Maps the style commands to fixed colour pairs and writes them, or the title colour dialog's
 * choices, into a date's entry through the diary store. Every table lookup is indexed by command
 * minus kFirstCommand, and IsStyleCommand gates each public function so other commands never reach
 * the table.
 */
#include "core/calendar/titlestyles.h"

#include "core/resources/commandids.h"
#include "core/settings/appsettings.h"
#include "core/resources/stringtable.h"
#include "core/store/diarystore.h"

namespace TitleStyles {

namespace {
constexpr std::uint32_t kBlack = Rgb(0, 0, 0);
constexpr std::uint32_t kWhite = Rgb(255, 255, 255);
}  // namespace

const std::array<SStyle, kCount>& Styles() {
    // Entries must stay in command order from StyleNone to Style10, since StyleColours indexes by
    // command offset; the dark backgrounds pair with white text.
    static constexpr std::array<SStyle, kCount> kStyles = {{
        {CmdId::StyleNone, Rgb(255, 255, 255), kBlack},
        {CmdId::Style1, Rgb(255, 255, 128), kBlack},
        {CmdId::Style2, Rgb(128, 255, 255), kBlack},
        {CmdId::Style3, Rgb(128, 255, 128), kBlack},
        {CmdId::Style4, Rgb(255, 128, 128), kBlack},
        {CmdId::Style5, Rgb(168, 168, 255), kBlack},
        {CmdId::Style6, Rgb(191, 144, 0), kWhite},
        {CmdId::Style7, Rgb(31, 78, 121), kWhite},
        {CmdId::Style8, Rgb(56, 87, 35), kWhite},
        {CmdId::Style9, Rgb(192, 0, 0), kWhite},
        {CmdId::Style10, Rgb(118, 118, 118), kWhite},
    }};
    return kStyles;
}

bool IsStyleCommand(int command) { return command >= kFirstCommand && command <= kLastCommand; }

QString Label(int command) {
    return IsStyleCommand(command) ? CStringTable::CommandCaption(command) : QString();
}

STitleColours StyleColours(int command) {
    STitleColours colours;
    if (!IsStyleCommand(command)) return colours;
    const SStyle& style = Styles()[std::size_t(command - kFirstCommand)];
    colours.text = style.text;
    colours.hasBackground = true;
    colours.background = style.background;
    colours.blink = 0;
    // Only StyleNone clears the own flag, so after applying it the dialog starts from the TITLECOL
    // defaults again.
    colours.own = command != kFirstCommand;
    return colours;
}

bool ApplyStyle(CDiaryStore& store, const CDateKey& key, int command) {
    if (!IsStyleCommand(command)) return false;
    return store.SetEntryColours(key, StyleColours(command));
}

STitleColours ColoursForDialog(const CDiaryStore& store, const CDateKey& key,
                               const CAppSettings& settings) {
    CEntryRecord entry;
    // A missing entry and a found one without own colours both fall back to the settings.
    if (store.ReadEntry(key, &entry) != 0 && entry.colours.own) return entry.colours;
    STitleColours colours;
    colours.text = std::uint32_t(settings.titleColTitleColor32);
    colours.hasBackground = settings.titleColBackColSpec != 0;
    colours.background = std::uint32_t(settings.titleColBackColor);
    // Blink modes are 0 none, 1 text, 2 text and background; anything else means none.
    colours.blink = settings.titleColBlink >= 0 && settings.titleColBlink <= 2
                        ? std::uint8_t(settings.titleColBlink)
                        : 0;
    colours.own = false;
    return colours;
}

bool WriteDialogColours(CDiaryStore& store, const CDateKey& key, STitleColours colours) {
    // The flag is set on the by-value copy, so the caller's colours stay unchanged.
    colours.own = true;
    return store.SetEntryColours(key, colours);
}

}  // namespace TitleStyles
