// Reader of the second database for the Kor2 drives.
#pragma once
#include "registry/db/DbSourceVyxx.h"

class DbSourceKor2 : public DbSourceVyxx {
    CALDX_DECLARE_DYNAMIC(DbSourceKor2)

public:
    DbSourceKor2();
    RegTypeEnum GetRegistryType() override;
};
