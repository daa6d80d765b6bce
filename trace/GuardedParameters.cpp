#include "trace/GuardedParameters.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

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

// Instance ids (0x8000-0xFEFF) say which instance of an object or element of
// a parameter; the registry's addresses and datagrams may carry them between
// an object and its parameter.
bool IsInstance(uint32_t id) { return id >= 0x8000 && id <= 0xFEFF; }

// The name as its words go: without its index brackets, blanks and empty
// segments ("Setup[1]..Key[0] " -> "Setup.Key"), so that a slip in how a
// guarded parameter's name is written still names it.
std::string WithoutIndices(const char* name) {
    std::string out;
    int depth = 0;
    for (const char* p = name; *p; ++p) {
        if (*p == '[') ++depth;
        else if (*p == ']' && depth > 0) --depth;
        else if (depth > 0 || std::isspace(static_cast<unsigned char>(*p))) continue;
        else if (*p == '.' && (out.empty() || out.back() == '.')) continue;
        else out += *p;
    }
    while (!out.empty() && out.back() == '.') out.pop_back();
    return out;
}

}  // namespace

bool GuardedParameters::IsGuarded(uint32_t objectId, uint32_t parameterId) {
    for (const GuardedParameter& g : kGuarded)
        if (g.objectId == objectId && g.parameterId == parameterId) return true;
    return false;
}

bool GuardedParameters::IsGuardedAddress(const uint32_t* ids, size_t count) {
    if (!ids) return false;
    size_t n = 0;
    while (n < count && ids[n] != 0) ++n;
    // The last id that is not an instance is the parameter; the one before
    // it, instances passed over, its object.
    size_t at = n;
    while (at > 0 && IsInstance(ids[at - 1])) --at;
    if (at < 2) return false;
    const uint32_t parameter = ids[--at];
    while (at > 0 && IsInstance(ids[at - 1])) --at;
    return at > 0 && IsGuarded(ids[at - 1], parameter);
}

bool GuardedParameters::IsGuardedName(const char* dottedName) {
    if (!dottedName) return false;
    const std::string name = WithoutIndices(dottedName);
    const size_t length = name.size();
    for (const GuardedParameter& g : kGuarded) {
        const size_t n = std::strlen(g.name);
        if (length < n || strcasecmp(name.c_str() + length - n, g.name) != 0) continue;
        if (length == n || name[length - n - 1] == '.') return true;
    }
    return false;
}

namespace {

// The first guarded value that begins at or after from.
size_t GuardedValueFrom(const uint8_t* bytes, size_t count, size_t from) {
    if (!bytes) return std::string::npos;
    auto word = [bytes](size_t at) { return static_cast<uint32_t>(bytes[at] << 8 | bytes[at + 1]); };
    // Every byte offset: a value of odd length before it leaves the words unaligned.
    std::vector<uint32_t> ids;
    for (size_t command = from < 6 ? 4 : from - 2; command + 2 <= count; ++command) {
        if (word(command) != GuardedParameters::kWriteCommand) continue;
        // The address before the command, read backwards up to the second id
        // that is no instance id: the parameter, then its object, as many
        // instance ids as stand around them passed over.
        ids.clear();
        size_t parameters = 0;
        for (size_t at = command; at >= 2 && parameters < 2 && ids.size() < GuardedParameters::kMaxHeaderWords;
             at -= 2) {
            ids.push_back(word(at - 2));
            if (!IsInstance(ids.back())) ++parameters;
        }
        std::reverse(ids.begin(), ids.end());
        if (GuardedParameters::IsGuardedAddress(ids.data(), ids.size())) return command + 2;
    }
    return std::string::npos;
}

}  // namespace

size_t GuardedParameters::GuardedDataStart(const uint8_t* bytes, size_t count) {
    return GuardedValueFrom(bytes, count, 0);
}

std::string GuardedParameters::ShownAssignment(const std::string& line) {
    const size_t equals = line.find('=');
    if (equals == std::string::npos) return line;
    // The name: after a control word ("Set:") when there is one.
    size_t begin = line.find(':');
    begin = begin == std::string::npos || begin > equals ? 0 : begin + 1;
    if (!IsGuardedName(line.substr(begin, equals - begin).c_str())) return line;
    return line.substr(0, equals + 1) + " " + kMask;
}

std::string GuardedParameters::HexBytes(const uint8_t* bytes, size_t count, bool upperCase) {
    const size_t guarded = GuardedDataStart(bytes, count);
    std::string text;
    text.reserve(count * 3);
    char buf[8];
    for (size_t i = 0; i < count; ++i) {
        if (i >= guarded) {
            text += upperCase ? "XX " : "xx ";
            continue;
        }
        std::snprintf(buf, sizeof buf, upperCase ? "%.2X " : "%.2x ", bytes[i]);
        text += buf;
    }
    return text;
}

size_t GuardedParameters::FrameScanner::Scan(const uint8_t* data, size_t count) {
    // An empty frame changes nothing: the frame after it may still continue a value.
    if (!data || count == 0) return std::string::npos;
    // The end of the frames before, then this one.
    std::vector<uint8_t> joined(m_tail.begin(), m_tail.end());
    joined.insert(joined.end(), data, data + count);
    const size_t tailSize = m_tail.size();
    // A value whose write ended in the frames before was found there.
    const size_t found = GuardedValueFrom(joined.data(), joined.size(), tailSize + 1);
    size_t start = std::string::npos;
    if (m_continues) start = 0;
    else if (found != std::string::npos) start = found - tailSize;
    // A value that began here may go on in the next frame.
    m_continues = found != std::string::npos;
    // What may be the first part of a header split here: all but the last
    // byte of the longest header.
    const size_t keep = std::min(joined.size(), kTail);
    m_tail.assign(joined.end() - static_cast<std::ptrdiff_t>(keep), joined.end());
    return start;
}

void GuardedParameters::FrameScanner::Reset() {
    m_tail.clear();
    m_continues = false;
}
