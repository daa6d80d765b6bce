// Reader for the Wyi drives.
#pragma once
#include "registry/db/DbSourceWyx.h"

class DbSourceWyi : public DbSourceWyx {
    CALDX_DECLARE_DYNAMIC(DbSourceWyi)

public:
    DbSourceWyi();
    RegTypeEnum GetRegistryType() override;
};
