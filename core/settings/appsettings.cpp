/*
 * Maps every settings key to a member of CAppSettings through one static table, and moves values
 * between that record and a CIniFile. Keys() builds the table once, and ReadFrom and WriteTo both
 * walk it, filtering by each entry's use, so a key added to the table is read and written with no
 * other change. Scaled and ApplyScreenDefaults set the defaults that depend on the screen; they
 * must run before ReadFrom, because reading uses each member's current value as its default. After
 * the table pass, ReadFrom converts the stored font height and, for settings older than 2.02,
 * turns the old title colour number into a colour through kBasicColors.
 */
#include "core/settings/appsettings.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/settings/inifile.h"

// One table entry: the member of a record that holds the key, by an accessor function.
#define LV_INT_KEY(section, name, member, use)                                 \
    SKey {                                                                     \
        section, name, use, [](CAppSettings& s) { return &s.member; }, nullptr \
    }
// Same shape as LV_INT_KEY but fills textRef and leaves intRef null; IsText relies on that null,
// so each entry must come from exactly one of the two macros. The lambdas capture nothing, which
// lets them convert to the plain function pointers SKey stores.
#define LV_TEXT_KEY(section, name, member, use)                                \
    SKey {                                                                     \
        section, name, use, nullptr, [](CAppSettings& s) { return &s.member; } \
    }

// BasicColor uses an old title colour number directly as an index here, so entries must not be
// moved or removed.
const std::array<int, 16> CAppSettings::kBasicColors = {
    0x000000, 0x0000FF, 0xFF0000, 0x00FF00, 0xFFFF00, 0xFF00FF, 0x00FFFF, 0x808080,
    0x404040, 0x000080, 0x800000, 0x008000, 0x808000, 0x800080, 0x008080, 0xFFFFFF,
};

