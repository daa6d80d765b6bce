// A serial-number date range test. Each bound holds a two-digit year in
// bits 8-15 and a week in bits 0-7.
#pragma once
#include "fwimage/Action.h"

#include <string>

class CSerial : public CAction {
public:
    // The action word when the date in the serial number (year in its first
    // two characters, week in the next two) lies in the range, else 0xFFFF.
    // A serial number of fewer than three characters holds no date and never
    // matches. An upper bound of 0xFFFF in its low 16 bits (the INI default
    // -1) means no upper bound.
    WORD TestSerial(const std::string& serialNumber) const;
    DWORD GetLower() const { return m_lower; }
    DWORD GetUpper() const { return m_upper; }
    void SetRange(DWORD lower, DWORD upper) {
        m_lower = lower;
        m_upper = upper;
    }

    void Serialize(CArchive& ar) override;
    void Dump() override;
    void ReadIni(const std::string& iniPath, const std::string& section) override;
    void WriteIni(const std::string& iniPath, const std::string& section) override;

    // (year, week) as one ordered value: year 255 lies below every real
    // date, years above 90 count as 19xx, the others as 20xx.
    static DWORD DateValue(BYTE year, BYTE week);

private:
    DWORD m_lower = 0;
    DWORD m_upper = 0;
};
