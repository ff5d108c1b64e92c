/*
 * Copies the eight FONT fields between CAppSettings and SBodyFont one to one, with no conversion
 * or range check, so FromSettings followed by ToSettings leaves the settings unchanged.
 */
#include "shell/dialogs/shelldialogs.h"

#include "core/settings/appsettings.h"

SBodyFont SBodyFont::FromSettings(const CAppSettings& s) {
    SBodyFont f;
    f.name = s.fontName;
    f.height = s.fontHeight;
    f.width = s.fontWidth;
    f.bold = s.fontBold;
    f.italic = s.fontItalic;
    f.underline = s.fontUnderline;
    f.strikeOut = s.fontStrikeOut;
    f.color = s.fontColor;
    return f;
}

void SBodyFont::ToSettings(CAppSettings& s) const {
    s.fontName = name;
    s.fontHeight = height;
    s.fontWidth = width;
    s.fontBold = bold;
    s.fontItalic = italic;
    s.fontUnderline = underline;
    s.fontStrikeOut = strikeOut;
    s.fontColor = color;
}
