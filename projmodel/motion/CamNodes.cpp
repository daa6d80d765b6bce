/*
 * Keeps the cam tables of a project as tree nodes over the registry, which holds the actual data.
 * The collection node adds and deletes tables, and after either it rebuilds a small configuration
 * block and the table count from what the registry then holds. A table node turns its instance
 * number into registry addresses and uses them for validation, its summary text and printing,
 * while its commands go to its page. Registry changes come before the rebuild, because the rebuild
 * reads the tables back instead of counting tree nodes.
 */
#include "projmodel/motion/CamNodes.h"
#include "platform/trim.h"

#include "appframe/PrintJob.h"
#include "corelib/IRegistry.h"
#include "corelib/TqlVariantNumber.h"
#include "platform/gui/msgbox.h"
#include "projmodel/CUApp.h"
#include "projmodel/BaseViewManager.h"
#include "projmodel/fieldbus/FieldbusRegistryTable.h"
#include "projmodel/motion/CamPage.h"
#include "projmodel/motion/MotionObjectIds.h"

#include <cstdio>

namespace cams {

namespace mid = motion::ids;

// Adds two bytes per table, in the order given, so table i has its type at offset 2 * i + 1. For
// example, a first blob starting 0, 4 and an empty second one give 0, 4, 0, 0, and index 1 goes
// into shortOnes. The caller may pass null when it has no use for those indexes.
std::vector<uint8_t> ConfigBlockOf(const std::vector<std::vector<uint8_t>>& blobs, std::vector<size_t>* shortOnes) {
    std::vector<uint8_t> block;
    for (size_t i = 0; i < blobs.size(); ++i) {
        block.push_back(0);
        // A table without its type word has no type: 0 stands in, and validation tells of it.
        if (blobs[i].size() >= 2) {
            block.push_back(blobs[i][1]);
        } else {
            block.push_back(0);
            if (shortOnes) shortOnes->push_back(i);
        }
    }
    return block;
}

namespace {

// The blobs of the tables 0, 1, 2, ... that the registry holds.
std::vector<std::vector<uint8_t>> Blobs(IRegistry* reg) {
    std::vector<std::vector<uint8_t>> blobs;
    // Tables are numbered without gaps from 0, so the first number that cannot be converted or
    // read ends the list. At most 256 tables are taken, and a null registry gives an empty list.
    for (unsigned short n = 0; reg && n < 0x100; ++n) {
        const RegistryIdType templ[5] = {mid::kCam, mid::kCamInstance, mid::kCamTableArray, 0, 0};
        RegistryIdType a[5] = {};
        if (reg->ConvertInstance(templ, a, n) != S_OK) break;
        CByteArray bytes;
        if (!fieldbus::ReadTableBytes(reg, a, bytes)) break;
        // An empty blob is kept too: it holds the table's place, so that later tables keep their
        // position in the configuration block and the count stays right.
        blobs.push_back(bytes);
    }
    return blobs;
}

}  // namespace

}  // namespace cams

using namespace cams;

// ---- the collection page ----

vmCams::vmCams(UAppNodeBase* node, CSoftView* view, HINSTANCE resources)
    : vmCommonInstances(UApp3Cams::kDialog, node, view, resources, "Cams_Window") {}

int vmCams::DisplayDialog(UINT) {
    // With no current table, the Delete command stays disabled until the user picks one in the
    // list.
    if (auto* collection = dynamic_cast<UApp3Cams*>(m_pNode)) collection->SetCurrentInstance(nullptr);
    return vmCommonInstances::DisplayDialog(3);
}

// ---- the collection ----

UApp3Cams::UApp3Cams(CUApp* uapp, CSoftView* view, HINSTANCE resources) : UApp3CommonInstances(uapp, view, resources) {
    SetNodeID(idCams);
    SetViewManager(new vmCams(this, view, resources));
    _Initialize();
}

