// A byte string carried in registers (two bytes a register on the wire).
#pragma once
#include "datacell/Atom.h"

class String : public Atom {
    CALDX_DECLARE_SERIAL(String)

public:
    String() : String(1, nullptr) {}
    String(int length, const char* source) : Atom(length, 1, source) {}
    String(const String&) = default;
    String& operator=(const String& other) = default;
    using Atom::operator=;
    ~String() override = default;

    void GetData(char* dest, int count, int start) const { CopyElements(reinterpret_cast<BYTE*>(dest), count, start); }
    char GetData(int index) const;
    void SetData(const signed char* source, int count, int start) {
        StoreElements(reinterpret_cast<const BYTE*>(source), count, start);
    }

    void GetText(char* dest, int count, int start) const override { GetData(dest, count, start); }
    // The bytes from index to the end, up to the first zero byte.
    std::string GetDataByString(int index, int decimals) const override;
    BOOL SupportsFloatingPoint() const override { return FALSE; }
    BOOL SupportsBool() const override { return TRUE; }
    BOOL ValidateType(FUNCTION_GROUP group) const override {
        return group == FG_HOLDING_REGISTER || group == FG_INPUT_REGISTER;
    }

protected:
    bool IsSwappable() const override { return false; }
};
