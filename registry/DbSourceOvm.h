// Reader of the second database for the Ovm drives.
#pragma once
#include "registry/DbSourceVyxx.h"

class DbSourceOvm : public DbSourceVyxx {
public:
    DbSourceOvm();
    RegTypeEnum GetRegistryType() override;
    const char* GetClassName() const override { return "DbSourceOvm"; }
};
