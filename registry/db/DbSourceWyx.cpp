/*
 * Binds the inherited reading code to the second database.
 */
#include "registry/db/DbSourceWyx.h"

CALDX_IMPLEMENT_DYNAMIC(DbSourceWyx, DbSourceKor3)

DbSourceWyx::DbSourceWyx() : DbSourceWyx(desc::SecondDatabase()) {}

// The base keeps a reference, so db must outlive the reader.
DbSourceWyx::DbSourceWyx(const desc::Database& db) : DbSourceKor3(db) {}

RegTypeEnum DbSourceWyx::GetRegistryType() {
    return REG_KORWYB;
}
