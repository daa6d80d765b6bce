// Rules of the scanner that need no device: ids, item data, row texts,
// filters, icons, the ARP table reader.
#include "netbus/MbDeviceIdentity.h"
#include "netbus/MbDeviceIds.h"
#include "netbus/MbIcmp.h"
#include "netbus/MbScannerManager.h"
#include "netbus/MbScannerUserInterfaceUpdateThread.h"
#include "platform/arptable.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cstdlib>
#include <filesystem>
#include <fstream>

// Ids 1 to 9 in slot 3 gain 9, so 1 becomes 10 and 9 becomes 18. Ids 0, 10 and above come back
// unchanged, which also means that shifting a result again does no harm: 10 stays 10. Slots 0, 1
// and 2 leave id 5 as it is.
TEST(ScannerRules, MotionSlotShiftMovesOnlyIdsOneToNine) {
    struct Case { int id, slot, expected; };
    const Case cases[] = {{1, 3, 10}, {9, 3, 18}, {0, 3, 0}, {10, 3, 10}, {12, 3, 12}, {18, 3, 18},
                          {21, 3, 21}, {255, 3, 255}, {5, 1, 5}, {5, 2, 5}, {5, 0, 5}};
    for (const auto& c : cases) EXPECT_EQ(MbCatalog::ProductIdForMotionSlot(c.id, c.slot), c.expected) << c.id << "/" << c.slot;
}

// The identity block decodes the same for every reader: ids from words 1 to
// 6, firmware high word first, revisions from words 11 and 12; a short block
// decodes nothing.
TEST(DeviceCatalogue, IdentityBlockDecodes) {
    // Word 0 and the last word, 99, show up in none of the checks below. Words 7 and 8 join to
    // 0x4131 << 16 | 0x3230 = 0x41313230. The 0xFFFE in word 11 has its top bit set, so a revision
    // read as a signed 16-bit number would fail.
    const std::vector<WORD> block = {0x0B15, 1, 3, 11, 5, 0x12, 0x07, 0x4131, 0x3230, 0x4132, 0x3330, 0xFFFE, 7, 99};
    MbDeviceIdentity id;
    ASSERT_TRUE(MbDeviceIdentity::Decode(block, id));
    EXPECT_EQ(id.productGroup, 1);
    EXPECT_EQ(id.productSubGroup, 3);
    EXPECT_EQ(id.productId, 11);
    EXPECT_EQ(id.option1Id, 5);
    EXPECT_EQ(id.option2Id, 0x12);
    EXPECT_EQ(id.option3Id, 0x07);
    EXPECT_EQ(id.baseFirmware, 0x41313230u);
    EXPECT_EQ(id.optionFirmware, 0x41323330u);
    EXPECT_EQ(id.baseIntfRev, 0xFFFE);
    EXPECT_EQ(id.optionIntfRev, 7);
    EXPECT_TRUE(id.IsKnown());

    // Twelve words end at word 11, so the option revision in word 12 is missing. Decode must
    // refuse the block before it writes anything, hence the 42 set beforehand that has to survive.
    MbDeviceIdentity untouched;
    untouched.productId = 42;
    EXPECT_FALSE(MbDeviceIdentity::Decode(std::vector<WORD>(block.begin(), block.begin() + 12), untouched));
    EXPECT_EQ(untouched.productId, 42);

    // Group and subgroup are each tried at 0 and 6, just outside the accepted 1 to 5. Product 0
    // counts as known, and the known ids have gaps: under subgroup 1, 6 and 10 are refused while
    // 87 passes. The limit depends on the subgroup too, since 15 is the last id accepted here for
    // subgroup 3. Option ids are left unset, so they play no part in a known result.
    struct Case { WORD group, subgroup, product; bool known; };
    const Case cases[] = {{1, 1, 0, true},   {5, 5, 142, true}, {0, 1, 1, false},  {6, 1, 1, false},
                          {1, 0, 1, false},  {1, 6, 1, false},  {1, 1, 6, false},  {1, 1, 10, false},
                          {1, 1, 87, true},  {1, 1, 88, false}, {1, 1, 143, false}, {0xFFFF, 1, 1, false},
                          {1, 3, 15, true},  {1, 3, 16, false}, {1, 4, 151, false}};
    for (const auto& c : cases) {
        MbDeviceIdentity d;
        d.productGroup = c.group;
        d.productSubGroup = c.subgroup;
        d.productId = c.product;
        EXPECT_EQ(d.IsKnown(), c.known) << c.group << "/" << c.subgroup << "/" << c.product;
    }
}

