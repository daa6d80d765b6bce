// Firmware releases of each device family and the program release that
// implement a module interface revision; "Unknown revision" when the
// revision has no row.
#pragma once
#include "corelib/RegistryEnums.h"

#include <string>

class ZentarRevisionInfo {
public:
    static std::string GetKorFlashRevFromInterfaceRevZentar(RevEnum rev);
    static std::string GetXolFlashRevFromInterfaceRevZentar(RevEnum rev);
    static std::string GetKoreFlashRevFromInterfaceRevZentar(RevEnum rev);
    static std::string GetVyxpFlashRevFromInterfaceRevZentar(RevEnum rev);
    static std::string GetVyxbFlashRevFromInterfaceRevZentar(RevEnum rev);
    static std::string GetVyxiFlashRevFromInterfaceRevZentar(RevEnum rev);
    static std::string GetVyxidnFlashRevFromInterfaceRevZentar(RevEnum rev);
    static std::string GetCaldrRevFromInterfaceRevZentar(RevEnum rev);
    static std::string GetNyrFlashRevFromInterfaceRevQuadrel(RevEnum rev);
    static std::string GetWybFlashRevFromInterfaceRevQuadrel(RevEnum rev);
    static std::string GetWyiFlashRevFromInterfaceRevQuadrel(RevEnum rev);
    static std::string GetWyiDnFlashRevFromInterfaceRevQuadrel(RevEnum rev);
    static std::string GetKor1FlashRevFromInterfaceRevQuadrel(RevEnum rev);
    static std::string GetKor2FlashRevFromInterfaceRevQuadrel(RevEnum rev);
    static std::string GetOvdFlashRevFromInterfaceRevQuadrel(RevEnum rev);

    // Row index of the first row with that revision, or -1.
    static int _GetiFromInterfaceRev(int rev);
    static int _GetiFromInterfaceRevQuadrel(int rev);
    // Drive interface revisions 1 to 34: rev - 1; any other value: -1.
    static int _GetiFromDriveInterfaceRev(unsigned short rev);
};
