// Registry ids of the motion objects and of the parameters the motion pages
// name.
#pragma once
#include "corelib/RegistryEnums.h"

namespace motion::ids {

// Objects and their instance placeholders (0xFF in place of the number).
inline constexpr RegistryIdType kMotorAxis = 20486, kIndex = 20487, kHome = 20499, kJog = 20509, kGear = 20537,
                                 kCam = 20623, kTorqueMode = 20874;
inline constexpr RegistryIdType kIndexInstance = 0x80FF, kHomeInstance = 0x88FF, kJogInstance = 0xACFF;

// Parameters named on more than one page.
inline constexpr RegistryIdType kName = 8193, kInitiate = 8202, kStop = 8260;

// The gear ratio, whose presence tells a gearing object the pages can set
// up. The description data number it 0x2525 (the documented 8647 is not a
// number they carry); the branch asks for either.
inline constexpr RegistryIdType kGearRatio = 8647, kGearRatioInData = 0x2525;

}  // namespace motion::ids
