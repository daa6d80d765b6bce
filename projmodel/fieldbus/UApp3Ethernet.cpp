/*
 * Keeps the Ethernet I/O map bound to the project's registry, prints the Ethernet section of the
 * report, and adds or deletes numbered instances in the registry. Everything is addressed by
 * five-part registry ids, with the instance number in the low byte of the third part. The free
 * functions at the top build these addresses and find the instances present, and the report walks
 * the explicit messages and e-mail entries through them. Binding the map to a registry also loads
 * it, so the load report is passed on right after each bind or reload. The add and delete helpers
 * at the end also keep the wiring and the project's modified flag in step.
 */
#include "projmodel/fieldbus/UApp3Ethernet.h"

#include "appframe/PrintJob.h"
#include "corelib/IKor3Variables.h"
#include "corelib/IRegistry.h"
#include "projmodel/CUApp.h"
#include "projmodel/UAppNodeFactory.h"
#include "projmodel/fieldbus/ModuleListPrint.h"
#include "projmodel/fieldbus/FieldbusNode.h"
#include "projmodel/fieldbus/FieldbusVariables.h"
#include "projmodel/fieldbus/WordBlockMap.h"
#include "projmodel/fieldbus/vmEthernet.h"
#include "registry/VariantInt.h"

#include <cstdio>

namespace ethernet {

std::string DottedQuad(int64_t value) {
    const auto v = static_cast<uint32_t>(value);
    char text[32];
    std::snprintf(text, sizeof text, "%d.%d.%d.%d", static_cast<int>(v >> 24 & 0xFF), static_cast<int>(v >> 16 & 0xFF),
                  static_cast<int>(v >> 8 & 0xFF), static_cast<int>(v & 0xFF));
    return text;
}

int TableSize(IRegistry* registry, RegistryIdType part) {
    const RegistryIdType at[5] = {kEthernet, part, kTableSize, 0, 0};
    TqlVariant v;
    int64_t n = 0;
    if (!registry || FAILED(registry->GetAttribute(at, ATTR_cvxValue, v)) || !VariantToInt64(v, n)) return 0;
    // Zero and negative sizes count as empty and larger ones are capped, so 300 becomes 255.
    return n > 0 ? static_cast<int>(std::min<int64_t>(n, 255)) : 0;
}

std::vector<int> Instances(IRegistry* registry, RegistryIdType part, RegistryIdType templ, RegistryIdType item) {
    std::vector<int> out;
    const int count = TableSize(registry, part);
    // Numbers can have gaps, so each one is probed until as many as the table size have been
    // found. With a size of 2 and instances 0 and 3, the loop reads 0 to 3 and returns {0, 3}. The
    // bound of 256 ends the search when fewer can be read than the table claims.
    for (int n = 0; n < 256 && static_cast<int>(out.size()) < count; ++n) {
        RegistryIdType at[5];
        InstanceAddress(part, templ, n, item, at);
        TqlVariant v;
        if (SUCCEEDED(registry->GetAttribute(at, ATTR_cvxValue, v))) out.push_back(n);
    }
    return out;
}

void InstanceAddress(RegistryIdType part, RegistryIdType templ, int n, RegistryIdType item, RegistryIdType (&at)[5]) {
    at[0] = kEthernet;
    at[1] = part;
    // The template's high byte selects the collection and its low byte gives way to the number:
    // 0x8EFF with n = 3 becomes 0x8E03. Only the low eight bits of n count, so callers must stay
    // within 0 to 255.
    at[2] = static_cast<RegistryIdType>((templ & 0xFF00) + (n & 0xFF));
    at[3] = item;
    at[4] = 0;
}

namespace {

const UAppNodeFactory::Scoped* Register() {
    // A function-local static is constructed once, on the first call, and lives until the program
    // ends, which keeps the class name registered for that time.
    static UAppNodeFactory::Scoped node{"UApp3Ethernet", [](CUApp* u, CSoftView* v, HINSTANCE r) -> UAppNodeBase* {
                                            return new UApp3Ethernet(u, v, r);
                                        }};
    return &node;
}
// Nothing reads this pointer; its initializer makes the call to Register() run during static
// initialization.
[[maybe_unused]] const UAppNodeFactory::Scoped* const g_registered = Register();

int64_t RegInt(IRegistry* reg, const RegistryIdType* at) {
    TqlVariant v;
    int64_t n = 0;
    // A null registry or a failed read leaves 0, which the caller cannot tell from a stored zero.
    if (reg && SUCCEEDED(reg->GetAttribute(at, ATTR_cvxValue, v))) VariantToInt64(v, n);
    return n;
}

}  // namespace
}  // namespace ethernet

