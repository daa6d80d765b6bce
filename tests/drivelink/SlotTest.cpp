// Option slots and the Ethernet priority against a scripted drive.
#include "Env.h"
#include "FakeDrive.h"
#include "drivelink/DevInfo.h"
#include "drivelink/DisconnectException.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

using namespace dltest;

namespace {

// Runs the option-slot search, device identification and busy handling of a transport against a
// scripted drive, then compares slots, registers and problem texts. A test fills the drive's
// registers by menu and parameter, sets mode, device id and master (through Use() or by hand), and
// then calls the transport. Slots 1 to 3 appear as menus 15 to 17, so Set(17, 1, 303) puts a
// motion module in slot 3. ProblemOf returns the text of a CDisconnectException3; unrelated
// exception types pass through to the test framework.
std::string ProblemOf(const std::function<void()>& f) {
    try {
        f();
    } catch (CDisconnectException3& e) {
        return e.m_strProblem;
    }
    return "<no exception>";
}

struct SlotTest : ::testing::Test {
    dltest::IniEnv ini;
    FakeDrive drive;
    // Declared after the drive, so it is destroyed before the drive whose master it was given.
    SlotTransport t;
    // The default address equals the {192, 168, 1, 100} given to FitEthernet; a TCP test that
    // needs a mismatch fits another one.
    void Use(CTransportLayer::enumMode mode, const std::string& ip = "192.168.1.100") {
        t.SetMode(mode, TRUE);
        t.SetIpAddress(ip);
        t.m_nDeviceId = 1;
        t._SetModbus(std::unique_ptr<MbModbus>(drive.Master()));
    }
};

TEST_F(SlotTest, SerialWithoutEthernetSkipsTheRevisionCheck) {
    // 105 stands for revision 1.05, below the 1.06.00 an Ethernet module needs, and 0x1234 AND
    // 0xC0F8 is 0x30, not 0x98. The search must still succeed, because no such module is fitted.
    drive.Set(11, 29, 105);
    drive.Set(99, 15, 0x1234);
    drive.Set(17, 1, 303);
    Use(CTransportLayer::MODE_SERIAL);
    EXPECT_EQ(t.FindXol4SlotForDevice(1, 0), 3u);
    EXPECT_EQ(t.m_nCmpSlot, 3u);
    EXPECT_EQ(t.m_bEthernetManaged, 0);
    EXPECT_TRUE(drive.writes.empty());
}

TEST_F(SlotTest, OldDriveWithEthernetModuleIsRefusedInEitherMode) {
    for (auto mode : {CTransportLayer::MODE_SERIAL, CTransportLayer::MODE_TCP}) {
        // Each mode gets its own drive and transport, so nothing found or written in the serial
        // pass can affect the TCP pass.
        FakeDrive d;
        d.Set(11, 29, 105);
        d.Set(99, 15, 0x1234);
        d.FitEthernet(1, {192, 168, 1, 100});
        SlotTransport tt;
        tt.SetMode(mode, TRUE);
        tt.m_nDeviceId = 1;
        tt._SetModbus(std::unique_ptr<MbModbus>(d.Master()));
        EXPECT_EQ(ProblemOf([&] { tt.FindXol4SlotForDevice(1, 0); }),
                  "Xol-Ethernet requires the Rk-Ostrel to be a mimimum revision of 1.06.00 (this drive is 1.05.xx )");
    }
}

TEST_F(SlotTest, DriveTypeWordQualifiesAnOldDrive) {
    // Revision 1.00 is older still than the refused 1.05, so only the word in 99.15 can let this
    // drive through.
    drive.Set(11, 29, 100);
    drive.Set(99, 15, 0x0199);  // (value AND 0xC0F8) = 0x98
    drive.FitEthernet(1, {192, 168, 1, 100});
    Use(CTransportLayer::MODE_SERIAL);
    EXPECT_NO_THROW(t.FindXol4SlotForDevice(1, 0));
    EXPECT_EQ(t.m_bEthernetManaged, 1);
}

TEST_F(SlotTest, TcpWithEthernetInSlot2AndMotionInSlot3) {
    drive.FitEthernet(2, {192, 168, 1, 100});
    drive.Set(17, 1, 303);
    Use(CTransportLayer::MODE_TCP, "192.168.001.100");  // the same address, written with leading zeros
    EXPECT_EQ(t.FindXol4SlotForDevice(1, 0), 3u);
    EXPECT_EQ(t.GetEthernetSlot(), 2u);
    EXPECT_EQ(t.m_nCmpSlot, 3u);
    // The priority switch is parameter 37 of the Ethernet module's own menu (16 for slot 2), and
    // 6.50 then names that slot.
    EXPECT_EQ(drive.Get(16, 37), 1);
    EXPECT_EQ(drive.Get(6, 50), 2);
    EXPECT_EQ(t.m_eComPriority, CTransportLayer::MODE_TCP);
}

TEST_F(SlotTest, SerialWithEthernetModuleSetsComPriority) {
    // This differs from the address Use() sets, which must not matter over serial. The drive
    // starts with Ethernet priority on, and the search has to turn it off.
    drive.FitEthernet(1, {10, 0, 0, 1});
    drive.Set(15, 37, 1);
    drive.Set(6, 50, 1);
    Use(CTransportLayer::MODE_SERIAL);
    EXPECT_NO_THROW(t.FindXol4SlotForDevice(1, 0));
    EXPECT_EQ(drive.Get(15, 37), 0);
    EXPECT_EQ(drive.Get(6, 50), 0);
}

TEST_F(SlotTest, EthernetModule100OverTcpFailsBeforeDriveType) {
    // Revision 1.00 itself is refused, so the limit is exclusive.
    drive.FitEthernet(1, {192, 168, 1, 100}, 100);
    Use(CTransportLayer::MODE_TCP);
    EXPECT_EQ(ProblemOf([&] { t.FindXol4SlotForDevice(1, 0); }),
              "Ethernet Module F/W revision(1.00) must be greater than be 1.00");
    // The read log holds register numbers, menu * 100 + parameter - 1, so 99.15 is 9914. It must
    // not appear, as the module's revision is judged first.
    for (int reg : drive.reads) EXPECT_NE(reg, 99 * 100 + 14);
}

TEST_F(SlotTest, TcpWithoutEthernetModuleFails) {
    Use(CTransportLayer::MODE_TCP);
    EXPECT_EQ(ProblemOf([&] { t.FindXol4SlotForDevice(1, 0); }), "Ethernet Module not found");
}

TEST_F(SlotTest, DifferentModuleAddressWaitsElevenTimesThenFails) {
    drive.FitEthernet(1, {192, 168, 1, 99});
    Use(CTransportLayer::MODE_TCP);
    EXPECT_EQ(ProblemOf([&] { t.FindXol4SlotForDevice(1, 0); }),
              "Unexpected Ethernet Addresses in Menu.15.<10,11,12,13> (Expected App:192.168.1.100)(Module set at:192.168.1.99)");
    int addressReads = 0;
    // Register 1509 is 15.10, the first address byte, read once per look at the address; the
    // comparison adds 0 or 1.
    for (int reg : drive.reads) addressReads += reg == 15 * 100 + 9;
    // One first look and eleven repeats.
    EXPECT_EQ(addressReads, 12);
}

TEST_F(SlotTest, SwitchThatNeverSticksFailsWithPausedRetries) {
    drive.FitEthernet(1, {192, 168, 1, 100});
    // Writes to the switch do not hold, so each echo check fails and the write is repeated.
    drive.switchSticks = false;
    Use(CTransportLayer::MODE_TCP);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ProblemOf([&] { t.FindXol4SlotForDevice(1, 0); }),
              "Echo verification shows Failed to set Menu15.37 to on(ethernet priority) ");
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    // The switch is tried until the 300 ms window is over, with a 5 ms pause
    // before every retry: dozens of writes at most, not thousands.
    EXPECT_GE(ms, 290);  // the tick counts whole milliseconds
    // A 300 ms window with 5 ms pauses allows about 60 retries; 80 leaves some margin.
    EXPECT_LT(drive.writes.size(), 80u);
    // Starts at the largest duration so that the first measured gap replaces it.
    auto shortest = std::chrono::steady_clock::duration::max();
    for (size_t i = 1; i < drive.writeTimes.size(); ++i)
        shortest = std::min(shortest, drive.writeTimes[i] - drive.writeTimes[i - 1]);
    EXPECT_GE(shortest, std::chrono::milliseconds(5));
}

