// Reader for the Wyb drives.
#pragma once
#include "registry/DbSourceWyx.h"

class DbSourceWyb : public DbSourceWyx {
public:
    DbSourceWyb();
    RegTypeEnum GetRegistryType() override;
    const char* GetClassName() const override { return "DbSourceWyb"; }
};
