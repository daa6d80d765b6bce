// The control table of a user-application container: ties the id of a
// dialog control on a setup page to the registry parameter it shows.
//
// The records are static data compiled into this library (generated from
// projmodel/data/pages): table 0 serves the module family's pages (control
// ids 40000 to 43040), table 1 the register-mapped family's (47000 to
// 48104). Each table is stored in ascending control-id order; an id that
// stands in several records has identical records each time.
#pragma once
#include <cstddef>
#include <map>
#include <span>

#include "projmodel/SvcDbItemStruct.h"

class ZentarViewkitLookup {
public:
    ZentarViewkitLookup() = default;
    virtual ~ZentarViewkitLookup() = default;  // frees the map, never the records
    ZentarViewkitLookup(const ZentarViewkitLookup&) = delete;
    ZentarViewkitLookup& operator=(const ZentarViewkitLookup&) = delete;

    // Enters every record of table 0 or 1 under its control id, in table
    // order (a repeated id keeps its last record), and returns 1; any other
    // table enters nothing and returns 0.
    int InitializeMap(int table);

    const SvcDbItemStruct* GetItem(UINT id) const;       // null without a record
    const RegistryIdType* GetRegistryAddress(UINT id) const;  // five ids, or null
    AttributeIdEnum GetAttributeType(UINT id) const;     // 0 without a record
    int DoesControlExist(UINT id) const;                  // 1 when the id has a record

    // The static records of a table in stored order (empty for an unknown table).
    static std::span<const SvcDbItemStruct> Table(int table);

private:
    std::map<UINT, const SvcDbItemStruct*> m_map;
};
