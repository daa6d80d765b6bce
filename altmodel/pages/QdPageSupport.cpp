/*
 * Gives the pages their shared access to registry parameters, tree-list cells and drive commands.
 * Instance parameters go through ConvertedAddress, which turns a template and an instance number
 * into a real address before the attribute is read or written. BindCell links a cell to a live
 * variable through a registered record, and AppendRow chains the rows. StartDriveCommand and
 * ReadBackInOrder work through a list in order and stop at the first failure, after telling the
 * user.
 */
#include "altmodel/pages/QdPageSupport.h"

#include "altmodel/nodes/QdNodeSupport.h"
#include "corelib/IRegistry.h"
#include "corelib/TqlVariant.h"
#include "platform/gui/msgbox.h"
#include "platform/resmodule.h"
#include "trace/tqlTraceDlg.h"
#include "corelib/COleException.h"
#include "corelib/IKor3Variables.h"
#include "corelib/TqlNode.h"
#include "viewkit/ITreeList.h"
#include "viewkit/IViewkit.h"
#include "viewkit/tagTreeControl.h"

#include <QIcon>
#include <QPainter>
#include <QPixmap>

#include <memory>
#include <utility>

namespace qd {

namespace {
constexpr unsigned long kBooleanType = 7;
constexpr DWORD kHelpBase = 0x50000;
}  // namespace

// The registry's own mark is asked first and decides for an address of any shape; the fixed lists
// are consulted when there is no mark of 1. A null address is no reading, and a null registry
// leaves the decision to the lists. The address must have at least three elements.
bool IsLiveReading(IRegistry* registry, const RegistryIdType* address) {
    if (!address) return false;
    if (registry) {
        TqlVariant access;
        long mark = 0;
        try {
            // A read that fails leaves the mark at 0, so it falls through to the lists just like a
            // missing mark.
            if (registry->GetAttribute(address, ATTR_DataAccess, access) == S_OK)
                mark = static_cast<long>(access);
        } catch (const COleException&) {
            mark = 0;  // no number: no mark
        }
        if (mark == 1) return true;
    }
    // Derived (the data give no mark): AxisStatus and ProductRevInfo hold
    // readings only; of the motion groups, the commands and feedbacks the
    // drive reports.
    constexpr RegistryIdType kAxisStatus = 20635, kProductRevInfo = 20514;
    static const std::pair<RegistryIdType, RegistryIdType> kReadings[] = {
        {20647, 9120}, {20647, 9012}, {20647, 9013}, {20647, 9014},  // PulseMode inputs and analog commands
        {20645, 8451}, {20645, 8222}, {20645, 8452}, {20645, 8270},  // PositionGroup command, error, feedbacks
        {20658, 8451}, {20646, 9146},                                // AnalogPosition command, active preset
        {20654, 8453}, {20654, 8271},                                // VelocityGroup command, feedback
        {20650, 8454}, {20650, 8470}, {20650, 8204}, {20650, 9073},  // TorqueGroup commands, feedback, foldback
        {20487, 9035}, {20487, 9036}, {20487, 9037},                 // Index current chaining, count, number
    };
    // {20654, 8453, 0} goes on to the lists and is found; {20487, 9035, 3} has a third part and
    // {20635, 0, 0} has no parameter, so both end here.
    if (!address[1] || address[2]) return false;  // a reading is a parameter of an object, not of an instance
    if (address[0] == kAxisStatus || address[0] == kProductRevInfo) return true;
    for (const auto& r : kReadings)
        if (r.first == address[0] && r.second == address[1]) return true;
    return false;
}

// The placeholder sits between object and parameter in the template, and the registry puts
// instance n in its place. Use the output address only after true.
bool ConvertedAddress(IRegistry* registry, const InstanceItem& item, unsigned short n, RegistryIdType (&out)[5]) {
    if (!registry) return false;
    const RegistryIdType templ[5] = {item.object, item.placeholder, item.parameter, 0, 0};
    return registry->ConvertInstance(templ, out, n) == S_OK;
}

// E_FAIL covers both a null registry and an instance that can't be converted; otherwise the
// registry's own result comes back, so the caller can't tell a bad instance from a read that
// returned E_FAIL.
HRESULT GetInstanceAttribute(IRegistry* registry, const InstanceItem& item, unsigned short n, AttributeIdEnum attribute,
                             TqlVariant& value) {
    RegistryIdType address[5] = {};
    if (!ConvertedAddress(registry, item, n, address)) return E_FAIL;
    return registry->GetAttribute(address, attribute, value);
}

HRESULT SetInstanceAttribute(IRegistry* registry, const InstanceItem& item, unsigned short n, AttributeIdEnum attribute,
                             TqlVariant& value) {
    RegistryIdType address[5] = {};
    if (!ConvertedAddress(registry, item, n, address)) return E_FAIL;
    return registry->SetAttribute(address, attribute, value);
}

// Looks up the variable's handle first and returns before touching the row when there is none. The
// record then carries all that the cell needs: the variable, the attribute and the editor
// settings.
bool BindCell(TreeRow& row, int column, IKor3Variables* variables, const RegistryIdType* address,
              const CellBinding& binding) {
    int handle = 0;
    if (!variables || FAILED(variables->GetVarHandle(address, handle))) return false;
    auto record = std::make_unique<tagTreeControl>();
    // The record keeps this pointer beyond the call, so it needs a reference of its own; without
    // it the caller's release could leave the cell with a dead pointer.
    variables->AddRef();
    record->pVariables = variables;
    record->nHandle = handle;
    record->eAttribute = binding.attribute;
    record->bReadOnly = binding.readOnly;
    record->bSubscribe = 1;
    record->bShowUnits = binding.showUnits;
    record->bOwned = 1;
    record->nRequestedKind = binding.editorKind;
    // Ownership of the record passes to Register; the cell stores just the value it returns.
    row.ElementAt(column).SetAttribute(kCellBindingKey, tagTreeControl::Register(std::move(record)));
    // Comes last and can't change the result: a cell without a help id is still bound.
    SetCellHelp(row, column, variables, handle);
    return true;
}

// The variables pointer is used without a test, so it must not be null; BindCell has checked it by
// then.
void SetCellHelp(TreeRow& row, int column, IKor3Variables* variables, int handle) {
    TqlVariant help;
    if (FAILED(variables->GetVarHandleAttribute(handle, ATTR_HelpId, help))) return;
    long id = 0;
    try {
        id = static_cast<long>(help);
    } catch (const COleException&) {
        return;  // no number (an empty or text value): no help id
    }
    row.ElementAt(column).SetAttribute(kCellHelpKey, static_cast<DWORD>(id));
}

// Head changes only when the chain is empty. Later rows go after the tail, so adding A, B and C
// gives A, B, C with head still at A.
void AppendRow(TreeRow*& head, TreeRow* row) {
    if (head) head->FindTail()->InsertAfter(row);
    else head = row;
}

// The reference that QueryInterface adds is passed on, so the caller must release a non-null
// result.
ITreeList* TreeListOf(IViewkit* control) {
    void* found = nullptr;
    if (!control || FAILED(control->QueryInterface(IID_ITreeList, &found)) || !found) return nullptr;
    return static_cast<ITreeList*>(found);
}

bool HasTemplate(const plat::ResModule* module, UINT dialog) {
    return module && module->Find(plat::RT_DIALOG, static_cast<WORD>(dialog)) != nullptr;
}

// The help id is the control id added to the base: 1000 (0x3E8) gives 0x503E8.
void AnswerButton(UINT controlId, const char* tooltip, AttributeIdEnum attribute, TqlVariant& value) {
    switch (attribute) {
    case ATTR_AtomicDataType: value = kBooleanType; break;
    case ATTR_HelpString: value = tooltip; break;
    case ATTR_HelpId: value = static_cast<unsigned long>(kHelpBase + controlId); break;
    default: value = 0; break;
    }
}

HRESULT StartDriveCommand(IRegistry* registry, std::initializer_list<PanelWrite> writes, const char* who,
                          const std::string& refusal) {
    // Writes already taken are not undone: if the second of three is refused, the first stands and
    // the third is never sent. An empty list gives S_OK.
    for (const PanelWrite& w : writes) {
        const RegistryIdType address[5] = {20636, w.parameter, 0, 0, 0};  // the drive's control panel
        TqlVariant v(w.value);
        const HRESULT r = registry ? registry->WriteDirect(address, v, 1) : E_FAIL;
        if (r == S_OK) continue;
        tqlTraceDlg::PostMsg("[%s] command write %u refused (0x%08x)", who, static_cast<unsigned>(w.parameter),
                             static_cast<unsigned>(r));
        plat::MessageBoxRequest box;
        box.text = refusal;
        box.type = MB_OK | MB_ICONWARNING;
        plat::PostMessageBox(box);
        // A success code other than S_OK also counts as a refusal. It is turned into E_FAIL so
        // that a caller testing with FAILED sees it.
        return FAILED(r) ? r : E_FAIL;
    }
    return S_OK;
}

bool ReadBackInOrder(IRegistry* registry, std::initializer_list<InstanceItem> items, unsigned short n,
                     const std::string& failureText) {
    for (const InstanceItem& item : items) {
        const RegistryIdType templ[5] = {item.object, item.placeholder, item.parameter, 0, 0};
        // Takes the unconverted template along with n, so ConvertedAddress is not needed here.
        // Items read before a failure are not rolled back.
        if (!ReadFromDevice(registry, templ, static_cast<OnlineValueStorageEnum>(0), 0, n)) {
            plat::MessageBox(failureText, {}, MB_OK);
            return false;
        }
    }
    return true;
}

const std::vector<QIcon>* StateImages() {
    // Built on the first call and kept until the program ends, so callers must not delete it.
    // Pixmaps need a running GUI application, so that call can't come during static
    // initialization.
    static const std::vector<QIcon> images = [] {
        auto make = [](Qt::GlobalColor fill, bool round) {
            QPixmap pixmap(16, 16);
            pixmap.fill(Qt::transparent);
            QPainter painter(&pixmap);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::black);
            painter.setBrush(fill);
            if (round) painter.drawEllipse(3, 3, 10, 10);
            else painter.drawRect(3, 3, 10, 10);
            return QIcon(pixmap);
        };
        // The position in this list is the image index the trees use, so new images belong at the
        // end.
        return std::vector<QIcon>{make(Qt::blue, false), make(Qt::green, true), make(Qt::lightGray, true),
                                  make(Qt::white, false), make(Qt::yellow, false)};
    }();
    return &images;
}

}  // namespace qd
