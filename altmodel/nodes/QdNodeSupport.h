// What the node classes of the register-mapped families' tree share: the
// registry-type groups, the page each node makes, the caption, image and
// help id of its tree row, and the shape of its report section.
#pragma once
#include "corelib/RegistryEnums.h"
#include "projmodel/UAppNodeBase.h"

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

class BaseViewManager;
class PrintJob;

namespace qd {

// Base types 10, 13, 18; indexer types 11, 12, 14, 15, 19; the DeviceNet
// models 12 and 15; the family: every type of the two groups.
bool IsBaseType(int type);
bool IsIndexerType(int type);
bool IsDeviceNetType(int type);
bool IsFamilyType(int type);

// The registry type and the module interface revision (0 without a registry).
int RegistryType(const UAppNodeBase& node);
int ModuleRev(const UAppNodeBase& node);
// Base types, and indexer types from module interface revision 30.
bool HasUserRangePages(const UAppNodeBase& node);

// The pages (view managers) of the family's nodes, by page class name. A
// page class enters its maker here; a class without one is shown as the
// plain page of its dialog template, its controls bound through the
// container's control table.
class PageFactory {
public:
    using Maker = std::function<BaseViewManager*(UINT dialog, UAppNodeBase*, CSoftView*, HINSTANCE)>;
    static void Register(const std::string& pageClass, Maker maker);
    static BaseViewManager* Create(const std::string& pageClass, UINT dialog, UAppNodeBase* node, CSoftView* view,
                                   HINSTANCE resources);
};

// Column 0 of the node: the caption, the image and the help id.
void SetRow(UAppNodeBase& node, const std::string& caption, int image, int helpId);

// Hands the drive's axis name (Setup.AxisName) to the container as the
// project's module name, the root's caption; empty when it cannot be read.
void HandAxisNameToContainer(UAppNodeBase& node);

// The print options of the node's container (0 without one) and its state.
DWORD PrintOptions(const UAppNodeBase& node);
bool Online(const UAppNodeBase& node);

// One report row: a registry item's title at one column, its value at
// another, ending the line.
struct Item {
    short titleColumn;
    short valueColumn;
    RegistryIdType object;
    RegistryIdType parameter;
    RegistryIdType member = 0;  // a collection's member (the address has three ids)
    AttributeIdEnum value = ATTR_cvxValue;
    const char* text = nullptr;  // printed in place of the value when set
};

// The start of a section: an empty line, the heading, the page footer and
// the column positions.
void Section(UAppNodeBase& node, PrintJob* job, const std::string& heading, std::vector<int> positions);
// Items as title and value rows, with the instance given.
void PrintItems(UAppNodeBase& node, PrintJob* job, const std::vector<Item>& items, unsigned short instance = 0);
// One cell of a table line: a literal text, or an attribute of a registry
// item; the last cell of a line ends it.
struct Cell {
    short column;
    const char* text;
    RegistryIdType object = 0;
    RegistryIdType parameter = 0;
    RegistryIdType member = 0;
    AttributeIdEnum attribute = ATTR_cvxValue;
};
void PrintCells(UAppNodeBase& node, PrintJob* job, const std::vector<Cell>& cells, unsigned short instance = 0);
// A literal text at a column, ending the line or keeping it.
void PrintText(UAppNodeBase& node, PrintJob* job, short column, const std::string& text, bool keepLine);
// An underlined header line at the column positions given.
void UnderlinedHeader(PrintJob* job, const std::vector<int>& positions, std::initializer_list<const char*> headings);
// A value read afresh from the device. The text a report prints for a read
// that failed, so that a project value is never shown as the device's.
bool ReadFromDevice(IRegistry* registry, const RegistryIdType* address, OnlineValueStorageEnum storage, int wait,
                    unsigned short instance = 0);
constexpr const char* kReadFailed = "n/a";

}  // namespace qd
