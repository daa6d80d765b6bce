// A small registry of event variables for the wiring tests: two input and
// two output objects, an index instance with events of both kinds, a
// power-up event, and the wire-program item. Enumeration, levels and groups
// follow the registry's variables interface; the program words are decoded
// by the registry's own decoder.
#pragma once
#include <gtest/gtest.h>

#include "corelib/TqlWinRegistry.h"
#include "projmodel/wiring/ZentarWireing.h"
#include "registry/CoHandleProxy.h"
#include "tests/corelib/FakeRegistry.h"
#include "tests/registry/PrivateHome.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace wiretest {

// The test program's own settings and profile folders.
inline PrivateHome& Home() {
    // Created on the first call and kept until the program ends, so all cases share one home.
    static PrivateHome home("wiring_tests");
    return home;
}

// The programs written by wire_vectors.py, by name.
inline const std::map<std::string, CByteArray>& Vectors() {
    // The script runs once per process, on the first call; later calls return the same map.
    static const std::map<std::string, CByteArray> vectors = [] {
        std::map<std::string, CByteArray> out;
        const char* src = std::getenv("CALDX_SOURCE_DIR");
        // Without the environment variable the script is looked for below the current folder, so
        // the tests then have to start in the source root.
        const std::string cmd =
            std::string("/usr/bin/python3 ") + (src ? src : ".") + "/tests/projmodel/wiring/wire_vectors.py";
        FILE* pipe = popen(cmd.c_str(), "r");
        // If the script cannot be started the map stays empty, and Model::Load then throws from
        // at() for each name.
        if (!pipe) return out;
        char line[4096];
        while (std::fgets(line, sizeof line, pipe)) {
            std::string text(line);
            while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
            // A line is a name, a blank and hex digits: "a 500A" gives the bytes 0x50 and 0x0A. A
            // name without a blank is kept with an empty program.
            const auto blank = text.find(' ');
            const std::string name = text.substr(0, blank);
            CByteArray bytes;
            if (blank != std::string::npos)
                for (size_t i = blank + 1; i + 1 < text.size(); i += 2)
                    bytes.push_back(static_cast<BYTE>(std::stoul(text.substr(i, 2), nullptr, 16)));
            out[name] = bytes;
        }
        pclose(pipe);
        return out;
    }();
    return vectors;
}

// Counts the ids before the first zero, at most five: {0x5007, 0x8401, 0, 0, 0} gives 2.
inline int IdCount(const RegistryIdType* a) {
    int n = 0;
    while (n < 5 && a[n]) ++n;
    return n;
}

// Holds the variables in address order and walks them as the registry would, filtered by event
// kind, group and user level. Coding a command and decoding program words go to a real decoder, so
// only the variables are made up.
class EventVariables : public FakeVariables {
public:
    EventVariables() : m_decoder(CoHandleProxy::MakeVariables(nullptr)) {}
    ~EventVariables() {
        if (m_decoder) m_decoder->Release();
    }

    // A variable (type 6: input event, 5: output event, 0: an object or an instance).
    int Add(const Address& a, int type, int group, int level, const std::string& userAddr, int kind = 0) {
        // Handles start at 1, which leaves 0 free as the invalid handle.
        const int h = ++m_next;
        Var& v = vars[h];
        v.address = a;
        v.name = userAddr;
        // Objects and instances get no data type, and Matches recognises them by that.
        if (type) v.attrs[ATTR_AtomicDataType] = type;
        v.attrs[ATTR_UserGroup] = group;
        v.attrs[ATTR_UserLevelAssn] = level;
        v.attrs[ATTR_cvxUserAddr] = userAddr.c_str();
        kinds[h] = kind;
        byAddress[a] = h;
        return h;
    }

