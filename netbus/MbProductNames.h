// The names of the products in the device catalogue: product lines,
// families, models and option modules. Every text that names a device (the
// device record's text forms, the type texts of packed type codes, the
// scanner's device list) is composed from these; each display lays them out
// its own way.
#pragma once
#include <string>

namespace MbCatalog {

// Product line of a product group: 1 "Quadrel", 2 "Corvin", 3 "Yb",
// 4 "Yc", 5 "Yd"; nullptr for any other group.
const char* ProductLineName(int group);

// Family of a subgroup: in group 1 "Nyr", "Wy", "Ovd", "Rk" and "Vyx"
// (subgroups 1 to 5), in group 2 "Corvin" (subgroups 0 and 1); nullptr
// otherwise.
const char* FamilyName(int group, int subgroup);

// Model text of a product id in its family: group 1 by subgroup (the
// register-mapped range by RkFrameModelText), groups 2 and 3 whatever the
// subgroup. False, text untouched, when the family has no such model.
bool ModelText(int group, int subgroup, int productId, std::string& text);

// Register-mapped range (group 1, subgroup 4): product id 10·k + r is the
// model r of frame k, "<frame code>0<r>" (21 is "1201", 184 is "7604").
bool RkFrameModelText(int productId, std::string& text);
// The scanners know the frames of the range up to this product id (frame 14);
// later frames are custom drives to them.
constexpr int kLastScannedRkProductId = 142;
// The small frames outside the frame rule: ids 190 to 194 are "0201" to
// "0205", ids 200 to 204 "0401" to "0405".
bool RkSmallFrameModelText(int productId, std::string& text);
// The earlier drives of the range, ids 1 to 20: "Plr 1201-B" to
// "Plr 1405-B" (1 to 9), the same models ending in Z (10 to 18, the
// drives with the motion module; see ProductIdForMotionSlot), "Pellor XZ"
// (19) and "Pellor XB" (20). False for any other id.
bool PlrModelText(int productId, std::string& text);

// Option modules by option-1 id: 1 none (empty name), 2 "Kor-P", 3 "Kor-1",
// 4 "Kor-2", 5 "Kor-3", 6 "Kor-4", 7 "SLV", 9 "Vireo" (the register-mapped
// drives' motion module), 10 "Kor-3E", 11 "Kor-4E"; nullptr for another id.
const char* ModuleName(int option1);
// The module's name as short lists write it: "KorP", "Kor1" … "Kor4E",
// "SLV", "VRZ"; nullptr for an id that is no module.
const char* ModuleTag(int option1);
// The module that an Ethernet variant extends (10 → 5, 11 → 6); every other
// id is its own.
int BaseModule(int option1);

// Variant letters of the Wy and Vyx drives (subgroups 2 and 5) by option-1
// id: 1 "b", 3 "s" (Wy only), 4 "i", 6 "p" (Vyx only), 8 "iDn"; nullptr for
// another id or subgroup.
const char* VariantLetter(int subgroup, int option1);
// A Vyx drive of the P variant carries the module of id 11.
constexpr int kVyxModuleOption = 6;
constexpr int kVyxModule = 11;

}  // namespace MbCatalog