// Drive parameters of the register-mapped range sit at menu * 100 + parameter - 1.
TEST(DeviceCatalogue, DriveParameterRegisters) {
    using namespace MbCatalog;
    // Worked through the formula, menu 11 with parameter 32 gives 11 * 100 + 32 - 1 = 1131.
    EXPECT_EQ(MenuRegister(kRatingsMenu, kRatingsParameter), 1131);
    EXPECT_EQ(MenuRegister(kAddressMenu, kAddressParameter), 1122);
    EXPECT_EQ(MenuRegister(kFirmwareMenu, kFirmwareParameter), 1128);
    EXPECT_EQ(MenuRegister(kDriveTypeMenu, kDriveTypeParameter), 9914);
    // Neighbouring slots are one menu, and so 100 registers, apart: 1500 is menu 15 parameter 1
    // for slot 1, and 1601 is menu 16 parameter 2 for slot 2.
    EXPECT_EQ(MenuRegister(SlotMenu(1), kSlotCodeParameter), 1500);
    EXPECT_EQ(MenuRegister(SlotMenu(2), kSlotFirmwareParameter), 1601);
    EXPECT_EQ(kRkProbeRegister, 1700);
    // The type is recognised by a bit pattern, not by one value. Setting bits 0 to 2 and 6 to 13
    // as well (0x3FDF) changes nothing, while losing bit 4 (0x0008) or gaining bit 14 (0x4018)
    // turns the answer to no.
    EXPECT_TRUE(IsRkDriveType(0x0018));
    EXPECT_TRUE(IsRkDriveType(0x3FC7 | 0x0018));
    EXPECT_FALSE(IsRkDriveType(0x0008));
    EXPECT_FALSE(IsRkDriveType(0x4018));
}

// Modbus gives single devices the addresses 1 to 247; 0 is broadcast and 248 upwards is reserved.
// Both sides of each limit are tried, and -1 must fail just like 65535, the value it takes in a
// WORD.
TEST(ScannerRules, UnitIdCheck) {
    EXPECT_FALSE(MbIsValidUnitId(0));
    EXPECT_TRUE(MbIsValidUnitId(1));
    EXPECT_TRUE(MbIsValidUnitId(247));
    EXPECT_FALSE(MbIsValidUnitId(248));
    EXPECT_FALSE(MbIsValidUnitId(65535));
    EXPECT_FALSE(MbIsValidUnitId(-1));
}

TEST(ScannerRules, ItemDataPacking) {
    // Product 33 (0x21) fills the top byte, option 1 (9) the next one, and subgroup 4 starts at
    // bit 12, giving 0x4000.
    EXPECT_EQ(MbScannerManager::CreateItemData(1, 4, 33, 9, 0, 0), 0x21094000u);
    EXPECT_EQ(MbScannerManager::CreateItemData(1, 3, 0, 5, 3, 7), 0x0B0503C7u);
    // Group 2 packs to 0 although every other argument is 1, so the item data tells nothing about
    // such a device.
    EXPECT_EQ(MbScannerManager::CreateItemData(2, 1, 1, 1, 1, 1), 0u);
    // Product 200 sets the top bit of the DWORD, so a getter that shifted it as a signed number
    // would return a negative id. The other values are wide enough to spill into a neighbouring
    // field if a shift or mask were off.
    const DWORD d = MbScannerManager::CreateItemData(1, 13, 200, 134, 0x2A, 0x15);
    EXPECT_EQ(MbScannerManager::GetProductIdFromDeviceInfo(d), 200);
    EXPECT_EQ(MbScannerManager::GetOption1IdFromDeviceInfo(d), 134);
    EXPECT_EQ(MbScannerManager::GetOption2IdFromDeviceInfo(d), 0x2A);
    EXPECT_EQ(MbScannerManager::GetOption3IdFromDeviceInfo(d), 0x15);
    EXPECT_EQ(MbScannerManager::GetProductSubGroupFromDeviceInfo(d), 13);
}

