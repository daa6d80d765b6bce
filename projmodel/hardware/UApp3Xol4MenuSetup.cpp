/*
 * Ties the drive-menu managers to the project node: the constructor picks the page and _Initialize
 * binds the managers to the registry. From then on loading, sending, printing and the CSV file all
 * walk the managers in the order of the Menu enum. HasMenu and ManagerOfParameter decide which
 * managers take part, so the revision rule sits in one place for loading, sending and import.
 * Binding must come before any load or send, as the managers work on the registry pointer they
 * were given.
 */
#include "projmodel/hardware/UApp3Xol4MenuSetup.h"

#include "appframe/PrintJob.h"
#include "corelib/IKor3Variables.h"
#include "corelib/IRegistry.h"
#include "corelib/TqlWinRegistry.h"
#include "platform/gui/msgbox.h"
#include "projmodel/CUApp.h"
#include "projmodel/CUAppKor3.h"
#include "projmodel/UAppNodeFactory.h"
#include "projmodel/ZentarVariables.h"
#include "projmodel/fieldbus/ModbusCsv.h"
#include "projmodel/hardware/vmXol4MenuSetup.h"
#include "trace/TraceFilter.h"
#include "trace/tqlTraceDlg.h"

#include <ostream>

namespace menu_setup_detail {

// The function-local static is built on the first call and lives until the program ends, so the
// address returned stays valid.
const UAppNodeFactory::Scoped* Register() {
    static UAppNodeFactory::Scoped node{"UApp3Xol4MenuSetup", [](CUApp* u, CSoftView* v, HINSTANCE r) -> UAppNodeBase* {
                                            return new UApp3Xol4MenuSetup(u, v, r);
                                        }};
    return &node;
}
// Nothing reads this pointer; its initializer is there to run Register() at static initialization,
// which makes the node known to the factory by name.
[[maybe_unused]] const UAppNodeFactory::Scoped* const g_registered = Register();

// Two digits after the point keep parameters distinct: 1805 gives "18.05" and 7017 gives "70.17".
// The largest 32-bit value needs 11 characters and the terminator, so 16 bytes are enough.
std::string ParameterName(uint32_t p) {
    char text[16];
    std::snprintf(text, sizeof text, "%u.%02u", p / 100, p % 100);
    return text;
}

}  // namespace menu_setup_detail

using fieldbus::WarnCsv;

UApp3Xol4MenuSetup::UApp3Xol4MenuSetup(CUApp* uapp, CSoftView* view, HINSTANCE resources)
    : UAppNodeBase(uapp, view, resources) {
    SetNodeID(idVariables);
    // The reference obtained here is held for the node's lifetime and released in the destructor.
    // Without a registry the pointer stays null, which the destructor allows for.
    if (IRegistry* reg = _GetRegistryInterface()) reg->GetZentarVariables(&m_pVariables);
    SetViewManager(new vmXol4MenuSetup(NewMenus() ? kPage : kPageOlder, this, view, resources));
    // Called from a constructor, this runs the version of this class even if a class derived from
    // it overrides the method.
    _Initialize();
}

UApp3Xol4MenuSetup::~UApp3Xol4MenuSetup() {
    if (m_pVariables) m_pVariables->Release();
}

bool UApp3Xol4MenuSetup::NewMenus() const { return GetRegistryRev() >= kFirstMenusRev; }

// Only menu 70 is independent of the revision. From revision 31 on the answer is true for any
// value, kMenuCount included, so callers must rule that one out themselves.
bool UApp3Xol4MenuSetup::HasMenu(Menu menu) const { return menu == kMenu70 || NewMenus(); }

// Any value without a case of its own, kMenuCount too, yields the menu 70 manager; the result is a
// reference and can't signal "none".
Xol4MenuMgr& UApp3Xol4MenuSetup::GetMenu(Menu menu) {
    switch (menu) {
    case kMenu18: return m_Menu18;
    case kMenu19: return m_Menu19;
    case kMenu20Short: return m_Menu20Short;
    case kMenu20Long: return m_Menu20Long;
    default: return m_Menu70;
    }
}