    // Collects the whole walk at once and returns its first entry; GetNextVarHandle then steps
    // through the rest. A new call discards the walk before it, so two walks cannot be
    // interleaved.
    HRESULT GetFirstVarHandle(int& handle, int& depth, const RegistryIdType* start, int mask, int, int group) override {
        // Both walk calls change the list and the position, so they share this lock.
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        m_walk.clear();
        m_pos = 0;
        const int startCount = IdCount(start);
        // An empty start address walks the whole registry, while a start that names no entry
        // fails.
        if (startCount) {
            Address key{0, 0, 0, 0, 0};
            std::copy(start, start + startCount, key.begin());
            if (!byAddress.count(key)) return E_FAIL;
        }
        // The map sorts by address, so an object comes before its instances and they before their
        // variables: {0x5007}, {0x5007, 0x8401}, {0x5007, 0x8401, 0x2301}.
        for (auto& [address, h] : byAddress) {
            if (!std::equal(start, start + startCount, address.begin())) continue;
            // Depth counts from the start address: beginning at {0x5007} with depth 0, a variable
            // with three ids gets depth 2.
            if (Matches(h, mask, group)) m_walk.push_back({h, IdCount(address.data()) - startCount + depth});
        }
        return Step(handle, depth);
    }
    HRESULT GetNextVarHandle(int& handle, int& depth) override {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        return Step(handle, depth);
    }
    // The level takes effect from the next walk on. The hook lets a test see when the level is
    // changed.
    HRESULT SetXolAdvSysMode(EnumUserLevel level, EnumUserLevelGroup) override {
        m_level = level;
        if (onLevel) onLevel(level);
        return S_OK;
    }
    HRESULT GetVarHandleNodeType(int handle, RegistryTypeEnum& type) override {
        auto it = kinds.find(handle);
        if (it == kinds.end()) return E_FAIL;
        type = static_cast<RegistryTypeEnum>(it->second);
        return S_OK;
    }
    // Appends each id with its high byte first and stops at the first zero: {0x5008, 0x2101}
    // becomes 50 08 21 01.
    HRESULT CodeAddress(int handle, CByteArray& code) override {
        auto it = vars.find(handle);
        if (it == vars.end()) return E_FAIL;
        for (int i = 0; i < 5 && it->second.address[i]; ++i) {
            code.push_back(static_cast<BYTE>(it->second.address[i] >> 8));
            code.push_back(static_cast<BYTE>(it->second.address[i] & 0xFF));
        }
        return S_OK;
    }
    HRESULT CodeCommand(int command, CByteArray& code) override { return m_decoder->CodeCommand(command, code); }
    HRESULT DecodeAddr(CByteArray& code, int& position, RegistryIdType (&address)[5]) override {
        return m_decoder->DecodeAddr(code, position, address);
    }
    HRESULT DecodeShort(CByteArray& code, int& position, short& value) override {
        return m_decoder->DecodeShort(code, position, value);
    }
    // The publisher is created on the first request. A std::map does not move its elements, so
    // pointers handed out stay valid when more are added.
    HRESULT GetVarHandlePublisher(int handle, IDataPublisher** publisher) override {
        if (!vars.count(handle) || refusePublisher.count(handle)) return E_FAIL;
        *publisher = &publishers[handle];
        return S_OK;
    }

    std::map<int, int> kinds;
    std::map<Address, int> byAddress;
    std::map<int, FakeNode> publishers;
    // Handles whose publisher is refused, so a test can reach the failure path for a variable that
    // does exist.
    std::set<int> refusePublisher;
    std::function<void(EnumUserLevel)> onLevel;

private:
    // Mask bit 512 lets input events through and 256 output events; a negative group accepts every
    // group. Level is a bit test: a variable with level 4 shows only while the current level
    // contains that bit.
    bool Matches(int h, int mask, int group) {
        Var& v = vars[h];
        auto type = v.attrs.find(ATTR_AtomicDataType);
        if (type == v.attrs.end()) return true;  // objects and instances are walked through
        const int t = static_cast<int>(type->second);
        if (!((mask & 512) && t == 6) && !((mask & 256) && t == 5)) return false;
        if (group >= 0 && static_cast<int>(v.attrs[ATTR_UserGroup]) != group) return false;
        return (static_cast<int>(v.attrs[ATTR_UserLevelAssn]) & static_cast<int>(m_level)) != 0;
    }
    // At the end of the walk it fails and leaves handle and depth as they were.
    HRESULT Step(int& handle, int& depth) {
        if (m_pos >= m_walk.size()) return E_FAIL;
        handle = m_walk[m_pos].first;
        depth = m_walk[m_pos].second;
        ++m_pos;
        return S_OK;
    }

    IKor3Variables* m_decoder;
    std::recursive_mutex m_mutex;
    std::vector<std::pair<int, int>> m_walk;
    size_t m_pos = 0;
    int m_next = 0;
    EnumUserLevel m_level = USER_LEVEL_TOO_MUCH;
};

// Serves the wire program as a registry node and counts the calls the wiring makes, so that tests
// can check marks, polling and help requests.
class WireRegistry : public FakeRegistry {
public:
    WireRegistry() {
        TqlVariant v;
        // The node is given the address of the member, because Load fills in the program only
        // after this constructor has run.
        v = &program;
        Add(Addr({0x5012, 0x8401, 0x20FD})).attrs[ATTR_cvxValue] = v;
    }
    HRESULT GetZentarVariables(IKor3Variables** out) override {
        vars.AddRef();
        *out = &vars;
        return S_OK;
    }
    HRESULT GetEncodeProgramInstance(unsigned short number, RegistryIdType& instance) override {
        // Number 10 is the only program instance known, and its id matches the second id of the
        // program node above.
        if (number != 10) return E_FAIL;
        instance = 0x8401;
        return S_OK;
    }
    HRESULT SetTargetModified(int modified) override {
        if (modified) ++modifiedMarks;
        return S_OK;
    }
    HRESULT SuspendPolling(int suspend, const char*) override {
        // Returns to 0 when each suspend has been matched by a resume.
        suspended += suspend ? 1 : -1;
        return S_OK;
    }
    // Polls count as finished at once, so nothing has to wait in a test.
    HRESULT HasPollFinished() override { return S_OK; }
    HRESULT WaitForPollToFinish(DWORD) override { return S_OK; }
    HRESULT GetRegistryDepth(unsigned& depth) override {
        // Three is the length of the longest variable address in Model.
        depth = 3;
        return S_OK;
    }
    HRESULT SetHelpFile(std::string&) override {
        ++helpRequests;
        return S_OK;
    }

