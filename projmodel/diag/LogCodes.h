// The words of the device logs: the host drive's trip mnemonics and the help
// topic of each fault and error code, as constant tables. A code that is in
// no table is shown as its number and opens no topic.
#pragma once
#include "corelib/RegistryEnums.h"

#include <cstdint>
#include <string>

struct TripNameRow {
    uint16_t code;
    const char* name;
};

struct LogCodeHelpTopic {
    int code;
    int helpId;
};

// One row per trip code 0 to 230, ascending.
extern const TripNameRow TripNames[231];
// The module's fault codes, the option module's error codes and the
// instance numbers of the fault and error count tables.
extern const LogCodeHelpTopic ModuleCodeHelpTopics[37];
// The drive's fault codes, each leading to the topic of the matching module fault.
extern const LogCodeHelpTopic DriveFaultHelpTopics[24];

namespace diag {

// "name (code)", or "(code)" for a code without a name.
std::string TripText(unsigned short code);
// The help id of the first row with that code; -1 when there is none.
template <size_t N>
int HelpIdOf(const LogCodeHelpTopic (&table)[N], int code) {
    for (const LogCodeHelpTopic& row : table)
        if (row.code == code) return row.helpId;
    return -1;
}
inline int ModuleCodeHelpId(int code) { return HelpIdOf(ModuleCodeHelpTopics, code); }
inline int DriveFaultHelpId(int code) { return HelpIdOf(DriveFaultHelpTopics, code); }

// Whether the item at address, in a project of that registry type, holds a
// firmware revision's two characters as a number (the identity's high word:
// 16689 is "A1"): the drive's and the module's revision of the module
// families, the Vyx-P drives' and the register-mapped drives' revision.
// The option module's revisions are firmware words (106 is 1.06) and are
// none of them.
bool HoldsRevisionCharacters(int registryType, const RegistryIdType* address);
// The text a revision item of a device value shows: its characters where
// the item holds them, as the scanner and Flash Info name the revision;
// otherwise the number's text as given.
std::string RevisionText(int registryType, const RegistryIdType* address, long value, const std::string& text);

}  // namespace diag
