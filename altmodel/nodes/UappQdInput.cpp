#include "altmodel/nodes/UappQdInput.h"

#include "altmodel/nodes/QdNodeSupport.h"
#include "appframe/PrintJob.h"
#include "corelib/IRegistry.h"
#include "projmodel/BaseViewManager.h"
#include "projmodel/CUApp.h"

#include <cstdio>

UappQdInput::UappQdInput(CUApp* uapp, CSoftView* view, HINSTANCE resources)
    : UAppNodeBase(uapp, view, resources) {
    SetNodeID(idInput);
    SetViewManager(qd::PageFactory::Create("vmQdInput", 4076, this, view, resources));
    _Initialize();
}

UappQdInput::~UappQdInput() = default;

int UappQdInput::_Initialize() {
    qd::SetRow(*this, LoadStringA(kCaption), 4, static_cast<int>(kHelpIdBase + 4076));
    return 1;
}

namespace {

// The registry collections of the lines and functions.
constexpr RegistryIdType kLines = 20639, kLineInstance = 0x99FF;
constexpr RegistryIdType kFunctions = 20638, kFunctionInstance = 0xA1FF;
constexpr RegistryIdType kForce = 8362, kForceEnable = 8361, kThird = 8389, kStatus = 8359;
constexpr RegistryIdType kLineMap = 9084, kDeviceNetLineMap = 9044, kAlwaysActive = 8428, kActiveOff = 9145;
constexpr bool kInputs = true;

// The consecutive line instances from 1 whose Force member exists.
unsigned short CountLines(IRegistry* reg) {
    unsigned short count = 0;
    const RegistryIdType templ[5] = {kLines, kLineInstance, kForce, 0, 0};
    for (unsigned short n = 1; reg && n < 255; ++n) {
        RegistryIdType address[5] = {};
        TqlVariant v;
        if (reg->ConvertInstance(templ, address, n) != S_OK || reg->GetAttribute(address, ATTR_AtomicDataType, v) != S_OK)
            break;
        count = n;
    }
    return count;
}

// The function's user name, when the function exists.
bool FunctionName(IRegistry* reg, unsigned short n, std::string& name) {
    const RegistryIdType templ[5] = {kFunctions, kFunctionInstance, 0, 0, 0};
    RegistryIdType address[5] = {};
    TqlVariant v;
    if (!reg || reg->ConvertInstance(templ, address, n) != S_OK || reg->GetAttribute(address, ATTR_cvxUserName, v) != S_OK)
        return false;
    name = v.GetText();
    return true;
}

}  // namespace

void UappQdInput::Print(PrintJob* job) {
    if (job && (qd::PrintOptions(*this) & 0x04)) {
        PrintLines(job);
        // Both DeviceNet models map functions onto DeviceNet bits.
        if (qd::IsDeviceNetType(qd::RegistryType(*this))) PrintFunctionsWithDeviceNet(job);
        else PrintFunctions(job);
    }
    UAppNodeBase::Print(job);
}

void UappQdInput::PrintLines(PrintJob* job) {
    IRegistry* reg = GetUApp() ? GetUApp()->GetIRegistry() : nullptr;
    const unsigned short count = CountLines(reg);
    qd::Section(*this, job, GetCaption(), {50, 150, 250, 350, 450});
    if (kInputs) qd::UnderlinedHeader(job, ColumnPositions(), {"Input Line", "ForceBit", "ForceEnable", "DebounceTime", "Status"});
    else qd::UnderlinedHeader(job, ColumnPositions(), {"Output Line", "ForceBit", "ForceEnable", "ActiveOff", "Status"});
    job->AddLineAtCP(nullptr, 0, nullptr);
    const bool online = qd::Online(*this);
    for (unsigned short n = 1; n <= count; ++n) {
        const std::string label = "Line" + std::to_string(n);
        qd::PrintCells(*this, job,
                       {{0, label.c_str()},
                        {1, nullptr, kLines, kLineInstance, kForce},
                        {2, nullptr, kLines, kLineInstance, kForceEnable},
                        {3, nullptr, kLines, kLineInstance, kThird},
                        {4, online ? nullptr : "offline", kLines, kLineInstance, kStatus}},
                       n);
    }
}

