/*
 * Binds the scanner's port switches, the serial rate and the Modbus address range to their INI
 * keys.
 */
#include "caldx/CPreferencesPageScanner.h"

CPreferencesPageScanner::CPreferencesPageScanner() : CIniPreferencesPage(2819, 2809, WriteRule::EveryKey) {
    // Control ids run with the port number: COM1 is 37038 and COM8 is 37045, so these ids must
    // stay consecutive.
    for (int n = 1; n <= 8; ++n) Add(Check(37037 + n, "Scanner", "Scan COM" + std::to_string(n), 1));
    Add(Check(37096, "Scanner", "Scan COM256", 1));
    Add(Check(37046, "Scanner", "Scan Ethernet", 1));
    // Any other stored rate shows, and is saved as, 19200.
    Add(Radio({33001, 33000, 33007, 33009, 33011}, {9600, 19200, 38400, 57600, 115200}, "Serial", "Baud Rate", -1, 1));
    Binding minNode = Int(37097, "Modbus", "MinNode", 1, 1, 247);
    minNode.int16 = true;
    Add(minNode);
    Binding maxNode = Int(33012, "Modbus", "MaxNode", 4, 1, 247);
    maxNode.int16 = true;
    Add(maxNode);
}
