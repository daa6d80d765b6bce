/*
 * A user profile setting overrides the built-in value, cut to 16 bits.
 */
#include "corelib/PrivilegedKey.h"

#include "platform/settings.h"

WORD PrivilegedKey::Value() {
    return static_cast<WORD>(plat::GetProfileInt("Registry", "PrivilegedKey", kDefault) & 0xFFFF);
}