int UApp3Cams::_Initialize() {
    // The flag makes a repeated call return before RemoveAll, so the caption, attributes and menu
    // items are set up once.
    if (m_bInitialized) return 1;
    RemoveAll();
    Add(TqlRes<std::string>(LoadStringA(kCaption)));
    SetColumnAttribute(kAttrImage, kImage);
    SetColumnAttribute(14, 1);
    SetColumnAttribute(kAttrHelpId, 0x20000 + kDialog);
    m_CommandItems.SetItem(0, kCmdNew, "&New Cam Table", 0, 1);
    m_CommandItems.SetItem(1, kCmdDelete, "&Delete Cam Table", 1, 1);
    m_bInitialized = 1;
    return 1;
}

RegistryIdType UApp3Cams::GetRegistryObjectId() const { return mid::kCam; }
RegistryIdType UApp3Cams::GetInstanceParameterId() const { return mid::kCamInstance; }

UAppCommonInstance* UApp3Cams::CreateInstanceNode(int number) {
    auto* node = new UApp3Camming(m_pUApp, m_pSoftView, m_hResources);
    // The number is set before the node goes into the collection, so it is never inserted without
    // its instance.
    node->SetInstance(number);
    InsertInstance(node);
    return node;
}

int UApp3Cams::OnCommand(UINT id, LONG data) {
    switch (id) {
    case kCmdNewAny:
    case kCmdNew:
        // The check is repeated here although OnUpdateCommand greys the item, since a command can
        // also arrive by a way that does not ask for the item's state first.
        if (UAppIsOnline(m_pUApp)) {
            plat::MessageBox("Add New Cam is only available when you are offline.", "Add New Cam",
                             MB_OK | MB_ICONEXCLAMATION);
            return 1;
        }
        SetColumnAttribute(kAttrExpanded, 1);
        AddNewCam();
        return 1;
    case kCmdDelete: DeleteCam(); return 1;
    default: return UAppNodeBase::OnCommand(id, data);
    }
}

int UApp3Cams::OnUpdateCommand(CCmdUI* ui, int) {
    if (!ui) return 0;
    const bool online = UAppIsOnline(m_pUApp);
    switch (ui->m_nID) {
    case kCmdNewAny:
    case kCmdNew: ui->Enable(!online); return 1;
    case kCmdDelete:
        // Delete needs more than being offline: a table must be current, and this collection must
        // be the node selected in the project. GetCurrentInstance alone could still name a table
        // while the user works elsewhere.
        ui->Enable(!online && GetCurrentInstance() && m_pUApp && m_pUApp->GetUappCurrent() == this);
        return 1;
    default: return 0;
    }
}

// Validates the present tables, lets the base create the new one, fills its points and then
// rebuilds the configuration block. The fill has to come before the rebuild, which copies the type
// byte out of the new blob. Returns 1 when the table was added and 0 when validation or the
// registry refused it.
int UApp3Cams::AddNewCam() {
    int ok = 1;
    std::string messages = "Can Not Add Cam, until current is valid.\n";
    // Flags of 0 leave out kValidSave, so a table without a type word blocks the addition. The
    // text already in messages becomes the heading above whatever the tables report.
    AmIValid(ok, 0, messages, 0);
    if (!ok) {
        plat::MessageBox(messages, {}, MB_OK | MB_ICONERROR);
        return 0;
    }
    // The base takes the node over: it is deleted when the registry refuses the table.
    if (!AddNewInstance(new UApp3Camming(m_pUApp, m_pSoftView, m_hResources))) return 0;
    // A new table starts as the default table.
    if (UAppCommonInstance* made = GetCurrentInstance())
        vmCamming::FillEmptyTable(_GetRegistryInterface(), static_cast<unsigned short>(made->GetInstance()));
    RebuildConfigBlock();
    SetModified();
    return 1;
}

// Returns 1 only after the table is gone and the remaining ones are renumbered. The rebuild
// follows the renumbering, as the block lists the types in instance order.
int UApp3Cams::DeleteCam() {
    if (UAppIsOnline(m_pUApp)) {
        plat::MessageBox("Delete Cam Table is only available when you are offline.", "Delete Cam Table",
                         MB_OK | MB_ICONEXCLAMATION);
        return 0;
    }
    SetColumnAttribute(kAttrExpanded, 1);
    // The registry deletes the table first; a refusal leaves the tree as it was.
    if (!DeleteCurrentAndRenumber()) return 0;
    RebuildConfigBlock();
    SetModified();
    return 1;
}

