// Reader of the second description database; base of the Vyx-B, Vyx-I, Ovm and Kor2 readers.
#pragma once
#include "registry/DbSourceKor3.h"

class DbSourceVyxx : public DbSourceKor3 {
public:
    DbSourceVyxx();
    RegTypeEnum GetRegistryType() override;
    const char* GetClassName() const override { return "DbSourceVyxx"; }

protected:
    explicit DbSourceVyxx(const desc::Database& db);
};
