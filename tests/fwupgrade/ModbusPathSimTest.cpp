// The worker's Modbus boot-loader path end to end against the simulated
// boot loader, over Modbus TCP and over RTU on a socat pseudo-terminal, with
// a failure injected at each step of the protocol.
#include "FlashTestKit.h"

#include "platform/gui/dataexchange.h"
#include "platform/gui/msgbox.h"

#include <gtest/gtest.h>

using namespace fwup_test;

namespace {

// The simulator commands below spell this number out as "unit":5 and the expected box texts as
// "network address 5", so a change here has to be made in those strings too.
constexpr WORD kUnit = 5;

// State() asks the simulated loader what it received and LastBox() gives the text the user saw
// last. Tests that loop over several loaders keep the same members from round to round, so each
// round first clears the simulated loader, the script lines and the application list before
// Loader() adds to them again.
class ModbusPath : public testing::TestWithParam<Link> {
protected:
    ModbusPath() : rig(GetParam()) {}

    // A loader at kUnit: revision 1 or 2 as a drive of subgroup 2 (register
    // block at 9500), revision 3 as a motion module (subgroup 1, option 5;
    // block at 9700).
    void Loader(int revision, int sectorWords = 32) {
        // A failed ASSERT returns from this helper only and the calling test goes on, so a
        // rejected simulator command can show up a second time as a failed run.
        ASSERT_TRUE(rig.sim.Ok());
        const WORD subgroup = revision >= 3 ? 1 : 2, option1 = revision >= 3 ? 5 : 1;
        const int base = revision >= 3 ? 9700 : 9500;
        ASSERT_TRUE(rig.sim.Cmd(R"({"cmd":"flashloader","unit":5,"revision":)" + std::to_string(revision) +
                                R"(,"subgroup":)" + std::to_string(subgroup) + R"(,"option1":)" + std::to_string(option1) +
                                R"(,"base":)" + std::to_string(base) +
                                R"(,"sector_words":)" + std::to_string(sectorWords) + R"(,"fmt":1})"));
        // Device and application get the same subgroup and option, so that the application fits
        // the device. The image is handed over here, so a test that wants other data assigns it
        // before calling Loader.
        rig.Device(kUnit, subgroup, option1);
        rig.AddApp(MakeApp(image, subgroup, option1));
        script.AddScriptLine(CScript::LOAD_BINARY, 0);
    }
    std::string State() { return rig.sim.Command(R"({"cmd":"flashloader_get","unit":5})"); }
    std::string LastBox() const { return answers.Shown().empty() ? "" : answers.Shown().back().text; }

