// The script player: which lines run, how a run ends, and the option-module
// path (file transfer and firmware signals to the motion module in slot 3 of
// the simulated drive), over TCP and RTU.
#include "FlashTestKit.h"

#include "platform/gui/dataexchange.h"
#include "platform/gui/msgbox.h"

#include <QApplication>
#include <QMetaObject>

#include <gtest/gtest.h>

#include <filesystem>

using namespace fwup_test;

namespace {

class ScriptPlayer : public testing::TestWithParam<Link> {
protected:
    ScriptPlayer() : rig(GetParam()) {}

    void SetUp() override {
        ASSERT_TRUE(rig.sim.Ok());
        // The drive's enable input (10.02) is off.
        ASSERT_TRUE(rig.sim.Cmd(R"({"cmd":"set_param","menu":10,"param":2,"value":0})"));
        // The drive parameter the file transfer writes first.
        ASSERT_TRUE(rig.sim.Cmd(R"({"cmd":"set_param","menu":11,"param":26,"value":0})"));
        rig.Device(1, 4, 9);  // a drive with the motion option module
        rig.AddApp(MakeApp(image, 4, 9, 'A'));
        plat::SetMessageBoxAnswerer([this](const plat::MessageBoxRequest& r) {
            shown.push_back(r.caption + ": " + r.text);
            if (r.caption == "Upgrade Step") return r.text == "cancel" ? IDCANCEL : IDOK;
            return IDOK;
        });
    }
    void TearDown() override { plat::SetMessageBoxAnswerer({}); }

    HRESULT Play(std::vector<CScript*> scripts) {
        auto list = rig.Play(scripts);
        return rig.worker.PlaybackScript(rig.Address(), list);
    }
    bool Shown(const std::string& text) const {
        for (const auto& s : shown)
            if (s.find(text) != std::string::npos) return true;
        return false;
    }
    std::string Outcome() const { return shown.empty() ? "" : shown.back(); }

