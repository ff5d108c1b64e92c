// TitleStyles: the eleven title styles of the day menus and the colours of the title colour
// dialog, applied to the entry record of a date.
//
// The styles are commands CmdId::StyleNone ("スタイルなし") to CmdId::Style10 ("スタイル10"), each a
// background and a text colour (COLORREF 0x00BBGGRR); their labels are the captions of those
// commands in the command table. Applying a style writes its colours with the background flag set,
// no blinking and the own-colours flag set (cleared for "スタイルなし") into the date's entry record: the
// record's first block is rewritten in place, or a new empty entry is written when the date has
// none. The dialog's colours start from the entry's own colours, else from the TITLECOL
// defaults of the settings, and are written back with the own-colours flag set.
//
// Contract on failure: a write that fails (or a store opened read-only, or a command that is
// no style) returns false and leaves the entry as it was; nothing is shown from here.
#pragma once

#include <QString>
#include <array>
#include <cstdint>

#include "core/resources/commandids.h"
#include "core/store/entryrecord.h"

class CAppSettings;
class CDateKey;
class CDiaryStore;

namespace TitleStyles {

inline constexpr int kFirstCommand = CmdId::StyleNone;  // "スタイルなし"
inline constexpr int kLastCommand = CmdId::Style10;   // "スタイル10"
inline constexpr int kCount = kLastCommand - kFirstCommand + 1;

// COLORREF of red, green and blue: red in the low byte.
constexpr std::uint32_t Rgb(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    return r | (g << 8) | (b << 16);
}

struct SStyle {
    int command;
    std::uint32_t background;  // 0x00BBGGRR
    std::uint32_t text;        // 0x00BBGGRR
};

// The styles in command order.
const std::array<SStyle, kCount>& Styles();
bool IsStyleCommand(int command);
// The label of a style ("スタイルなし", "スタイル1" ...); empty for any other command.
QString Label(int command);

// The title colours a style writes: its colours, background flag 1, blink 0, own colours for
// every style but "スタイルなし". Default colours for a command that is no style.
STitleColours StyleColours(int command);
// Writes the style's colours into the entry record of `key`.
[[nodiscard]] bool ApplyStyle(CDiaryStore& store, const CDateKey& key, int command);

// The colours the title colour dialog starts from: the entry's when it exists with own
// colours, else the TITLECOL defaults (own colours off).
STitleColours ColoursForDialog(const CDiaryStore& store, const CDateKey& key,
                               const CAppSettings& settings);
// Writes the dialog's colours into the entry record of `key` with the own-colours flag set.
[[nodiscard]] bool WriteDialogColours(CDiaryStore& store, const CDateKey& key,
                                      STitleColours colours);

}  // namespace TitleStyles
