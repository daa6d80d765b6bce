// One device found by a background scanner.
#pragma once
#include <cstdint>
#include <string>

struct tagDevInfo {
    int32_t status = 0;            // 0 empty, 1 device present
    std::string path;              // scanner path when found: "COM n:" or the IP address
    int32_t modbusId = 0;
    int32_t productGroup = 0;
    int32_t productSubGroup = 0;
    int32_t productId = 0;
    int32_t option1Id = 0;
    int32_t option2Id = 0;
    int32_t option3Id = 0;
    uint32_t baseFirmware = 0;     // drive range: a version number; others: four characters, high byte first
    uint32_t optionFirmware = 0;
    int32_t baseIntfRev = 0;       // signed 16-bit value widened
    int32_t optionIntfRev = 0;
    std::string moduleSerial;      // up to 12 characters
    std::string driveSerial;       // up to 10 characters
    int32_t listItem = -1;         // list-view item showing the record; written by the list updater only
};

// Number of records each scanner keeps (indexes 0..254).
constexpr int MB_SCANNER_RECORDS = 255;