using namespace ethernet;

UApp3Ethernet::UApp3Ethernet(CUApp* uapp, CSoftView* view, HINSTANCE resources) : UAppNodeBase(uapp, view, resources) {
    SetNodeID(idEthernet);
    SetViewManager(new vmEthernet(this, view, resources));
    // Inside a constructor the virtual call resolves to this class's own version, so a derived
    // class's override would not run here.
    _Initialize();
}

int UApp3Ethernet::_Initialize() {
    fieldbus::SetUpNodeItem(*this, fieldbus::NodeCaption(*this, kCaption, "Ethernet"), kImage, kDialog);
    m_Map.SetRegistryPointer(_GetRegistryInterface());
    // The bind above has just loaded the map, so its load report is current at this point.
    fieldbus::ReportLoad(GetUApp(), "Ethernet", m_Map.GetLoadReport());
    return 1;
}

void UApp3Ethernet::LoadFromRegistry(int& ok, std::string& messages, int continueOnFailure) {
    // Binding a new registry loads the map already; loading it a second time
    // would find nothing left out and the user would not hear what was.
    IRegistry* reg = _GetRegistryInterface();
    // A changed registry, or a map without variables, needs a fresh bind; only a map already bound
    // to this registry is reloaded through Initialize.
    if (m_Map.GetRegistry() != reg || !m_Map.GetVariables()) m_Map.SetRegistryPointer(reg);
    else m_Map.Initialize(ok, messages, continueOnFailure);
    if (!m_Map.GetVariables()) m_Map.Initialize(ok, messages, continueOnFailure);  // reports the missing interface
    fieldbus::ReportLoad(GetUApp(), "Ethernet", m_Map.GetLoadReport());
    UAppNodeBase::LoadFromRegistry(ok, messages, continueOnFailure);
}

void UApp3Ethernet::SendToRegistry(int&, std::string&, int) { m_Map.SendToRegistry(); }

void UApp3Ethernet::CreateUappFromRegistry(int& ok, std::string& messages, int continueOnFailure) {
    // The map is loaded before the base class does its part of the creation.
    LoadFromRegistry(ok, messages, continueOnFailure);
    UAppNodeBase::CreateUappFromRegistry(ok, messages, continueOnFailure);
}

std::string UApp3Ethernet::Value(const RegistryIdType (&at)[5]) {
    TqlVariant v;
    IRegistry* reg = _GetRegistryInterface();
    // An unreadable parameter and one holding empty text both give an empty string; a caller that
    // must tell them apart has to probe the registry itself.
    if (!reg || FAILED(reg->GetAttribute(at, ATTR_cvxValue, v))) return {};
    return v.GetText();
}

// The title at column 1 (the line kept) and the value at column 2; nothing
// for a parameter this registry lacks.
void UApp3Ethernet::PrintTitleValue(PrintJob* job, const RegistryIdType (&at)[5], const std::string& value) {
    TqlVariant title;
    IRegistry* reg = _GetRegistryInterface();
    // The title read decides whether the parameter is printed at all; the value was fetched by the
    // caller and may be empty even when the title exists.
    if (!reg || FAILED(reg->GetAttribute(at, ATTR_Title, title))) return;
    job->AddLine(title.GetText().c_str(), m_columnPositions[1], job->GetY(), nullptr);
    job->AddLineAtCP(value.empty() ? " " : value.c_str(), m_columnPositions[2], nullptr);
}

