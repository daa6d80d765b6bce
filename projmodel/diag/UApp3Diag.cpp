/*
 * Registers the fault, error and status nodes with the node factory, builds their tree entries and
 * pages, and writes their sections of the printed report. A Print method opens a section, which
 * also swaps the node's column positions, then hands arrays of title and value cells to
 * PrintGroup. Cells carry registry addresses instead of texts, so a value that must come from the
 * drive has to be read into the registry before its row is printed. Sections depend on a print
 * option and, for drive data, on being online; the base class's Print runs last in either case.
 */
#include "projmodel/diag/UApp3Diag.h"

#include "appframe/PrintJob.h"
#include "corelib/IRegistry.h"
#include "projmodel/CUApp.h"
#include "projmodel/UAppNodeFactory.h"
#include "projmodel/diag/LogCodes.h"
#include "projmodel/diag/VariantNumber.h"
#include "projmodel/diag/vmErrors.h"
#include "projmodel/diag/vmFaults.h"
#include "projmodel/diag/vmStatus.h"

#include <cstdio>

namespace {

// Gives 0 without a registry or when the query fails. The type tests in this file start at 1, so
// such a node gets no status page and no status lines.
int TypeOf(const UAppNodeBase& node) {
    RegTypeEnum type{};
    IRegistry* reg = node.GetUApp() ? node.GetUApp()->GetIRegistry() : nullptr;
    if (!reg || FAILED(reg->GetCurrentRegistryType(type))) return 0;
    return static_cast<int>(type);
}

bool Online(const UAppNodeBase& node) { return UAppIsOnline(node.GetUApp()); }

// Bit 0x01 of the print options turns these sections on. A node without a CUApp counts as not
// wanted, which is why code behind this test may use GetUApp() unchecked.
bool SectionsWanted(const UAppNodeBase& node) { return node.GetUApp() && (node.GetUApp()->GetPrintOptions() & 0x01); }

// The heading goes out before the positions change, so the new columns apply to the rows printed
// after it. The node's list is replaced as a whole; nothing restores the earlier one.
void Section(PrintJob* job, const std::string& heading, std::vector<int>& columns, std::vector<int> positions) {
    job->AddLineAtCP(nullptr, 0, nullptr);
    job->AddSectionHeader(heading, nullptr, 0);
    job->PrintFooter();
    columns = std::move(positions);
}

// The title sits in column 1 and keeps the line open (last field 1); the Value cell that follows
// takes column 2 and ends the line (last field 0).
tagPrintColumn Title(RegistryIdType a, RegistryIdType b) { return {1, nullptr, {a, b, 0, 0, 0}, ATTR_Title, 1}; }
tagPrintColumn Value(RegistryIdType a, RegistryIdType b, AttributeIdEnum attr) {
    return {2, nullptr, {a, b, 0, 0, 0}, attr, 0};
}
// PrintGroup gets a bare pointer and no count, so each row array must close with this column of
// -1.
constexpr tagPrintColumn kEnd = {-1, nullptr, {0, 0, 0, 0, 0}, ATTR_cvxValue, 0};

// Reads the item from the device into its device value; an address that
// names no instance is read as it stands.
void ReadDevice(IRegistry* reg, const RegistryIdType* templ, unsigned short instance) {
    if (!reg) return;
    RegistryIdType address[5] = {};
    if (FAILED(reg->ConvertInstance(templ, address, instance)))
        for (int i = 0; i < 5; ++i) address[i] = templ[i];
    // The value in v is dropped: the read is made for the device value it leaves in the registry,
    // which the rows then print through ATTR_korValue. Its result is not checked, so a failed read
    // does not stop the row.
    TqlVariant v;
    reg->ReadDirect(address, v, static_cast<OnlineValueStorageEnum>(1), 1);
}

// Tells whether a log or fault instance exists, by whether its address converts and carries a drag
// string. Unlike ReadDevice there is no fall-back to the template address, and text is left as it
// was when the answer is false.
bool HasDragString(IRegistry* reg, const RegistryIdType* templ, unsigned short instance, std::string& text) {
    RegistryIdType address[5] = {};
    TqlVariant v;
    if (!reg || FAILED(reg->ConvertInstance(templ, address, instance)) ||
        FAILED(reg->GetAttribute(address, ATTR_DragString, v)))
        return false;
    text = v.GetText();
    return true;
}

// A parameter as title and value, each read from the device first when asked.
void PrintPairs(UAppNodeBase& node, PrintJob* job, std::initializer_list<std::pair<RegistryIdType, RegistryIdType>> items,
                AttributeIdEnum attr, bool readFirst) {
    // A null registry is passed on as it is, since ReadDevice returns at once for it; the rows are
    // still printed.
    IRegistry* reg = node.GetUApp() ? node.GetUApp()->GetIRegistry() : nullptr;
    std::vector<tagPrintColumn> rows;
    for (const auto& it : items) {
        if (readFirst) {
            const RegistryIdType a[5] = {it.first, it.second, 0, 0, 0};
            ReadDevice(reg, a, 0);
        }
        rows.push_back(Title(it.first, it.second));
        rows.push_back(Value(it.first, it.second, attr));
    }
    // Three pairs give 3 x 2 + 1 = 7 rows. They go out in one PrintGroup call, after all the reads
    // are done.
    rows.push_back(kEnd);
    node.PrintGroup(job, rows.data(), 0);
}

// Needs at least as many column positions as headings, so Section must have set them first. With
// three headings, the first two are placed at the job's current Y and the third goes through
// AddLineAtCP, which takes no Y.
void UnderlinedHeader(PrintJob* job, const std::vector<int>& columns, std::initializer_list<const char*> headings) {
    // A copy, so the underline does not reach the job's default font.
    LOGFONT underlined = job->GetDefaultFont();
    underlined.lfUnderline = 1;
    size_t i = 0;
    for (const char* h : headings) {
        if (i + 1 < headings.size()) job->AddLine(h, columns[i], job->GetY(), &underlined);
        else job->AddLineAtCP(h, columns[i], &underlined);
        ++i;
    }
}

// One table line: instance i in column 0, then the device texts.
void PrintEntry(UAppNodeBase& node, PrintJob* job, unsigned short i, std::vector<tagPrintColumn> cells,
                const std::string* firstText = nullptr) {
    char number[16];
    std::snprintf(number, sizeof number, "%d", i);
    std::vector<tagPrintColumn> rows{{0, nullptr, {}, ATTR_cvxValue, 1}};
    // The row stores a plain character pointer, so the number's text must outlive the row. One
    // string for each thread is reused, and the next entry overwrites it.
    static thread_local std::string numberText;
    numberText = number;
    rows[0].text = numberText.c_str();
    if (firstText) rows.push_back({1, firstText->c_str(), {}, ATTR_cvxValue, 1});
    for (size_t k = 0; k < cells.size(); ++k) {
        // Overrides what the caller put in the cell: with three cells the flags become 1, 1, 0, so
        // the whole entry shares one line and the last cell closes it.
        cells[k].stayOnLine = k + 1 < cells.size() ? 1 : 0;
        rows.push_back(cells[k]);
    }
    rows.push_back(kEnd);
    // The cells hold template addresses such as 0x5019, 0x9CFF, 0x20A2; the entry number goes
    // along to name the instance meant.
    node.PrintGroup(job, rows.data(), i);
}

// The entries 0 to 9 of a log whose first item has a drag string: each
// item read from the device, then one line of the entry number and the
// items' device values in columns 1, 2, ...
void PrintLogEntries(UAppNodeBase& node, PrintJob* job, RegistryIdType collection, RegistryIdType placeholder,
                     std::initializer_list<RegistryIdType> items) {
    IRegistry* reg = node.GetUApp() ? node.GetUApp()->GetIRegistry() : nullptr;
    // The first item serves as the probe for an entry, so the list must not be empty.
    const RegistryIdType first[5] = {collection, placeholder, *items.begin(), 0, 0};
    for (unsigned short i = 0; i < 10; ++i) {
        std::string drag;
        // A missing entry is skipped without ending the loop; later ones still print, under their
        // own number and not a running count.
        if (!HasDragString(reg, first, i, drag)) continue;
        std::vector<tagPrintColumn> cells;
        short column = 1;
        for (RegistryIdType item : items) {
            const RegistryIdType a[5] = {collection, placeholder, item, 0, 0};
            // Every item is read before PrintEntry prints the line. Four items take columns 1 to 4
            // next to the number in column 0, so the section needs five column positions.
            ReadDevice(reg, a, i);
            cells.push_back({column++, nullptr, {collection, placeholder, item, 0, 0}, ATTR_korValue, 1});
        }
        PrintEntry(node, job, i, cells);
    }
}

// The statics are built on the first call and stay until the program ends, which keeps the factory
// entries alive. The returned address merely gives the variable below something to be initialised
// with.
const UAppNodeFactory::Scoped* RegisterDiagNodes() {
    static UAppNodeFactory::Scoped faults{"UApp3Faults", [](CUApp* u, CSoftView* v, HINSTANCE r) -> UAppNodeBase* {
                                              return new UApp3Faults(u, v, r);
                                          }};
    static UAppNodeFactory::Scoped errors{"UApp3Errors", [](CUApp* u, CSoftView* v, HINSTANCE r) -> UAppNodeBase* {
                                              return new UApp3Errors(u, v, r);
                                          }};
    static UAppNodeFactory::Scoped status{"UApp3Status", [](CUApp* u, CSoftView* v, HINSTANCE r) -> UAppNodeBase* {
                                              return new UApp3Status(u, v, r);
                                          }};
    return &status;
}
// Initialising this pointer is what runs the registration; without it the three names would not
// reach the factory.
[[maybe_unused]] const UAppNodeFactory::Scoped* const g_diagNodesRegistered = RegisterDiagNodes();

}  // namespace

