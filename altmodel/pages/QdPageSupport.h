// What the register-mapped pages of the I/O, faults and index branches
// share: parameters of one instance of a collection, the answers of a
// push button served by its page, and the drive's values read back in
// order after the user taught them.
#pragma once
#include "corelib/RegistryEnums.h"
#include "corelib/TqlNode.h"
#include "platform/wintypes.h"

#include <initializer_list>
#include <string>
#include <vector>

class QIcon;

class IRegistry;
namespace plat {
class ResModule;
}
class TqlVariant;

class IKor3Variables;
class IViewkit;
class ITreeList;

namespace qd {

using TreeRow = TqlNode<>;

// Keys of a tree-list cell: its help id and its binding record.
constexpr DWORD kCellHelpKey = 16;
constexpr DWORD kCellBindingKey = 18;
// Editor kinds of a bound cell (the tree list's own): an edit box or a
// drop-down list of the item's choices.
constexpr int kEditBox = 1;
constexpr int kDropDownList = 2;

// A bound cell: the column of the row shows the item's attribute live,
// with the editor kind given (never left for the tree list to guess) and
// the item's help id; false, the cell left empty, when the registry has no
// variable there.
struct CellBinding {
    AttributeIdEnum attribute;
    int readOnly;
    int showUnits;
    int editorKind;
};
bool BindCell(TreeRow& row, int column, IKor3Variables* variables, const RegistryIdType* address,
              const CellBinding& binding);
// Gives the row's cell the help id of the variable behind handle; a
// variable without a numeric help id leaves the cell without one.
void SetCellHelp(TreeRow& row, int column, IKor3Variables* variables, int handle);
// Appends the row at the tail of the sibling chain that head starts (or starts it).
void AppendRow(TreeRow*& head, TreeRow* row);
// The tree-list interface of the control (one reference for the caller), or null.
ITreeList* TreeListOf(IViewkit* control);

// One parameter of a collection's instance: the object, the instance
// placeholder and the parameter, converted to instance n.
struct InstanceItem {
    RegistryIdType object;
    RegistryIdType placeholder;
    RegistryIdType parameter;
};
// The address of the item at instance n; false when the registry has no such instance.
bool ConvertedAddress(IRegistry* registry, const InstanceItem& item, unsigned short n, RegistryIdType (&out)[5]);
// The item's attribute at instance n (S_OK when read).
HRESULT GetInstanceAttribute(IRegistry* registry, const InstanceItem& item, unsigned short n, AttributeIdEnum attribute,
                             TqlVariant& value);
HRESULT SetInstanceAttribute(IRegistry* registry, const InstanceItem& item, unsigned short n, AttributeIdEnum attribute,
                             TqlVariant& value);

// Whether the parameter at the address is one of the drive's own readings
// (its live state, counters and identity): a page shows it, online and
// offline alike, and never takes a typed value for it. The data mark it
// read-only (ATTR_DataAccess 1), or, derived, since the register-mapped
// families' data mark none: it is a parameter of the drive's status or
// revision object, or one of the motion readings the status report reads
// from the drive.
bool IsLiveReading(IRegistry* registry, const RegistryIdType* address);

// The resource module holds the dialog template (a page's only tab is
// loaded only then: a missing template is no page to show).
bool HasTemplate(const plat::ResModule* module, UINT dialog);

// A push button served by its page: Boolean, its tooltip, help id 0x50000 +
// its id, 0 for every other attribute.
void AnswerButton(UINT controlId, const char* tooltip, AttributeIdEnum attribute, TqlVariant& value);

// The images of the live trees of the DeviceNet and I/O pages, by index:
// 0 a block or title, 1 a bit or state on, 2 off, 3 a word or group, 4 a
// coded field. Made once, on the GUI thread.
const std::vector<QIcon>* StateImages();

// A command the user started from a page, written straight to the drive's
// control panel in the order given (parameter, value); the first write the
// drive does not take ends it, is traced under `who` and told with
// `refusal`, so a refused command never looks started. S_OK when all went.
struct PanelWrite {
    RegistryIdType parameter;
    long value;
};
HRESULT StartDriveCommand(IRegistry* registry, std::initializer_list<PanelWrite> writes, const char* who,
                          const std::string& refusal);

// Reads the items at instance n from the drive into the project, in order,
// stopping at the first that fails; false (after the message box with
// failure text) when one failed.
bool ReadBackInOrder(IRegistry* registry, std::initializer_list<InstanceItem> items, unsigned short n,
                     const std::string& failureText);

}  // namespace qd
