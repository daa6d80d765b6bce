/*
 * Keeps an option slot's tree node in step with the module fitted in it, and validates and prints
 * that module's settings. The module type, asked from the slot page, drives the rest: it picks the
 * caption suffix, the help id, the conversion for old interface revisions and the parameters to
 * print. The three slot classes differ in node id, page class and images, and pass the work to the
 * shared base. Whatever changes the module type must be followed by RefreshSlotNode, or the
 * caption and help id stay those of the former module.
 */
#include "projmodel/hardware/UApp3Slot.h"

#include "appframe/PrintJob.h"
#include "corelib/IRegistry.h"
#include "projmodel/CUApp.h"
#include "projmodel/hardware/vmXol4Slot.h"
#include "projmodel/setup/SetupPageKit.h"
#include "trace/MessageBoxes.h"

#include <cstdio>
#include <vector>

namespace {

constexpr RegistryIdType kSlotEncoderTypeParam = 8655;
constexpr UINT kSlotStrings[3] = {19039, 19040, 19041};

// Parameters of the module pages' reports.
enum : RegistryIdType {
    EncoderType = 8655, EncoderSupplyVoltage = 8730, EncoderLinesPerRev = 8500, EncoderOutputSource = 8272,
    EncoderSimulationSource = 8805, EncoderSimulationNumerator = 8806, EncoderSimulationDenominator = 8807,
    LinesPerRevDivider = 8851, EncoderEnableAutoConfiguration = 8853, EncoderTurns = 8849,
    EncoderCommsResolution = 8850, EncoderCommsBaudRate = 8852, Excitation = 8844, Poles = 8848,
    ErrorDetectionLevel = 8845, IpAddress = 8784, SubnetMask = 8785, Gateway = 8786, DataRate = 8830,
    EthernetCrossoverCorrection = 8978, IoName = 8193, IoDirection = 8352,
};
constexpr RegistryIdType kIoObject = 20834, kDioObject = 20668, kSlotIoInstance = 35327;

// Column -1 ends a row list; each list handed to PrintGroup has to finish with this entry, because
// no length is passed.
constexpr tagPrintColumn kSlotPrintEnd{-1, nullptr, {0, 0, 0, 0, 0}, ATTR_NULL, 0};

}  // namespace

UApp3SlotBase::UApp3SlotBase(CUApp* uapp, CSoftView* view, HINSTANCE resources) : UAppNodeBase(uapp, view, resources) {}

// Null when the node's view is missing or is no slot page, so callers test the result.
vmXol4SlotBase* UApp3SlotBase::SlotPage() const { return dynamic_cast<vmXol4SlotBase*>(m_pView); }

// Answers 0 without a page or when the value does not convert. Callers treat 0 as no known module,
// since their ranges start at 1.
int UApp3SlotBase::ModuleType() {
    vmXol4SlotBase* page = SlotPage();
    if (!page) return 0;
    TqlVariant v;
    page->GetSlotModuleType(v);
    return static_cast<int>(setup::ToLong(v, 0));
}

// The slot string is indexed from 0, so slot 2 takes kSlotStrings[1]. A type outside 1 to 12 adds
// nothing, which also keeps the index within the module strings.
std::string UApp3SlotBase::GetSlotCaption(int slot) {
    std::string caption = slot >= 1 && slot <= 3 ? LoadStringA(kSlotStrings[slot - 1]) : std::string("Unknown");
    const int type = ModuleType();
    if (type >= 1 && type <= 12) caption += LoadStringA(kModuleStrings[type]);
    return caption;
}

// A known module's dialog takes precedence over the slot's own, so help opens on the fitted
// module. For an unknown slot without a known module the id is the bare help base.
DWORD UApp3SlotBase::UpdateHelpId(int slot) {
    UINT dialog = slot == 1 ? vmXol4Slot1::kDialog : slot == 2 ? vmXol4Slot2::kDialog
                  : slot == 3                      ? vmXol4Slot3::kDialog
                                                   : 0;
    const int type = ModuleType();
    if (type >= 1 && type <= 12) dialog = kModuleDialogs[type];
    const DWORD help = kHelpIdBase + dialog;
    SetColumnAttribute(kAttrHelpId, help);
    return help;
}

