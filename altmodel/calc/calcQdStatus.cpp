/*
 * Gives QdPollHolder a name and six items to poll: the three power-up figures that calcOnlineTime
 * also lists, two serial numbers and a position. The first fields count up from 0, and the row
 * starting with -1 ends the table.
 */
#include "altmodel/calc/calcQdStatus.h"

namespace {
const CalcPublisherItem kStatusTable[] = {
    {0, 1, 1, 28, 32000, 0x378, {0x509B, 0x2093, 0, 0, 0}},  // AxisStatus.PowerUpTime
    {1, 1, 1, 28, 32000, 0x378, {0x509B, 0x210C, 0, 0, 0}},  // AxisStatus.TotalPowerUpTime
    {2, 1, 1, 28, 32000, 0x378, {0x509B, 0x2300, 0, 0, 0}},  // AxisStatus.ModulePowerUpCount
    {3, 1, 1, 28, 32000, 0x378, {0x5022, 0x2149, 0, 0, 0}},  // ProductRevInfo.DriveSerialNumber
    {4, 1, 1, 28, 32000, 0x200, {0x5022, 0x214A, 0, 0, 0}},  // ProductRevInfo.ModuleSerialNumber
    {5, 1, 1, 28, 32000, 0x378, {0x50A5, 0x2104, 0, 0, 0}},  // PositionGroup.PosnFeedbackInCounts
    {-1, 0, 0, 0, 0, 0, {0, 0, 0, 0, 0}},
};
}  // namespace

calcQdStatus::calcQdStatus() : QdPollHolder(kStatusTable, "calcQdStatus") {}

calcQdStatus::~calcQdStatus() = default;
