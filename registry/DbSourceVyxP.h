// Reader of the main database for the Vyx-P drives.
#pragma once
#include "registry/DbSourceKor3.h"

class DbSourceVyxP : public DbSourceKor3 {
public:
    DbSourceVyxP();
    RegTypeEnum GetRegistryType() override;
    const char* GetClassName() const override { return "DbSourceVyxP"; }
};
