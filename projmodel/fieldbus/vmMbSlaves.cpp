/*
 * Keeps three things in step for the Modbus slaves: the stored count in the registry, the list
 * that chooses it, and a grid with a row for each slave instance. Rows are built from the stored
 * count, so the registry decides what the grid shows. A choice in the list arrives through
 * SetAttribute and goes to ChangeSlaveCount, which drops the rows, creates or deletes instances,
 * then loads the rows anew. Cells hold no text of their own but a registered binding to a registry
 * variable. The chain of rows belongs to the page and must be dropped before it can be rebuilt.
 */
#include "projmodel/fieldbus/vmMbSlaves.h"

#include "corelib/IKor3Variables.h"
#include "corelib/IRegistry.h"
#include "platform/gui/msgbox.h"
#include "projmodel/CUApp.h"
#include "projmodel/fieldbus/FieldbusPage.h"
#include "projmodel/fieldbus/FieldbusRegistryTable.h"
#include "projmodel/fieldbus/UApp3MbSlaves.h"
#include "registry/VariantInt.h"
#include "viewkit/CoSvcTreeCtrl.h"
#include "viewkit/IControlData.h"
#include "viewkit/ITab.h"
#include "viewkit/ITreeList.h"
#include "viewkit/IViewkit.h"
#include "viewkit/ViewkitIds.h"
#include "viewkit/tagTreeControl.h"

#include <memory>
#include <string>

namespace mbslaves_page {

// Keys for attributes attached to grid cells. BuildRows writes kKeyInstance to the first cell of a
// row, and LeftClick and RowInstances read it back from there.
constexpr DWORD kKeyInstance = 1;
constexpr DWORD kKeyHelp = 16;
constexpr DWORD kKeyBinding = 18;

struct Column {
    RegistryIdType item;
    int showUnits;
    int kind;  // 4: the IP address editor
};
// The order must match the headings set in _FirstChangeMapping from "Name" onward. "Instance #"
// has no entry because BuildRows makes that cell itself: seven entries here, eight headings and
// widths there.
constexpr Column kColumns[] = {{vmMbSlaves::kName, 0, 0},     {vmMbSlaves::kModbusId, 0, 0},
                               {vmMbSlaves::kIpAddress, 0, 4}, {vmMbSlaves::kPathType, 0, 0},
                               {vmMbSlaves::kWordSwap, 0, 0},  {vmMbSlaves::kMsgGap, 1, 0},
                               {vmMbSlaves::kResponseGap, 1, 0}};

// Registry paths have five ids, padded with zeros. This one is used as it stands, while
// kSlaveTemplate goes through ConvertInstance with an instance number first.
const RegistryIdType kCountAt[5] = {vmMbSlaves::kObject, vmMbSlaves::kTableSize, 0, 0, 0};
const RegistryIdType kSlaveTemplate[5] = {vmMbSlaves::kObject, vmMbSlaves::kSlave, 0, 0, 0};

}  // namespace mbslaves_page

using namespace mbslaves_page;

vmMbSlaves::vmMbSlaves(UAppNodeBase* node, CSoftView* view, HINSTANCE resources)
    : BaseViewManager(UApp3MbSlaves::kDialog, node, view, resources) {}

// m_pVariables outlives _CleanUpNode so that a later BuildRows can use it again; its reference is
// given back here.
vmMbSlaves::~vmMbSlaves() {
    _CleanUpNode();
    if (m_pVariables) m_pVariables->Release();
}

// A count that can't be read is reported as 0, so the page then builds no rows.
long vmMbSlaves::StoredCount() const {
    int64_t n = 0;
    return fieldbus::ReadRegistryInt(_GetRegistryInterface(), kCountAt, n) ? static_cast<long>(n) : 0;
}

