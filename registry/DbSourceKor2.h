// Reader of the second database for the Kor2 drives.
#pragma once
#include "registry/DbSourceVyxx.h"

class DbSourceKor2 : public DbSourceVyxx {
public:
    DbSourceKor2();
    RegTypeEnum GetRegistryType() override;
    const char* GetClassName() const override { return "DbSourceKor2"; }
};