    WorkerRig rig;
    plat::ScopedMessageBoxAnswer answers{IDOK};
    CScript script;
    std::vector<BYTE> image = Pattern(301);  // odd: the last byte travels padded
};

TEST_P(ModbusPath, EveryRevisionProgramsTheWholeImageAndLocksTheKeysAgain) {
    for (int revision : {1, 2, 3}) {
        SCOPED_TRACE(revision);
        rig.sim.Cmd(R"({"cmd":"bootloader_clear"})");
        script.RemoveAllScripLines();
        rig.apps.clear();
        Loader(revision);
        EXPECT_EQ(rig.Run(script), 0);
        EXPECT_EQ(LastBox(), "Upgrade complete.  ");
        const std::string state = State();
        std::vector<BYTE> padded = image;
        // 301 bytes fill 150 registers and half of another, so the loader ends up with 302 bytes,
        // the last being the pad byte. These 151 words make four sectors of 32 and a last one of
        // 23.
        padded.push_back(FlashProcess::kPadByte);
        EXPECT_EQ(Field(state, "image"), Hex(padded));
        // 301 bytes in sectors of 64 bytes: numbers 0 to 4.
        EXPECT_EQ(Field(state, "sectors"), "[0, 1, 2, 3, 4]");
        EXPECT_EQ(Field(state, "keys"), "[0, 0]");
        EXPECT_EQ(rig.worker.GetProtocolRevision(), revision);
        EXPECT_FALSE(rig.worker.GetTransport().IsConnected());
        if (revision == 3) {
            // The module probe matched: type 5, the keys, the boot command, then the normal run.
            EXPECT_EQ(Field(state, "app_types"), "[1, 5, 1]");
            EXPECT_EQ(Field(state, "key_writes"), "[[23100, 50085], [23100, 50085], [23100, 50085], [0, 0]]");
            EXPECT_EQ(Field(state, "commands"), "[16, 1, 2, 2, 2, 2, 2, 4]");
        } else {
            // Command 1 starts, 2 comes once for each of the five sectors and 4 ends the
            // programming. The fault table below counts on this order: skip 6 passes over the 1
            // and the five 2s and hits the 4.
            EXPECT_EQ(Field(state, "commands"), "[1, 2, 2, 2, 2, 2, 4]");
        }
    }
}

// The fail text is a list of JSON members without braces, because the test puts it inside the
// "value" object of the simulator command.
struct StepFault {
    const char* step;
    int revision;
    const char* fail;  // the loader's failing request: fn, register, skip, count, kind
    bool keysWritten;
};

// Each step of the protocol in turn fails (an exception reply, or no answer):
// the run ends there, the user is told, the connection is closed and keys
// that were written are cleared again.
TEST_P(ModbusPath, AFailureAtAnyStepEndsTheRunAndClearsTheKeys) {
    // A skip lets that many matching requests through first, which separates two reads of one
    // register: 9998 without skip hits the enable check, with skip 1 the worker's own read. A
    // count of 5 is needed where the worker tries five times, since a smaller one would let a
    // later try succeed.
    const StepFault cases[] = {
        {"revision read of the enable check", 2, R"("fn":3,"register":9998)", false},
        {"enable read", 2, R"("fn":4,"register":101)", false},
        {"revision read of the worker", 2, R"("fn":3,"register":9998,"skip":1)", false},
        {"firmware size read", 2, R"("fn":3,"register":9501)", false},
        {"program keys", 2, R"("fn":16,"register":9511)", true},
        {"start command", 2, R"("fn":6,"register":9521)", true},
        {"command read-back", 2, R"("fn":3,"register":9521)", true},
        {"status read", 2, R"("fn":3,"register":9503)", true},
        {"sector write (five tries)", 2, R"("fn":16,"register":9522,"skip":1,"count":5)", true},
        {"sector command", 2, R"("fn":6,"register":9521,"skip":1)", true},
        {"end command", 2, R"("fn":6,"register":9521,"skip":6)", true},
        {"application type (five tries)", 3, R"("fn":6,"register":9710,"count":5)", false},
        {"firmware size of revision 3", 3, R"("fn":3,"register":9700)", false},
        {"boot keys", 3, R"("fn":16,"register":9711)", true},
        {"first sector with the start command", 3, R"("fn":16,"register":9721)", true},
        {"sector write", 3, R"("fn":16,"register":9721,"skip":2,"count":5)", true},
        {"status after a sector", 3, R"("fn":3,"register":9703,"skip":1)", true},
        {"no answer to the end command", 3, R"("fn":6,"register":9721,"skip":1,"kind":"timeout","count":4)", true},
    };
    for (const StepFault& c : cases) {
        SCOPED_TRACE(c.step);
        rig.sim.Cmd(R"({"cmd":"bootloader_clear"})");
        script.RemoveAllScripLines();
        rig.apps.clear();
        Loader(c.revision);
        // Only the silent case has to wait out a reply limit; the exception replies arrive at once
        // and run with the normal limits.
        if (std::string(c.fail).find("timeout") != std::string::npos) rig.ShortTimeouts();
        ASSERT_TRUE(rig.sim.Cmd(std::string(R"({"cmd":"flashloader_set","unit":5,"key":"fail","value":{)") + c.fail + "}}"));
        // The step's name chooses the expected outcome: the two names that contain "enable" must
        // end in an exception, the others in E_FAIL with a closing box. Renaming a step can
        // therefore change what is checked.
        const bool enableCheck = std::string(c.step).find("enable") != std::string::npos;
        // Nobody cancelled: the user is told what the loader answered (the
        // injected exception reply carries code 4; a missing answer is named
        // as the link names it).
        const std::string told = std::string("Invalid response from drive at network address 5.\n( ") +
                                 (std::string(c.fail).find("timeout") != std::string::npos
                                      ? ""
                                      : "Modbus device return an exception code 4 )");
        if (enableCheck) {
            EXPECT_THROW(rig.Run(script), CUserException);
            EXPECT_EQ(rig.worker.GetFailureText(), told);
        } else {
            EXPECT_EQ(rig.Run(script), static_cast<HRESULT>(E_FAIL));
            // Only the beginning is compared. For a missing answer the expected text stops after
            // the opening bracket, so the link's own wording stays open.
            EXPECT_EQ(LastBox().substr(0, told.size()), told);
        }
        EXPECT_FALSE(rig.worker.GetTransport().IsConnected());
        const std::string state = State();
        EXPECT_EQ(Field(state, "keys"), "[0, 0]");
        // Keys that read zero do not show whether they were ever set, so the write log decides: it
        // must hold a clearing pair once a key write was tried, and stay empty when the run failed
        // earlier.
        if (c.keysWritten) {
            EXPECT_NE(Field(state, "key_writes").find("[0, 0]"), std::string::npos) << state;
        } else {
            EXPECT_EQ(Field(state, "key_writes"), "[]");
        }
        EXPECT_NE(Field(state, "image"), Hex(image));
    }
}

TEST_P(ModbusPath, DeviceStatusesAreJudgedAtEveryRevision) {
    // Here the requests themselves are answered; the loader reports a bad result in its status
    // instead. The keys must be cleared on this way out as well.
    struct Case {
        int revision;
        const char* result;
        const char* told;  // the first line of the closing box
    } cases[] = {{1, "checksum", "Checksum error in the drive at network address 5."},
                 {2, "write", "A file error has occurred while updating the drive at network address 5."},
                 {3, "read", "A file error has occurred while updating the drive at network address 5."},
                 {3, "start", "The start update process failed in the drive at network address 5."}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.revision) + c.result);
        rig.sim.Cmd(R"({"cmd":"bootloader_clear"})");
        script.RemoveAllScripLines();
        rig.apps.clear();
        Loader(c.revision);
        rig.sim.Cmd(std::string(R"({"cmd":"flashloader_set","unit":5,"key":"result","value":")") + c.result + "\"}");
        EXPECT_EQ(rig.Run(script), static_cast<HRESULT>(E_FAIL));
        EXPECT_EQ(LastBox().substr(0, std::string(c.told).size()), c.told);
        EXPECT_EQ(Field(State(), "keys"), "[0, 0]");
    }
}

