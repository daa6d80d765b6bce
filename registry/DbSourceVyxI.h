// Reader of the second database for the Vyx-I drives.
#pragma once
#include "registry/DbSourceVyxx.h"

class DbSourceVyxI : public DbSourceVyxx {
public:
    DbSourceVyxI();
    RegTypeEnum GetRegistryType() override;
    const char* GetClassName() const override { return "DbSourceVyxI"; }
};
