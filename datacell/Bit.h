// Coils and input states: one bit per element, held as a 16-bit word that is
// 0 or 0xFFFF.
#pragma once
#include "datacell/Atom.h"

class Bit : public Atom {
    CALDX_DECLARE_SERIAL(Bit)

public:
    Bit() : Bit(1, nullptr) {}
    // Source words are taken as they stand.
    Bit(int count, const uint16_t* source) : Atom(count, 2, source) {}
    Bit(const Bit&) = default;
    Bit& operator=(const Bit& other) = default;
    using Atom::operator=;
    ~Bit() override = default;

    void GetBit(uint16_t* dest, int count, int start) const { CopyElements(reinterpret_cast<BYTE*>(dest), count, start); }
    uint16_t GetBit(int index) const;
    // Stores 0xFFFF for every non-zero source word and 0 for every zero word.
    void SetBit(const uint16_t* source, int count, int start);

    void LoadData(const BYTE* bytes, int count) override;
    std::string GetDataByString(int index, int decimals) const override;
    BOOL SupportsFloatingPoint() const override { return FALSE; }
    BOOL SupportsBool() const override { return TRUE; }
    BOOL ValidateType(FUNCTION_GROUP group) const override {
        return group == FG_COIL || group == FG_INPUT_STATUS;
    }

protected:
    bool IsSwappable() const override { return false; }
};