// The vector is a function-local static, built on the first call and shared by every later one.
// Names such as NAME or LOCATION repeat across sections, so an entry is identified by section and
// name together.
const std::vector<CAppSettings::SKey>& CAppSettings::Keys() {
    using enum EKeyUse;
    static const std::vector<SKey> keys = {
        LV_INT_KEY("VERSION", "MAJOR", versionMajor, ReadWrite),
        LV_INT_KEY("VERSION", "MINOR", versionMinor, ReadWrite),

        LV_INT_KEY("WINDOW_POS", "POS_LEFT", windowPosLeft, ReadWrite),
        LV_INT_KEY("WINDOW_POS", "POS_TOP", windowPosTop, ReadWrite),
        LV_INT_KEY("WINDOW_POS", "POS_RIGHT", windowPosRight, ReadWrite),
        LV_INT_KEY("WINDOW_POS", "POS_BOTTOM", windowPosBottom, ReadWrite),
        LV_TEXT_KEY("WINDOW_POS", "WINSTAT", windowPosWinStat, ReadWrite),

        LV_INT_KEY("DAYBAR", "WIDTH", dayBarWidth, ReadWrite),
        LV_INT_KEY("DAYBAR", "VISIBLE", dayBarVisible, ReadWrite),
        LV_INT_KEY("DAYBAR", "EXIST_ONLY", dayBarExistOnly, ReadWrite),
        LV_INT_KEY("DAYBAR", "PICTURE_ONLY", dayBarPictureOnly, ReadWrite),
        LV_INT_KEY("DAYBAR", "LEFT", dayBarLeft, ReadWrite),
        LV_INT_KEY("DAYBAR", "CALENDER_DISP", dayBarCalenderDisp, ReadWrite),
        LV_INT_KEY("DAYBAR", "DISP_THUMBNAIL", dayBarDispThumbnail, ReadWrite),

        LV_INT_KEY("TOOLBAR", "VISIBLE", toolBarVisible, ReadWrite),
        LV_INT_KEY("EDITBAR", "VISIBLE", editBarVisible, ReadWrite),

        LV_TEXT_KEY("FONT", "NAME", fontName, ReadWrite),
        LV_INT_KEY("FONT", "HEIGHT", fontHeight, ReadWrite),
        LV_INT_KEY("FONT", "WIDTH", fontWidth, ReadWrite),
        LV_INT_KEY("FONT", "BOLD", fontBold, ReadWrite),
        LV_INT_KEY("FONT", "ITALIC", fontItalic, ReadWrite),
        LV_INT_KEY("FONT", "UNDERLINE", fontUnderline, ReadWrite),
        LV_INT_KEY("FONT", "STRIKEOUT", fontStrikeOut, ReadWrite),
        LV_INT_KEY("FONT", "COLOR", fontColor, ReadWrite),

        LV_INT_KEY("ETC", "TODAYOPEN", etcTodayOpen, ReadWrite),
        LV_INT_KEY("ETC", "IMEENABLE", etcImeEnable, ReadWrite),
        LV_INT_KEY("ETC", "TODAYRANGE", etcTodayRange, ReadWrite),
        LV_TEXT_KEY("ETC", "ATTACHSAVEFOLDER", etcAttachSaveFolder, ReadWrite),
        LV_TEXT_KEY("ETC", "ATTACHLOADFOLDER", etcAttachLoadFolder, ReadWrite),
        LV_INT_KEY("ETC", "FIRST_FOCUS_TITLE", etcFirstFocusTitle, ReadWrite),
        LV_INT_KEY("ETC", "WEATHER_ENABLE", etcWeatherEnable, ReadWrite),
        LV_INT_KEY("ETC", "ENABLE_SATURDAY_COLOR", etcEnableSaturdayColor, ReadWrite),
        LV_INT_KEY("ETC", "TEXT_IN_SIDEBAR", etcTextInSidebar, ReadWrite),
        LV_TEXT_KEY("ETC", "RECELTLY_DIARY1", etcRecentDiary[0], ReadWrite),
        LV_TEXT_KEY("ETC", "RECELTLY_DIARY2", etcRecentDiary[1], ReadWrite),
        LV_TEXT_KEY("ETC", "RECELTLY_DIARY3", etcRecentDiary[2], ReadWrite),
        LV_TEXT_KEY("ETC", "RECELTLY_DIARY4", etcRecentDiary[3], ReadWrite),
        LV_TEXT_KEY("ETC", "RECELTLY_DIARY5", etcRecentDiary[4], ReadWrite),
        LV_TEXT_KEY("ETC", "RECELTLY_DIARY6", etcRecentDiary[5], ReadWrite),
        LV_TEXT_KEY("ETC", "RECELTLY_DIARY7", etcRecentDiary[6], ReadWrite),
        LV_TEXT_KEY("ETC", "RECELTLY_DIARY8", etcRecentDiary[7], ReadWrite),
        LV_INT_KEY("ETC", "NOUSE_INTERNAL_PICVIEWER", etcNoUseInternalPicViewer, ReadWrite),
        LV_INT_KEY("ETC", "PIC_ALWAYS_MAXDISP", etcPicAlwaysMaxDisp, ReadWrite),
        LV_INT_KEY("ETC", "SEP_BEFORE_LINE", etcSepBeforeLine, WrittenOnly),
        LV_INT_KEY("ETC", "SEP_AFTER_LINE", etcSepAfterLine, WrittenOnly),
        LV_INT_KEY("ETC", "VIEWMODE", etcViewMode, WrittenOnly),
        LV_INT_KEY("ETC", "AUTO_CLOSE", etcAutoClose, WrittenOnly),
        LV_INT_KEY("ETC", "DEFTITLECOLOR", etcDefTitleColor, OldVersion),
        LV_TEXT_KEY("ETC", "NEXT_DONATION_MSG", etcNextDonationMsg, ReadWrite),

        LV_INT_KEY("TAG", "TRANSPARENT", tagTransparent, ReadWrite),
        LV_INT_KEY("TAG", "TRANSPARENT_RATE", tagTransparentRate, ReadWrite),
        LV_INT_KEY("TAG", "TRANSPARENT_SETALL", tagTransparentSetAll, ReadWrite),

        LV_TEXT_KEY("TAGFONT", "NAME", tagFontName, ReadWrite),
        LV_INT_KEY("TAGFONT", "HEIGHT", tagFontHeight, ReadWrite),
        LV_INT_KEY("TAGFONT", "WIDTH", tagFontWidth, ReadWrite),
        LV_INT_KEY("TAGFONT", "BOLD", tagFontBold, ReadWrite),
        LV_INT_KEY("TAGFONT", "ITALIC", tagFontItalic, ReadWrite),
        LV_INT_KEY("TAGFONT", "COLOR", tagFontColor, ReadWrite),
        LV_INT_KEY("TAGFONT", "BKCOLOR", tagFontBkColor, ReadWrite),
        LV_INT_KEY("TAGFONT", "TRANSPARENT_RATE", tagFontTransparentRate, ReadWrite),

        LV_INT_KEY("TAGBLINK", "KIND", tagBlinkKind, ReadWrite),
        LV_INT_KEY("TAGBLINK", "FROM_ENABLE", tagBlinkFromEnable, ReadWrite),
        LV_INT_KEY("TAGBLINK", "FROM_YEAR", tagBlinkFromYear, ReadWrite),
        LV_INT_KEY("TAGBLINK", "FROM_MONTH", tagBlinkFromMonth, ReadWrite),
        LV_INT_KEY("TAGBLINK", "FROM_DAY", tagBlinkFromDay, ReadWrite),
        LV_INT_KEY("TAGBLINK", "TO__ENABLE", tagBlinkToEnable, ReadWrite),
        LV_INT_KEY("TAGBLINK", "TO_YEAR", tagBlinkToYear, ReadWrite),
        LV_INT_KEY("TAGBLINK", "TO_MONTH", tagBlinkToMonth, ReadWrite),
        LV_INT_KEY("TAGBLINK", "TO_DAY", tagBlinkToDay, ReadWrite),

        LV_INT_KEY("TITLECOL", "TITLECOLOR32", titleColTitleColor32, ReadWrite),
        LV_INT_KEY("TITLECOL", "BACKCOL_SPEC", titleColBackColSpec, ReadWrite),
        LV_INT_KEY("TITLECOL", "BACKCOLOR", titleColBackColor, ReadWrite),
        LV_INT_KEY("TITLECOL", "BLINK", titleColBlink, ReadWrite),
        LV_INT_KEY("TITLECOL", "BLINK_INTERVAL", titleColBlinkInterval, ReadWrite),

        LV_INT_KEY("FIND", "DIR", findDir, ReadWrite),
        LV_INT_KEY("FIND", "CASE", findCase, ReadWrite),
        LV_INT_KEY("FIND", "IDENT_WIDECHAR", findIdentWideChar, ReadWrite),
        LV_INT_KEY("FIND", "IDENT_HIRAGANA", findIdentHiragana, ReadWrite),
        LV_INT_KEY("FIND", "AND", findAnd, ReadWrite),
        LV_INT_KEY("FIND", "OR", findOr, ReadWrite),
        LV_INT_KEY("FIND", "AFTER_CLOSE", findAfterClose, ReadWrite),
        LV_INT_KEY("FIND", "CONTAIN", findContain, ReadWrite),
        LV_INT_KEY("FIND", "WINPOS_X", findWinPosX, ReadWrite),
        LV_INT_KEY("FIND", "WINPOS_Y", findWinPosY, ReadWrite),
        LV_TEXT_KEY("FIND", "TEXT", findText, WrittenOnly),
        LV_TEXT_KEY("FIND", "TEXT2", findText2, WrittenOnly),
        LV_INT_KEY("FIND", "OVERDAY", findOverDay, WrittenOnly),

        LV_INT_KEY("FILE", "LOCATION_DEFAULT", fileLocationDefault, ReadWrite),
        LV_TEXT_KEY("FILE", "LOCATION", fileLocation, ReadWrite),
        LV_TEXT_KEY("FILE", "LOCATION_HIST1", fileLocationHist[0], ReadWrite),
        LV_TEXT_KEY("FILE", "LOCATION_HIST2", fileLocationHist[1], ReadWrite),
        LV_TEXT_KEY("FILE", "LOCATION_HIST3", fileLocationHist[2], ReadWrite),
        LV_TEXT_KEY("FILE", "LOCATION_HIST4", fileLocationHist[3], ReadWrite),
        LV_TEXT_KEY("FILE", "LOCATION_HIST5", fileLocationHist[4], ReadWrite),

        LV_INT_KEY("BACKUP", "AUTOBACKUP", backupAutoBackup, ReadWrite),
        LV_INT_KEY("BACKUP", "WEEKDAY", backupWeekday, ReadWrite),
        LV_INT_KEY("BACKUP", "ONCE_DAY", backupOnceDay, ReadWrite),
        LV_INT_KEY("BACKUP", "LOCATION_DEFAULT", backupLocationDefault, ReadWrite),
        LV_TEXT_KEY("BACKUP", "LOCATION", backupLocation, ReadWrite),
        LV_TEXT_KEY("BACKUP", "LOCATION_HIST1", backupLocationHist[0], ReadWrite),
        LV_TEXT_KEY("BACKUP", "LOCATION_HIST2", backupLocationHist[1], ReadWrite),
        LV_TEXT_KEY("BACKUP", "LOCATION_HIST3", backupLocationHist[2], ReadWrite),
        LV_TEXT_KEY("BACKUP", "LOCATION_HIST4", backupLocationHist[3], ReadWrite),
        LV_TEXT_KEY("BACKUP", "LOCATION_HIST5", backupLocationHist[4], ReadWrite),

        LV_INT_KEY("MERGE", "DAIART_DELETE", mergeDaiartDelete, ReadWrite),
        LV_TEXT_KEY("MERGE", "LOCATION", mergeLocation, ReadWrite),
        LV_TEXT_KEY("MERGE", "LOCATION_HIST1", mergeLocationHist[0], ReadWrite),
        LV_TEXT_KEY("MERGE", "LOCATION_HIST2", mergeLocationHist[1], ReadWrite),
        LV_TEXT_KEY("MERGE", "LOCATION_HIST3", mergeLocationHist[2], ReadWrite),
        LV_TEXT_KEY("MERGE", "LOCATION_HIST4", mergeLocationHist[3], ReadWrite),
        LV_TEXT_KEY("MERGE", "LOCATION_HIST5", mergeLocationHist[4], ReadWrite),

        LV_TEXT_KEY("EXPORT", "LOCATION", exportLocation, ReadWrite),
        LV_TEXT_KEY("IMPORT", "LOCATION", importLocation, ReadWrite),
        LV_INT_KEY("IMPORT", "TEXT_KIND", importTextKind, ReadWrite),

        LV_INT_KEY("TAB", "WEEKDAY", tabWeekday, ReadWrite),

        LV_INT_KEY("FLOAT", "TRANSPARENT_RATE", floatTransparentRate, ReadWrite),
        LV_INT_KEY("FLOAT", "POS_LEFT", floatPosLeft, ReadWrite),
        LV_INT_KEY("FLOAT", "POS_TOP", floatPosTop, ReadWrite),
        LV_INT_KEY("FLOAT", "FLOATING", floatFloating, WrittenOnly),

        LV_INT_KEY("MAIN_WINDOW", "COLOR_SPECIFY", mainWindowColorSpecify, ReadWrite),
        LV_INT_KEY("MAIN_WINDOW", "BACK_COLOR", mainWindowBackColor, ReadWrite),

        LV_INT_KEY("EDIT", "SELECTED_COLOR", editSelectedColor, ReadWrite),

        LV_INT_KEY("STYLE", "COLOR", styleColor, ReadWrite),
    };
    return keys;
}

