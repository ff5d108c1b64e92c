// CRecentList: the recently-opened entries of the 開く menu.
//
// Eight slots hold entry captions (the settings keys ETC/RECELTLY_DIARY1..8, which are
// CAppSettings::etcRecentDiary[0..7]). Slot 1 holds the oldest entry and slot 8 the newest;
// an empty text is a free slot. Opening an entry moves its caption to the newest place,
// and the menu lists the captions newest first, each with the command of its slot
// (CmdId::Recent1..CmdId::Recent8), so the menu handler finds the caption again by the command's
// slot.
//
// Contract on failure: nothing here fails. Captions are compared without their weekday
// part, so an entry listed as "2024年01月05日(金)" is the same as "2024年01月05日".
#pragma once

#include <QString>
#include <array>
#include <optional>
#include <vector>

#include "core/resources/commandids.h"

class CRecentList {
public:
    static constexpr int kSlotCount = 8;
    // The command of slot 1; slot n has kFirstCommand + n - 1.
    static constexpr int kFirstCommand = CmdId::Recent1;

    using Slots = std::array<QString, kSlotCount>;

    struct SItem {
        int command;
        QString caption;
    };

    // Makes `caption` the newest entry. When it is already in slot i, slots i+1..8 move up
    // one place and slot 8 becomes free. Then the caption goes into the first free slot;
    // when none is free, slots 2..8 move up one place (slot 1 is dropped) and the caption
    // goes into slot 8. An empty caption changes nothing.
    static void AddRecentEntry(Slots& recent, const QString& caption);

    // One item per used slot, from slot 8 down to slot 1 (newest on top); the command is
    // CmdId::Recent1 for slot 1 to CmdId::Recent8 for slot 8.
    static std::vector<SItem> MenuItems(const Slots& recent);

    // The caption of the slot that `command` stands for; nothing when the command is not
    // one of CmdId::Recent1..CmdId::Recent8 or its slot is free.
    static std::optional<QString> CaptionOfCommand(const Slots& recent, int command);
};
