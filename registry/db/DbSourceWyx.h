// Reader of the Wyb and Wyi drives; they share the second database.
#pragma once
#include "registry/db/DbSourceKor3.h"

class DbSourceWyx : public DbSourceKor3 {
    CALDX_DECLARE_DYNAMIC(DbSourceWyx)

public:
    DbSourceWyx();
    RegTypeEnum GetRegistryType() override;

protected:
    explicit DbSourceWyx(const desc::Database& db);
};