// ---- the common part ----

UApp3DiagNode::UApp3DiagNode(CUApp* uapp, CSoftView* view, HINSTANCE resources, enumTypeID nodeId, UINT caption, int image,
                             UINT dialog)
    : UAppNodeBase(uapp, view, resources), m_caption(caption), m_image(image), m_dialog(dialog) {
    SetNodeID(nodeId);
    // Runs once the members it reads are set. The qualified name spells out which version runs, as
    // a virtual call in a constructor does not reach a derived class's override.
    UApp3DiagNode::_Initialize();
}

UApp3DiagNode::~UApp3DiagNode() = default;

int UApp3DiagNode::_Initialize() {
    // Clears the entry first, so that a second call replaces the caption instead of adding
    // another.
    RemoveAll();
    Add(TqlRes<std::string>(LoadStringA(m_caption)));
    SetColumnAttribute(kAttrImage, static_cast<DWORD>(m_image));
    SetColumnAttribute(kAttrHelpId, kHelpIdBase + m_dialog);
    return 1;
}

// ---- faults ----

UApp3Faults::UApp3Faults(CUApp* uapp, CSoftView* view, HINSTANCE resources)
    : UApp3DiagNode(uapp, view, resources, idFaults, kCaption, 45, vmFaults::kDialog) {
    SetViewManager(new vmFaults(vmFaults::kDialog, this, view, resources));
}

