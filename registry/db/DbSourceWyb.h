// Reader for the Wyb drives.
#pragma once
#include "registry/db/DbSourceWyx.h"

class DbSourceWyb : public DbSourceWyx {
    CALDX_DECLARE_DYNAMIC(DbSourceWyb)

public:
    DbSourceWyb();
    RegTypeEnum GetRegistryType() override;
};
