/*
 * Binds the packed tables of each description database to one constant view, which copies no
 * records and is the same object on every call.
 */
#include "registry/DescTables.h"

namespace desc {

const Database& MainDatabase() {
    // The fields are filled by position, so attribute and validity tables given in the wrong order
    // would still compile and be misread.
    static const Database db{desc_data::k_main_nodes, desc_data::k_main_nodes_count,
                             desc_data::k_main_attributes, desc_data::k_main_attributes_count,
                             desc_data::k_main_validity, desc_data::k_main_validity_count};
    return db;
}

const Database& SecondDatabase() {
    static const Database db{desc_data::k_second_nodes, desc_data::k_second_nodes_count,
                             desc_data::k_second_attributes, desc_data::k_second_attributes_count,
                             desc_data::k_second_validity, desc_data::k_second_validity_count};
    return db;
}

}  // namespace desc
