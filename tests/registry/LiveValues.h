// This system's own statement, for its tests, of what a command or a live
// reading of the device is, by class of name: none of them is a setting a
// project carries or a value a page edits. The transfer rule
// (registry/data/transfer_rule.txt) keeps them out of projects; a test that
// checks it against these classes catches a class the rule lost.
#pragma once
#include "registry/CoRegistry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>

namespace livevalues {

// '*' stands for any run of characters; "Object.Pattern" for one object only.
inline const char* const kCommands[] = {"*Activate", "*Initiate*", "Start", "Stop", "Clear*", "Reset*", "Serial*",
                                 "WarmStart", "DefineHomeNow", "Suspend", "Resume", "*AutoTune",
                                 "InputInstance.Force", "ForceEnable", "ControlWordInstance.Value", "SetMax",
                                 "SetMin"};
inline const char* const kReadings[] = {
    "AtVel",          "*CommandComplete", "CommandInProgress", "Accelerating",     "Decelerating",
    "ProfileLimited", "LimitDistHit",     "*Active",           "*Valid",           "*Status",
    "*StatusBitmap",  "FaultBitmap*",     "*BitMap",           "PosnFeedback*",    "PositionFeedback",
    "PosnCommand",    "PosnCmdInCounts",  "FollowingError",    "VelFeedback",      "VelocityFeedback",
    "VelCommand",     "VelocityCommand",  "TorqueCommand*",    "Captured*",        "MarkerCount",
    "*EncRevCount",   "*EncRevPosition",  "PowerUpCount",      "ErrorAllSlavesCount", "RawValue",
    "ValueIn",        "DigitalIOReadWord", "BusVoltage",       "StatusWordInstance.Value", "DriveInputSignal",
    "EncoderSupplyVoltage", "AbsHomeDefined", "CalculatedOffset",
    // the present state of a line or a queue
    "BitOut", "QueueInstance.DataIn", "QueueInstance.DataOut", "QueueInstance.ExitPosition",
    "AnalogOutputInstance.SoftwareOverride*", "SelectionInstance.Selection"};

inline bool Matches(const char* pattern, const char* text) {
    if (*pattern == '\0') return *text == '\0';
    if (*pattern == '*') return Matches(pattern + 1, text) || (*text && Matches(pattern, text + 1));
    return *text == *pattern && Matches(pattern + 1, text + 1);
}

// The class a parameter (object, name) falls in, or null.
inline const char* ClassOf(const std::string& object, const std::string& name) {
    auto in = [&](const char* const* first, const char* const* last) {
        for (; first != last; ++first) {
            const std::string p = *first;
            const size_t dot = p.find('.');
            if (dot == std::string::npos ? Matches(p.c_str(), name.c_str())
                                         : p.substr(0, dot) == object && Matches(p.c_str() + dot + 1, name.c_str()))
                return true;
        }
        return false;
    };
    if (in(std::begin(kCommands), std::end(kCommands))) return "a command";
    if (in(std::begin(kReadings), std::end(kReadings))) return "a live reading";
    return nullptr;
}

// The name of a registry id; an instance is named by its collection's kind.
inline std::string NameOf(CoRegistry& reg, RegistryIdType id) {
    if (id & 0x8000) id |= 0xFF;
    std::string name;
    reg.GetRegistryInterface()->RidToName(id, name);
    return name;
}

// The transfer rule's exceptions: "Object.Parameter", each given a reason.
inline std::set<std::string> Exceptions() {
    std::set<std::string> out;
    const char* dir = std::getenv("CALDX_SOURCE_DIR");
    EXPECT_NE(dir, nullptr);
    if (!dir) return out;
    std::ifstream in(std::string(dir) + "/registry/data/transfer_rule.txt");
    EXPECT_TRUE(in.good());
    for (std::string line; std::getline(in, line);) {
        std::istringstream cols(line);
        std::string kind, what, reason;
        std::getline(cols, kind, '\t');
        std::getline(cols, what, '\t');
        std::getline(cols, reason);
        if (kind != "setting") continue;
        EXPECT_FALSE(reason.empty()) << what << " is excepted without a reason";
        out.insert(what);
    }
    return out;
}

// The lines of a list of differences ("Object.….Name: a against b") but
// those of commands and live readings, which never travel.
inline std::string WithoutLiveValues(const std::string& differences) {
    const std::set<std::string> excepted = Exceptions();
    std::istringstream lines(differences);
    std::string out;
    for (std::string line; std::getline(lines, line);) {
        const std::string name = line.substr(0, line.find(": "));
        const std::string first = name.substr(0, name.find('.'));
        const std::string last = name.substr(name.rfind('.') + 1);
        if (ClassOf(first, last) && !excepted.count(first + "." + last)) continue;
        out += line + "\n";
    }
    return out;
}

}  // namespace livevalues
