// Reader of the main database for the Kor4 family.
#pragma once
#include "registry/DbSourceKor3.h"

class DbSourceKor4 : public DbSourceKor3 {
public:
    DbSourceKor4();
    RegTypeEnum GetRegistryType() override;
    const char* GetClassName() const override { return "DbSourceKor4"; }
};
