// Reader of the main database for the Kor4 EtherNet/IP module.
#pragma once
#include "registry/db/DbSourceKor3.h"

class DbSourceKor4E : public DbSourceKor3 {
    CALDX_DECLARE_DYNAMIC(DbSourceKor4E)

public:
    DbSourceKor4E();
    RegTypeEnum GetRegistryType() override;
};