// Derives both values from the blobs in the registry, so it may be called after any change to a
// table. Three tables of types 0, 2 and 4 give the block 0, 0, 0, 2, 0, 4 and a size of 3.
bool UApp3Cams::RebuildConfigBlock() {
    IRegistry* reg = _GetRegistryInterface();
    const RegistryIdType block[5] = {mid::kCam, mid::kConfigBlock, 0, 0, 0};
    CByteArray old;
    // If the old block cannot be read, nothing is written at all, neither the block nor the size.
    if (!reg || !fieldbus::ReadTableBytes(reg, block, old)) return false;
    const auto blobs = Blobs(reg);
    const std::vector<uint8_t> made = ConfigBlockOf(blobs, nullptr);
    // An unchanged block is not written again. The size is written either way, and a refused block
    // write leaves it as it was.
    if (made != old && !fieldbus::WriteTableBytes(reg, block, made)) return false;
    RegistryIdType size[5] = {mid::kCam, mid::kTableSize, 0, 0, 0};
    TqlVariant count(static_cast<long>(blobs.size()));
    return SUCCEEDED(reg->SetAttribute(size, ATTR_cvxValue, count));
}

void UApp3Cams::PrgGetRIDInfo(short* registryId, int type, std::vector<std::string>& texts, int& found) {
    // The search for a registry id passes through several nodes with one shared flag; once a node
    // has answered, the later ones leave the texts alone.
    if (found) return;
    // A second word of 0 means the cam object itself, which this node answers with its list of
    // tables. Other ids go to the base class.
    if (registryId && static_cast<unsigned short>(registryId[0]) == mid::kCam && registryId[1] == 0) {
        GetInstanceInfoList(type, texts);
        found = 1;
        return;
    }
    UApp3CommonInstances::PrgGetRIDInfo(registryId, type, texts, found);
}

namespace cams {
namespace {
// Title and value of a parameter, at the second and third stops.
void TitleAndValue(std::vector<tagPrintColumn>& rows, RegistryIdType a, RegistryIdType b, RegistryIdType c) {
    // The first number picks an entry of m_columnPositions: with stops 50, 75 and 300 the title
    // starts at 75 and the value at 300.
    rows.push_back({1, nullptr, {a, b, c, 0, 0}, ATTR_Title, 1});
    rows.push_back({2, nullptr, {a, b, c, 0, 0}, ATTR_cvxValue, 0});
}
}  // namespace
}  // namespace cams

void UApp3Cams::Print(PrintJob* job) {
    if (job && m_pUApp && (m_pUApp->GetPrintOptions() & kPrintMotionObjects)) {
        job->AddLineAtCP(nullptr, 0, nullptr);
        job->AddSectionHeader(GetCaption(), nullptr, 0);
        job->PrintFooter();
        m_columnPositions = {50, 75, 300};
        std::vector<tagPrintColumn> rows{{0, "Cam Settings:", {}, ATTR_cvxValue, 0}};
        for (RegistryIdType p : {mid::kCamDirection, mid::kDecelEnable, mid::kStopDecel}) TitleAndValue(rows, mid::kCam, p, 0);
        // The row with -1 ends the array. PrintGroup gets a bare pointer without a length, so this
        // row must stay last.
        rows.push_back({-1, nullptr, {}, ATTR_cvxValue, 0});
        PrintGroup(job, rows.data(), 0);
        job->AddLineAtCP(nullptr, 0, nullptr);
    }
    // Runs whether or not the motion objects were chosen for printing, so the base class's part of
    // the printout does not depend on that option.
    UAppNodeBase::Print(job);
}

// ---- one table ----

UApp3Camming::UApp3Camming(CUApp* uapp, CSoftView* view, HINSTANCE resources) : UAppCommonInstance(uapp, view, resources) {
    SetNodeID(idCamming);
    SetViewManager(new vmCamming(kDialog, this, view, resources));
    _Initialize();
}

