/*
 * Binds the inherited reading code to the second database.
 */
#include "registry/db/DbSourceVyxx.h"

CALDX_IMPLEMENT_DYNAMIC(DbSourceVyxx, DbSourceKor3)

DbSourceVyxx::DbSourceVyxx() : DbSourceVyxx(desc::SecondDatabase()) {}

// The base keeps a reference, so db must outlive the reader.
DbSourceVyxx::DbSourceVyxx(const desc::Database& db) : DbSourceKor3(db) {}

RegTypeEnum DbSourceVyxx::GetRegistryType() {
    return REG_VYXB;
}
