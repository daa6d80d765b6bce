// Reader of the main database for the Kor3 EtherNet/IP module.
#pragma once
#include "registry/db/DbSourceKor3.h"

class DbSourceKor3E : public DbSourceKor3 {
    CALDX_DECLARE_DYNAMIC(DbSourceKor3E)

public:
    DbSourceKor3E();
    RegTypeEnum GetRegistryType() override;
};
