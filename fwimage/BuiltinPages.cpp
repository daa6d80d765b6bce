/*
 * Keeps fixed HTML pages as constant strings and hands them out by number. CFwimageFmt2 takes the
 * main page as its chapter; CFwimageFmt4 also attaches the baud rate, downgrade and upgrade pages
 * to the revision ranges it derives. There is no state to set up, so calls may come in any order.
 */
#include "fwimage/BuiltinPages.h"

#include <algorithm>
#include <cctype>
#include <map>

namespace {

const char* const kMainPage =
    "<H2>Firmware upgrade</H2>\n"
    "<P>This file upgrades the firmware of the device selected in the list.</P>\n"
    "<P>Keep the device powered and connected until the upgrade has completed.</P>\n"
    "<P>If the upgrade fails or you have questions, contact your Coldmere representative or your vendor.</P>\n";

const char* const kBaudRatePage =
    "<H3>Default baud rate</H3>\n"
    "<P>Firmware A5 and later changes the default serial baud rate of the device from 9600 to 19200 baud.</P>\n"
    "<P>After the upgrade, set the communication settings of this program (Options, Preferences, "
    "Communications) to 19200 baud, or change the baud rate of the device back to 9600.</P>\n";

const char* const kDowngradePage =
    "<H3>Downgrade not allowed</H3>\n"
    "<P>This device has new hardware that needs firmware A6 or later. "
    "The firmware in this file is older and must not be loaded into it.</P>\n"
    "<P>Select a flash file with firmware A6 or later.</P>\n";

const char* const kUpgradePage =
    "<H3>Carrier drive hardware</H3>\n"
    "<P>Firmware B1 and later needs a newer hardware revision of the carrier drive. "
    "Check the hardware revision of the drive before you upgrade the module to such firmware.</P>\n";

}  // namespace

// Each call builds a new string from the constant, so a caller may keep or change its copy. Both
// main-page ids share one case, so a change to that text reaches formats 2 and 4 alike.
std::string FwimageGetHtmlPage(UINT id) {
    switch (id) {
    case IDR_HTML_BAUDRATE: return kBaudRatePage;
    case IDR_HTML_DOWNGRADE: return kDowngradePage;
    case IDR_HTML_MAIN_FMT2:
    case IDR_HTML_MAIN_FMT4: return kMainPage;
    case IDR_HTML_UPGRADE: return kUpgradePage;
    default: return {};
    }
}
