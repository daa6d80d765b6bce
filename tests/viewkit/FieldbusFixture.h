// A fieldbus page of the test module (page 4109): a parameter tree list
// (item 40080) beside a DeviceNet assembly map (40081) and a module tree
// (40082), bound to a small registry whose variables name the parameters
// that the tree offers for dragging.
#pragma once
#include "SoftPage.h"
#include "tests/corelib/FakeRegistry.h"
#include "viewkit/CoSvcTreeCtrl.h"
#include "viewkit/SvcDragFormats.h"
#include "viewkit/editors/CoSvcDnAssemblyCtrl.h"
#include "viewkit/editors/CoSvcPbCtrl.h"

#include <QDragMoveEvent>
#include <QDropEvent>
#include <QImage>
#include <QMimeData>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vkt {

// Parameters of the registry: handle, user address, data type.
struct FieldbusParam {
    int handle;
    const char* name;
    int type;
};
inline constexpr FieldbusParam kFieldbusParams[] = {
    {101, "Bit.Enable", 7},     {102, "Bit.Stop", 7},        {103, "Event.Fault", 6},
    {201, "Word.Speed", 1},     {202, "Word.Torque", 3},     {301, "Long.Position", 2},
    {302, "Long.Target", 4},    {401, "Byte.Code", 16},      {501, "Blob.Table", 9},
};

// What the controls tell the page.
class FieldbusSink : public FakeNotification {
public:
    HRESULT TreeChanged(UINT ctrl, ULONG item) override {
        changes.push_back({ctrl, item});
        return S_OK;
    }
    HRESULT LeftClick(UINT ctrl, ULONG item) override {
        clicks.push_back({ctrl, item});
        return S_OK;
    }
    HRESULT DropDrag(ULONG, UINT ctrl, const QMimeData*) override {
        drops.push_back(ctrl);
        return refuseDrop ? E_FAIL : S_OK;
    }
    // The parameter tree's drag data: the handle of the dragged row.
    HRESULT GetDragData(UINT, ULONG item, int& value) override {
        auto it = handleOfRow.find(item);
        if (it == handleOfRow.end()) return E_FAIL;
        value = it->second;
        return S_OK;
    }
    void Clear() {
        changes.clear();
        clicks.clear();
        drops.clear();
    }
    std::vector<std::pair<UINT, ULONG>> changes, clicks;
    std::vector<UINT> drops;
    std::map<ULONG, int> handleOfRow;
    bool refuseDrop = false;
};

struct FieldbusPage {
    SoftPage page;
    FakeRegistry registry;
    FieldbusSink sink;
    FakePublisher publisher;
    CoSvcTreeCtrl* params = nullptr;
    CoSvcDnAssemblyCtrl* map = nullptr;
    CoSvcPbCtrl* modules = nullptr;
    TqlNode<>* rows = nullptr;  // one row per parameter
    std::map<int, ULONG> rowOfHandle;

    ~FieldbusPage() {
        page.view.CleanUp();
        if (rows) rows->DeleteMeAndMySiblings();
    }

    bool Show() {
        for (const FieldbusParam& p : kFieldbusParams) {
            FakeVariables::Var v;
            v.address = Addr({0x5200, static_cast<RegistryIdType>(p.handle)});
            v.name = p.name;
            v.attrs[ATTR_AtomicDataType] = TqlVariant(static_cast<long>(p.type));
            v.attrs[ATTR_DataAccess] = TqlVariant(2L);
            v.attrs[ATTR_cvxUserAddr] = TqlVariant(p.name);
            registry.variables.vars[p.handle] = v;
        }
        if (!page.Show(4109, QSize(840, 420))) return false;
        for (size_t i = 0; i < page.view.GetControlCount(); ++i) {
            int id = 0;
            page.view.GetControl(i)->GetControlId(&id);
            SvcSoftControl* c = page.view.GetControlObject(i);
            if (id == 40080) params = qobject_cast<CoSvcTreeCtrl*>(c);
            if (id == 40081) map = qobject_cast<CoSvcDnAssemblyCtrl*>(c);
            if (id == 40082) modules = qobject_cast<CoSvcPbCtrl*>(c);
        }
        if (!params || !map || !modules) return false;
        publisher.notification = &sink;
        // The parameter tree: its rows drag their handles, made for this document.
        ITreeList* list = params->GetTreeListInterface();
        if (params->GetViewkitInterface()->SetDataSource(&publisher, 0) != S_OK) return false;
        list->SetColumns({"Parameter"});
        list->SetOwner(&registry);
        list->SetDragType(2);
        TqlNode<>* last = nullptr;
        for (const FieldbusParam& p : kFieldbusParams) {
            auto* n = new TqlNode<>;
            n->Add(TqlRes<std::string>(p.name));
            if (last) last->InsertAfter(n);
            else rows = n;
            last = n;
        }
        list->LoadTree(*rows);
        size_t k = 0;
        for (TqlNode<>* n = rows; n; n = n->GetNext(), ++k) {
            ULONG v = params->GetNodeValue(n);
            sink.handleOfRow[v] = kFieldbusParams[k].handle;
            rowOfHandle[kFieldbusParams[k].handle] = v;
        }
        return true;
    }

    // The drag the parameter tree makes of a parameter's row.
    std::unique_ptr<QMimeData> ParamDrag(int handle) { return params->_GetDragObject(rowOfHandle.at(handle)); }
};

// Drags data over a widget to a point and drops it there, as Qt delivers a
// drag: the entry is followed by a move at the same point, and the drop
// reaches only a widget that took both, the move with an action. Over
// answers whether the drag may be let go there.
struct DropResult {
    bool over = false;
    bool dropped = false;
};
inline bool DragOver(QWidget* w, const QMimeData* data, QPoint p) {
    QDragEnterEvent enter(p, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    enter.ignore();
    QCoreApplication::sendEvent(w, &enter);
    if (!enter.isAccepted()) return false;
    QDragMoveEvent move(p, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    move.ignore();
    QCoreApplication::sendEvent(w, &move);
    return move.isAccepted() && move.dropAction() != Qt::IgnoreAction;
}
inline DropResult DragAndDrop(QWidget* w, const QMimeData* data, QPoint p) {
    DropResult r;
    r.over = DragOver(w, data, p);
    if (!r.over) return r;
    QDropEvent drop(QPointF(p), Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    drop.ignore();
    QCoreApplication::sendEvent(w, &drop);
    r.dropped = drop.isAccepted();
    return r;
}

// Keeps a picture of a widget under the shot folder (CALDX_SHOT_DIR).
inline bool SaveShot(QWidget* w, const std::string& name) {
    const char* dir = std::getenv("CALDX_SHOT_DIR");
    if (!dir) return true;
    std::filesystem::create_directories(dir);
    return w->grab().save(QString::fromStdString(std::string(dir) + "/" + name + ".png"));
}

}  // namespace vkt
