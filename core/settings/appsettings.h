// CAppSettings: the application settings record, one member per key of the settings file.
//
// The application object owns one instance for the whole run: it is read once at start-up
// (CSettingsFile::LoadSettings) and written once at exit (CSettingsFile::SaveSettings);
// everything in between reads and changes the members only. Members are named by section
// and key (ETC/TODAYRANGE is etcTodayRange) and start at their defaults. Keys() lists every
// key with its section, name, type and use, in file order; reading and writing the INI text
// walk that one list, so a key is either handled everywhere or nowhere.
//
// Sizes that depend on the screen (the main window rectangle, the sidebar width) default to
// their values at 96 dpi on a 1100 x 800 work area; the shell passes the real screen to
// ApplyScreenDefaults (or LoadSettings) before the keys are read, since the core has none.
//
// Contract on failure: nothing here fails. Reading takes each key's current value as its
// default, so a missing or unreadable key leaves the default in place; values that cannot
// be converted (a stored font height too large for an int, an old title colour number
// outside the table) fall back to the default or to the first table colour.
#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <vector>

class CIniFile;

// The screen the scaled defaults are computed for: vertical logical dots per inch and the
// desktop work area (right and bottom exclusive, as the system reports them).
struct SScreenMetrics {
    int dpi = 96;
    int workLeft = 0;
    int workTop = 0;
    int workRight = 1100;
    int workBottom = 800;
};

class CAppSettings {
public:
    // How a key takes part in reading and writing.
    enum class EKeyUse {
        ReadWrite,    // read at start-up, written at exit
        WrittenOnly,  // not read: starts at its default in every run, written at exit
        OldVersion,   // read only from settings older than 2.02 (ETC/DEFTITLECOLOR), never written
    };

    // One key of the file. Exactly one of intRef and textRef is set; it gives the member
    // of a record that holds the key's value.
    struct SKey {
        const char* section;
        const char* name;
        EKeyUse use;
        int* (*intRef)(CAppSettings&);
        QString* (*textRef)(CAppSettings&);
        bool IsText() const { return textRef != nullptr; }
    };

    // Every key, in the order of the file.
    static const std::vector<SKey>& Keys();

    // The version this program writes (VERSION/MAJOR, VERSION/MINOR).
    static constexpr int kCurrentMajor = 4;
    static constexpr int kCurrentMinor = 70;
    // Settings older than this (MAJOR x 100 + MINOR) keep the title colour as a table number.
    static constexpr int kFirstVersionWithColor32 = 202;

    // Unscaled sizes, in pixels at 96 dpi.
    static constexpr int kWindowWidth = 1100;
    static constexpr int kWindowHeight = 800;
    static constexpr int kDayBarWidth = 264;
    static constexpr int kDayBarMinWidth = 65;

    // The sixteen basic colours (0x00BBGGRR), in the order of the header's colour list; old
    // settings and old stores keep a title colour as a number into this table.
    static const std::array<int, 16> kBasicColors;

    // trunc(size x dpi / 96), computed as trunc(trunc(dpi x 100 x size / 96) / 100).
    static int Scaled(int size, int dpi);
    // The narrowest sidebar the frame applies.
    static int MinDayBarWidth(int dpi) { return Scaled(kDayBarMinWidth, dpi); }
    // FONT/HEIGHT as stored by old versions (a negative height in device units) in tenths
    // of a point; positive values are returned as they are. A result beyond the range of an
    // int gives `fallback`.
    static int FontHeightFromStored(int stored, int fallback);
    // The colour of an old title colour number; numbers outside the table give entry 0.
    static int BasicColor(int index);

    // The record with every default, the scaled ones computed for `screen`.
    static CAppSettings Defaults(const SScreenMetrics& screen = {});
    // Sets the scaled defaults (WINDOW_POS, DAYBAR/WIDTH) for `screen`: the window is the
    // scaled 1100 x 800 rectangle centred on the work area and clipped to it.
    void ApplyScreenDefaults(const SScreenMetrics& screen);

    // Reads every key that is not written-only from `ini`, keeping the current value of a
    // missing key, then converts an old font height and an old title colour number.
    void ReadFrom(const CIniFile& ini);
    // Writes every key that is written at exit into `ini`; other content of `ini` stays.
    void WriteTo(CIniFile& ini) const;
    // Marks the settings as written by this version (4 / 70).
    void StampCurrentVersion();
    // MAJOR x 100 + MINOR as the members hold it.
    std::int64_t Version() const;

    bool operator==(const CAppSettings&) const = default;

