/*
 * Binds expert switches and time values to INI keys of several sections. A binding is found by
 * section and key together, so "FlashTimeout" stands twice: 2000 by default under "Serial", 3000
 * under "TCP".
 */
#include "caldx/CPreferencesPageIniSettings.h"

CPreferencesPageIniSettings::CPreferencesPageIniSettings()
    : CIniPreferencesPage(2820, 2811, WriteRule::ChangedKeys) {
    Binding online = Check(37047, "General", "DISPLAY_ONLINE", 99);
    // The kind is changed before Add, so the page receives this entry as OnlineDisplay and not as
    // a plain check box.
    online.kind = Binding::Kind::OnlineDisplay;
    Add(online);
    Add(Check(37048, "Controls", "Use_Color_Controls", 0));
    Add(Check(37049, "General", "ShowInterfaceRev", 0));
    Add(Check(37050, "General", "BATCHTEST", 0));
    Add(Check(37051, "Serial", "Trace", 0));
    Add(Check(37052, "General", "SHOW_ASSIST", 0));
    Add(Int(37053, "Serial", "FlashErase", 20000));
    Add(Int(37054, "Serial", "FlashTimeout", 2000));
    Add(Int(37070, "TCP", "FlashErase", 20000));
    Add(Int(37071, "TCP", "FlashTimeout", 3000));
    Add(Int(37055, "General", "POLL_RATE", 500));
    Add(Int(37056, "Scanner", "Comm_Timeout", 1000));
    Add(Int(37057, "Scanner", "Comm_Message_Delay", 80));
    Add(Int(37058, "Scanner", "Comm_Open_Timeout", 500));
    Add(Int(37059, "Scanner", "Ping_Timeout", 500));
    Add(Int(37060, "Scanner", "TCP_Timeout", 2000));
    Add(Int(37069, "TCP", "NormalTimeout", 2000));
}
