/*
 * Keeps recent captions oldest to newest, matches them by CDateCaption::WithoutWeekday, and maps
 * slot i to command kFirstCommand + i.
 */
#include "core/state/recentlist.h"

#include "core/calendar/datecaption.h"

void CRecentList::AddRecentEntry(Slots& recent, const QString& caption) {
    if (caption.isEmpty()) return;
    const QString key = CDateCaption::WithoutWeekday(caption);
    for (int i = 0; i < kSlotCount; ++i) {
        // Only the first match is removed: the later slots shift up, so the caption goes back in
        // at the newest used place.
        if (recent[i].isEmpty() || CDateCaption::WithoutWeekday(recent[i]) != key) continue;
        for (int j = i; j + 1 < kSlotCount; ++j) recent[j] = recent[j + 1];
        recent[kSlotCount - 1].clear();
        break;
    }
    for (QString& slot : recent) {
        if (slot.isEmpty()) {
            slot = caption;
            return;
        }
    }
    // All slots are full here: A..H with a new X gives B..H,X.
    for (int j = 0; j + 1 < kSlotCount; ++j) recent[j] = recent[j + 1];
    recent[kSlotCount - 1] = caption;
}

std::vector<CRecentList::SItem> CRecentList::MenuItems(const Slots& recent) {
    std::vector<SItem> items;
    // Walking from the last slot down puts the newest caption first.
    for (int i = kSlotCount - 1; i >= 0; --i)
        if (!recent[i].isEmpty()) items.push_back({kFirstCommand + i, recent[i]});
    return items;
}

std::optional<QString> CRecentList::CaptionOfCommand(const Slots& recent, int command) {
    const int index = command - kFirstCommand;
    if (index < 0 || index >= kSlotCount || recent[index].isEmpty()) return std::nullopt;
    return recent[index];
}
