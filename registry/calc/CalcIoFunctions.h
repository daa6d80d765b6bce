// What the two I/O function objects of the drive families share: at the
// first run they create one named instance per function and per line that
// the drive model has, under their function and line collections.
#pragma once
#include "corelib/KorBaseCalculationObject.h"
#include "registry/calc/CalcIoInstanceRow.h"

class CalcIoFunctions : public KorBaseCalculationObject {
public:
    int Invoke() override;
    HRESULT OnAttributeChange(AttributeIdEnum attribute, ULONG cookie) override;

protected:
    using Rows = const CalcIoInstanceRow* (*)(size_t& count);
    struct Collection {
        RegistryIdType collection, placeholder;
        Rows rows;
    };
    CalcIoFunctions(const char* className, Collection functions, Collection lines);

private:
    Collection m_functions, m_lines;
    CalcPublisherItem m_table[2];  // the functions' status bitmap, not watched
};
