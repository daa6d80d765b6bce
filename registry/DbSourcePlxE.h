// Reader of the main database for the two Pellor types of the Xol4 family.
#pragma once
#include "registry/DbSourceKor3.h"

class DbSourcePlxE : public DbSourceKor3 {
public:
    DbSourcePlxE();
    RegTypeEnum GetRegistryType() override;
    const char* GetClassName() const override { return "DbSourcePlxE"; }
};