TEST_F(SlotTest, PathThatNeverMovesFails) {
    drive.FitEthernet(1, {192, 168, 1, 100});
    // Here the switch itself holds but 6.50 stays 0, which has to give a different problem text
    // from a failed echo.
    drive.pathFollows = false;
    Use(CTransportLayer::MODE_TCP);
    EXPECT_EQ(ProblemOf([&] { t.FindXol4SlotForDevice(1, 0); }),
              "Menu 6.50(value=0) did not go to 1, 2 or 3, to indicate primary comm path is ethernet slot");
}

TEST_F(SlotTest, SetDeviceIdWithKnownSlotDoesNoTraffic) {
    drive.Set(15, 1, 303);
    Use(CTransportLayer::MODE_SERIAL);
    t.SetDeviceId(1);  // no CMP slot known yet: the slots are read
    EXPECT_EQ(t.m_nCmpSlot, 1u);
    size_t before = drive.reads.size();
    // Without this, the equal counts below would also hold if nothing had ever been read.
    EXPECT_GT(before, 0u);
    t.SetDeviceId(1);
    EXPECT_EQ(drive.reads.size(), before);
}

TEST_F(SlotTest, DeviceInfoMovesSecondFamilyModelWithMotionInSlot3) {
    drive.Set(17, 1, 303);
    drive.Set(17, 51, 7);
    Use(CTransportLayer::MODE_SERIAL);
    std::unique_ptr<DevInfo> info(t.GetDeviceInfo(1));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->GetProductGroup(), 1);
    EXPECT_EQ(info->GetProductSubGroup(), 4);
    EXPECT_EQ(info->m_nOption1Id, 9);
    EXPECT_EQ(info->GetInterfaceRevOption(), 7);
    EXPECT_EQ(info->GetInterfaceRevBase(), 11);
    // The same drive with the motion module in slot 1 keeps the table's model.
    FakeDrive d2;
    d2.Set(15, 1, 303);
    SlotTransport t2;
    t2.SetMode(CTransportLayer::MODE_SERIAL, TRUE);
    t2.m_nDeviceId = 1;
    t2._SetModbus(std::unique_ptr<MbModbus>(d2.Master()));
    std::unique_ptr<DevInfo> info2(t2.GetDeviceInfo(1));
    // The second drive supplies the unmoved id, so the check does not depend on which model the
    // table in use yields.
    const UINT base = info2->GetProductID();
    if (cOstModelLookup::IsPellor(base)) {
        EXPECT_EQ(info->GetProductID(), base + 9);
    }
    else EXPECT_EQ(info->GetProductID(), base);
    EXPECT_EQ(t.m_bTransferBusy, 0);
}