    // VERSION
    int versionMajor = 0;
    int versionMinor = 0;
    // WINDOW_POS: the main window rectangle in normal state, and its state.
    int windowPosLeft = 0;
    int windowPosTop = 0;
    int windowPosRight = kWindowWidth;
    int windowPosBottom = kWindowHeight;
    QString windowPosWinStat = QStringLiteral("NORMAL");  // "NORMAL", "MINIMIZE" or "MAXIMIZE"
    // DAYBAR: the sidebar.
    int dayBarWidth = kDayBarWidth;
    int dayBarVisible = 1;
    int dayBarExistOnly = 0;
    int dayBarPictureOnly = 0;
    int dayBarLeft = 1;
    int dayBarCalenderDisp = 1;
    int dayBarDispThumbnail = 1;
    // TOOLBAR, EDITBAR
    int toolBarVisible = 1;
    int editBarVisible = 1;
    // FONT: the body font; height in tenths of a point.
    QString fontName = QStringLiteral("ＭＳ Ｐゴシック");
    int fontHeight = 110;
    int fontWidth = 0;
    int fontBold = 400;
    int fontItalic = 0;
    int fontUnderline = 0;
    int fontStrikeOut = 0;
    int fontColor = 0;
    // ETC
    int etcTodayOpen = 1;
    int etcImeEnable = 1;
    int etcTodayRange = 3;
    QString etcAttachSaveFolder;
    QString etcAttachLoadFolder;
    int etcFirstFocusTitle = 0;
    int etcWeatherEnable = 0;
    int etcEnableSaturdayColor = 1;
    int etcTextInSidebar = 1;
    std::array<QString, 8> etcRecentDiary;  // RECELTLY_DIARY1..8, oldest first (CRecentList)
    int etcNoUseInternalPicViewer = 0;
    int etcPicAlwaysMaxDisp = 1;
    int etcSepBeforeLine = 1;  // written-only
    int etcSepAfterLine = 1;   // written-only
    int etcViewMode = 1;       // written-only
    int etcAutoClose = 1;      // written-only
    int etcDefTitleColor = 0;  // read from settings older than 2.02 only
    QString etcNextDonationMsg = QStringLiteral("00000000");
    // TAG: sticky notes.
    int tagTransparent = 1;
    int tagTransparentRate = 40;
    int tagTransparentSetAll = 1;
    // TAGFONT: sticky-note font and colours.
    QString tagFontName = QStringLiteral("Meiryo");
    int tagFontHeight = 12;
    int tagFontWidth = 0;
    int tagFontBold = 400;
    int tagFontItalic = 0;
    int tagFontColor = 0;
    int tagFontBkColor = 0x80FFFF;
    int tagFontTransparentRate = 0;
    // TAGBLINK: default blinking of a new sticky note.
    int tagBlinkKind = 0;
    int tagBlinkFromEnable = 0;
    int tagBlinkFromYear = 0;
    int tagBlinkFromMonth = 0;
    int tagBlinkFromDay = 0;
    int tagBlinkToEnable = 0;  // key TO__ENABLE
    int tagBlinkToYear = 0;
    int tagBlinkToMonth = 0;
    int tagBlinkToDay = 0;
    // TITLECOL: default title colours of a new entry.
    int titleColTitleColor32 = 0;
    int titleColBackColSpec = 0;
    int titleColBackColor = 0xFFFFFF;
    int titleColBlink = 0;
    int titleColBlinkInterval = 500;
    // FIND: the search dialog.
    int findDir = 1;
    int findCase = 0;
    int findIdentWideChar = 0;
    int findIdentHiragana = 0;
    int findAnd = 0;
    int findOr = 0;
    int findAfterClose = 0;
    int findContain = 1;
    int findWinPosX = -1;
    int findWinPosY = -1;
    QString findText;     // written-only
    QString findText2;    // written-only
    int findOverDay = 1;  // written-only
    // FILE: the data folder.
    int fileLocationDefault = 1;
    QString fileLocation;
    std::array<QString, 5> fileLocationHist;
    // BACKUP
    int backupAutoBackup = 1;
    int backupWeekday = 1;
    int backupOnceDay = 1;
    int backupLocationDefault = 1;
    QString backupLocation;
    std::array<QString, 5> backupLocationHist;
    // MERGE
    int mergeDaiartDelete = 0;
    QString mergeLocation;
    std::array<QString, 5> mergeLocationHist;
    // EXPORT, IMPORT
    QString exportLocation;
    QString importLocation;
    int importTextKind = 0;
    // TAB
    int tabWeekday = 0;
    // FLOAT: kept and written back unchanged.
    int floatTransparentRate = 30;
    int floatPosLeft = -1;
    int floatPosTop = -1;
    int floatFloating = 0;  // written-only
    // MAIN_WINDOW
    int mainWindowColorSpecify = 1;
    int mainWindowBackColor = 0xFFFFF5;
    // EDIT
    int editSelectedColor = 255;
    // STYLE
    int styleColor = 1;
};