// Menu 20 is split by parameter: 2020 goes to the short manager, 2021 to the long one. Numbers in
// the gaps, such as 1851 or 7016, have no manager.
Xol4MenuMgr* UApp3Xol4MenuSetup::ManagerOfParameter(uint32_t p) {
    auto in = [p](uint32_t first, uint32_t last) { return p >= first && p <= last; };
    Menu menu = kMenuCount;
    if (in(1801, 1850)) menu = kMenu18;
    else if (in(1901, 1950)) menu = kMenu19;
    else if (in(2001, 2020)) menu = kMenu20Short;
    else if (in(2021, 2040)) menu = kMenu20Long;
    else if (in(7017, 7599)) menu = kMenu70;
    // The kMenuCount test comes first because HasMenu accepts that value from revision 31 on and
    // GetMenu would then hand out menu 70. At revision 30, 1805 gives null while 7017 still finds
    // its manager.
    return menu != kMenuCount && HasMenu(menu) ? &GetMenu(menu) : nullptr;
}

// A CUAppKor3 container lends its own dictionary. For another container one is built on the first
// call and kept, so later calls return the same object. The result is null without a container,
// and the caller never owns it.
ZentarVariables* UApp3Xol4MenuSetup::GetDictionary() {
    if (auto* kor = dynamic_cast<CUAppKor3*>(GetUApp())) return &kor->GetVariables();
    if (!m_pOwnDictionary && GetUApp()) {
        m_pOwnDictionary = std::make_unique<ZentarVariables>();
        m_pOwnDictionary->SetupZentarVariables(GetUApp());
    }
    return m_pOwnDictionary.get();
}

int UApp3Xol4MenuSetup::_Initialize() {
    IRegistry* reg = _GetRegistryInterface();
    // The loop covers only the four managers that depend on the revision; menu 70 is bound below
    // in either case.
    if (NewMenus())
        for (Menu m : {kMenu18, kMenu19, kMenu20Short, kMenu20Long}) GetMenu(m).SetRegistryPointer(reg);
    m_Menu70.SetRegistryPointer(reg);
    // Clearing first keeps a repeated call from adding a second caption to the node.
    RemoveAll();
    Add(TqlRes<std::string>(NewMenus() ? "Parameter Access" : "Menu 70 Setup"));
    SetColumnAttribute(kAttrImage, kImage);
    SetColumnAttribute(kAttrHelpId, kHelpId);
    return 1;
}

// Gathers the errors of all menus into one message box, one per line, so a failure in one menu
// doesn't stop the next from loading.
void UApp3Xol4MenuSetup::ReloadMenus() {
    std::string all;
    for (int m = 0; m < kMenuCount; ++m) {
        if (!HasMenu(static_cast<Menu>(m))) continue;
        std::string error;
        GetMenu(static_cast<Menu>(m)).LoadFromRegistry(error);
        if (!error.empty()) all += (all.empty() ? "" : "\n") + error;
    }
    // What could be read is loaded; the user is told what was left out.
    if (!all.empty()) plat::MessageBox(all, "Modbus", MB_OK | MB_ICONWARNING);
}

// Menu errors are shown by ReloadMenus and don't touch ok or messages; those carry only what the
// base class reports.
void UApp3Xol4MenuSetup::LoadFromRegistry(int& ok, std::string& messages, int continueOnFailure) {
    ReloadMenus();
    UAppNodeBase::LoadFromRegistry(ok, messages, continueOnFailure);
}

// After an upload the project is rebuilt from its registry: the menus are
// the tables the registry now holds.
void UApp3Xol4MenuSetup::CreateUappFromRegistry(int& ok, std::string& messages, int continueOnFailure) {
    ReloadMenus();
    UAppNodeBase::CreateUappFromRegistry(ok, messages, continueOnFailure);
}

