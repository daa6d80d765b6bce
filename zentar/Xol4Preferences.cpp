/*
 * Ties five drop-down controls to their level names; the base dialog fills them on opening and
 * stores them on OK in the order given here.
 */
#include "zentar/Xol4Preferences.h"

#include "trace/MessageBoxes.h"
#include "trace/Utils.h"

Xol4Preferences::Xol4Preferences(ZentarBaseDoc* doc, QWidget* parent)
    : UserLevelsDlg(IDD, doc, parent,
                    {{39046, "ProgLevel"},
                     {39045, "AssignmentLevel"},
                     {39044, "WatchLevel"},
                     {39043, "ModbusLevel"},
                     {39049, "NvmLevel"}}) {}

LRESULT Xol4Preferences::FindHelp(WPARAM, LPARAM) {
    SetHelpFileToString(LoadMessageString(14537));
    return 1;
}