    CByteArray program;
    EventVariables vars;
    int modifiedMarks = 0;
    int suspended = 0;
    int helpRequests = 0;
};

// The registry of the tests and the handles of its variables.
struct Model {
    WireRegistry reg;
    int input1, input2, input3, output1, output2, instance, indexDone, indexStarted, indexStart, powerUp;

    explicit Model(int interfaceRev = 36) {
        reg.interfaceRev = interfaceRev;
        EventVariables& v = reg.vars;
        v.Add(Addr({0x5007}), 0, 4, 0, "Index");
        // Kind 256 marks this entry as an instance; the others keep kind 0.
        instance = v.Add(Addr({0x5007, 0x8401}), 0, 4, 0, "Index[1]", 256);
        indexDone = v.Add(Addr({0x5007, 0x8401, 0x2301}), 6, 4, 8, "Index[1].Done");
        indexStarted = v.Add(Addr({0x5007, 0x8401, 0x2302}), 6, 4, 8, "Index[1].Started");
        indexStart = v.Add(Addr({0x5007, 0x8401, 0x2303}), 5, 4, 8, "Index[1].Start");
        v.Add(Addr({0x5008}), 0, 15, 0, "Inputs");
        input1 = v.Add(Addr({0x5008, 0x2101}), 6, 15, 8, "Input1");
        input2 = v.Add(Addr({0x5008, 0x2102}), 6, 15, 8, "Input2");
        input3 = v.Add(Addr({0x5008, 0x2103}), 6, 15, 1, "Input3");  // system level only
        v.Add(Addr({0x5009}), 0, 16, 0, "Outputs");
        output1 = v.Add(Addr({0x5009, 0x2201}), 5, 16, 8, "Output1");
        output2 = v.Add(Addr({0x5009, 0x2202}), 5, 16, 4, "Output2");  // from the detailed level on
        v.Add(Addr({0x5013}), 0, 3, 0, "Status");
        // The event has group 21 while its object has group 3. The object still appears in a walk
        // over group 21, since entries without a data type pass every filter.
        powerUp = v.Add(Addr({0x5013, 0x2401}), 6, 21, 8, "PowerUp");
        reg.Add(Addr({0x5007, 0x8401, 0x2001})).attrs[ATTR_cvxValue] = "Index A";
    }
    // The program is put in place before the wiring gets the registry, so whatever it reads from
    // then on is the chosen vector. An unknown name throws instead of loading an empty program.
    void Load(ZentarWireing& w, const std::string& vector) {
        reg.program = Vectors().at(vector);
        w.SetRegistryPointer(&reg);
    }
};

// The assignment level as the user stored it (the preference dialogs'
// writer), and as read back.
inline void StoreLevel(EnumUserLevel level) { TqlWinRegistry().SetUserLevel(ZentarWireing::kLevelName, level); }
inline EnumUserLevel StoredLevel() { return TqlWinRegistry().GetUserLevel(ZentarWireing::kLevelName); }

// Rows of a tree, depth first: one "name|column 1|column 2" text per node, indented by depth.
inline void Dump(WireNode* chain, std::vector<std::string>& out, int depth = 0) {
    // Siblings follow Next, and children are printed directly below their parent, two blanks
    // further in.
    for (WireNode* n = chain; n; n = n->Next()) {
        out.push_back(std::string(static_cast<size_t>(depth) * 2, ' ') + n->Text(0) + "|" + n->Text(1) + "|" + n->Text(2));
        Dump(n->FirstChild(), out, depth + 1);
    }
}
inline std::vector<std::string> Rows(WireNode* chain) {
    std::vector<std::string> out;
    Dump(chain, out);
    return out;
}

// A case over the model with the wiring at the highest user level, in a
// private home; In and Out find a point of the two trees by its handle.
class WiringCase : public ::testing::Test {
public:
    void SetUp() override {
        // The private home has to exist before the level is stored, or the write would go to the
        // user's own settings.
        Home();
        StoreLevel(USER_LEVEL_TOO_MUCH);
    }
    WireNode* In(int handle) { return wiring.GetInputEvents()->FindByHandle(handle, 1); }
    WireNode* Out(int handle) { return wiring.GetOutputEvents()->FindByHandle(handle, 1); }
    Model model;
    // Declared after the model and so destroyed before it, since the wiring is given a pointer to
    // the model's registry.
    ZentarWireing wiring;
};

}  // namespace wiretest