UApp3Camming::~UApp3Camming() = default;

int UApp3Camming::_Initialize() {
    EnsureColumns();
    // The general caption is a placeholder for the first call only. A later call must not replace
    // the name that SetName has given the table by then.
    if (!m_bInitialized) ElementAt(0).SetValue(LoadStringA(UApp3Cams::kCaption));
    SetColumnAttribute(kAttrImage, UApp3Cams::kImage);
    SetColumnAttribute(kAttrHelpId, 0x20000 + kDialog);
    m_bInitialized = 1;
    return 1;
}

int UApp3Camming::SetName(const std::string& name) {
    // A table the registry gives no name is shown by its number.
    const std::string shown = plat::TrimRight(name);
    return UAppCommonInstance::SetName(shown.empty() ? "Cam Table " + std::to_string(m_nInstanceNumber) : name);
}

UApp3Cams* UApp3Camming::Cams() const { return dynamic_cast<UApp3Cams*>(GetParent()); }

// Fills out only when the conversion succeeds, so callers test the result before using the
// address. A true result also means the registry pointer is not null, which lets them use it
// without another check.
bool UApp3Camming::Address(RegistryIdType parameter, RegistryIdType out[5]) const {
    IRegistry* reg = _GetRegistryInterface();
    const RegistryIdType templ[5] = {mid::kCam, mid::kCamInstance, parameter, 0, 0};
    return reg && reg->ConvertInstance(templ, out, static_cast<unsigned short>(m_nInstanceNumber)) == S_OK;
}

int UApp3Camming::OnCommand(UINT id, LONG) {
    BaseViewManager* page = GetViewManager();
    return page ? page->HandleCommand(id) : 0;
}

int UApp3Camming::OnUpdateCommand(CCmdUI* ui, int) {
    if (!ui) return 0;
    switch (ui->m_nID) {
    case kCmdNewAny: case kCmdDeleteAny: case kCmdDelete: case kCmdNew:
        ui->Enable(!(m_pUApp && m_pUApp->GetOnlineStatus() == 1));
        return 1;
    default: return 0;
    }
}

void UApp3Camming::LoadFromRegistry(int& ok, std::string& messages, int continueOnFailure) {
    InstanceLoadFromRegistry(ok, messages, continueOnFailure);
}

void UApp3Camming::AmIValid(int& ok, int flags, std::string& messages, int continueOnFailure) {
    // Validation writes nothing. A table without a type cannot be sent or
    // followed by another as it is; a page change (kValidSave, also the save)
    // lets the user go on, to the table to give it one.
    RegistryIdType a[5] = {};
    CByteArray blob;
    // A failed address or read is not reported here; only a blob that was read and is shorter than
    // its two-byte type word counts as invalid.
    if (!(flags & kValidSave) && Address(mid::kCamTableArray, a) &&
        fieldbus::ReadTableBytes(_GetRegistryInterface(), a, blob) && blob.size() < 2) {
        char text[200];
        std::snprintf(text, sizeof text, "Cam Table %d (%s) holds no table: show its page to give it one.\n",
                      m_nInstanceNumber, plat::TrimRight(GetName()).c_str());
        messages += text;
        ok = 0;
        // Without continueOnFailure the first problem ends the validation, and the base class adds
        // no messages of its own.
        if (!continueOnFailure) return;
    }
    UAppNodeBase::AmIValid(ok, flags, messages, continueOnFailure);
}

