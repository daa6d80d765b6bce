// A test on the value of one Modbus register of the device.
#pragma once
#include "fwimage/Action.h"

#include <string>

class CModbus : public CAction {
public:
    enum enumEquation : WORD { EQ = 0, NE = 1, LT = 2, GT = 3, LE = 4, GE = 5, BIT = 6 };

    // The action word when the register value satisfies the equation, else
    // 0xFFFF. BIT compares (value AND mask) with the test's value; an
    // unknown equation works as EQ.
    WORD TestValue(WORD registerValue) const;

    void SetAddress(DWORD address) { m_address = address; }
    void SetValue(WORD value) { m_value = value; }
    void SetMask(WORD mask) { m_mask = mask; }
    void SetEquate(WORD equation) { m_equation = equation; }
    void SetModbus(DWORD address, WORD value, WORD equation, WORD mask) {
        m_address = address;
        m_value = value;
        m_equation = equation;
        m_mask = mask;
    }
    DWORD GetAddress() const { return m_address; }
    WORD GetValue() const { return m_value; }
    WORD GetMask() const { return m_mask; }
    WORD GetEquate() const { return m_equation; }

    void Serialize(CArchive& ar) override;
    void Dump() override;
    void ReadIni(const std::string& iniPath, const std::string& section) override;
    void WriteIni(const std::string& iniPath, const std::string& section) override;

private:
    void AddEquationLine(const char* prefix);

    DWORD m_address = 0;
    WORD m_mask = 0;
    WORD m_value = 0;
    WORD m_equation = EQ;
};