// Offline, the first section is the only one of the four that prints. A null job skips them all
// and still goes on to the base class.
void UApp3Faults::Print(PrintJob* job) {
    if (job && SectionsWanted(*this)) {
        IRegistry* reg = GetUApp()->GetIRegistry();
        Section(job, GetCaption(), m_columnPositions, {50, 75, 300});
        // Printed with readFirst false and ATTR_cvxValue: the value the registry already holds, so
        // no drive is needed.
        PrintPairs(*this, job, {{0x5019, 0x21D4}, {0x5019, 0x20BD}, {0x5019, 0x2349}, {0x5019, 0x2430}, {0x5006, 0x2118}},
                   ATTR_cvxValue, false);
        if (Online(*this)) {
            Section(job, "Faults Online", m_columnPositions, {50, 75, 300});
            // These are read from the drive first and printed as its device values, hence
            // ATTR_korValue.
            PrintPairs(*this, job, {{0x5006, 0x2092}, {0x5006, 0x2093}, {0x5006, 0x210C}}, ATTR_korValue, true);

            Section(job, GetCaption(), m_columnPositions, {50, 100, 300});
            UnderlinedHeader(job, m_columnPositions, {"#", "Fault Code", "Fault Count"});
            job->AddLineAtCP(nullptr, 0, nullptr);
            const RegistryIdType instance[5] = {0x5019, 0x9CFF, 0, 0, 0};
            const RegistryIdType counts[5] = {0x5019, 0x9CFF, 0x20A2, 0, 0};
            // Tries the 64 fault instances 0 to 63. The drag string of an instance becomes the
            // fault's name in column 1 and its count, read just before, goes to column 2; an
            // instance without the string gets no line.
            for (unsigned short i = 0; i < 64; ++i) {
                std::string name;
                if (!HasDragString(reg, instance, i, name)) continue;
                ReadDevice(reg, counts, i);
                PrintEntry(*this, job, i, {{2, nullptr, {0x5019, 0x9CFF, 0x20A2, 0, 0}, ATTR_korValue, 0}}, &name);
            }

            Section(job, "FaultLog", m_columnPositions, {50, 100, 300, 500, 600});
            UnderlinedHeader(job, m_columnPositions, {"#", "Fault Code", "Fault SubFault", "PowerUp Count", "PowerUp Time"});
            job->AddLineAtCP(nullptr, 0, nullptr);
            PrintLogEntries(*this, job, 0x5014, 0xA4FF, {0x2090, 0x20C6, 0x2092, 0x2093});
        }
    }
    UAppNodeBase::Print(job);
}

