#include "drivelink/GuardedParameters.h"

#include <strings.h>

#include <cctype>
#include <cstring>

namespace {

struct GuardedParameter {
    uint32_t objectId;
    uint32_t parameterId;
    const char* name;  // object and parameter name, as the dotted name ends
};

constexpr GuardedParameter kGuarded[] = {
    {GuardedParameters::kPrivilegedKeyObject, GuardedParameters::kPrivilegedKeyParameter, "Setup.ModulePrivilegedKey"},
    {0x5166, 0x2516, "EthernetHTTP.EnablePassword"},
    {0x5166, 0x2517, "EthernetHTTP.Password"},
};

}  // namespace

bool GuardedParameters::IsGuarded(uint32_t objectId, uint32_t parameterId) {
    for (const GuardedParameter& g : kGuarded)
        if (g.objectId == objectId && g.parameterId == parameterId) return true;
    return false;
}

bool GuardedParameters::IsGuardedName(const char* dottedName) {
    if (!dottedName) return false;
    const size_t length = std::strlen(dottedName);
    for (const GuardedParameter& g : kGuarded) {
        const size_t n = std::strlen(g.name);
        if (length < n || strcasecmp(dottedName + length - n, g.name) != 0) continue;
        if (length == n || dottedName[length - n - 1] == '.') return true;
    }
    return false;
}

size_t GuardedParameters::GuardedDataStart(const uint8_t* bytes, size_t count) {
    auto word = [bytes](size_t at) { return static_cast<uint32_t>(bytes[at] << 8 | bytes[at + 1]); };
    // Every byte offset: a value of odd length before it leaves the words unaligned.
    for (size_t at = 0; bytes && at + 6 <= count; ++at)
        if (word(at + 4) == kWriteCommand && IsGuarded(word(at), word(at + 2))) return at + 6;
    return std::string::npos;
}

std::string GuardedParameters::ShownAssignment(const std::string& line) {
    const size_t equals = line.find('=');
    if (equals == std::string::npos) return line;
    // The name: after a control word ("Set:") when there is one, without the blanks around it.
    size_t begin = line.find(':');
    begin = begin == std::string::npos || begin > equals ? 0 : begin + 1;
    size_t end = equals;
    while (begin < end && std::isspace(static_cast<unsigned char>(line[begin]))) ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(line[end - 1]))) --end;
    if (!IsGuardedName(line.substr(begin, end - begin).c_str())) return line;
    return line.substr(0, equals + 1) + " " + kMask;
}
