// Reader of the Wyb and Wyi drives; they share the second database.
#pragma once
#include "registry/DbSourceKor3.h"

class DbSourceWyx : public DbSourceKor3 {
public:
    DbSourceWyx();
    RegTypeEnum GetRegistryType() override;
    const char* GetClassName() const override { return "DbSourceWyx"; }

protected:
    explicit DbSourceWyx(const desc::Database& db);
};
