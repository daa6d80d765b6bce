// Reader of the main database for the Vyx-P drives.
#pragma once
#include "registry/db/DbSourceKor3.h"

class DbSourceVyxP : public DbSourceKor3 {
    CALDX_DECLARE_DYNAMIC(DbSourceVyxP)

public:
    DbSourceVyxP();
    RegTypeEnum GetRegistryType() override;
};
