/*
 * Runs the DbSourceKor3 reader on the second database, for subclasses too.
 */
#include "registry/DbSourceVyxx.h"

DbSourceVyxx::DbSourceVyxx() : DbSourceVyxx(desc::SecondDatabase()) {}

DbSourceVyxx::DbSourceVyxx(const desc::Database& db) : DbSourceKor3(db) {}

RegTypeEnum DbSourceVyxx::GetRegistryType() {
    return REG_VYXB;
}