// ---- errors ----

UApp3Errors::UApp3Errors(CUApp* uapp, CSoftView* view, HINSTANCE resources)
    : UApp3DiagNode(uapp, view, resources, idErrors, kCaption, 55, vmErrors::kDialog) {
    SetViewManager(new vmErrors(vmErrors::kDialog, this, view, resources));
}

void UApp3Errors::Print(PrintJob* job) {
    // Every value here is read from the drive, so offline the node adds no section, not even a
    // heading.
    if (job && SectionsWanted(*this) && Online(*this)) {
        Section(job, GetCaption(), m_columnPositions, {50, 75, 300});
        PrintPairs(*this, job,
                   {{0x5006, 0x2092}, {0x5006, 0x2093}, {0x5006, 0x210C}, {0x5045, 0x2241}, {0x5045, 0x2242},
                    {0x5045, 0x2244}, {0x5045, 0x2243}, {0x5067, 0x222D}, {0x5067, 0x222E}},
                   ATTR_korValue, true);
        Section(job, "Trip Log", m_columnPositions, {50, 100, 300});
        UnderlinedHeader(job, m_columnPositions, {"#", "Trip Code", "Time (hours.minutes)"});
        // Item 0x2230 fills column 1 and also decides whether an entry exists; 0x222F fills column
        // 2.
        PrintLogEntries(*this, job, 0x5067, 0x8AFF, {0x2230, 0x222F});
    }
    UAppNodeBase::Print(job);
}

// ---- status ----

UApp3Status::UApp3Status(CUApp* uapp, CSoftView* view, HINSTANCE resources)
    : UApp3DiagNode(uapp, view, resources, idStatus, kCaption, 58, vmStatus::kDialog) {
    const int t = TypeOf(*this);
    // These types are the union of the three groups in Print below, so a type added in one place
    // belongs in the other too. Type 18, for example, gets a tree entry but no page.
    if ((t >= 1 && t <= 9) || t == 16 || t == 17 || (t >= 20 && t <= 22))
        SetViewManager(new vmStatus(vmStatus::kDialog, this, view, resources));
}

