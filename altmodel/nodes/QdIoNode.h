// What the digital input and output nodes share: their report sections, a
// table of the lines and a table of the functions, with live status cells
// while the drive is online; the input node's tables have more columns.
#pragma once
#include "projmodel/UAppNodeBase.h"

class QdIoNode : public UAppNodeBase {
public:
    // The registry collections and columns of one of the two nodes.
    struct Kind {
        bool inputs;
        RegistryIdType lines, lineInstance, lineThird;  // the line's third member: debounce time or active off
        RegistryIdType functions, functionInstance;
    };

    void Print(PrintJob* job) override;
    // The lines table, and the functions table without or with the
    // DeviceNet column.
    virtual void PrintLines(PrintJob* job);
    virtual void PrintFunctions(PrintJob* job);
    virtual void PrintFunctionsWithDeviceNet(PrintJob* job);

protected:
    QdIoNode(CUApp* uapp, CSoftView* view, HINSTANCE resources, const Kind& kind);

private:
    void _PrintFunctionTable(PrintJob* job, bool deviceNet);
    const Kind& m_kind;
};
