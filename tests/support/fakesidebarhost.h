// What a test's sidebar answers about the state the calendar and the day list paint from:
// an index, the settings, today, the current entry, the blink phase, the store's read-only
// state and the holidays. Each test adds how it records the calls that leave the widget.
#pragma once

#include <QDate>
#include <QString>
#include <map>
#include <optional>

#include "core/settings/appsettings.h"
#include "shell/sidebar/sidebarhost.h"
#include "core/calendar/yearindex.h"

class CFakeSidebarState : public CSidebarHost {
public:
    const CYearIndex& Index() const override { return index; }
    const CAppSettings& Settings() const override { return settings; }
    QDate Today() const override { return today; }
    std::optional<QDate> CurrentEntryDay() const override { return current; }
    bool BlinkPhase() const override { return blinkOn; }
    bool ReadOnly() const override { return readOnly; }
    bool IsHoliday(const QDate& date) const override { return holidays.count(date) != 0; }
    QString HolidayName(const QDate& date) const override {
        const auto it = holidays.find(date);
        return it == holidays.end() ? QString() : it->second;
    }

    CYearIndex index;
    CAppSettings settings;
    QDate today{2024, 3, 20};
    std::optional<QDate> current;
    bool blinkOn = true;
    bool readOnly = false;
    std::map<QDate, QString> holidays;
};
