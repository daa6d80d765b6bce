/*
 * Collects the helpers that the node classes call to classify the drive, create their pages, fill
 * their tree row and print their report sections. Registry access goes through the node's
 * container, and a missing container or registry yields a neutral result such as 0 or false. For
 * reports, Section stores the column positions on the node, and the Print helpers then turn items,
 * cells or texts into rows for the node's PrintGroup, ended by a row with column -1. The page
 * makers are the one piece of shared state, guarded by a mutex.
 */
#include "altmodel/nodes/QdNodeSupport.h"
#include "platform/trim.h"

#include "appframe/PrintJob.h"
#include "corelib/IRegistry.h"
#include "projmodel/BaseViewManager.h"
#include "projmodel/BaseViewManager.h"
#include "projmodel/CUApp.h"

#include <algorithm>
#include <map>
#include <mutex>

namespace qd {

namespace {
// Being a function-local static, the lock is built on first use, so a maker can be registered from
// another file's static initialiser whatever the initialisation order.
std::mutex& FactoryLock() {
    static std::mutex lock;
    return lock;
}
// Built on first use like the lock; callers hold FactoryLock while they touch the map.
std::map<std::string, PageFactory::Maker>& Makers() {
    static std::map<std::string, PageFactory::Maker> makers;
    return makers;
}
IRegistry* RegistryOf(const UAppNodeBase& node) { return node.GetUApp() ? node.GetUApp()->GetIRegistry() : nullptr; }
}  // namespace

bool IsBaseType(int t) { return t == 10 || t == 13 || t == 18; }
bool IsIndexerType(int t) { return t == 11 || t == 12 || t == 14 || t == 15 || t == 19; }
bool IsDeviceNetType(int t) { return t == 12 || t == 15; }
bool IsFamilyType(int t) { return IsBaseType(t) || IsIndexerType(t); }

// The 0 returned on failure belongs to none of the type groups, so every group test on it answers
// false.
int RegistryType(const UAppNodeBase& node) {
    RegTypeEnum type{};
    IRegistry* reg = RegistryOf(node);
    if (!reg || FAILED(reg->GetCurrentRegistryType(type))) return 0;
    return static_cast<int>(type);
}

int ModuleRev(const UAppNodeBase& node) {
    IRegistry* reg = RegistryOf(node);
    RevEnum rev{};
    unsigned short base = 0;
    if (!reg || FAILED(reg->GetInterfaceRev(rev, base))) return 0;
    return static_cast<int>(rev);
}

// Type 10 passes at any revision; type 12 fails at revision 29 and passes at 30. An unreadable
// revision counts as 0, which shuts out the indexer types.
bool HasUserRangePages(const UAppNodeBase& node) {
    const int t = RegistryType(node);
    return IsBaseType(t) || (IsIndexerType(t) && ModuleRev(node) >= 30);
}

void PageFactory::Register(const std::string& pageClass, Maker maker) {
    std::lock_guard<std::mutex> lock(FactoryLock());
    // A second registration under the same name replaces the first, and an empty maker removes the
    // entry, which brings back the plain page.
    if (maker) Makers()[pageClass] = std::move(maker);
    else Makers().erase(pageClass);
}

BaseViewManager* PageFactory::Create(const std::string& pageClass, UINT dialog, UAppNodeBase* node, CSoftView* view,
                                     HINSTANCE resources) {
    Maker maker;
    {
        std::lock_guard<std::mutex> lock(FactoryLock());
        auto it = Makers().find(pageClass);
        // The maker is copied so that it can run after the lock is released. Called under the
        // lock, a maker that itself used the factory would lock the same non-recursive mutex
        // twice.
        if (it != Makers().end()) maker = it->second;
    }
    if (maker) return maker(dialog, node, view, resources);
    return new BaseViewManager(dialog, node, view, resources);
}

void SetRow(UAppNodeBase& node, const std::string& caption, int image, int helpId) {
    // The row is cleared first so that a repeated call replaces the caption instead of adding
    // another.
    node.RemoveAll();
    node.Add(TqlRes<std::string>(caption));
    node.SetColumnAttribute(UAppNodeBase::kAttrImage, static_cast<DWORD>(image));
    node.SetColumnAttribute(UAppNodeBase::kAttrHelpId, static_cast<DWORD>(helpId));
}

void HandAxisNameToContainer(UAppNodeBase& node) {
    std::string axis;
    if (IRegistry* reg = RegistryOf(node)) {
        RegistryIdType address[5] = {20649, 9017, 0, 0, 0};
        TqlVariant v;
        // With no registry or a failed read, axis stays empty and the function leaves the module
        // name alone, just as for a blank name.
        if (reg->GetAttribute(address, ATTR_cvxValue, v) == S_OK) axis = v.GetText();
    }
    // The drive keeps the name in a fixed-length field padded with blanks.
    axis = plat::TrimRight(axis);
    // A drive without an axis name keeps the caption its document gave the
    // root (the family's name) instead of the node's placeholder.
    if (axis.empty()) return;
    if (node.GetUApp()) node.GetUApp()->SetModuleName(axis);
}

DWORD PrintOptions(const UAppNodeBase& node) { return node.GetUApp() ? node.GetUApp()->GetPrintOptions() : 0; }

bool Online(const UAppNodeBase& node) { return UAppIsOnline(node.GetUApp()); }

// Call this before printing items or cells, since their column numbers index the positions stored
// here.
void Section(UAppNodeBase& node, PrintJob* job, const std::string& heading, std::vector<int> positions) {
    job->AddLineAtCP(nullptr, 0, nullptr);
    job->AddSectionHeader(heading, nullptr, 0);
    job->PrintFooter();
    node.ColumnPositions() = std::move(positions);
}

void PrintItems(UAppNodeBase& node, PrintJob* job, const std::vector<Item>& items, unsigned short instance) {
    std::vector<tagPrintColumn> rows;
    for (const Item& it : items) {
        // The last field is 1 on the title row to keep the line open and 0 on the value row to end
        // it. With positions {50, 75, 100, 300}, an item {1, 3, ...} puts its title at 75 and its
        // value at 300.
        rows.push_back({it.titleColumn, nullptr, {it.object, it.parameter, it.member, 0, 0}, ATTR_Title, 1});
        rows.push_back({it.valueColumn, it.text, {it.object, it.parameter, it.member, 0, 0}, it.value, 0});
    }
    rows.push_back({-1, nullptr, {0, 0, 0, 0, 0}, ATTR_cvxValue, 0});
    node.PrintGroup(job, rows.data(), instance);
}

void PrintCells(UAppNodeBase& node, PrintJob* job, const std::vector<Cell>& cells, unsigned short instance) {
    std::vector<tagPrintColumn> rows;
    for (size_t i = 0; i < cells.size(); ++i) {
        const Cell& c = cells[i];
        // Every cell but the last keeps the line open: five cells get the flags 1, 1, 1, 1, 0.
        rows.push_back({c.column, c.text, {c.object, c.parameter, c.member, 0, 0}, c.attribute, i + 1 < cells.size() ? 1 : 0});
    }
    rows.push_back({-1, nullptr, {0, 0, 0, 0, 0}, ATTR_cvxValue, 0});
    node.PrintGroup(job, rows.data(), instance);
}

void PrintText(UAppNodeBase& node, PrintJob* job, short column, const std::string& text, bool keepLine) {
    const tagPrintColumn rows[2] = {{column, text.c_str(), {0, 0, 0, 0, 0}, ATTR_cvxValue, keepLine ? 1 : 0},
                                    {-1, nullptr, {0, 0, 0, 0, 0}, ATTR_cvxValue, 0}};
    node.PrintGroup(job, rows, 0);
}

// The positions must not be empty, because a heading beyond the last position falls back on
// back(). The underline is set on a local copy of the font, so the job's default is unchanged.
void UnderlinedHeader(PrintJob* job, const std::vector<int>& positions, std::initializer_list<const char*> headings) {
    LOGFONT underlined = job->GetDefaultFont();
    underlined.lfUnderline = 1;
    size_t i = 0;
    for (const char* h : headings) {
        const int x = i < positions.size() ? positions[i] : positions.back();
        // All headings but the last are placed at the current height, which keeps them on one
        // line; the last goes through AddLineAtCP.
        if (i + 1 < headings.size()) job->AddLine(h, x, job->GetY(), &underlined);
        else job->AddLineAtCP(h, x, &underlined);
        ++i;
    }
}

bool ReadFromDevice(IRegistry* registry, const RegistryIdType* templ, OnlineValueStorageEnum storage, int wait,
                    unsigned short instance) {
    if (!registry) return false;
    // An address without an instance placeholder is read as it stands.
    RegistryIdType address[5] = {};
    // The copy overwrites all five ids, so nothing of a failed conversion remains in the address;
    // templ must therefore point to five ids.
    if (FAILED(registry->ConvertInstance(templ, address, instance))) std::copy(templ, templ + 5, address);
    TqlVariant v;
    // The value read is dropped, as callers need only know whether the read succeeded. Only S_OK
    // counts; any other success code is reported as a failure.
    return registry->ReadDirect(address, v, storage, wait) == S_OK;
}

}  // namespace qd
