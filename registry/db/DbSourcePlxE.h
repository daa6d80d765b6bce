// Reader of the main database for the two Pellor types of the Xol4 family.
#pragma once
#include "registry/db/DbSourceKor3.h"

class DbSourcePlxE : public DbSourceKor3 {
    CALDX_DECLARE_DYNAMIC(DbSourcePlxE)

public:
    DbSourcePlxE();
    RegTypeEnum GetRegistryType() override;
};