#undef LV_INT_KEY
#undef LV_TEXT_KEY

// The hundredths are computed in 64 bits so that dpi x 100 x size cannot overflow an int. Example:
// size 264 at 144 dpi gives 144 x 100 x 264 / 96 = 39600 hundredths, hence 396; at 96 dpi the size
// comes back unchanged.
int CAppSettings::Scaled(int size, int dpi) {
    // Integer division truncates toward zero, as trunc does.
    const std::int64_t hundredths = std::int64_t(dpi) * 100 * size / 96;
    return static_cast<int>(hundredths / 100);
}

// A negative value is a height in device units: it is multiplied by 0.769, nudged by 0.1,
// truncated to whole points and scaled by ten. Example: -15 gives trunc(0.1 + 11.535) = 11, hence
// 110, the member's default.
int CAppSettings::FontHeightFromStored(int stored, int fallback) {
    if (stored >= 0) return stored;
    const double tenths = std::trunc(0.1 - double(stored) * 0.769) * 10.0;
    // Only very negative inputs, such as values near the int minimum, get here; converting them
    // would exceed the int range, so the caller's fallback is used instead.
    if (tenths > double(std::numeric_limits<int>::max())) return fallback;
    return static_cast<int>(tenths);
}

// Any index outside 0..15, such as -1 or 16, maps to entry 0 instead of reading past the table.
int CAppSettings::BasicColor(int index) {
    if (index < 0 || index >= int(kBasicColors.size())) return kBasicColors[0];
    return kBasicColors[std::size_t(index)];
}