TEST_F(SlotTest, MotionModuleInSlot3MovesOnlyFirstFamilyIds) {
    // Placed beside the private INI file, so the ids expected below come from this table and no
    // other.
    const std::string table = ini.Path() + ".models.xml";
    WriteModelTable(table);
    struct Case {
        WORD amps, volts;
        WORD slot3Module;
        WORD expected;
    } cases[] = {
        {500, 400, 303, 14},   // first family: the Z variant
        {1200, 200, 303, 12},  // already a Z variant: stays
        {500, 400, 410, 5},    // no motion module in slot 3
    };
    for (const auto& c : cases) {
        FakeDrive d;
        d.Set(11, 32, c.amps);
        d.Set(11, 33, c.volts);
        d.Set(17, 1, c.slot3Module);
        SlotTransport tt;
        tt.SetMode(CTransportLayer::MODE_SERIAL, TRUE);
        tt.m_nDeviceId = 1;
        tt._SetModbus(std::unique_ptr<MbModbus>(d.Master()));
        // The table must be loaded before GetDeviceInfo, which takes the product id from it.
        ASSERT_EQ(tt.m_modelLookup._LoadDocument(table.c_str()), S_OK);
        std::unique_ptr<DevInfo> info(tt.GetDeviceInfo(1));
        ASSERT_TRUE(info);
        EXPECT_EQ(info->GetProductID(), c.expected) << c.amps << " A/100, slot 3 module " << c.slot3Module;
    }
}

TEST_F(SlotTest, FailedIdentityReadReleasesTheBusyFlag) {
    Use(CTransportLayer::MODE_SERIAL);
    // Replaces the drive's master with one that answers every exchange with 0x8004, Modbus
    // exception 4, so the identity read fails. The busy flag must be cleared on the way out of the
    // exception too.
    t._SetModbus(std::unique_ptr<MbModbus>(new dltest::FakeModbus(
        [](std::vector<BYTE>&, WORD, std::vector<BYTE>&, WORD, WORD*) -> WORD { return 0x8004; })));
    EXPECT_THROW(t.GetDeviceInfo(1), CDisconnectExceptionBase);
    EXPECT_EQ(t.m_bTransferBusy, 0);
}

TEST_F(SlotTest, BusyReplyReassertsThePriority) {
    drive.FitEthernet(1, {192, 168, 1, 100});
    Use(CTransportLayer::MODE_TCP);
    t.FindXol4SlotForDevice(1, 0);
    // Undoes the priority behind the transport's back, so the values checked below can only come
    // from Handle8006.
    drive.Set(15, 37, 0);
    drive.Set(6, 50, 0);
    t.Handle8006("test", 1, 0);
    EXPECT_EQ(drive.Get(15, 37), 1);
    EXPECT_EQ(drive.Get(6, 50), 1);
}

}  // namespace
