// The worker's registry-packet path (the Vyx-P drive) end to end against the
// simulated drive's registry flash side, over TCP and RTU, with a failure at
// each request.
#include "FlashTestKit.h"

#include "platform/gui/dataexchange.h"
#include "platform/gui/msgbox.h"

#include <gtest/gtest.h>

#include <map>

using namespace fwup_test;

namespace {

class RegistryPath : public testing::TestWithParam<Link> {
protected:
    RegistryPath() : rig(GetParam()) {}

    void SetUp() override {
        ASSERT_TRUE(rig.sim.Ok());
        ASSERT_TRUE(rig.sim.Cmd(R"({"cmd":"set","key":"registry_mode","value":"flash"})"));
        rig.Device(1, 5, 6);  // the Vyx-P drive with its built-in motion module
        rig.AddApp(MakeApp(image, 5, 6, 0x41));
        script.AddScriptLine(CScript::COMMAND, std::string("ABC"));
        script.AddScriptLine(CScript::LOAD_BINARY, 0);
        script.AddScriptLine(CScript::REBOOT, 0);
    }
    void Set(const std::string& key, const std::string& value) {
        ASSERT_TRUE(rig.sim.Cmd(R"({"cmd":"regflash_set","key":")" + key + R"(","value":)" + value + "}"));
    }
    std::string State() { return rig.sim.Command(R"({"cmd":"regflash_get"})"); }

    WorkerRig rig;
    plat::ScopedMessageBoxAnswer answers{IDOK};
    CScript script;
    std::vector<BYTE> image = Pattern(301);
};

TEST_P(RegistryPath, CommandEraseImageAndWarmStart) {
    EXPECT_EQ(rig.Run(script), 0);
    ASSERT_FALSE(answers.Shown().empty());
    EXPECT_EQ(answers.Shown().back().text, "Upgrade complete.  ");
    const std::string state = State();
    // A command of odd length travels with a blank added.
    EXPECT_EQ(Field(state, "commands"), R"(["ABC "])");
    EXPECT_EQ(Field(state, "erased"), "[65]");
    EXPECT_EQ(Field(state, "files"), "{\"65\": \"" + Hex(image) + "\"}");
    EXPECT_EQ(Field(state, "warm_starts"), "1");
    EXPECT_FALSE(rig.worker.GetTransport().IsConnected());
}

TEST_P(RegistryPath, EachRefusedOrBadAnswerEndsTheRun) {
    struct Case {
        const char* what;
        const char* key;
        const char* value;
    } cases[] = {
        {"status echo", "echo_error", R"("status")"},
        {"command echo", "echo_error", R"("command")"},
        {"erase echo", "echo_error", R"("erase")"},
        {"size echo", "echo_error", R"("size")"},
        {"data echo", "echo_error", R"("data")"},
        {"warm start echo", "echo_error", R"("warm")"},
        {"size answer of 7 bytes", "size_reply", "7"},
        {"erase never ends", "erase_polls", "-1"},
        {"busy after the warm start", "warm_status", "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Set("echo_error", R"("")");
        Set("size_reply", "0");
        Set("erase_polls", "2");
        Set("warm_status", "0");
        Set(c.key, c.value);
        // Only the erase that never ends waits out its limit.
        rig.ini.Set("Serial", "FlashErase", std::string(c.key) == "erase_polls" ? "300" : "20000");
        EXPECT_EQ(rig.Run(script), static_cast<HRESULT>(E_FAIL));
        EXPECT_EQ(answers.Shown().back().text, "Operation canceled.");
        EXPECT_FALSE(rig.worker.GetTransport().IsConnected());
    }
}

// The erase and the warm start wait longer for their replies than any other
// request; the reply time-out the connection was made with is back for
// what comes after each of them.
TEST_P(RegistryPath, TheEraseAndWarmStartWaitsEndWithTheReplyTimeOutRestored) {
    FlashProcess::Timing timing = rig.worker.GetTiming();
    timing.eraseTimeoutMs = 45000;
    timing.warmStartTimeoutMs = 50000;
    rig.worker.SetTiming(timing);
    CScript s;
    s.AddScriptLine(CScript::LOAD_BINARY, 0);
    s.AddScriptLine(CScript::PROMPT, std::string("after the erase"));
    s.AddScriptLine(CScript::REBOOT, 0);
    s.AddScriptLine(CScript::PROMPT, std::string("after the warm start"));
    std::map<std::string, DWORD> timeouts;
    plat::SetMessageBoxAnswerer([&](const plat::MessageBoxRequest& r) {
        if (r.text.rfind("after ", 0) == 0) timeouts[r.text] = rig.worker.GetTransport().GetTimeout();
        return IDOK;
    });
    EXPECT_EQ(rig.Run(s), 0);
    plat::SetMessageBoxAnswerer({});
    // The rig's flash time-out, which the connection was made with.
    const std::map<std::string, DWORD> expected = {{"after the erase", 10000}, {"after the warm start", 10000}};
    EXPECT_EQ(timeouts, expected);
}

TEST_P(RegistryPath, EnabledDriveAndBadEnableAnswer) {
    Set("enable", "256");  // 01 00: enabled
    int asked = 0;
    plat::SetMessageBoxAnswerer([&](const plat::MessageBoxRequest& r) {
        if (r.text.rfind("Please deactivate the drive Enable input", 0) == 0) {
            ++asked;
            return IDCANCEL;
        }
        return IDOK;
    });
    EXPECT_EQ(rig.Run(script), static_cast<HRESULT>(E_FAIL));
    EXPECT_EQ(asked, 1);
    plat::SetMessageBoxAnswerer({});
    Set("enable", "0");
    Set("echo_error", R"("enable")");
    EXPECT_THROW(rig.Run(script), CUserException);
    EXPECT_FALSE(rig.worker.GetTransport().IsConnected());
    EXPECT_EQ(Field(State(), "commands"), "[]");
}

TEST_P(RegistryPath, FileIdAbove255IsRefusedBeforeAnyPacket) {
    static_cast<CApplicationFmt5*>(rig.apps[0].get())->SetFileId(256);
    CScript load;
    load.AddScriptLine(CScript::LOAD_BINARY, 0);
    EXPECT_EQ(rig.Run(load), static_cast<HRESULT>(E_FAIL));
    EXPECT_EQ(Field(State(), "erased"), "[]");
}

INSTANTIATE_TEST_SUITE_P(Links, RegistryPath, testing::Values(Link::Tcp, Link::Rtu), LinkName);

}  // namespace
