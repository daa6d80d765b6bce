// Reader for the Wyi drives.
#pragma once
#include "registry/DbSourceWyx.h"

class DbSourceWyi : public DbSourceWyx {
public:
    DbSourceWyi();
    RegTypeEnum GetRegistryType() override;
    const char* GetClassName() const override { return "DbSourceWyi"; }
};