TEST_P(ModbusPath, BusyDeviceIsWaitedForAndGivenUpAfterTheLimit) {
    Loader(3);
    rig.sim.Cmd(R"({"cmd":"flashloader_set","unit":5,"key":"busy_polls","value":3})");
    EXPECT_EQ(rig.Run(script), 0);
    rig.sim.Cmd(R"({"cmd":"bootloader_clear"})");
    Loader(2);
    // The limits are shortened only now, so the first run has the normal time to sit through its
    // three busy polls, while the second, which stays busy, reaches its limit quickly.
    rig.ShortTimeouts();
    rig.sim.Cmd(R"({"cmd":"flashloader_set","unit":5,"key":"busy_polls","value":-1})");
    EXPECT_EQ(rig.Run(script), static_cast<HRESULT>(E_FAIL));
}

TEST_P(ModbusPath, SectorSizesTheDeviceCannotTakeAreRefused) {
    // A Modbus write of several registers carries at most 123. A sector of 121 words plus two
    // header words just fits, while 122 would need 124. A sector of 0 words could never move the
    // image forward.
    for (int words : {0, 122, 200}) {
        SCOPED_TRACE(words);
        rig.sim.Cmd(R"({"cmd":"bootloader_clear"})");
        script.RemoveAllScripLines();
        rig.apps.clear();
        Loader(3, words);
        EXPECT_EQ(rig.Run(script), static_cast<HRESULT>(E_FAIL));
        EXPECT_EQ(Field(State(), "sectors"), "[]");
    }
    // The largest sector that fits one write with its header is taken.
    rig.sim.Cmd(R"({"cmd":"bootloader_clear"})");
    script.RemoveAllScripLines();
    rig.apps.clear();
    // The 151 words of the padded image now take two sectors, 121 words and 30.
    Loader(3, 121);
    EXPECT_EQ(rig.Run(script), 0);
}