namespace {
// Fields not passed in, such as the firmware numbers, keep the defaults of tagDevInfo; tests that
// need them set them afterwards.
tagDevInfo Dev(int group, int sub, int pid, int o1, int o2 = 0, int o3 = 0) {
    tagDevInfo d;
    d.status = 1;
    d.productGroup = group;
    d.productSubGroup = sub;
    d.productId = pid;
    d.option1Id = o1;
    d.option2Id = o2;
    d.option3Id = o3;
    return d;
}
}  // namespace

TEST(ScannerRules, DisplayTexts) {
    struct Case { tagDevInfo d; int col; const char* text; };
    tagDevInfo rk = Dev(1, 4, 21, 9);
    tagDevInfo fw = Dev(1, 4, 36, 255);
    // Split into hundreds and remainder, 1012 reads 10.12.
    fw.baseFirmware = 1012;
    // Option firmware has several written forms, chosen by the number's range: 105 is A5, 5012
    // drops the 5000 and becomes X12, 8123 is a release candidate, and 2712 is plain hundreds and
    // remainder.
    const uint32_t options[] = {105, 5012, 8123, 2712};
    const char* optionTexts[] = {"A5", "X12", "A2 RC 3", "27.12"};
    // In column 4 the fieldbuses follow the bits of option 3: 1 is DN, 2 is PB, 4 is EIP. So 0x06
    // lists PB,EIP even though option 2 is 0x16. For subgroup 3, bit 0 of option 2 picks the
    // clock: 0x17 gives 90MHz, 0x16 gives 64MHz. Subgroup 5 shows no clock.
    const Case cases[] = {
        {rk, 2, "Rk 1201"}, {rk, 3, "Vireo"}, {Dev(1, 4, 36, 9), 2, "Rk 1406"}, {Dev(1, 4, 87, 9), 2, "Rk 3507"},
        {Dev(1, 4, 12, 9), 2, "Plr 1203-Z"}, {Dev(1, 4, 190, 9), 2, "Rk 0201"}, {Dev(1, 4, 99, 9), 2, "Custom Rk"},
        {Dev(1, 1, 0, 1), 2, "Nyr Unknown"}, {Dev(1, 2, 2, 4), 2, "Wyi 203"}, {Dev(1, 3, 13, 6), 2, "Ovd 410"},
        {Dev(1, 5, 4, 8), 2, "Vyx209-I/DN"}, {Dev(2, 1, 3, 0), 2, "Corvin 4000"}, {Dev(1, 3, 11, 5, 0x03, 0x01), 4, "DN,90MHz"},
        {Dev(1, 3, 11, 11, 0x10, 0x04), 4, "EIP,64MHz"}, {fw, 5, "10.12"},
        // A module with several fieldbuses lists each.
        {Dev(1, 3, 11, 11, 0x16, 0x06), 4, "PB,EIP,64MHz"}, {Dev(1, 3, 11, 5, 0x17, 0x07), 4, "DN,PB,EIP,90MHz"},
        {Dev(1, 5, 4, 6, 0x06, 0x03), 4, "DN,PB"}, {Dev(1, 5, 4, 6, 0x04, 0x02), 4, "PB"},
        // The list names frames the device record also names only up to id 142.
        {Dev(1, 4, 142, 9), 2, "Rk 5602"}, {Dev(1, 4, 151, 9), 2, "Custom Rk"}, {Dev(1, 4, 204, 9), 2, "Rk 0405"},
        {Dev(1, 4, 20, 9), 2, "Pellor XB"}, {Dev(3, 0, 2, 0), 2, "Yb 316"}, {Dev(2, 0, 1, 0), 2, "Corvin"},
        {Dev(1, 5, 0, 6), 2, "Vyx20x-P"}, {Dev(1, 5, 2, 134), 2, "Vyx204-(P)"}, {Dev(1, 1, 2, 10), 3, "Kor-3"},
    };
    for (const auto& c : cases) {
        const MbScanDisplay d = MbScannerUserInterfaceUpdateThread::ComposeDisplay(c.d);
        EXPECT_TRUE(d.written[c.col]);
        EXPECT_EQ(d.columns[c.col], c.text) << "product " << c.d.productId << " column " << c.col;
    }
    for (int i = 0; i < 4; ++i) {
        fw.optionFirmware = options[i];
        EXPECT_EQ(MbScannerUserInterfaceUpdateThread::ComposeDisplay(fw).columns[6], optionTexts[i]);
    }
    // The short text is not the column text with a prefix: id 21 is "Rk 1201" in column 2 but
    // "Rk1201" here, while id 192 below keeps its space.
    EXPECT_EQ(MbScannerUserInterfaceUpdateThread::ComposeDisplay(rk).shortText, "VRZ/Rk1201-");
    const struct { tagDevInfo d; const char* shortText; } shorts[] = {
        {Dev(1, 4, 3, 2), "KorP/Plr 1203-B-"}, {Dev(1, 4, 192, 7), "SLV/Rk 0203-"},
        {Dev(1, 1, 0, 11, -16), "Kor4/Nyr???" "-"}, {Dev(1, 2, 1, 8), "WyiDn202-"}, {Dev(1, 5, 0, 4), "20?-"},
    };
    for (const auto& c : shorts)
        EXPECT_EQ(MbScannerUserInterfaceUpdateThread::ComposeDisplay(c.d).shortText, c.shortText) << c.d.productId;
    // Drive without the motion module: module column untouched, no module part.
    const MbScanDisplay bare = MbScannerUserInterfaceUpdateThread::ComposeDisplay(Dev(1, 4, 21, 255));
    EXPECT_FALSE(bare.written[3]);
    EXPECT_EQ(bare.shortText, "Rk1201-");
    // Architecture family: firmware as four characters, high byte first.
    tagDevInfo q = Dev(1, 3, 11, 5);
    // The bytes 0x41 0x31 0x32 0x30 are the ASCII codes of A, 1, 2 and 0. Subgroup 4 showed the
    // same field as a decimal number above, so the family decides how it is read.
    q.baseFirmware = 0x41313230;
    EXPECT_EQ(MbScannerUserInterfaceUpdateThread::ComposeDisplay(q).columns[5], "A120");
}

