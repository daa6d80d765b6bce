/*
 * Turns a module kind into a new support object tied to the given slot page. The caller owns the
 * result through the unique_ptr, while the object keeps just a plain pointer to the page.
 */
#include "projmodel/hardware/SlotSupportFactory.h"

#include "projmodel/hardware/SlotCommsSupportClass.h"
#include "projmodel/hardware/SlotEncoderSupportClass.h"
#include "projmodel/hardware/SlotEthernetSupportClass.h"
#include "projmodel/hardware/SlotIoSupportClass.h"

std::unique_ptr<SlotSupportClass> MakeSlotSupport(vmXol4SlotBase::Support kind, vmXol4SlotBase* page) {
    using S = vmXol4SlotBase::Support;
    switch (kind) {
    case S::XIO: return std::make_unique<SlotXIOSupportClass>(page);
    case S::XIO32: return std::make_unique<SlotXIO32SupportClass>(page);
    case S::Encoder: return std::make_unique<SlotEncoderSupportClass>(page);
    case S::Ethernet: return std::make_unique<SlotEthernetSupportClass>(page);
    case S::Comms: return std::make_unique<SlotCommsSupportClass>(page);
    // Callers must be ready for null here.
    default: return nullptr;
    }
}
