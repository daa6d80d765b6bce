/*
 * Reads the key value from the user profile, cut to 16 bits, and recognises its three-part
 * registry address.
 */
#include "registry/PrivilegedKey.h"

#include "platform/settings.h"

WORD PrivilegedKey::Value() {
    return static_cast<WORD>(plat::GetProfileInt("Registry", "PrivilegedKey", kDefault) & 0xFFFF);
}

bool PrivilegedKey::IsKeyAddress(const RegistryIdType* address) {
    return address && address[0] == kObject && address[1] == kParameter && address[2] == RID_NULL;
}