TEST(ScannerRules, FiltersSupportedKindsAndIcons) {
    MbScannerUserInterfaceUpdateThread u;
    EXPECT_TRUE(u._FilterDevice(1, 2, 1, 1, 0, 0));
    // Zeros in a filter match anything, so this one entry hides all of group 1, subgroup 2,
    // whatever the product and options.
    u.IgnoreFilter(1, 2, 0, 0, 0, 0);
    EXPECT_FALSE(u._FilterDevice(1, 2, 3, 4, 5, 6));
    EXPECT_TRUE(u._FilterDevice(1, 4, 3, 9, 0, 0));
    u.AddFilter(1, 4, 33, 9, 0, 0);
    u.AddFilter(1, 4, 33, 9, 0, 0);  // a repeat is not added twice
    EXPECT_TRUE(u._FilterDevice(1, 4, 33, 9, 7, 3));
    // Once a show filter exists, a device has to match one to pass. Product 34 is refused for that
    // reason alone, although subgroup 4 passed freely before the filter was added.
    EXPECT_FALSE(u._FilterDevice(1, 4, 34, 9, 0, 0));
    EXPECT_FALSE(u._FilterDevice(1, 2, 1, 1, 0, 0));
    u.ClearAllFilters();
    EXPECT_FALSE(u._FilterDevice(1, 2, 1, 1, 0, 0));  // hide filters stay

    int first, second;
    // Both outputs start uninitialised, so _GetSupported has to write each of them even when
    // neither kind is supported.
    MbScannerUserInterfaceUpdateThread::_GetSupported(4, 255, first, second);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    MbScannerUserInterfaceUpdateThread::_GetSupported(3, 12, first, second);
    EXPECT_EQ(first + second, 0);
    // Option 1 of 255, no module, gives icon 0 even for subgroup 4. With a module the icon here
    // equals the subgroup, and group 2 falls back to 0.
    EXPECT_EQ(MbScannerUserInterfaceUpdateThread::_GetIcon(1, 4, 255), 0);
    EXPECT_EQ(MbScannerUserInterfaceUpdateThread::_GetIcon(1, 4, 9), 4);
    EXPECT_EQ(MbScannerUserInterfaceUpdateThread::_GetIcon(1, 3, 5), 3);
    EXPECT_EQ(MbScannerUserInterfaceUpdateThread::_GetIcon(2, 3, 5), 0);
}

