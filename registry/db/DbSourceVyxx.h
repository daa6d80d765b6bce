// Reader of the second description database; base of the Vyx-B, Vyx-I, Ovm and Kor2 readers.
#pragma once
#include "registry/db/DbSourceKor3.h"

class DbSourceVyxx : public DbSourceKor3 {
    CALDX_DECLARE_DYNAMIC(DbSourceVyxx)

public:
    DbSourceVyxx();
    RegTypeEnum GetRegistryType() override;

protected:
    explicit DbSourceVyxx(const desc::Database& db);
};