void UApp3Ethernet::Print(PrintJob* job) {
    CUApp* uapp = GetUApp();
    IRegistry* reg = _GetRegistryInterface();
    // These conditions guard only the Ethernet section; the base class's Print runs whether or not
    // they hold.
    if (job && uapp && reg && (uapp->GetPrintOptions() & kPrintBit)) {
        // Must outlive the block lists at the end, because the name lookup passed to them captures
        // it by reference.
        const fieldbus::ProjectVariables vars(reg);
        job->CreateNewPage();
        job->AddSectionHeader(GetCaption(), nullptr, 0);
        job->PrintFooter();
        // PrintTitleValue takes its positions from entries 1 and 2, so the columns are set before
        // anything is printed through it.
        m_columnPositions = {50, 75, 300};
        // The network settings.
        for (RegistryIdType id : {kIpAddress, kSubnetMask, kGateway, kWordSwap, kIpPerformance}) {
            const RegistryIdType at[5] = {kEthernet, kConfiguration, id, 0, 0};
            TqlVariant title;
            if (FAILED(reg->GetAttribute(at, ATTR_Title, title))) continue;
            job->AddLine(title.GetText().c_str(), m_columnPositions[0], job->GetY(), nullptr);
            const bool quad = id == kIpAddress || id == kSubnetMask || id == kGateway;
            // Addresses are stored as one integer and need formatting; the other settings print
            // the text the registry gives.
            const std::string value = quad ? DottedQuad(RegInt(reg, at)) : Value(at);
            job->AddLineAtCP(value.empty() ? " " : value.c_str(), m_columnPositions[2], nullptr);
        }
        LOGFONT big{};
        big.lfHeight = 20;
        char number[16];
        // The explicit messages.
        job->AddLineAtCP(" ", 50, nullptr);
        job->AddLineAtCP("Explicit Messages", 50, &big);
        // The name serves as the probe: an explicit message counts as present when its name can be
        // read.
        for (int n : Instances(reg, kExplicit, kExplicitInstance, kName)) {
            job->AddLineAtCP(" ", m_columnPositions[0], nullptr);
            job->AddLine("Explicit Message", m_columnPositions[0], job->GetY(), nullptr);
            std::snprintf(number, sizeof number, "%d", n);
            job->AddLineAtCP(number, m_columnPositions[2], nullptr);
            RegistryIdType at[5];
            for (RegistryIdType item : {kName, kTargetIp, kClass, kInstance, kAttribute, kParameterName, kOperation,
                                        kValue, kDecimal, kSignedData}) {
                // Fills all five parts, so the same array can be reused for each item.
                InstanceAddress(kExplicit, kExplicitInstance, n, item, at);
                std::string value = Value(at);
                if (item == kTargetIp) value = DottedQuad(RegInt(reg, at));
                // The report shows one less than the registry holds: a stored 5 prints as 4.
                if (item == kInstance) value = std::to_string(RegInt(reg, at) - 1);
                if (item == kParameterName) {
                    // The parameter's own title is "Parameter" on the report.
                    TqlVariant probe;
                    // This item bypasses PrintTitleValue and its title check, so a read of the
                    // value decides here whether the line is printed.
                    if (FAILED(reg->GetAttribute(at, ATTR_cvxValue, probe))) continue;
                    job->AddLine("Parameter", m_columnPositions[1], job->GetY(), nullptr);
                    job->AddLineAtCP(value.empty() ? " " : value.c_str(), m_columnPositions[2], nullptr);
                    continue;
                }
                PrintTitleValue(job, at, value);
            }
        }
        // The e-mail entries.
        job->AddLineAtCP(" ", 50, nullptr);
        job->AddLineAtCP("eMail", 50, &big);
        // E-mail entries are probed by their address item, the same one the e-mail page uses to
        // fill its tabs.
        for (int n : Instances(reg, kEmail, kEmailInstance, kEmailAddress)) {
            job->AddLineAtCP(" ", m_columnPositions[0], nullptr);
            job->AddLine("eMail", m_columnPositions[0], job->GetY(), nullptr);
            std::snprintf(number, sizeof number, "%d", n);
            job->AddLineAtCP(number, m_columnPositions[2], nullptr);
            RegistryIdType at[5];
            for (RegistryIdType item : {kRelayHost, kEmailAddress, kEmailReplyAddress, kEmailSubject, kEmailMessage}) {
                InstanceAddress(kEmail, kEmailInstance, n, item, at);
                PrintTitleValue(job, at, item == kRelayHost ? DottedQuad(RegInt(reg, at)) : Value(at));
            }
        }
        // The HTTP settings: the password is never printed, only whether one is set.
        job->AddLineAtCP(" ", 50, nullptr);
        job->AddLineAtCP("HTTP", 50, &big);
        job->AddLineAtCP(" ", m_columnPositions[0], nullptr);
        {
            const RegistryIdType enable[5] = {kEthernet, kHttp, kEnablePassword, 0, 0};
            PrintTitleValue(job, enable, Value(enable));
            const RegistryIdType password[5] = {kEthernet, kHttp, kPassword, 0, 0};
            // The text is only tested for being empty and is not handed to the print job. A
            // password that cannot be read also counts as "not set".
            PrintTitleValue(job, password, Value(password).empty() ? "not set" : "set");
        }
        // The blocks.
        job->AddLineAtCP(" ", 50, nullptr);
        job->AddLineAtCP("Module Assignments", 50, &big);
        job->AddLineAtCP(" ", 50, nullptr);
        const auto user = [&vars](int handle) { return vars.UserName(handle); };
        fieldbus::PrintModuleList(job, m_Map.GetConsumedList(), "Consumed Data Block #%d", "Block Size", user, 1);
        fieldbus::PrintModuleList(job, m_Map.GetProducedList(), "Produced Data Block #%d", "Block Size", user, 1);
    }
    UAppNodeBase::Print(job);
}

