// The support object of a module kind for a slot page (null for a kind that
// has none).
#pragma once
#include "projmodel/hardware/vmXol4Slot.h"

#include <memory>

std::unique_ptr<SlotSupportClass> MakeSlotSupport(vmXol4SlotBase::Support kind, vmXol4SlotBase* page);
