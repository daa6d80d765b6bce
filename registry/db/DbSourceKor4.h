// Reader of the main database for the Kor4 family.
#pragma once
#include "registry/db/DbSourceKor3.h"

class DbSourceKor4 : public DbSourceKor3 {
    CALDX_DECLARE_DYNAMIC(DbSourceKor4)

public:
    DbSourceKor4();
    RegTypeEnum GetRegistryType() override;
};
