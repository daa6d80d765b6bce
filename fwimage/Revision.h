// A firmware revision range test ("A6" to "ZZZZ").
#pragma once
#include "fwimage/Action.h"

#include <string>

class CRevision : public CAction {
public:
    // The action word when the device's revision lies in the range, else 0xFFFF.
    // A revision is ordered by its letters first (byte-wise) and then by its
    // number, so "A20" lies between "A10" and "B05" and "B1" lies above "A6".
    WORD TestRevision(const std::string& revision) const;
    void SetRange(const std::string& lower, const std::string& upper) {
        m_strLower = lower;
        m_strUpper = upper;
    }
    const std::string& GetLower() const { return m_strLower; }
    const std::string& GetUpper() const { return m_strUpper; }
    BOOL IsInRange(const std::string& revision) const {
        (void)revision;
        return FALSE;
    }

    void Serialize(CArchive& ar) override;
    void Dump() override;
    void ReadIni(const std::string& iniPath, const std::string& section) override;
    void WriteIni(const std::string& iniPath, const std::string& section) override;

    // The letters before the first digit, and the number from there on
    // (0xFFFF when the text has no digit).
    static void Split(const std::string& text, std::string& prefix, WORD& number);

private:
    std::string m_strLower;
    std::string m_strUpper;
};
