// What the drive-setup and motion pages share: the registry groups, the
// choice of a page's dialog from a table of revision ranges, the answers of
// page-served buttons, the mask of loaded sub-dialogs that gates a page's
// online handling, and the Assignments tab (the page's part of the wiring in
// two tree lists). Every page of the setup branch uses these, and the
// pages of the other branches may.
#pragma once
#include "corelib/RegistryEnums.h"
#include "corelib/TqlVariant.h"
#include "corelib/TqlVariantNumber.h"
#include "viewkit/ViewkitTypes.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>

class BaseViewManager;
class IRegistry;
class WireNode;

namespace io {
class WiringLists;
}

namespace setup {

// The registry type and module interface revision; 0 without a registry.
int RegistryType(IRegistry* reg);
int ModuleRev(IRegistry* reg);

// The three groups of registry types the pages tell apart.
constexpr bool IsModuleFamily(int t) { return (t >= 1 && t <= 6) || t == 8 || t == 9; }
constexpr bool IsOptionFamily(int t) { return t == 7 || t == 21 || t == 22; }
constexpr bool IsVyxP(int t) { return t == 16 || t == 17 || t == 20; }
// The types that have a setup branch page.
constexpr bool HasSetupPage(int t) { return IsModuleFamily(t) || IsOptionFamily(t) || IsVyxP(t); }

// A set of registry types as bits (bit t for type t).
constexpr uint32_t Types(std::initializer_list<int> types) {
    uint32_t bits = 0;
    for (int t : types) bits |= 1u << t;
    return bits;
}
constexpr uint32_t kAnyType = 0xFFFFFFFFu;

// One row of a page's dialog table: the dialog for the registry types given
// from revision `from` to revision `to` (both included). The first row that
// fits decides.
struct DialogRule {
    uint32_t types;
    int from;
    int to;
    UINT dialog;
};
constexpr int kAnyRev = 0x7FFF;
UINT ChooseDialog(std::initializer_list<DialogRule> rules, int type, int rev, UINT fallback);

// True when the family module holds the dialog template: a tab page whose
// template the module lacks is not loaded, and counts as loaded.
bool HasDialog(const BaseViewManager& page, UINT dialog);

// Help ids: a node's is the base plus its page's dialog, a page-served
// control's the control base plus its id.
constexpr DWORD NodeHelpId(UINT dialog) { return 0x20000 + dialog; }
constexpr long ControlHelpId(UINT control) { return 0x50000 + static_cast<long>(control); }

// The attributes of a control a page serves itself: a button or check box
// answers its data type (7), its tooltip and its help id; a note answers
// the tooltip and help id only. Any other attribute is 0.
void ServeButton(UINT control, AttributeIdEnum attribute, const char* tooltip, TqlVariant& value,
                 bool button = true);

// Opens the help page of a context id (a page's help button), tracing the
// press with the button's trace text.
void OpenHelp(DWORD context, const char* traceFormat = nullptr);

// A number from a registry value; the fallback when it holds none.
using tqlv::ToLong;
// The value attribute of a registry address as a number (fallback when it
// cannot be read).
long ValueAt(IRegistry* reg, std::initializer_list<RegistryIdType> ids, long fallback = 0);
// Writes the value attribute of an address; true when the registry took it.
bool WriteAt(IRegistry* reg, std::initializer_list<RegistryIdType> ids, TqlVariant value,
             AttributeIdEnum attribute = ATTR_cvxValue);
// Writes only when the value differs from what the registry holds; true when
// it was written.
bool WriteIfDifferent(IRegistry* reg, std::initializer_list<RegistryIdType> ids, long value);

// One value the drive reports (read back) and the project parameter it goes
// to.
struct ReadBack {
    RegistryIdType from[5];
    RegistryIdType to[5];
};
// Loads values back from the drive: reads every read-back value from the
// device first, then writes them all to their parameters; nothing is written
// unless every read succeeded within the deadline. A failed or refused
// transfer answers false with the reason in `error` (never throws).
bool LoadFromDrive(IRegistry* reg, std::initializer_list<ReadBack> values, std::string& error,
                   int deadlineMs = 10000);
// LoadFromDrive with the reason shown in a message box; true when loaded.
bool LoadFromDriveOrSay(IRegistry* reg, std::initializer_list<ReadBack> values);

// The sub-dialogs of a page loaded so far, one bit each. A page handles the
// online state only once every sub-dialog of its complete mask is in; the
// Assignments dialogs count as loaded from the start when the user
// application shows no assignments.
class SubDialogMask {
public:
    explicit SubDialogMask(uint16_t complete) : m_complete(complete) {}
    void Clear() { m_bits = 0; }
    void Mark(uint16_t bits) { m_bits = static_cast<uint16_t>(m_bits | bits); }
    bool Complete() const { return (m_bits & m_complete) == m_complete; }
    uint16_t Bits() const { return m_bits; }
    uint16_t CompleteMask() const { return m_complete; }

private:
    uint16_t m_complete;
    uint16_t m_bits = 0;
};

// The Assignments tab of a page: dialog 4073 with splitter 44061, whose
// panes are 4067 (destination tree 44062) and 4068 (source tree 44063); or
// dialog 4068 alone (source tree only). The trees (io::WiringLists) show
// the branch of the wiring with the page's wiring group id and offer
// nothing to drag; the wiring's assignments poller watches them while
// online. The tab adds which of its dialogs count in the page's mask.
class AssignmentsTab {
public:
    // prefix: the persistence names are prefix + "_Splitter",
    // "_Destination_Window", "_Source_Window"; sourceHeading: the source
    // tree's second column.
    AssignmentsTab(BaseViewManager& page, int wiringGroup, const std::string& prefix,
                   const std::string& sourceHeading, bool sourceOnly = false);
    ~AssignmentsTab();
    AssignmentsTab(const AssignmentsTab&) = delete;
    AssignmentsTab& operator=(const AssignmentsTab&) = delete;

    UINT TabDialog() const;
    // 1 when the user application shows assignments.
    static int Shown(const BaseViewManager& page);
    // Claims the splitter and tree controls: -1 for another control, else
    // the first-mapping result.
    int Claim(UINT controlId);
    // The mask bits of its dialogs (source-only: the one bit of 4068).
    uint16_t LoadedBits(UINT dialogId) const;
    uint16_t AllBits() const {
        return m_sourceOnly ? m_sourceBit : static_cast<uint16_t>(m_destinationBit | m_sourceBit | m_dialogBit);
    }
    // Bits of 4067, 4068 and 4073 in the page's mask.
    void SetBits(uint16_t destination, uint16_t source, uint16_t dialog) {
        m_destinationBit = destination, m_sourceBit = source, m_dialogBit = dialog;
    }
    // The lists show the children of the node the finder gives (an
    // instance's own points) in place of the group's branch.
    void SetBranchFinder(std::function<WireNode*(WireNode* head, bool destination)> finder);
    void Connect();
    void SetOnline(int online);
    void Refresh();
    void CleanUp();
    // Fills a sub-dialog with its control; 1 when it was one of the tab's.
    int Size(UINT dialogId, const RECT& area);

private:
    BaseViewManager& m_page;
    std::unique_ptr<io::WiringLists> m_lists;
    bool m_sourceOnly;
    uint16_t m_destinationBit = 1, m_sourceBit = 2, m_dialogBit = 4;
};

}  // namespace setup
