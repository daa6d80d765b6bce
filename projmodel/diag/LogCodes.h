// The words of the device logs: the host drive's trip mnemonics and the help
// topic of each fault and error code, as constant tables. A code that is in
// no table is shown as its number and opens no topic.
#pragma once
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

}  // namespace diag