// Sets up a control when it is mapped to the page. The result is 1 for an id the page knows, even
// if part of its setup failed, and 0 for an unknown id or a missing control.
int vmMbSlaves::_FirstChangeMapping(UINT id) {
    IViewkit* control = GetControl(id);
    if (!control) return 0;
    CUApp* uapp = GetpUApp();
    switch (id) {
    case kTab:
        if (auto* tab = fieldbus::QueryControl<ITab>(control, IID_ITab)) {
            if (uapp) tab->SetContainer(uapp);
            tab->LoadDialog(kRtuTab, "RTU Setup", 0);
            tab->LoadDialog(kSlavesTab, "Slaves", 1);
            tab->Release();
        }
        return 1;
    case kGrid: {
        SetPublisherToCUApp(control);
        // The grid may be mapped again, so the reference from an earlier mapping is released
        // before it is replaced.
        if (m_pGrid) m_pGrid->Release();
        m_pGrid = fieldbus::QueryControl<ITreeList>(control, IID_ITreeList);
        if (!m_pGrid) return 1;
        // On failure the grid stays held but gets neither columns nor rows here.
        if (control->SetResourceInstance(uapp ? uapp->GetResourceModule() : m_hResources) != S_OK) return 1;
        m_pGrid->SetColumns({"Instance #", "Name", "Modbus Addr", "IP Address", "Path Type", "Word Swap", "Msg Gap",
                             "Response Gap"},
                            {1.0f, 2.0f, 1.0f, 2.0f, 1.2f, 1.3f, 1.5f, 1.0f});
        m_pGrid->SetDragType(0);
        m_pGrid->SetPersistence("MBSlave_Window");
        LoadRows();
        return 1;
    }
    case kCount: {
        if (auto* data = fieldbus::QueryControl<IControlData>(control, IID_IControlData)) {
            IRegistry* reg = _GetRegistryInterface();
            // Derived bounds where the description data give the count none.
            int64_t low = kLowestCount, high = kHighestCount;
            // Each bound is replaced on its own. With no registry the list runs from 0 to 32,
            // which is 33 entries; a registry maximum of 10 with no minimum gives 0 to 10.
            TqlVariant lo, hi;
            if (reg && SUCCEEDED(reg->GetAttribute(kCountAt, ATTR_Min, lo))) VariantToInt64(lo, low);
            if (reg && SUCCEEDED(reg->GetAttribute(kCountAt, ATTR_Max, hi))) VariantToInt64(hi, high);
            // The second condition ends the list after 65536 entries, as many as a WORD can tell
            // apart, however large the registry's maximum is.
            for (int64_t i = low; i <= high && i - low < 0x10000; ++i)
                data->AddString(std::to_string(i), static_cast<WORD>(i));
            data->Release();
        }
        SetPublisherToCUApp(control, ATTR_cvxValue);
        return 1;
    }
    case kNoAction:
        SetPublisherToCUApp(control, ATTR_cvxValue);
        return 1;
    default: return 0;
    }
}

int vmMbSlaves::DialogLoaded(UINT dialogId) {
    BaseViewManager::DialogLoaded(dialogId);
    // Other dialogs of the page also arrive here, but SetSize waits for the page's own one.
    if (dialogId == m_uiDialog) m_bDialogLoaded = 1;
    return 1;
}

int vmMbSlaves::ChangeOnlineStatus(UINT online) {
    // Any status other than 1 counts as offline.
    m_bOnline = online == 1 ? 1 : 0;
    return 1;
}

int vmMbSlaves::SetSize(UINT dialogId, RECT& rect) {
    const int w = rect.right - rect.left, h = rect.bottom - rect.top;
    if (w <= 0 || h <= 0 || !m_bDialogLoaded) return 0;
    if (dialogId == m_uiDialog) {
        // The tab reaches the page's right edge; below it stays the button.
        if (IViewkit* tab = GetControl(kTab)) {
            RECT r{};
            tab->GetWindowRect(&r);
            // Just the width follows the page; the height is the tab's present one. The clamp
            // keeps a narrow page from giving a negative width.
            tab->SetSize(std::max(0, static_cast<int>(rect.right - r.left) - fieldbus::kPageMargin),
                         static_cast<int>(r.bottom - r.top));
        }
    }
    else if (dialogId == kSlavesTab) {
        if (IViewkit* c = GetControl(kGrid)) c->SetWindowPos(0, 0, std::max(0, w - fieldbus::kPageMargin), std::max(0, h - fieldbus::kPageMargin));
    } else if (dialogId == kLoadedDialog) {
        if (IViewkit* c = GetControl(kLoadedControl)) c->SetWindowPos(0, 0, w, h);
    }
    return 1;
}

int vmMbSlaves::_CleanUpNode() {
    m_bDialogLoaded = 0;
    fieldbus::ReleaseLists({&m_pGrid});
    DropRows();
    return 1;
}