int UApp3SlotBase::InitializeSlot(int image7, int imagePellor) {
    const int slot = SlotNumber();
    RegTypeEnum type{};
    bool known = false;
    // Slot 3 has one fixed image, so the registry type matters for slots 1 and 2 alone. If it
    // cannot be read, or is none of the types tested below, no image is set.
    if (slot != 3)
        if (IRegistry* reg = _GetRegistryInterface()) known = SUCCEEDED(reg->GetCurrentRegistryType(type));
    // The column list is rebuilt from empty; RefreshSlotNode, in contrast, just replaces the
    // caption and leaves the images alone.
    RemoveAll();
    Add(TqlRes<std::string>(GetSlotCaption(slot)));
    if (slot == 3) {
        SetColumnAttribute(kAttrImage, 54);
        SetColumnAttribute(kAttrSelectedImage, 54);
    } else if (known && type == REG_XOL4) {
        SetColumnAttribute(kAttrImage, static_cast<DWORD>(image7));
        SetColumnAttribute(kAttrSelectedImage, static_cast<DWORD>(image7));
    } else if (known && (type == REG_XOL4_PELLOR_B || type == REG_XOL4_PELLOR_VRZ)) {
        SetColumnAttribute(kAttrImage, static_cast<DWORD>(imagePellor));
        SetColumnAttribute(kAttrSelectedImage, static_cast<DWORD>(imagePellor));
    }
    UpdateHelpId(slot);
    return 1;
}

int UApp3SlotBase::RefreshSlotNode() {
    SetCaption(GetSlotCaption(SlotNumber()));
    UpdateHelpId(SlotNumber());
    // The tree shows the new caption once the application is told to update the node.
    if (m_pUApp) m_pUApp->UpdateNode(this);
    return 1;
}

void UApp3SlotBase::CreateUappFromRegistry(int& ok, std::string& messages, int continueOnFailure) {
    // The load comes first because the caption and help id set in the constructor may describe a
    // different module from the one just loaded.
    UAppNodeBase::CreateUappFromRegistry(ok, messages, continueOnFailure);
    RefreshSlotNode();
}

// The address is held as one 32-bit number with the first part in the top byte: for 0x01020304, a
// >> 24 leaves 1 and a >> 16, masked, leaves 2. A failed read leaves 0 and prints four zeros.
std::string UApp3SlotBase::GetIpAddressString(RegistryIdType id0, RegistryIdType id1, RegistryIdType id2,
                                              RegistryIdType id3) {
    const RegistryIdType address[5] = {id0, id1, id2, id3, 0};
    TqlVariant v;
    uint32_t a = 0;
    if (IRegistry* reg = _GetRegistryInterface(); reg && SUCCEEDED(reg->GetAttribute(address, ATTR_cvxValue, v)))
        a = static_cast<uint32_t>(setup::ToLong(v, 0));
    // The longest text is four three-digit parts and three dots, 15 characters plus the
    // terminator, so 32 is ample.
    char text[32];
    std::snprintf(text, sizeof text, "%d.%d.%d.%d", static_cast<int>((a >> 24) & 0xFF), static_cast<int>((a >> 16) & 0xFF),
                  static_cast<int>((a >> 8) & 0xFF), static_cast<int>(a & 0xFF));
    return text;
}

void UApp3SlotBase::AmIValid(int& ok, int flags, std::string& messages, int continueOnFailure) {
    const int type = ModuleType();
    IRegistry* reg = _GetRegistryInterface();
    const int slot = SlotNumber();
    const int rev = GetRegistryRev();
    // Revisions below 20 know neither the encoder types nor the resolver
    // module: what they cannot hold is changed, the project is marked
    // modified and the user is told, once; a project already fit is left alone.
    std::string changed;
    if (reg && rev < 20) {
        // Writing only when the value is not already 0 is what keeps a second validation from
        // reporting the change again.
        if (type == 4 && setup::ValueAt(reg, {SlotObject(), kSlotEncoderTypeParam}) != 0) {
            setup::WriteAt(reg, {SlotObject(), kSlotEncoderTypeParam}, TqlVariant(0L));
            changed = "its encoder type is now quadrature incremental, the only type interface revision " +
                      std::to_string(rev) + " knows";
        } else if (type == 5) {
            // The type is set to 1, the empty slot, both through the page's type control and
            // directly in the registry, so the registry is still changed when there is no page.
            // The control array counts from 0, hence slot - 1.
            if (vmXol4SlotBase* page = SlotPage()) {
                TqlVariant empty(1L);
                page->_SetAttribute(vmXol4SlotBase::kSlotTypeControls[slot - 1], ATTR_cvxValue, empty);
            }
            reg->SetXol4SlotType(slot, static_cast<EnumXol4SlotType>(1));
            reg->SwapXol4SlotType(slot);
            // The caption and help id still name the resolver until they are refreshed.
            RefreshSlotNode();
            changed = "its resolver module was taken out (the slot is empty): interface revision " +
                      std::to_string(rev) + " knows no resolver module";
        }
    }
    if (!changed.empty()) {
        SetModified();
        const std::string text = "Slot " + std::to_string(slot) + " of the project was changed: " + changed + ".";
        // Starts the note on its own line when earlier messages did not end with a line break.
        if (!messages.empty() && messages.back() != '\n') messages += "\n";
        messages += text + "\n";
        InfoBox(text.c_str(), 0);
    }
    // The base check runs after the conversion, so it sees the values as changed.
    UAppNodeBase::AmIValid(ok, flags, messages, continueOnFailure);
}

