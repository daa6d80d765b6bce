// Reader of the second database for the Vyx-B drives.
#pragma once
#include "registry/DbSourceVyxx.h"

class DbSourceVyxB : public DbSourceVyxx {
public:
    DbSourceVyxB();
    RegTypeEnum GetRegistryType() override;
    const char* GetClassName() const override { return "DbSourceVyxB"; }
};