CAppSettings CAppSettings::Defaults(const SScreenMetrics& screen) {
    CAppSettings settings;
    settings.ApplyScreenDefaults(screen);
    return settings;
}

// Example: at 144 dpi on a work area of 0..1920 x 0..1040, the window scales to 1650 x 1200.
// Centred on (960, 520), it spans 135..1785 across, while the top of -80 is raised to 0 and the
// bottom of 1120 is cut to 1040. A window taller than the work area therefore ends up exactly as
// tall as it.
void CAppSettings::ApplyScreenDefaults(const SScreenMetrics& screen) {
    const int width = Scaled(kWindowWidth, screen.dpi);
    const int height = Scaled(kWindowHeight, screen.dpi);
    // Centred on the middle of the work area (which need not start at 0 on a second
    // screen or beside a left task bar), then clipped to it.
    const int centreX = int((std::int64_t(screen.workLeft) + screen.workRight) / 2);
    const int centreY = int((std::int64_t(screen.workTop) + screen.workBottom) / 2);
    // Half the size is subtracted and added separately, so an odd size loses a pixel: a width of
    // 1101 spans 550 either side of the centre.
    windowPosLeft = std::max(centreX - width / 2, screen.workLeft);
    windowPosRight = std::min(centreX + width / 2, screen.workRight);
    windowPosTop = std::max(centreY - height / 2, screen.workTop);
    windowPosBottom = std::min(centreY + height / 2, screen.workBottom);
    dayBarWidth = Scaled(kDayBarWidth, screen.dpi);
}

