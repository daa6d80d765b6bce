// Shared pieces of the firmware-upgrade tests: a private HOME with the INI
// file, applications and scripts made in memory, the worker pointed at the
// simulated device, and small readers of the device's JSON answers.
#pragma once
#include "fwimage/ApplicationFmt5.h"
#include "fwimage/Script.h"
#include "fwimage/Signature.h"
#include "fwupgrade/FlashProcess.h"
#include "platform/serialport.h"
#include "tests/drivelink/Env.h"
#include "tests/drivelink/QtApp.h"
#include "tests/sim/SimDevice.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace fwup_test {

// Pauses short enough for tests (every protocol wait still runs its loop),
// and reply time-outs and limits long enough for a loaded machine: only a
// case that tests a time-out shortens them (WorkerRig::ShortTimeouts).
inline FlashProcess::Timing QuickTiming() {
    FlashProcess::Timing t;
    t.bootWaitMs = 5;
    t.commandPollMs = 2;
    t.commandLimitMs = 20000;
    t.erasePollMs = 5;
    t.modbusTimeoutMs = 10000;
    t.eraseTimeoutMs = 10000;
    t.warmStartTimeoutMs = 10000;
    return t;
}

inline std::vector<BYTE> Pattern(size_t n, int seed = 3) {
    std::vector<BYTE> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<BYTE>(i * 7 + seed);
    return v;
}

// An application for one kind of device (group 1, subgroup, option-1 id;
// product id and options 2 and 3 left open).
inline std::unique_ptr<CApplicationFmt5> MakeApp(const std::vector<BYTE>& bytes, WORD subgroup, WORD option1,
                                                 WORD fileId = 0x41, WORD type = 1, WORD format = 1,
                                                 BYTE action = CAction::YES) {
    auto app = std::make_unique<CApplicationFmt5>();
    app->GetBlob().assign(bytes.begin(), bytes.end());
    app->SetFileId(fileId);
    app->SetAppType(type);
    app->SetFormat(format);
    CSignature s;
    const WORD any = static_cast<WORD>(CSignature::GetDoNotCare());
    s.SetSignature(1, subgroup, any, option1, any, any);
    s.SetAction(action);
    app->GetSignaturesArray().push_back(s);
    return app;
}

inline std::string Hex(const std::vector<BYTE>& bytes) { return SimDevice::Hex(bytes); }

// The text of a JSON string field, or of an array/number field as it stands.
inline std::string Field(const std::string& json, const std::string& key) {
    const std::string k = "\"" + key + "\": ";
    size_t p = json.find(k);
    if (p == std::string::npos) return {};
    p += k.size();
    if (json[p] == '"') return json.substr(p + 1, json.find('"', p + 1) - p - 1);
    if (json[p] == '[' || json[p] == '{') {
        int depth = 0;
        for (size_t e = p; e < json.size(); ++e) {
            if (json[e] == '[' || json[e] == '{') ++depth;
            if ((json[e] == ']' || json[e] == '}') && --depth == 0) return json.substr(p, e - p + 1);
        }
        return {};
    }
    size_t e = json.find_first_of(",}", p);
    return json.substr(p, e - p);
}

enum class Link { Tcp, Rtu };
inline std::string LinkName(const testing::TestParamInfo<Link>& i) { return i.param == Link::Tcp ? "Tcp" : "Rtu"; }

// One private HOME for the whole test program: the program caches its shared
// folder once per process. Each test writes the keys it needs.
inline dltest::IniEnv& SharedIni() {
    static dltest::IniEnv env;
    return env;
}

// The worker, its device records and the simulated device of one test.
class WorkerRig {
public:
    explicit WorkerRig(Link link) : m_link(link), worker((dltest::App(), QuickTiming())) {
        if (!sim.Ok()) return;
        ini.Set("TCP", "Port", std::to_string(sim.TcpPort()));
        ini.Set("TCP", "NormalTimeout", "10000");
        ini.Set("Serial", "Port", "7");
        ini.Set("Serial", "Baud Rate", "38400");
        ini.Set("Serial", "FlashErase", "20000");
        // The player connects with the flash time-outs.
        ini.Set("TCP", "FlashTimeout", "10000");
        ini.Set("Serial", "FlashTimeout", "10000");
        plat::MapComPort(7, sim.RtuPath());
        cKor3Transport& t = worker.GetTransport();
        t.m_nSettleMs = 0;
        t.m_nWarmStartPollMs = 5;
        t.m_nSignalPollMs = 5;
        t.m_progressPeriods = CTransferProgress2::Periods{20, 10, 10, 5};
    }

    std::string Address() const { return m_link == Link::Tcp ? "127.0.0.1" : "COM7"; }

    // For a case that tests a time-out: the Modbus path's reply time-out,
    // its command and busy limit and the registry erase's wait are short.
    void ShortTimeouts() {
        FlashProcess::Timing t = worker.GetTiming();
        t.modbusTimeoutMs = 700;
        t.commandLimitMs = 1500;
        worker.SetTiming(t);
        ini.Set("Serial", "FlashErase", "300");
    }

    // Makes the device at unit (subgroup, option-1 id) the worker's current one.
    void Device(WORD unit, WORD subgroup, WORD option1) {
        record = FshDevInfo(unit);
        identity = DevInfo(1, subgroup, 7, option1, 0, 0);
        worker.SetCurrentDevice(&record, &identity, unit);
    }

    void AddApp(std::unique_ptr<CApplicationBase> app) {
        apps.push_back(std::move(app));
        worker.GetApps().clear();
        for (auto& a : apps) worker.GetApps().push_back({a.get(), 0});
    }

    std::vector<FlashProcess::tagScriptList> Play(std::vector<CScript*> scripts) {
        std::vector<FlashProcess::tagScriptList> list;
        for (CScript* s : scripts) list.push_back({s, 0});
        return list;
    }

    HRESULT Run(CScript& script) {
        auto list = Play({&script});
        return worker.PlaybackScript(Address(), list);
    }

    dltest::IniEnv& ini = SharedIni();
    SimDevice sim;

private:
    Link m_link;

public:
    FlashProcess worker;
    FshDevInfo record;
    DevInfo identity;
    std::vector<std::unique_ptr<CApplicationBase>> apps;
};

}  // namespace fwup_test
