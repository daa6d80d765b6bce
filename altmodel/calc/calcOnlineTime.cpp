/*
 * Gives QdPollHolder a name and a table of three axis-status items to poll; the table ends in a
 * row whose first field is -1.
 */
#include "altmodel/calc/calcOnlineTime.h"

namespace {
const CalcPublisherItem kTimeTable[] = {
    {0, 1, 1, 28, 32000, 0x378, {0x509B, 0x2093, 0, 0, 0}},  // AxisStatus.PowerUpTime
    {1, 1, 1, 28, 32000, 0x378, {0x509B, 0x210C, 0, 0, 0}},  // AxisStatus.TotalPowerUpTime
    {2, 1, 1, 28, 32000, 0x378, {0x509B, 0x2300, 0, 0, 0}},  // AxisStatus.ModulePowerUpCount
    {-1, 0, 0, 0, 0, 0, {0, 0, 0, 0, 0}},
};
}  // namespace

calcOnlineTime::calcOnlineTime() : QdPollHolder(kTimeTable, "calcOnlineTime") {}

calcOnlineTime::~calcOnlineTime() = default;
