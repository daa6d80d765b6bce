// Reader of the second database for the Vyx-I drives.
#pragma once
#include "registry/db/DbSourceVyxx.h"

class DbSourceVyxI : public DbSourceVyxx {
    CALDX_DECLARE_DYNAMIC(DbSourceVyxI)

public:
    DbSourceVyxI();
    RegTypeEnum GetRegistryType() override;
};