    WorkerRig rig;
    std::vector<std::string> shown;
    std::vector<BYTE> image = Pattern(300);
};

TEST_P(ScriptPlayer, OptionModuleGetsTheFileTheSignalsAndTheRestart) {
    CScript s;
    s.AddScriptLine(CScript::DISCARD_PREV_FLASH, 0);
    s.AddScriptLine(CScript::MESSAGE, std::string("Loading the module"));
    s.AddScriptLine(CScript::LOAD_BINARY, 0);
    s.AddScriptLine(CScript::COMMIT_CURR_FLASH, 0);
    s.AddScriptLine(CScript::REBOOT, 0);
    dltest::TempDir temp;
    rig.worker.SetTempFolder(temp.Path());
    EXPECT_EQ(Play({&s}), 0);
    EXPECT_NE(Outcome().find("Upgrade complete."), std::string::npos) << Outcome();
    const std::string files = Field(rig.sim.Command(R"({"cmd":"files"})"), "files");
    EXPECT_EQ(files, "{\"A\": \"" + Hex(image) + "\"}");
    EXPECT_FALSE(rig.worker.GetTransport().IsConnected());
    // The temporary copy of the application is gone.
    EXPECT_TRUE(std::filesystem::is_empty(temp.Path()));
}

TEST_P(ScriptPlayer, UnacknowledgedSignalFailsTheRun) {
    // The module answers the signal and every poll busy, at once: no reply
    // is waited out, so the drive's own reads keep the generous time-out.
    ASSERT_TRUE(rig.sim.Cmd(R"({"cmd":"set","key":"signals_acknowledged","value":"busy"})"));
    CScript s;
    s.AddScriptLine(CScript::DISCARD_PREV_FLASH, 0);
    s.AddScriptLine(CScript::PROMPT, std::string("never asked"));
    EXPECT_EQ(Play({&s}), static_cast<HRESULT>(E_FAIL));
    EXPECT_FALSE(Shown("never asked"));
    EXPECT_NE(Outcome().find("Operation canceled."), std::string::npos);
}

TEST_P(ScriptPlayer, HowARunEnds) {
    struct Case {
        const char* what;
        std::vector<std::vector<std::string>> scripts;  // lines: "P text", "S", "G n", "L4" (load, protocol 4), "M text"
        HRESULT result;
        const char* notShown;  // a prompt that must not come
    } cases[] = {
        {"only END", {{}}, 0, nullptr},
        {"STOP ends the run with success", {{"P one", "S", "P not after stop"}, {"P not in the next script"}}, 0,
         "not after stop"},
        {"a cancelled prompt", {{"P cancel", "P not after cancel"}}, static_cast<HRESULT>(E_FAIL), "not after cancel"},
        {"the first failure ends every script", {{"L4"}, {"P not after a failure"}}, static_cast<HRESULT>(E_FAIL),
         "not after a failure"},
        {"GOTO a missing script", {{"G 1"}}, static_cast<HRESULT>(E_FAIL), nullptr},
        {"GOTO chooses the next script", {{"G 2", "P rest of script 0"}, {"P script 1 skipped"}, {"P two"}}, 0,
         "script 1 skipped"},
        {"a GOTO loop is bounded", {{"M again", "G 0"}}, static_cast<HRESULT>(E_FAIL), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        shown.clear();
        std::vector<std::unique_ptr<CScript>> scripts;
        std::vector<CScript*> play;
        for (const auto& lines : c.scripts) {
            scripts.push_back(std::make_unique<CScript>());
            for (const std::string& l : lines) {
                if (l[0] == 'P') scripts.back()->AddScriptLine(CScript::PROMPT, l.substr(2));
                if (l[0] == 'M') scripts.back()->AddScriptLine(CScript::MESSAGE, l.substr(2));
                if (l[0] == 'S') scripts.back()->AddScriptLine(CScript::STOP, 0);
                if (l[0] == 'G') scripts.back()->AddScriptLine(CScript::GOTO, std::stoul(l.substr(2)));
                if (l[0] == 'L') scripts.back()->AddScriptLine(CScript::LOAD_BINARY_PROTOCOL, 0, 4);
            }
            play.push_back(scripts.back().get());
        }
        EXPECT_EQ(Play(play), c.result);
        EXPECT_NE(Outcome().find(c.result == 0 ? "Upgrade complete." : "Operation canceled."), std::string::npos)
            << Outcome();
        if (c.notShown) {
            EXPECT_FALSE(Shown(c.notShown));
        }
        EXPECT_FALSE(rig.worker.GetTransport().IsConnected());
    }
    // "GOTO chooses": the rest of script 0 ran before script 2.
}

TEST_P(ScriptPlayer, AbortInTheProgressWindowEndsTheRun) {
    CScript s;
    s.AddScriptLine(CScript::PROMPT, std::string("abort now"));
    s.AddScriptLine(CScript::MESSAGE, std::string("still running"));
    s.AddScriptLine(CScript::PROMPT, std::string("not after abort"));
    cKor3Transport& t = rig.worker.GetTransport();
    plat::SetMessageBoxAnswerer([&](const plat::MessageBoxRequest& r) {
        shown.push_back(r.caption + ": " + r.text);
        if (r.text == "abort now") {
            // The user presses Abort in the progress window (on the GUI thread).
            QMetaObject::invokeMethod(
                qApp, [&] { t.GetProgressDialog()->OnAbort(); }, Qt::BlockingQueuedConnection);
        }
        return r.text == "Do you want to abort this transfer?" ? IDYES : IDOK;
    });
    EXPECT_EQ(Play({&s}), static_cast<HRESULT>(E_FAIL));
    EXPECT_FALSE(Shown("not after abort"));
}

TEST_P(ScriptPlayer, NothingToPlayAndNoDevice) {
    std::vector<FlashProcess::tagScriptList> none;
    rig.sim.Cmd(R"({"cmd":"clear_log"})");
    EXPECT_THROW(rig.worker.PlaybackScript(rig.Address(), none), CUserException);
    EXPECT_TRUE(Shown("Invalid input file."));
    EXPECT_EQ(rig.sim.CountFrames("01"), 0);

    // A device that cannot be reached: the user is told, nothing runs.
    shown.clear();
    rig.ini.Set("TCP", "Port", "1");
    plat::MapComPort(7, "/nonexistent/tty");
    CScript s;
    s.AddScriptLine(CScript::PROMPT, std::string("not without a device"));
    EXPECT_EQ(Play({&s}), static_cast<HRESULT>(E_FAIL));
    EXPECT_TRUE(Shown("Can not open communication channel to the product at network address 1."));
    EXPECT_FALSE(Shown("not without a device"));
}

// The cases of the serial line only.
class SerialScriptPlayer : public ScriptPlayer {};

// The player opens the port its address names (COM7, where the device is;
// nothing answers on COM3) and leaves the user's saved port as it was.
TEST_P(SerialScriptPlayer, SerialAddressNamesThePortAndTheSettingsStay) {
    rig.ini.Set("Serial", "Port", "3");
    CScript s;
    EXPECT_EQ(Play({&s}), 0);
    EXPECT_EQ(GetPrivateProfileInt("Serial", "Port", 0, rig.ini.Ini().c_str()), 3u);
    rig.ini.Set("Serial", "Port", "7");
}

INSTANTIATE_TEST_SUITE_P(Links, ScriptPlayer, testing::Values(Link::Tcp, Link::Rtu), LinkName);
INSTANTIATE_TEST_SUITE_P(Rtu, SerialScriptPlayer, testing::Values(Link::Rtu), LinkName);

}  // namespace
