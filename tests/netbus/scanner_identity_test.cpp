// The identity readers of the scanner against a scripted serial master.
#include "netbus/MbDeviceIds.h"
#include "netbus/MbLocalModbus.h"
#include "netbus/MbScannerBase.h"
#include "netbus/MbScannerManager.h"
#include "scanner_test_util.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <tuple>

namespace {

// Registers per (unit, function, address); units not listed never answer.
class ScriptedBus : public MbLocalModbus {
public:
    // The function code is part of the key, so holding registers (3) and input registers (4) at
    // the same address keep separate values.
    std::map<std::tuple<int, int, int>, WORD> regs;
    // Kept apart from regs so that a test can silence a unit by erasing it here while its
    // registers stay.
    std::set<int> units;
    std::vector<int> probed;  // unit of every request
    // Builds a Modbus read reply without a checksum: unit, function, byte count, then each word
    // high byte first. Reading two registers at 1131 of unit 1 after Rk() gives 1, 3, 4, 0, 40, 1,
    // 144, since 400 is 0x0190.
    WORD TxRxMessage(std::vector<BYTE>& q, WORD, std::vector<BYTE>& r, WORD, WORD* count) override {
        const int unit = q[0], fc = q[1], addr = q[2] << 8 | q[3], n = q[4] << 8 | q[5];
        probed.push_back(unit);
        if (!units.count(unit)) return MB_RESULT_TIMEOUT;
        std::vector<BYTE> reply = {BYTE(unit), BYTE(fc), BYTE(2 * n)};
        for (int i = 0; i < n; ++i) {
            auto it = regs.find({unit, fc, addr + i});
            // One absent register fails the whole read, as exception 2 (illegal data address). The
            // reply has the top bit set in its function code, and the result 0x8002 carries the
            // same code.
            if (it == regs.end()) {
                r = {BYTE(unit), BYTE(fc | 0x80), 2};
                if (count) *count = 3;
                return 0x8002;
            }
            reply.push_back(BYTE(it->second >> 8));
            reply.push_back(BYTE(it->second));
        }
        r = reply;
        if (count) *count = static_cast<WORD>(reply.size());
        return 0;
    }
    BOOL IsActive() override { return TRUE; }
    void Put(int unit, int fc, int addr, std::vector<WORD> values) {
        units.insert(unit);
        for (size_t i = 0; i < values.size(); ++i) regs[{unit, fc, addr + static_cast<int>(i)}] = values[i];
    }
    // The identity words are read with function 4, the serial numbers with function 3. 0x2020 is
    // two spaces, so the module serial is blank and must be reported as an empty string.
    void Architecture(int unit, std::vector<WORD> ident) {
        Put(unit, 4, MbCatalog::kIdentityRegister, ident);
        Put(unit, 3, MbCatalog::kModuleSerialRegister, std::vector<WORD>(MbCatalog::kModuleSerialWords, 0x2020));
        Put(unit, 3, MbCatalog::kDriveSerialRegister, std::vector<WORD>(MbCatalog::kDriveSerialReadWords, 0));
    }
    // Slots 1 to 3 answer with firmware 501, 601 and 701, so the option firmware found tells which
    // slot was used. The drive's own firmware is -3, and 40 and 400 are the amps and volts handed
    // to the model lookup.
    void Rk(int unit, int address, WORD slot1, WORD slot2, WORD slot3) {
        Put(unit, 3, 1131, {40, 400});
        Put(unit, 3, 9914, {0x0018});
        Put(unit, 3, 1500, {slot1});
        Put(unit, 3, 1600, {slot2});
        Put(unit, 3, 1700, {slot3});
        Put(unit, 3, 1122, {WORD(address)});
        Put(unit, 3, 1128, {WORD(-3)});
        Put(unit, 3, 1501, {501});
        Put(unit, 3, 1601, {601});
        Put(unit, 3, 1701, {701});
    }
};

class TestScanner : public MbScannerBase {
public:
    ScriptedBus bus;
    TestScanner() {
        bus.UseLocks(FALSE);
        m_pMaster = &bus;
        EnableScanner(TRUE);
    }
    // The base destructor runs after bus is gone, so the pointer to it is cleared here first.
    ~TestScanner() override { m_pMaster = nullptr; }
    // Runs one scan cycle on the calling thread, so the records can be checked as soon as it
    // returns.
    void Cycle() { DoWork(); }

protected:
    BOOL _OpenConnection() override { return TRUE; }
    BOOL _CloseConnection() override { return TRUE; }
    std::string _GetPath() override { return "COM 5:"; }
};

struct Identity : ::testing::Test {
    void SetUp() override {
        scantest::MakeHome("");
        manager = std::make_unique<MbScannerManager>();
        gpManager = manager.get();
    }
    // Runs before the fixture's members are destroyed, so the global is cleared while the manager
    // is still alive.
    void TearDown() override { gpManager = nullptr; }
    std::unique_ptr<MbScannerManager> manager;
};

TEST_F(Identity, ArchitectureBlockChecksAndFirmwareWords) {
    TestScanner s;
    s.SetModbusScanRange(1, 3);
    // Words 8 and 9 form the firmware. Sign-extending 0x8030 would turn it into 0xFFFF8030 and
    // spoil the high half, 0x4131. Word 12 is the interface revision, -2.
    s.bus.Architecture(1, {0, 1, 3, 11, 5, 3, 1, 0x4131, 0x8030, 0, 0, WORD(-2), 4, 0, 0});
    s.bus.Architecture(2, {0, 6, 3, 11, 5, 3, 1, 0, 0, 0, 0, 0, 0, 0, 0});  // group 6
    s.bus.Architecture(3, {0, 1, 3, 6, 5, 3, 1, 0, 0, 0, 0, 0, 0, 0, 0});   // product id 6
    s.Cycle();
    const tagDevInfo d = s.GetScannerInfo(1);
    EXPECT_EQ(d.status, 1);
    EXPECT_EQ(d.baseFirmware, 0x41318030u);  // low word not sign-extended
    EXPECT_EQ(d.baseIntfRev, -2);
    EXPECT_EQ(d.moduleSerial, "");
    EXPECT_EQ(s.GetScannerInfo(2).status, 0);
    EXPECT_EQ(s.GetScannerInfo(3).status, 0);
    EXPECT_THROW(s.GetScannerInfo(255), std::invalid_argument);
    EXPECT_THROW(s.GetScannerInfo(-1), std::invalid_argument);
}

TEST_F(Identity, DriveRangeSlotRuleAndModelLookup) {
    struct Case { int model; WORD s1, s2, s3; int productId, option1; DWORD optionFw; };
    const Case cases[] = {
        {5, 0, 0, 303, 14, 9, 701},       // Plr B model with the module in slot 3: its Z variant
        {12, 0, 0, 303, 12, 9, 701},      // already a Z variant: stays
        {5, 303, 0, 0, 5, 9, 501},        // slot 1: no shift
        {255, 0, 0, 303, 255, 9, 701},    // no model matches
        {21, 0, 0, 0, 21, 255, DWORD(-3)} // no module: option firmware repeats the drive's
    };
    for (const auto& c : cases) {
        TestScanner s;
        // The model is returned only for exactly 400 volts and 40 amps, so swapped or misread
        // ratings would give 255 and fail the cases that expect a model.
        s.SetDriveModelLookup([&](int volts, int amps) { return volts == 400 && amps == 40 ? c.model : 255; });
        s.SetModbusScanRange(1, 1);
        s.bus.Rk(1, 1, c.s1, c.s2, c.s3);
        s.Cycle();
        const tagDevInfo d = s.GetScannerInfo(1);
        EXPECT_EQ(d.status, 1);
        EXPECT_EQ(d.productId, c.productId) << c.model;
        EXPECT_EQ(d.option1Id, c.option1) << c.model;
        EXPECT_EQ(d.optionFirmware, c.optionFw) << c.model;
        EXPECT_EQ(d.productSubGroup, 4);
    }
}

TEST_F(Identity, NotAnRkLeavesRecordsAlone) {
    TestScanner s;
    s.SetModbusScanRange(1, 1);
    s.bus.Rk(1, 1, 0, 0, 0);
    // Overwrites a single register of an otherwise complete drive, so the rejection can only come
    // from this value.
    s.bus.Put(1, 3, 9914, {0x0000});
    s.Cycle();
    EXPECT_EQ(s.GetScannerInfo(1).status, 0);
    EXPECT_EQ(s.GetLastMessage(), "Modbus Id #1 is not a Ostrel Rk");
}

TEST_F(Identity, AddressZeroIsLearntOnlyWhenValid) {
    {
        TestScanner s;
        s.SetModbusScanRange(0, 2);
        s.bus.Architecture(0, {0, 1, 3, 11, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
        // The device answering at address 0 gives 7 here as its real address, which becomes both
        // the learnt id and the id in its record.
        s.bus.Put(0, 3, 9979, {7});
        s.Cycle();
        EXPECT_EQ(s.GetLearntId(), 7);
        EXPECT_EQ(s.GetScannerInfo(0).modbusId, 7);
        s.bus.probed.clear();
        s.bus.units.erase(0);
        s.Cycle();  // later cycles ask only the learnt address
        for (int u : s.bus.probed) EXPECT_EQ(u, 7);
        // With nothing probed the loop above would pass without checking anything. Unit 7 is not
        // scripted and times out, but its requests are still recorded.
        EXPECT_FALSE(s.bus.probed.empty());
    }
    {
        TestScanner s;  // a drive that reports an address no device may hold
        s.SetModbusScanRange(0, 0);
        // Modbus unit addresses end at 247, so 300 is not learnt and the record keeps id 0.
        s.bus.Rk(0, 300, 0, 0, 0);
        s.Cycle();
        EXPECT_EQ(s.GetLearntId(), 0);
        EXPECT_EQ(s.GetScannerInfo(0).modbusId, 0);
    }
    TestScanner s;
    // Limits outside the Modbus range are clamped, -5 to 0 and 900 to 247.
    s.SetModbusScanRange(-5, 900);
    EXPECT_EQ(s.GetFirstId(), 0);
    EXPECT_EQ(s.GetLastId(), 247);
}

}  // namespace
