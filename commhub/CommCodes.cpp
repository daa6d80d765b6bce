/*
 * Turns status codes into counter positions and labels through one table, so that both follow the
 * same order.
 */
#include "commhub/CommCodes.h"

namespace {

struct Counter {
    int32_t code;
    const char* label;
};

// One row per counter, in counter order.
constexpr Counter kCounters[kStatusCounters] = {
    {0, "OK"},           {1, "Not Connected"},   {2, "Timeout"},          {4, "Write Error"},
    {5, "Read Error"},   {9, "Non TQL Device"},  {10, "Boardcast fail"},  {11, "Bad packet"},
    {12, "Exception"},   {13, "CRC"},            {14, "Queue Timeout"},   {15, "Bad Address"},
    {16, "Boardcast"},   {17, "Flash Checksum"}, {18, "Flash Write"},     {19, "Flash Read"},
    {20, "Flash Start"}, {21, "Flash Device"},   {22, "Flash Unknown"},   {23, "Clear Diag"},
    {24, "Query Diag"},  {25, "Cancelled"},      {26, "Addr Conflict"},   {27, "Flash Conflict"},
    {28, "Flash File"},  {29, "Flash Busy"},     {-1, "Unknown"},
};

}  // namespace

int StatusCounterIndex(int32_t status) {
    // The last row is left out of the search because it is the fallback: code 30 has no row and
    // yields index 26. Index and code differ where codes are skipped, so code 4 yields index 3.
    for (int i = 0; i < kStatusCounters - 1; ++i)
        if (kCounters[i].code == status) return i;
    return kStatusCounters - 1;
}

const char* StatusCounterLabel(int index) {
    if (index < 0 || index >= kStatusCounters) return "Unknown";
    return kCounters[index].label;
}