int vmMbSlaves::GetAttribute(UINT id, AttributeIdEnum attribute, TqlVariant& value) {
    if (id == kCount) {
        IRegistry* reg = _GetRegistryInterface();
        // Starts as 0, which is the answer when there is no registry. Any attribute is passed on,
        // not just the value.
        TqlVariant v(0L);
        if (reg) reg->GetAttribute(kCountAt, attribute, v);
        value = v;
        return 1;
    }
    if (id == kNoAction) {
        // The help id is 0x50000 plus the control id: 327680 + 44860 = 372540.
        if (attribute == ATTR_AtomicDataType) value = 7;
        else if (attribute == ATTR_HelpId) value = static_cast<int>(0x50000 + kNoAction);
        else value = 0;
        return 1;
    }
    return 0;
}

int vmMbSlaves::SetAttribute(UINT id, AttributeIdEnum attribute, TqlVariant& value) {
    if (id == kNoAction) return 1;
    if (id != kCount || attribute != ATTR_cvxValue) return 0;
    int64_t wanted = 0;
    // A variant that VariantToInt64 can't turn into a number gets a second try through its own
    // conversion to long. If that throws, the count is left alone.
    if (!VariantToInt64(value, wanted)) {
        try {
            wanted = static_cast<long>(value);
        } catch (...) {
            return 0;
        }
    }
    return ChangeSlaveCount(static_cast<long>(wanted));
}

int vmMbSlaves::LeftClick(UINT id, DWORD item) {
    if (id != kGrid) return 0;
    TqlNode<>* row = CoSvcTreeCtrl::FindNode(item);
    // The number comes from the cell, not from the row's position, because BuildRows may skip
    // instances. A click on no row, or on an empty one, gives -1.
    m_nClicked = row && row->GetSize() > 0 ? static_cast<int>(row->ElementAt(0).GetAttribute(kKeyInstance)) : -1;
    return 1;
}

// ---- the number of slaves ----

int vmMbSlaves::ChangeSlaveCount(long wanted) {
    IRegistry* reg = _GetRegistryInterface();
    if (!reg) return 0;
    // Read before any change, as the baseline for both loops and for the modified check. From 3 to
    // 5 the first loop creates 3 and 4; from 5 to 3 the second deletes 4 and then 3. With equal
    // numbers neither runs.
    const long current = StoredCount();
    // Either source blocks the change: the status last reported to the page or the one the
    // application gives now. The result is still 1, and the list is updated because the choice was
    // not taken.
    if (m_bOnline || (GetpUApp() && GetpUApp()->GetOnlineStatus() == 1)) {
        plat::MessageBox("You can not change the number of instances while online", {}, MB_OK);
        _UpdateControl(kCount);
        return 1;
    }
    // A Yes at second 100 sets the limit to 105: a reduction at 104 goes through unasked, one at
    // 105 is asked about again. Unasked reductions don't extend the time.
    if (wanted < current && Now() >= m_quietUntil) {
        if (plat::MessageBox("You are deleting Modbus Slaves.\nDo you wish to continue?", {}, MB_YESNO | MB_ICONWARNING) !=
            IDYES) {
            _UpdateControl(kCount);
            return 1;
        }
        m_quietUntil = Now() + kQuietSeconds;
    }
    // The grid is emptied before the nodes it was loaded from are deleted. The rows must go in any
    // case, since BuildRows keeps a chain that exists and the grid would show the old slaves.
    if (m_pGrid) m_pGrid->RemoveAllData();
    DropRows();
    int ok = 1;
    // Every instance between the old and the new number, one at a time: a
    // refusal stops there and is told, so the count never claims more.
    for (long n = current; ok && n < wanted; ++n) {
        RegistryIdType collection[5] = {kObject, 0, 0, 0, 0};
        if (FAILED(reg->CreateSpecificInstance(collection, kSlave, static_cast<short>(n)))) {
            plat::MessageBox("Failed to create Modbus Slave " + std::to_string(n), {}, MB_OK | MB_ICONWARNING);
            ok = 0;
        }
    }
    // Deletes from the highest number down, so a stop halfway leaves the lower instances without a
    // gap, as BuildRows expects when it counts from 0.
    for (long n = current - 1; ok && n >= wanted; --n) {
        RegistryIdType instance[5] = {};
        if (reg->ConvertInstance(kSlaveTemplate, instance, static_cast<unsigned short>(n)) != S_OK ||
            FAILED(reg->DeleteInstance(instance))) {
            plat::MessageBox("Failed to delete Modbus Slave " + std::to_string(n), {}, MB_OK | MB_ICONWARNING);
            ok = 0;
        }
    }
    // Compares stored counts instead of looking at ok: if 3 should become 6 and the registry
    // reports 5 after a failure, the project has still changed.
    if (m_pNode && StoredCount() != current) m_pNode->SetModified();
    // Runs after a failure too, so the grid shows what the registry really holds.
    LoadRows();
    _UpdateControl(kCount);
    _UpdateControl(kStoredCount);
    return ok;
}