TEST(ScannerRules, ArpTableIsParsed) {
    // The process id in the name keeps test runs going on at the same time out of each other's
    // directory.
    const auto dir = std::filesystem::temp_directory_path() / ("arp_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto file = dir / "arp";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the reader opens it. The heading and the malformed last line must both be
    // skipped, leaving one entry.
    std::ofstream(file) << "IP address       HW type     Flags       HW address            Mask     Device\n"
                           "127.0.0.9        0x1         0x2         02:00:00:00:00:09     *        lo\n"
                           "garbage\n";
    std::vector<plat::ArpEntry> table;
    ASSERT_TRUE(plat::ReadArpTable(table, file.string()));
    ASSERT_EQ(table.size(), 1u);
    EXPECT_EQ(table[0].ipAddress, "127.0.0.9");
    EXPECT_EQ(table[0].flags, 2u);
    EXPECT_EQ(table[0].device, "lo");
    EXPECT_FALSE(plat::ReadArpTable(table, (dir / "missing").string()));
    std::filesystem::remove_all(dir);
}

TEST(ScannerRules, IcmpEchoOnLoopbackAndArpTableLeftAlone) {
    if (!MbIcmp::_LoadIcmp()) GTEST_SKIP() << "no ICMP socket on this machine; the scanners connect without a ping";
    MbIcmpEchoReply reply;
    ASSERT_TRUE(MbIcmp::Ping("127.0.0.1", &reply, 10, 1000, 32));
    EXPECT_EQ(reply.address, 0x7F000001u);

    // The table is the machine's: other programs may add to it meanwhile, so
    // the check is that every entry asked to go is still there.
    std::vector<plat::ArpEntry> before, after;
    plat::ReadArpTable(before);
    // DeleteArpEntry is expected to leave the system's table as it is. With an empty table this
    // loop and the check below have nothing to do, and the test rests on the ping alone.
    for (const auto& e : before) MbIcmp::DeleteArpEntry(e.ipAddress.c_str());
    plat::ReadArpTable(after);
    for (const auto& e : before)
        EXPECT_TRUE(std::any_of(after.begin(), after.end(), [&](const plat::ArpEntry& a) { return a.ipAddress == e.ipAddress; }))
            << e.ipAddress;
}