void UappQdInput::PrintFunctions(PrintJob* job) {
    IRegistry* reg = GetUApp() ? GetUApp()->GetIRegistry() : nullptr;
    job->AddLineAtCP(nullptr, 0, nullptr);
    job->PrintFooter();
    if (kInputs) ColumnPositions() = {50, 250, 350, 450, 550, 650};
    else ColumnPositions() = {50, 250, 350, 450, 550};
    job->AddLineAtCP(nullptr, 0, nullptr);
    const std::vector<int>& x = ColumnPositions();
    if (kInputs)
        qd::UnderlinedHeader(job, {x[0], x[1], x[3], x[4], x[5]}, {"Input Function", "Mapped Line", "Always Active", "Active Off", "Status"});
    else qd::UnderlinedHeader(job, {x[0], x[1], x[3]}, {"Output Function", "Mapped Line", "Status"});
    job->AddLineAtCP(nullptr, 0, nullptr);
    const bool online = qd::Online(*this);
    const char* status = online ? nullptr : "offline";
    for (unsigned short n = 0; n < 32; ++n) {
        std::string name;
        if (!FunctionName(reg, n, name)) continue;
        if (kInputs)
            qd::PrintCells(*this, job,
                           {{0, name.c_str()},
                            {1, nullptr, kFunctions, kFunctionInstance, kLineMap},
                            {3, nullptr, kFunctions, kFunctionInstance, kAlwaysActive},
                            {4, nullptr, kFunctions, kFunctionInstance, kActiveOff},
                            {5, status, kFunctions, kFunctionInstance, kStatus}},
                           n);
        else
            qd::PrintCells(*this, job,
                           {{0, name.c_str()},
                            {1, nullptr, kFunctions, kFunctionInstance, kLineMap},
                            {3, status, kFunctions, kFunctionInstance, kStatus}},
                           n);
    }
}

void UappQdInput::PrintFunctionsWithDeviceNet(PrintJob* job) {
    IRegistry* reg = GetUApp() ? GetUApp()->GetIRegistry() : nullptr;
    job->AddLineAtCP(nullptr, 0, nullptr);
    job->PrintFooter();
    if (kInputs) ColumnPositions() = {50, 250, 350, 450, 550, 650};
    else ColumnPositions() = {50, 250, 350, 450, 550};
    job->AddLineAtCP(nullptr, 0, nullptr);
    if (kInputs)
        qd::UnderlinedHeader(job, ColumnPositions(),
                             {"Input Function", "Mapped Line", "Mapped Dn Bit", "Always Active", "Active Off", "Status"});
    else qd::UnderlinedHeader(job, ColumnPositions(), {"Output Function", "Line", "DN Bit", "Status"});
    job->AddLineAtCP(nullptr, 0, nullptr);
    const bool online = qd::Online(*this);
    const char* status = online ? nullptr : "offline";
    // Functions 0 to 31, as in the table without DeviceNet.
    for (unsigned short n = 0; n < 32; ++n) {
        std::string name;
        if (!FunctionName(reg, n, name)) continue;
        if (kInputs)
            qd::PrintCells(*this, job,
                           {{0, name.c_str()},
                            {1, nullptr, kFunctions, kFunctionInstance, kLineMap},
                            {2, nullptr, kFunctions, kFunctionInstance, kDeviceNetLineMap},
                            {3, nullptr, kFunctions, kFunctionInstance, kAlwaysActive},
                            {4, nullptr, kFunctions, kFunctionInstance, kActiveOff},
                            {5, status, kFunctions, kFunctionInstance, kStatus}},
                           n);
        else
            qd::PrintCells(*this, job,
                           {{0, name.c_str()},
                            {1, nullptr, kFunctions, kFunctionInstance, kLineMap},
                            {2, nullptr, kFunctions, kFunctionInstance, kDeviceNetLineMap},
                            {3, status, kFunctions, kFunctionInstance, kStatus}},
                           n);
    }
}