// ---- rows ----

void vmMbSlaves::DropRows() {
    // The clicked number belongs to a row about to be deleted. Clearing m_pRows afterwards lets
    // BuildRows work again and makes a second call harmless.
    m_nClicked = -1;
    if (m_pRows) m_pRows->DeleteMeAndMySiblings();
    m_pRows = nullptr;
}

// Rows are built even without a grid, so RowInstances can answer before the grid is mapped.
void vmMbSlaves::LoadRows() {
    BuildRows();
    if (!m_pGrid) return;
    m_pGrid->SetOwner(_GetRegistryInterface());
    if (m_pRows) m_pGrid->LoadTree(*m_pRows);
}

// Builds the chain of rows once; an existing chain is kept, and a caller who wants fresh rows
// calls DropRows first.
void vmMbSlaves::BuildRows() {
    if (m_pRows) return;
    m_nClicked = -1;
    IRegistry* reg = _GetRegistryInterface();
    if (!reg) return;
    // Fetched once and kept. After a failure the pointer is null again, so the next call tries
    // anew.
    if (!m_pVariables && (FAILED(reg->GetZentarVariables(&m_pVariables)) || !m_pVariables)) {
        m_pVariables = nullptr;
        return;
    }
    const long count = StoredCount();
    for (long n = 0; n < count; ++n) {
        RegistryIdType self[5] = {};
        // An instance that can't be resolved gets no row: with a count of 4 and instance 1
        // unresolved, the rows stand for 0, 2 and 3.
        if (reg->ConvertInstance(kSlaveTemplate, self, static_cast<unsigned short>(n)) != S_OK) continue;
        auto* row = new TqlNode<>;
        TqlRes<std::string> number(std::to_string(n));
        number.SetAttribute(kKeyInstance, static_cast<DWORD>(n));
        int handle = 0;
        TqlVariant help;
        int64_t h = 0;
        // Help is optional: if a lookup fails, the cell simply carries no help id.
        if (SUCCEEDED(m_pVariables->GetVarHandle(self, handle)) &&
            SUCCEEDED(m_pVariables->GetVarHandleAttribute(handle, ATTR_HelpId, help)) && VariantToInt64(help, h))
            number.SetAttribute(kKeyHelp, static_cast<DWORD>(h));
        row->Add(number);
        for (const Column& column : kColumns) {
            TqlRes<std::string> cell{std::string()};
            const RegistryIdType templ[5] = {kObject, kSlave, column.item, 0, 0};
            RegistryIdType address[5] = {};
            // A column that can't be resolved still adds its empty cell below; without it the
            // later cells would slide under the wrong headings.
            if (reg->ConvertInstance(templ, address, static_cast<unsigned short>(n)) == S_OK &&
                SUCCEEDED(m_pVariables->GetVarHandle(address, handle))) {
                auto record = std::make_unique<tagTreeControl>();
                // The record keeps the pointer, so it takes a reference of its own, apart from the
                // one the destructor releases.
                m_pVariables->AddRef();
                record->pVariables = m_pVariables;
                record->nHandle = handle;
                record->eAttribute = ATTR_cvxValue;
                record->bSubscribe = 1;
                record->bShowUnits = column.showUnits;
                record->bOwned = 1;
                record->nRequestedKind = column.kind;
                // Ownership of the record passes to Register; the cell keeps just the key it
                // returns.
                cell.SetAttribute(kKeyBinding, tagTreeControl::Register(std::move(record)));
                if (SUCCEEDED(m_pVariables->GetVarHandleAttribute(handle, ATTR_HelpId, help)) && VariantToInt64(help, h))
                    cell.SetAttribute(kKeyHelp, static_cast<DWORD>(h));
            }
            row->Add(cell);
        }
        // m_pRows stays the head of the chain, and new rows go after the tail, so the rows keep
        // ascending instance order.
        if (m_pRows) m_pRows->FindTail()->InsertAfter(row);
        else m_pRows = row;
    }
}

std::vector<unsigned short> vmMbSlaves::RowInstances() const {
    std::vector<unsigned short> out;
    for (TqlNode<>* r = m_pRows; r; r = r->GetNext()) out.push_back(static_cast<unsigned short>(r->ElementAt(0).GetAttribute(kKeyInstance)));
    return out;
}