// A missing section or key, or an empty numeric value, leaves the member as it was on entry.
void CAppSettings::ReadFrom(const CIniFile& ini) {
    // Taken before the loop overwrites fontHeight, so an unconvertible stored height falls back to
    // the value held on entry, not to what the file held.
    const int defaultFontHeight = fontHeight;
    for (const SKey& key : Keys()) {
        if (key.use != EKeyUse::ReadWrite) continue;
        const QString section = QString::fromLatin1(key.section);
        const QString name = QString::fromLatin1(key.name);
        if (key.IsText()) {
            QString& value = *key.textRef(*this);
            value = ini.ReadString(section, name, value);
        } else {
            int& value = *key.intRef(*this);
            value = ini.ReadInt(section, name, value);
        }
    }
    fontHeight = FontHeightFromStored(fontHeight, defaultFontHeight);

    // Settings written before colours were kept as 32-bit values hold the default title
    // colour as a number into the table of basic colours.
    if (Version() < kFirstVersionWithColor32) {
        // Version() uses the VERSION members just read; without those keys they keep their values
        // from entry. Example: MAJOR 2 and MINOR 1 give 201, which is below 202, so the old number
        // is read; 2 and 2 give 202, and the stored TITLECOLOR32 stays.
        etcDefTitleColor = ini.ReadInt(u"ETC", u"DEFTITLECOLOR", etcDefTitleColor);
        // This replaces whatever TITLECOL/TITLECOLOR32 the loop read.
        titleColTitleColor32 = BasicColor(etcDefTitleColor);
    }
}

// ReadWrite and WrittenOnly keys are written in table order. OldVersion is skipped, so an
// ETC/DEFTITLECOLOR line already in ini is left as it stands. The version written is whatever the
// members hold, so StampCurrentVersion must run first for the file to record 4 / 70.
void CAppSettings::WriteTo(CIniFile& ini) const {
    // The accessors only read here.
    CAppSettings& self = const_cast<CAppSettings&>(*this);
    for (const SKey& key : Keys()) {
        if (key.use == EKeyUse::OldVersion) continue;
        const QString section = QString::fromLatin1(key.section);
        const QString name = QString::fromLatin1(key.name);
        // WriteString updates an existing line in place or inserts a new one, so lines the table
        // does not know survive the write.
        if (key.IsText())
            ini.WriteString(section, name, *key.textRef(self));
        else
            ini.WriteInt(section, name, *key.intRef(self));
    }
}

void CAppSettings::StampCurrentVersion() {
    versionMajor = kCurrentMajor;
    versionMinor = kCurrentMinor;
}

// The sum is computed in 64 bits, so a large stored MAJOR cannot overflow it. Example: 4 and 70
// give 470. A MINOR of 100 or more runs into the next major: 2 / 102 equals 3 / 2.
std::int64_t CAppSettings::Version() const {
    return std::int64_t(versionMajor) * 100 + versionMinor;
}