#include "platform/gui/msgbox.h"
#include "projmodel/IUAppWiring.h"

namespace ethernet {

int AddInstance(CUApp* uapp, RegistryIdType part, RegistryIdType templ, const char* kind) {
    IRegistry* reg = uapp ? uapp->GetIRegistry() : nullptr;
    // The trailing zeros make this the address of the collection itself; the registry picks the
    // free number and returns the id in created.
    RegistryIdType collection[5] = {kEthernet, part, 0, 0, 0};
    RegistryIdType created = 0;
    if (!reg || FAILED(reg->CreateInstance(collection, templ, created))) {
        plat::MessageBox(std::string("Cannot add any more ") + kind + " objects", "", MB_OK);
        return -1;
    }
    // Reached only after the registry has accepted the instance, so a refused add changes neither
    // the wiring nor the modified flag.
    if (IUAppWiring* wiring = uapp->GetWiring()) wiring->AddInstance(kEthernet);
    uapp->SetModified(1);
    // The number is the low byte of the new id, the reverse of InstanceAddress: 0x8F03 gives 3.
    return created & 0xFF;
}

bool DeleteInstance(CUApp* uapp, RegistryIdType part, RegistryIdType templ, int n, const char* kind) {
    IRegistry* reg = uapp ? uapp->GetIRegistry() : nullptr;
    if (!reg) return false;
    // The item part stays 0, so the address names the whole instance and not one of its
    // parameters.
    RegistryIdType at[5] = {kEthernet, part, static_cast<RegistryIdType>((templ & 0xFF00) + (n & 0xFF)), 0, 0};
    IUAppWiring* wiring = uapp->GetWiring();
    // The question is asked only for a wired instance; without wiring, or with no wire attached,
    // the delete goes ahead unasked.
    if (wiring && wiring->IsAddressWired(at)) {
        char question[300], caption[100];
        std::snprintf(question, sizeof question,
                      "%s object #%d is currently wired in the assignments view.\n\nDo you want to continue deleting "
                      "#%d and its associated wires?",
                      kind, n, n);
        std::snprintf(caption, sizeof caption, "Deleting %s object #%d...", kind, n);
        if (plat::MessageBox(question, caption, MB_YESNO | MB_ICONWARNING) != IDYES) return false;
    }
    int handle = 0;
    IKor3Variables* vars = nullptr;
    if (SUCCEEDED(reg->GetZentarVariables(&vars)) && vars) {
        // The handle is looked up while the instance still exists, since its wires are removed by
        // handle after the registry entry has gone. A failed lookup leaves 0, which skips that
        // removal.
        if (FAILED(vars->GetVarHandle(at, handle))) handle = 0;
        vars->Release();
    }
    // Leaving here on a refusal keeps the wires and the modified flag as they were.
    if (FAILED(reg->DeleteInstance(at))) return false;
    if (wiring && handle) wiring->RemoveInstance(handle, 1);
    uapp->SetModified(1);
    return true;
}

}  // namespace ethernet
