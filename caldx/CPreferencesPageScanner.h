// Preferences, Communications: which serial ports and whether the network
// the device scanner searches, the serial rate, and the Modbus address
// range that upload, download and the path scanner search.
#pragma once
#include "caldx/CIniPreferencesPage.h"

class CPreferencesPageScanner : public CIniPreferencesPage {
public:
    CPreferencesPageScanner();
};
