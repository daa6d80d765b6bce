// Reader of the second database for the Ovm drives.
#pragma once
#include "registry/db/DbSourceVyxx.h"

class DbSourceOvm : public DbSourceVyxx {
    CALDX_DECLARE_DYNAMIC(DbSourceOvm)

public:
    DbSourceOvm();
    RegTypeEnum GetRegistryType() override;
};
