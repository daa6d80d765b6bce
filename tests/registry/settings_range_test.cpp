// The time-outs and delays read from the INI file keep to their ranges: a
// value out of range or not a number gives the default and a trace line
// that names the key and the value.
#include "netbus/MbCommScanner.h"
#include "netbus/MbIpScanner.h"
#include "netbus/MbLocalModbus.h"
#include "registry/CoRegistry.h"
#include "tests/netbus/trace_capture.h"
#include "tests/trace/temp_home.h"
#include "trace/ProfileNumber.h"
#include "trace/Utils.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// Each key with the reader the program uses, its default and a value within range.
struct Key {
    const char* section;
    const char* key;
    // Called once per case, after the INI file is rewritten, so it must fetch the setting afresh
    // each time.
    std::function<long long()> read;
    long long defaultValue;
    // Used only to decide whether "0" is accepted for this key.
    long long lowest;
    long long inRange;
};

// Deriving from the scanner gives the test access to its message delay. The readers build a new
// probe for each call, so no state carries over from the previous case.
struct CommProbe : MbCommScanner {
    CommProbe() : MbCommScanner(1, 19200) {}
    DWORD MessageDelay() const { return m_messageDelay; }
};

std::vector<Key> Keys() {
    return {
        {"Commhub", "DirectReadTimeout", [] { return static_cast<long long>(CoRegistry::DirectReadTimeout()); }, 20000,
         100, 3000},
        {"Scanner", "Ping_Timeout", [] { return static_cast<long long>(MbIpScanner::Settings::Read().pingTimeout); },
         500, 1, 750},
        {"Scanner", "TCP_Timeout", [] { return static_cast<long long>(MbIpScanner::Settings::Read().tcpTimeout); },
         2000, 1, 4000},
        {"Scanner", "Comm_Timeout", [] { return static_cast<long long>(CommProbe().GetMaster()->Timeout()); }, 1000,
         1, 1500},
        {"Scanner", "Comm_Message_Delay", [] { return static_cast<long long>(CommProbe().MessageDelay()); }, 80, 0,
         20},
        {"Scanner", "Comm_Open_Timeout", [] { return static_cast<long long>(CommProbe().GetOpenTimeout()); }, 500, 1,
         900},
    };
}

TEST(SettingsRange, EachTimeoutKeyKeepsToItsRange) {
    TempHome home;
    TraceCapture trace;
    for (const Key& k : Keys()) {
        SCOPED_TRACE(k.key);
        // Zero is the one text whose outcome depends on the key: Comm_Message_Delay starts at 0
        // and takes it silently, while the others start at 1 or 100 and fall back with a trace.
        // 4294967295 is the largest unsigned 32-bit number, and the 23-digit one does not fit in
        // 64 bits either.
        struct Case {
            std::string text;
            long long expected;
            bool traced;
        } cases[] = {
            {"", k.defaultValue, false},  // the key is missing
            {std::to_string(k.inRange), k.inRange, false},
            {"-1", k.defaultValue, true},
            {"0", k.lowest == 0 ? 0 : k.defaultValue, k.lowest != 0},
            {"4294967295", k.defaultValue, true},
            {"99999999999999999999999", k.defaultValue, true},
            {"soon", k.defaultValue, true},
            {"12 ms", k.defaultValue, true},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.text);
            // For the missing key the file holds only an unrelated section, so the key's own
            // section is absent too.
            home.WriteIni(c.text.empty() ? "[Other]\nx=1\n" : "[" + std::string(k.section) + "]\n" + k.key + "=" + c.text + "\n");
            // Must come before the read, or lines traced for an earlier case would be counted for
            // this one.
            trace.Clear();
            EXPECT_EQ(k.read(), c.expected);
            // One line must hold both the key and the text to count. An empty text is found in
            // every line, so for a missing key any line naming the key fails the check.
            int named = 0;
            for (const std::string& line : trace.Lines())
                if (line.find(k.key) != std::string::npos && line.find(c.text) != std::string::npos) ++named;
            EXPECT_EQ(named > 0, c.traced);
        }
    }
}

// Both ends, 5 and 9, are accepted, and 4 and 10 are not. The default 20 lies outside the range,
// so a fallback cannot be mistaken for an accepted value. "0x8" gives 20, so hexadecimal is not
// read as 8.
TEST(SettingsRange, TheRangesEndsAreTaken) {
    TempHome home;
    struct Case {
        const char* text;
        long long expected;
    } cases[] = {{"5", 5}, {"9", 9}, {"+7", 7}, {" 6 ", 6}, {"4", 20}, {"10", 20}, {"-5", 20}, {"", 20}, {"0x8", 20}};
    for (const Case& c : cases) {
        // An empty text here writes "K=", a key that is present without a value, and it also gives
        // the default.
        home.WriteIni(std::string("[S]\nK=") + c.text + "\n");
        EXPECT_EQ(GetPrivateProfileNumberIn("S", "K", 20, 5, 9, home.Ini().c_str()), c.expected) << c.text;
    }
}

}  // namespace