// Compares each menu's assignments before and after the manager writes them, and reports the
// missing ones in a single box. The base class sends last, and the removals don't change ok.
void UApp3Xol4MenuSetup::SendToRegistry(int& ok, std::string& messages, int continueOnFailure) {
    std::string removed;
    for (int m = 0; m < kMenuCount; ++m) {
        if (!HasMenu(static_cast<Menu>(m))) continue;
        Xol4MenuMgr& menu = GetMenu(static_cast<Menu>(m));
        // This must be a copy taken before the send, since the send may remove rows and their
        // names and parameters are needed for the message.
        const std::vector<Xol4MenuMgr::MenuAssignmentCls> before = menu.GetAssignments();
        menu.SendToRegistry();
        // A module fitted in a slot takes its parameters of menu 20 (and a
        // variable that is gone loses its row): the user learns which.
        for (const auto& a : before)
            if (!menu.FindHandle(a.handle))
                removed += "\n" + a.userName + " (" + menu_setup_detail::ParameterName(a.parameter) + ")";
    }
    if (!removed.empty()) {
        const std::string text =
            "These drive menu assignments were removed: the option modules fitted in the drive use their "
            "parameters, or the variable is no longer in the project." +
            removed;
        tqlTraceDlg::PostMsg("[UApp3Xol4MenuSetup::SendToRegistry] %s", text.c_str());
        // The assignments held by the project have changed, not just the registry, so the project
        // is marked as modified.
        SetModified();
        plat::MessageBox(text, "Modbus", MB_OK | MB_ICONWARNING);
    }
    UAppNodeBase::SendToRegistry(ok, messages, continueOnFailure);
}

// The section depends on its print option, but the base class is called either way, even with a
// null job.
void UApp3Xol4MenuSetup::Print(PrintJob* job) {
    CUApp* uapp = GetUApp();
    if (job && uapp && (uapp->GetPrintOptions() & kPrintBit)) {
        job->CreateNewPage();
        job->AddSectionHeader(GetCaption(), nullptr, 0);
        job->PrintFooter();
        // The underline is set on a local copy of the font, so it affects the two headings only;
        // the rows pass no font.
        LOGFONT underlined = job->GetDefaultFont();
        underlined.lfUnderline = 1;
        job->AddLine("Variable", 50, job->GetY(), &underlined);
        job->AddLineAtCP("Register", 450, &underlined);
        for (int m = 0; m < kMenuCount; ++m)
            for (const auto& a : GetMenu(static_cast<Menu>(m)).GetAssignments()) {
                job->AddLine(a.userName.c_str(), 50, job->GetY(), nullptr);
                job->AddLineAtCP(a.RegisterText().c_str(), 450, nullptr);
            }
    }
    UAppNodeBase::Print(job);
}

int UApp3Xol4MenuSetup::SaveModbusCsv(const std::string& path) {
    return fieldbus::WriteModbusCsvFile(
        path,
        ";Variable,DataType,Device Name,Modbus Address,Bit Number,Access,Units,Decimal,Modbus Function,"
        "Initialize to,Range,Help\r\n"
        ";---------,---------,----------,-----------,-----------,-----------,-----------,----------,----------,"
        "--------,---------,---------\r\n",
        [this](std::ostream& out) {
            // Fetched once and shared by all menus, so every exported row is resolved against the
            // same dictionary. It may be null when the node has no container.
            ZentarVariables* dictionary = GetDictionary();
            for (int m = 0; m < kMenuCount; ++m) GetMenu(static_cast<Menu>(m)).ExportModbusCsv(out, dictionary);
        });
}

// The reader calls back for each row with a variable handle and an address. The callback answers
// with an empty string when the row was taken, or with the text explaining the refusal.
int UApp3Xol4MenuSetup::LoadModbusCsv(const std::string& path) {
    const fieldbus::CsvFileRead read =
        fieldbus::ReadModbusCsvFile(path, m_pVariables, [this](int handle, uint32_t address, const std::string& name) {
            // The managers are looked up by menu parameter, so the address is converted first. A
            // menu the revision lacks gives null here, and its rows are refused like those of an
            // unknown address.
            Xol4MenuMgr* menu = ManagerOfParameter(MenuParameterFromModbusAddress(address));
            const std::string shown = fieldbus::ShownCsvText(name);
            if (!menu)
                return "Modbus Address " + std::to_string(address) + " is in none of the drive menus - \"" + shown + "\"";
            if (!menu->AddImportedAssignment(handle, address))
                return "Modbus Address " + std::to_string(address) + " can not be assigned to the Variable - \"" + shown +
                       "\"";
            return std::string();
        });
    return read == fieldbus::CsvFileRead::kRead ? 1 : 0;
}
