/*
 * Ties the Modbus map to a tree node: the registry type picks the page and caption, and loading,
 * sending and printing pass through the map before the base class continues. The constructor
 * settles the caption and view first and then calls _Initialize, which binds the map to the
 * registry and to a variable dictionary. That dictionary belongs either to the container or to
 * this node. Load problems are shown to the user by ReloadMap and do not stop the load.
 */
#include "projmodel/fieldbus/UApp3Variables.h"

#include "appframe/PrintJob.h"
#include "corelib/IRegistry.h"
#include "platform/gui/msgbox.h"
#include "projmodel/CUApp.h"
#include "projmodel/CUAppKor3.h"
#include "projmodel/UAppNodeFactory.h"
#include "projmodel/ZentarVariables.h"
#include "projmodel/fieldbus/vmVariables.h"

namespace variables_detail {

const UAppNodeFactory::Scoped* Register() {
    static UAppNodeFactory::Scoped node{"UApp3Variables", [](CUApp* u, CSoftView* v, HINSTANCE r) -> UAppNodeBase* {
                                            return new UApp3Variables(u, v, r);
                                        }};
    return &node;
}
[[maybe_unused]] const UAppNodeFactory::Scoped* const g_registered = Register();

}  // namespace variables_detail

// Five registry types share the Ethernet page; any other value falls to the Kor page. The
// constructor derives the caption from this result, so page and caption always match.
UINT UApp3Variables::PageOf(int type) {
    switch (type) {
    case REG_KOR3EIP:
    case REG_KOR4EIP:
    case REG_VYXP:
    case REG_VYXPDN:
    case REG_VYXPPB: return kPageEthernet;
    default: return kPageKor;
    }
}

UApp3Variables::UApp3Variables(CUApp* uapp, CSoftView* view, HINSTANCE resources) : UAppNodeBase(uapp, view, resources) {
    SetNodeID(idVariables);
    // Stays 0 without a registry or when the type query fails, and PageOf is then asked about 0.
    int type = 0;
    if (IRegistry* reg = _GetRegistryInterface()) {
        RegTypeEnum t{};
        if (SUCCEEDED(reg->GetCurrentRegistryType(t))) type = static_cast<int>(t);
    }
    const UINT page = PageOf(type);
    // Must be set before _Initialize, which loads the caption text by this id.
    m_nCaption = page == kPageEthernet ? kCaptionEthernet : kCaptionKor;
    SetViewManager(new vmVariables(page, this, view, resources));
    _Initialize();
}

// Defined here because the header only forward-declares ZentarVariables, and unique_ptr needs the
// complete type to delete it.
UApp3Variables::~UApp3Variables() = default;

// A CUAppKor3 container supplies its own dictionary. For another container the node builds one on
// the first call and returns the same object afterwards. The caller never owns the pointer, and it
// is null when there is neither a container nor a dictionary built earlier.
ZentarVariables* UApp3Variables::GetDictionary() {
    if (auto* kor = dynamic_cast<CUAppKor3*>(GetUApp())) return &kor->GetVariables();
    if (!m_pOwnDictionary && GetUApp()) {
        m_pOwnDictionary = std::make_unique<ZentarVariables>();
        m_pOwnDictionary->SetupZentarVariables(GetUApp());
    }
    return m_pOwnDictionary.get();
}

int UApp3Variables::_Initialize() {
    m_Map.SetRegistryPointer(_GetRegistryInterface());
    m_Map.SetVariableDictionary(GetDictionary());
    // Emptying the item first keeps a repeated _Initialize from adding the caption twice.
    RemoveAll();
    Add(TqlRes<std::string>(LoadStringA(m_nCaption)));
    SetColumnAttribute(kAttrImage, kImage);
    SetColumnAttribute(kAttrHelpId, kHelpId);
    return 1;
}

// Takes no ok flag, so an error in the table leaves the caller's result untouched and the base
// class's load still follows.
void UApp3Variables::ReloadMap() {
    std::string error;
    m_Map.LoadFromRegistry(error);
    if (!error.empty()) {
        // The map is usable (what could be read is loaded); the user is told
        // what was left out.
        plat::MessageBox(error, "Modbus", MB_OK | MB_ICONWARNING);
    }
}

void UApp3Variables::LoadFromRegistry(int& ok, std::string& messages, int continueOnFailure) {
    ReloadMap();
    UAppNodeBase::LoadFromRegistry(ok, messages, continueOnFailure);
}

// After an upload the project is rebuilt from its registry: the map is the
// one the registry now holds.
void UApp3Variables::CreateUappFromRegistry(int& ok, std::string& messages, int continueOnFailure) {
    ReloadMap();
    UAppNodeBase::CreateUappFromRegistry(ok, messages, continueOnFailure);
}

void UApp3Variables::SendToRegistry(int& ok, std::string& messages, int continueOnFailure) {
    m_Map.SendToRegistry();
    UAppNodeBase::SendToRegistry(ok, messages, continueOnFailure);
}

void UApp3Variables::Print(PrintJob* job) {
    CUApp* uapp = GetUApp();
    if (job && uapp && (uapp->GetPrintOptions() & kPrintBit)) {
        job->CreateNewPage();
        job->AddSectionHeader(GetCaption(), nullptr, 0);
        job->PrintFooter();
        ColumnPositions() = {50, 75, 300};
        const tagPrintColumn settings[] = {
            {0, "Modbus Settings:", {}, ATTR_cvxValue, 0},
            {1, nullptr, {ZentarModBus::kObject, ZentarModBus::kWordSwap, 0, 0, 0}, ATTR_Title, 1},
            {2, nullptr, {ZentarModBus::kObject, ZentarModBus::kWordSwap, 0, 0, 0}, ATTR_cvxValue, 0},
            {-1, nullptr, {}, ATTR_cvxValue, 0},
        };
        PrintGroup(job, settings, 0);
        job->AddLineAtCP("", 0, nullptr);
        // A copy of the default font, so setting the underline does not change the job's own font.
        LOGFONT underlined = job->GetDefaultFont();
        underlined.lfUnderline = 1;
        job->AddLine("Variable", 50, job->GetY(), &underlined);
        job->AddLineAtCP("Register", 450, &underlined);
        // Name and register go to 50 and 450, the same positions as the two headings above.
        for (const auto& a : m_Map.GetAssignments()) {
            job->AddLine(a.userName.c_str(), 50, job->GetY(), nullptr);
            job->AddLineAtCP(std::to_string(a.address).c_str(), 450, nullptr);
        }
    }
    UAppNodeBase::Print(job);
}
