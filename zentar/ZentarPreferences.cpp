/*
 * Sets up the user-levels dialog by pairing each list's control id with the name of its level;
 * UserLevelsDlg does the rest.
 */
#include "zentar/ZentarPreferences.h"

#include "trace/Utils.h"
#include "zentar/ZentarBaseDoc.h"

ZentarPreferences::ZentarPreferences(ZentarBaseDoc* doc, QWidget* parent)
    : UserLevelsDlg(IDD, doc, parent,
                    {{39045, "AssignmentLevel"},
                     {39046, "ProgLevel"},
                     {39043, "ModbusLevel"},
                     {39048, "DeviceNetLevel"},
                     {39049, "NvmLevel"},
                     {39050, "ProfibusLevel"},
                     {39064, "EthernetLevel"},
                     {39044, "WatchLevel"}}) {}

// Ignores both message parameters. Without a document the file name is passed on empty.
LRESULT ZentarPreferences::FindHelp(WPARAM, LPARAM) {
    std::string file;
    if (m_pDoc) m_pDoc->GetHelpFileName(file);
    SetHelpFileToString(file);
    return TRUE;
}
