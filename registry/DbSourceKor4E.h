// Reader of the main database for the Kor4 EtherNet/IP module.
#pragma once
#include "registry/DbSourceKor3.h"

class DbSourceKor4E : public DbSourceKor3 {
public:
    DbSourceKor4E();
    RegTypeEnum GetRegistryType() override;
    const char* GetClassName() const override { return "DbSourceKor4E"; }
};