void UApp3Status::Print(PrintJob* job) {
    if (job && SectionsWanted(*this)) {
        const int t = TypeOf(*this);
        // With a label the line is that text alone and a, b are unused; with a null label it is
        // the title and value of the item a, b. onlineOnly marks items that live in the drive.
        struct Line {
            const char* label;
            RegistryIdType a, b;
            bool onlineOnly;
        };
        std::vector<Line> lines;
        // Type 7 is left out of this range because the next branch lists other items for it.
        if ((t >= 1 && t <= 6) || t == 8 || t == 9)
            lines = {{"Drive:", 0, 0, false},         {nullptr, 0x5022, 0x210A, true}, {nullptr, 0x5022, 0x2149, true},
                     {"Module:", 0, 0, false},        {nullptr, 0x5022, 0x2141, true}, {nullptr, 0x5022, 0x214A, true},
                     {"Interface Revision", 0, 0, false}, {nullptr, 0x5022, 0x21C3, false}};
        else if (t == 7 || t == 21 || t == 22)
            lines = {{"Drive:", 0, 0, false},         {nullptr, 0x5045, 0x223F, true}, {nullptr, 0x5045, 0x2240, true},
                     {"Module:", 0, 0, false},        {nullptr, 0x5022, 0x2143, true}, {nullptr, 0x5022, 0x2141, true},
                     {nullptr, 0x5022, 0x214A, true}, {"Interface Revsion", 0, 0, false},
                     {nullptr, 0x5022, 0x2274, false}};
        else if (t == 16 || t == 17 || t == 20)
            lines = {{"Drive:", 0, 0, false},         {nullptr, 0x5022, 0x2141, true}, {nullptr, 0x5022, 0x214A, true},
                     {"Interface Revsion", 0, 0, false}, {nullptr, 0x5022, 0x21C3, false}};
        // A type outside the three groups leaves the list empty and so prints no heading.
        if (!lines.empty()) {
            Section(job, GetCaption(), m_columnPositions, {50, 75, 300});
            const bool online = Online(*this);
            IRegistry* reg = GetUApp() ? GetUApp()->GetIRegistry() : nullptr;
            for (const Line& l : lines) {
                std::vector<tagPrintColumn> rows;
                std::string revision;  // the text of a revision the drive gives as characters
                if (l.label) rows.push_back({0, l.label, {}, ATTR_cvxValue, 0});
                else {
                    rows.push_back(Title(l.a, l.b));
                    tagPrintColumn v = Value(l.a, l.b, ATTR_cvxValue);
                    if (l.onlineOnly && !online) {
                        // A fixed text takes the place of the value, while the title beside it
                        // still prints.
                        v.text = "Offline";
                    } else if (l.onlineOnly) {
                        // The drive's identity is the drive's own: the project
                        // keeps none of it, so it is read from the drive and
                        // printed as the drive gives it.
                        const RegistryIdType a[5] = {l.a, l.b, 0, 0, 0};
                        // Must come before the GetAttribute below, which takes the device value
                        // this read has brought in.
                        ReadDevice(reg, a, 0);
                        v.attribute = ATTR_korValue;
                        TqlVariant given;
                        if (diag::HoldsRevisionCharacters(t, a) && reg &&
                            SUCCEEDED(reg->GetAttribute(a, ATTR_korValue, given))) {
                            // A revision of 16689 is 0x4131, the characters 'A' (0x41) and '1'
                            // (0x31). A value that holds no number counts as 0. Items that hold
                            // plain numbers skip this and print through their address.
                            revision = diag::RevisionText(t, a, diag::ToLong(given, 0), {});
                            // The cell points into revision, which is declared outside this branch
                            // so that it lives until PrintGroup below has used it.
                            v.text = revision.c_str();
                        }
                    }
                    rows.push_back(v);
                }
                rows.push_back(kEnd);
                PrintGroup(job, rows.data(), 0);
            }
        }
    }
    UAppNodeBase::Print(job);
}
