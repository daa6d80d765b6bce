// Reader of the second database for the Vyx-B drives.
#pragma once
#include "registry/db/DbSourceVyxx.h"

class DbSourceVyxB : public DbSourceVyxx {
    CALDX_DECLARE_DYNAMIC(DbSourceVyxB)

public:
    DbSourceVyxB();
    RegTypeEnum GetRegistryType() override;
};
