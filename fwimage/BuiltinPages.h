// The information pages and pictures the image library carries for images
// that bring no chapters of their own (formats 2 and 4) and for the pages
// of the upgrade dialog.
#pragma once
#include "platform/wintypes.h"

#include <string>
#include <vector>

enum : UINT {
    IDR_HTML_BAUDRATE = 131,   // firmware A5 and later changes the default baud rate
    IDR_HTML_DOWNGRADE = 132,  // new hardware must not go below firmware A6
    IDR_HTML_MAIN_FMT2 = 133,  // main page (format 2)
    IDR_HTML_MAIN_FMT4 = 134,  // main page (format 4), the same text
    IDR_HTML_UPGRADE = 135,    // firmware B1 and later needs newer carrier-drive hardware
};

// The HTML text of a page by id; empty for an unknown id.
std::string FwimageGetHtmlPage(UINT id);
// The bytes of a picture by name ("Kw.GIF", "GO.GIF", "INFO.GIF",
// "STOP.GIF", case-insensitive); null for an unknown name.
const std::vector<BYTE>* FwimageGetPicture(const std::string& name);