void UApp3SlotBase::PrintSlot(PrintJob* job) {
    // Bit 0 of the print options switches the slot report on. Without it, or without a job or
    // application, just the base printing takes place.
    if (!job || !m_pUApp || !(m_pUApp->GetPrintOptions() & 0x01)) {
        UAppNodeBase::Print(job);
        return;
    }
    job->AddLineAtCP(nullptr, -1, nullptr);
    job->AddSectionHeader(GetCaption(), nullptr, 0);
    job->PrintFooter();
    m_columnPositions = {50, 100, 300};
    const RegistryIdType s = SlotObject();
    std::vector<tagPrintColumn> rows;
    // Collects rows without printing them; the block after the switch prints whatever has been
    // gathered.
    auto param = [&](RegistryIdType p) {
        AddParameter(rows, {s, p}, 0, 2);
    };
    const int type = ModuleType();
    switch (type) {
    case 3:
    case 12: {
        const RegistryIdType object = type == 3 ? kIoObject : kDioObject;
        // The loop counts lines from 1, as the registry instances do: 1 to 3 for type 3, 1 to 32
        // for type 12.
        const unsigned short lines = type == 3 ? 3 : 32;
        for (unsigned short k = 1; k <= lines; ++k) {
            const tagPrintColumn line[] = {PrintColumn(0, {s, object, kSlotIoInstance, IoName}, ATTR_cvxValue, 1),
                                           PrintColumn(1, {s, object, kSlotIoInstance, IoDirection}, ATTR_Title, 1),
                                           PrintColumn(2, {s, object, kSlotIoInstance, IoDirection}, ATTR_cvxValue, 0), kSlotPrintEnd};
            // Each line is printed at once as its own group, with k as the instance. The shared
            // row list stays empty, so the block after the switch has nothing to add.
            PrintGroup(job, line, k);
        }
        break;
    }
    case 4: {
        TqlVariant v;
        // The fallback of -1 lies outside the ranges below, so an unreadable encoder type prints
        // no parameters instead of passing for type 0.
        const long encoder = setup::ValueAt(_GetRegistryInterface(), {s, EncoderType}, -1);
        if (encoder >= 0 && encoder <= 5) {
            // The order of the list is the order on paper. Type 6 adds the lines divider to this
            // set, and types 7 to 11 also add auto-configuration, turns and the communication
            // settings.
            for (RegistryIdType p : {EncoderType, EncoderSupplyVoltage, EncoderLinesPerRev, EncoderOutputSource,
                                     EncoderSimulationSource, EncoderSimulationNumerator, EncoderSimulationDenominator})
                param(p);
        } else if (encoder == 6) {
            for (RegistryIdType p : {EncoderType, EncoderSupplyVoltage, EncoderLinesPerRev, LinesPerRevDivider,
                                     EncoderOutputSource, EncoderSimulationSource, EncoderSimulationNumerator,
                                     EncoderSimulationDenominator})
                param(p);
        } else if (encoder >= 7 && encoder <= 11) {
            for (RegistryIdType p : {EncoderType, EncoderSupplyVoltage, EncoderEnableAutoConfiguration, EncoderTurns,
                                     EncoderCommsResolution, EncoderLinesPerRev, LinesPerRevDivider,
                                     EncoderCommsBaudRate, EncoderOutputSource, EncoderSimulationSource,
                                     EncoderSimulationNumerator, EncoderSimulationDenominator})
                param(p);
        }
        break;
    }
    case 5:
        for (RegistryIdType p : {EncoderLinesPerRev, Excitation, Poles, ErrorDetectionLevel, EncoderSimulationSource,
                                 EncoderSimulationNumerator})
            param(p);
        break;
    case 6:
    case 7:
        // For these modules the slot page prints its own report, and no rows are gathered here.
        if (vmXol4SlotBase* page = SlotPage()) page->Print(job);
        break;
    case 9: {
        std::vector<std::string> texts;
        // All three texts are built before a row takes a c_str pointer, because a growing vector
        // could move the strings and leave earlier pointers dangling.
        for (RegistryIdType p : {IpAddress, SubnetMask, Gateway}) texts.push_back(GetIpAddressString(s, p, 0, 0));
        size_t i = 0;
        for (RegistryIdType p : {IpAddress, SubnetMask, Gateway}) {
            rows.push_back(PrintColumn(0, {s, p}, ATTR_Title, 1));
            // Column 2 carries the ready-made dotted text with an empty address and ATTR_NULL,
            // since the registry value is a plain number.
            rows.push_back(PrintColumn(2, {}, ATTR_NULL, 0, texts[i++].c_str()));
        }
        param(DataRate);
        param(EthernetCrossoverCorrection);
        rows.push_back(kSlotPrintEnd);
        // Printing happens inside this case while the texts are still alive; they are destroyed at
        // its closing brace.
        PrintGroup(job, rows.data(), 0);
        // Emptying the list stops the block after the switch from printing the same rows a second
        // time.
        rows.clear();
        break;
    }
    // Other module types print just the section header above and whatever the base adds.
    default: break;
    }
    if (!rows.empty()) {
        // The end entry is added here for the cases that only gathered parameters.
        rows.push_back(kSlotPrintEnd);
        PrintGroup(job, rows.data(), 0);
    }
    UAppNodeBase::Print(job);
}