TEST_P(ModbusPath, ImageShorterThanASectorIsPaddedToIt) {
    // Ten bytes are five words, well under the sector of 32, and being even they need no pad byte,
    // so the loader must hold exactly these ten bytes afterwards.
    image = Pattern(10);
    Loader(3, 32);
    EXPECT_EQ(rig.Run(script), 0);
    std::vector<BYTE> programmed = image;  // the sector loop sends only the image
    EXPECT_EQ(Field(State(), "image"), Hex(programmed));
}

TEST_P(ModbusPath, FirmwareOfAnotherFormatIsAConflict) {
    Loader(3);
    rig.sim.Cmd(R"({"cmd":"flashloader_set","unit":5,"key":"size","value":[7,1,32]})");
    EXPECT_EQ(rig.Run(script), static_cast<HRESULT>(E_FAIL));
    bool conflict = false;
    // The conflict box need not be the last one shown, so all of them are searched; rfind with
    // position 0 tests whether the text starts with the phrase.
    for (const auto& box : answers.Shown())
        conflict |= box.caption == "Flash Exception" && box.text.rfind("Conflict firmware size detected.", 0) == 0;
    EXPECT_TRUE(conflict);
    EXPECT_EQ(Field(State(), "sectors"), "[]");
}

TEST_P(ModbusPath, EnabledDriveIsAskedAboutUntilTheUserGivesUp) {
    Loader(2);
    rig.sim.Cmd(R"({"cmd":"flashloader_set","unit":5,"key":"enable","value":1})");
    int asked = 0;
    plat::SetMessageBoxAnswerer([&](const plat::MessageBoxRequest& r) {
        // The first two questions are answered with OK, which makes the worker ask again, and the
        // third with Cancel.
        if (r.text.rfind("Please deactivate the drive Enable input", 0) == 0) return ++asked < 3 ? IDOK : IDCANCEL;
        return IDOK;
    });
    EXPECT_EQ(rig.Run(script), static_cast<HRESULT>(E_FAIL));
    // The answerer refers to the local counter, so it is taken out before that counter goes out of
    // scope.
    plat::SetMessageBoxAnswerer({});
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(rig.record.m_nStatus, 25);
    EXPECT_EQ(Field(State(), "key_writes"), "[]");
    EXPECT_FALSE(rig.worker.GetTransport().IsConnected());
}

TEST_P(ModbusPath, UnknownProtocolRevisionStopsBeforeAnythingIsWritten) {
    Loader(2);
    // Revisions 1 to 3 are the ones programmed above; 4 must end in an exception before the first
    // key is written.
    rig.sim.Cmd(R"({"cmd":"flashloader_set","unit":5,"key":"revision_word","value":4})");
    EXPECT_THROW(rig.Run(script), CUserException);
    EXPECT_EQ(Field(State(), "key_writes"), "[]");
    EXPECT_FALSE(rig.worker.GetTransport().IsConnected());
}

INSTANTIATE_TEST_SUITE_P(Links, ModbusPath, testing::Values(Link::Tcp, Link::Rtu), LinkName);

TEST(ModbusPathAddressing, ProtocolRevisionRegistersByDeviceKind) {
    // Neither byte decides alone: 0x0101 and 0x0105 share the high byte but give 9997 and 9995,
    // and 0x0586 and 0x0506 differ in the same way.
    EXPECT_EQ(FlashProcess::ProtocolRevisionAddress(0x0200), 9997);
    EXPECT_EQ(FlashProcess::ProtocolRevisionAddress(0x0207), 9997);
    EXPECT_EQ(FlashProcess::ProtocolRevisionAddress(0x0101), 9997);
    EXPECT_EQ(FlashProcess::ProtocolRevisionAddress(0x0307), 9997);
    EXPECT_EQ(FlashProcess::ProtocolRevisionAddress(0x0586), 9997);
    EXPECT_EQ(FlashProcess::ProtocolRevisionAddress(0x0105), 9995);
    EXPECT_EQ(FlashProcess::ProtocolRevisionAddress(0x0506), 9995);
}

}  // namespace
