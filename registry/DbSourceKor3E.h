// Reader of the main database for the Kor3 EtherNet/IP module.
#pragma once
#include "registry/DbSourceKor3.h"

class DbSourceKor3E : public DbSourceKor3 {
public:
    DbSourceKor3E();
    RegTypeEnum GetRegistryType() override;
    const char* GetClassName() const override { return "DbSourceKor3E"; }
};
