// Reader of the main database for the Xol4 option-module family.
#pragma once
#include "registry/db/DbSourceKor3.h"

class DbSourceXol4 : public DbSourceKor3 {
    CALDX_DECLARE_DYNAMIC(DbSourceXol4)

public:
    DbSourceXol4();
    RegTypeEnum GetRegistryType() override;
};
