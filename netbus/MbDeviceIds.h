// The device catalogue: where each device family keeps its identity, the
// product ids and module codes the system accepts. Every reader of a
// device's identity (the background scanners, the drive link's bus scan and
// its transport) takes these facts from here.
#pragma once

// A Modbus unit id that a device may hold: 1 to 247. Ids read back from a
// device are checked with this before they are stored or used as an index.
bool MbIsValidUnitId(int id);

namespace MbCatalog {

// ---- Architecture family: the identity block ------------------------------
// Input registers from here: word 0, then product group, subgroup and id,
// the three option ids, the base and option firmware (two words each, high
// word first) and the base and option interface revisions (words 11, 12).
constexpr int kIdentityRegister = 9980;
// Words of the block that the identity decoder needs.
constexpr int kIdentityWords = 13;
// Words of the whole block, as the drive link's transport reads it.
constexpr int kIdentityBlockWords = 14;
// Holding register in which a device answering at unit 0 tells its own address.
constexpr int kOwnAddressRegister = 9979;
// Holding registers of the serial numbers: the module's (6 words read, all
// shown) and the drive's (8 words read, the first 5 shown).
constexpr int kModuleSerialRegister = 9956;
constexpr int kModuleSerialWords = 6;
constexpr int kDriveSerialRegister = 9902;
constexpr int kDriveSerialReadWords = 8;
constexpr int kDriveSerialWords = 5;

// Product groups and subgroups the family reports (1 to 5 each).
bool IsKnownProductGroup(int group);
bool IsKnownProductSubGroup(int subgroup);
// Product ids the family reports: the ranges of its product table.
bool IsKnownProductId(int productId);

// ---- Register-mapped drive range (product group 1, subgroup 4) -------------
// Holding register of drive parameter menu.parameter.
constexpr int MenuRegister(int menu, int parameter) { return menu * 100 + parameter - 1; }
constexpr int kRkProductGroup = 1;
constexpr int kRkProductSubGroup = 4;
// Rated current, then rated voltage (two registers).
constexpr int kRatingsMenu = 11, kRatingsParameter = 32;
// The drive's own Modbus address.
constexpr int kAddressMenu = 11, kAddressParameter = 23;
// Firmware version of the drive.
constexpr int kFirmwareMenu = 11, kFirmwareParameter = 29;
// Drive type word; see IsRkDriveType.
constexpr int kDriveTypeMenu = 99, kDriveTypeParameter = 15;
// Option slots 1 to 3 are menus 15 to 17: parameter 1 holds the code of the
// module in the slot, parameter 2 its firmware version.
constexpr int kSlots = 3;
constexpr int SlotMenu(int slot) { return 14 + slot; }
constexpr int kSlotCodeParameter = 1;
constexpr int kSlotFirmwareParameter = 2;
// A drive of the range answers this holding register (slot 3's module code);
// a device of the architecture family answers kIdentityRegister instead.
constexpr int kRkProbeRegister = MenuRegister(SlotMenu(3), kSlotCodeParameter);
// TRUE when the drive-type word marks a drive of the range.
bool IsRkDriveType(unsigned word);

// ---- Option modules ---------------------------------------------------------
// Codes of the option modules in a drive's slot: the motion module and the
// Ethernet module.
constexpr int kMotionModuleCode = 303;
constexpr int kEthernetModuleCode = 410;
// Option 1 id of a drive of the range with the motion module, and without one.
constexpr int kMotionModuleOption = 9;

// Product id of a drive of the register-mapped range, given the slot (1..3,
// 0 = none) that holds the motion option module. With the module in slot 3
// the models of ids 1 to 9 are the Z variants, ids 10 to 18; every other id,
// and every other slot, keeps its id.
int ProductIdForMotionSlot(int productId, int motionSlot);

}  // namespace MbCatalog