// ---- the three slots ----

UApp3Slot1::UApp3Slot1(CUApp* uapp, CSoftView* view, HINSTANCE resources) : UApp3SlotBase(uapp, view, resources) {
    SetNodeID(idSlot1);
    // The page has to be in place before _Initialize, which asks it for the module type to compose
    // the caption and help id.
    SetViewManager(new vmXol4Slot1(vmXol4Slot1::kDialog, this, view, resources));
    _Initialize();
}
UApp3Slot1::~UApp3Slot1() = default;
void UApp3Slot1::Print(PrintJob* job) { PrintSlot(job); }
// The first image is for registry type REG_XOL4, the second for the two Pellor types, so this slot
// shows 52 or 68.
int UApp3Slot1::_Initialize() { return InitializeSlot(52, 68); }
int UApp3Slot1::RefreshSlotNode() { return UApp3SlotBase::RefreshSlotNode(); }

UApp3Slot2::UApp3Slot2(CUApp* uapp, CSoftView* view, HINSTANCE resources) : UApp3SlotBase(uapp, view, resources) {
    SetNodeID(idSlot2);
    SetViewManager(new vmXol4Slot2(vmXol4Slot2::kDialog, this, view, resources));
    _Initialize();
}
UApp3Slot2::~UApp3Slot2() = default;
void UApp3Slot2::Print(PrintJob* job) { PrintSlot(job); }
int UApp3Slot2::_Initialize() { return InitializeSlot(53, 69); }
int UApp3Slot2::RefreshSlotNode() { return UApp3SlotBase::RefreshSlotNode(); }

UApp3Slot3::UApp3Slot3(CUApp* uapp, CSoftView* view, HINSTANCE resources) : UApp3SlotBase(uapp, view, resources) {
    SetNodeID(idSlot3);
    // As with the other slots, the page is set before _Initialize needs it.
    SetViewManager(new vmXol4Slot3(vmXol4Slot3::kDialog, this, view, resources));
    _Initialize();
}
UApp3Slot3::~UApp3Slot3() = default;
void UApp3Slot3::Print(PrintJob* job) { PrintSlot(job); }
// InitializeSlot sets image 54 for slot 3 by itself and does not use these arguments; a new image
// has to be changed there.
int UApp3Slot3::_Initialize() { return InitializeSlot(54, 54); }
int UApp3Slot3::RefreshSlotNode() { return UApp3SlotBase::RefreshSlotNode(); }