// Builds one line from five registry reads: steps 0 to 2 fetch numbers, steps 3 and 4 fetch
// display texts. The first failure shows a message box and gives an empty string instead of a
// partly filled line.
std::string UApp3Camming::GetKeyDataText() {
    IRegistry* reg = _GetRegistryInterface();
    long numbers[3] = {0, 0, 0};
    std::string texts[2];
    const RegistryIdType numberIds[3] = {mid::kForwardChain, mid::kBackwardChain, mid::kRepeat};
    const RegistryIdType textIds[2] = {mid::kCamType, mid::kTimeBase};
    auto failed = [](HRESULT r) {
        char text[120];
        std::snprintf(text, sizeof text, "Internal Error: Registry Interface call failed, result = %X\n",
                      static_cast<unsigned>(r));
        plat::MessageBox(text, {}, MB_OK);
        return std::string();
    };
    for (int i = 0; i < 5; ++i) {
        RegistryIdType a[5] = {};
        const RegistryIdType id = i < 3 ? numberIds[i] : textIds[i - 3];
        if (!reg || !Address(id, a)) return failed(E_FAIL);
        TqlVariant v;
        // Type and time base are read as value strings, so the line shows their wording, while the
        // chain and repeat settings appear as plain numbers.
        const HRESULT r = reg->GetAttribute(a, i < 3 ? ATTR_cvxValue : ATTR_cvxValueString, v);
        if (FAILED(r)) return failed(r);
        if (i < 3) {
            numbers[i] = tqlv::ToLong(v, 0);
        } else {
            texts[i - 3] = plat::TrimRight(v.GetText());
        }
    }
    char text[200];
    std::snprintf(text, sizeof text, "Forward:%ld, Backward:%ld, Repeat:%ld, %s, %s", numbers[0], numbers[1], numbers[2],
                  texts[0].c_str(), texts[1].c_str());
    return text;
}

void UApp3Camming::Print(PrintJob* job) {
    if (job && m_pUApp && (m_pUApp->GetPrintOptions() & UApp3CommonInstances::kPrintMotionObjects)) {
        job->AddLineAtCP(nullptr, 0, nullptr);
        job->AddSectionHeader(GetName(), nullptr, 0);
        job->PrintFooter();
        m_columnPositions = {50, 75, 300};
        RegistryIdType type[5] = {};
        TqlVariant v;
        long camType = 0;
        // If the type cannot be read, camType stays 0 and the table is printed with the ordinary
        // table layout.
        if (Address(mid::kCamType, type) && SUCCEEDED(_GetRegistryInterface()->GetAttribute(type, ATTR_cvxValue, v)))
            camType = tqlv::ToLong(v, 0);
        // Type 4 is the timed index. It has motion settings such as distance and acceleration in
        // place of the size, limit and writeable flag of a point table, hence the two parameter
        // lists.
        const bool timed = camType == 4;
        static const RegistryIdType kTable[] = {mid::kName, mid::kCamType, mid::kTimeBase, mid::kCamTableWriteable,
                                                mid::kTableLimit, mid::kCamTableSize, mid::kForwardChain,
                                                mid::kBackwardChain, mid::kRepeat, mid::kInitialVelocity,
                                                mid::kFinalVelocity};
        static const RegistryIdType kTimed[] = {mid::kName, mid::kCamType, mid::kTimeBase, mid::kForwardChain,
                                                mid::kBackwardChain, mid::kRepeat, mid::kInitialVelocity,
                                                mid::kFinalVelocity, mid::kDist, mid::kVel, mid::kAccel, mid::kDecel,
                                                mid::kIndexTime, mid::kInterpolation};
        std::vector<tagPrintColumn> rows{
            {0, timed ? "Cam Time Base Index Settings:" : "Cam Table Settings:", {}, ATTR_cvxValue, 0}};
        const RegistryIdType* begin = timed ? std::begin(kTimed) : std::begin(kTable);
        const RegistryIdType* end = timed ? std::end(kTimed) : std::end(kTable);
        for (const RegistryIdType* p = begin; p != end; ++p) TitleAndValue(rows, mid::kCam, mid::kCamInstance, *p);
        rows.push_back({-1, nullptr, {}, ATTR_cvxValue, 0});
        // The rows carry addresses with kCamInstance in the second place; the instance number
        // given here tells which table they stand for.
        PrintGroup(job, rows.data(), static_cast<unsigned short>(m_nInstanceNumber));
        job->AddLineAtCP(nullptr, 0, nullptr);
    }
    UAppNodeBase::Print(job);
}
