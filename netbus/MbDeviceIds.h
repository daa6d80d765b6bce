// Rules on device ids that the scanner and the drive link share.
#pragma once

// Option-module code that marks the motion option module in a drive's slot.
constexpr int MB_MOTION_MODULE_CODE = 303;

// Product id of a drive of the register-mapped range, given the slot (1..3,
// 0 = none) that holds the motion option module. With the module in slot 3
// the models of ids 1 to 9 are the Z variants, ids 10 to 18; every other id,
// and every other slot, keeps its id. The identity readers of the scanner and
// of the drive link all go through this one function.
int MbProductIdForMotionSlot(int productId, int motionSlot);

// A Modbus unit id that a device may hold: 1 to 247. Ids read back from a
// device are checked with this before they are stored or used as an index.
bool MbIsValidUnitId(int id);
