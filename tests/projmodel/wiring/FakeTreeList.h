// A tree list for the assignments poller: it shows the items the test says
// are visible and counts the updates it is asked for.
#pragma once
#include "viewkit/ITreeList.h"

#include <list>
#include <map>

namespace wiretest {

// Only the calls with a body of their own do any work: the visible list, the node update and the
// COM basics. The rest answer E_NOTIMPL, so code that starts to depend on one of them gets a
// failure.
class FakeTreeList : public ITreeList {
public:
    // Whatever interface is asked for, the answer is this same object.
    HRESULT QueryInterface(const GUID&, void** out) override {
        *out = this;
        return S_OK;
    }
    // The count is kept for tests to inspect; reaching zero deletes nothing, so the test owns the
    // object.
    ULONG AddRef() override { return static_cast<ULONG>(++refs); }
    ULONG Release() override { return static_cast<ULONG>(--refs); }
    // The pointers are copied into the caller's list, while the nodes still belong to the test.
    HRESULT GetVisibleList(std::list<TqlNode<>*>& list) override {
        list = visible;
        return S_OK;
    }
    HRESULT UpdateNode(TqlNode<>* node) override {
        // The first update of a node creates its entry at 0 and counts it as 1; the node itself is
        // not read.
        ++updates[node];
        return S_OK;
    }
    HRESULT RemoveAll() override { return E_NOTIMPL; }
    HRESULT RemoveAllData() override { return E_NOTIMPL; }
    HRESULT LoadTree(TqlNode<>&) override { return E_NOTIMPL; }
    HRESULT Reserved(void*) override { return E_NOTIMPL; }
    HRESULT LoadTree(TqlTree<>&) override { return E_NOTIMPL; }
    HRESULT SelectNode(TqlNode<>&) override { return E_NOTIMPL; }
    HRESULT SetColumns(const std::vector<std::string>&, const std::vector<float>&) override { return E_NOTIMPL; }
    HRESULT SetColumns(const std::vector<std::string>&) override { return E_NOTIMPL; }
    HRESULT RemoveAllColumns() override { return E_NOTIMPL; }
    HRESULT SetImageList(const std::vector<QIcon>*) override { return E_NOTIMPL; }
    HRESULT SetImageList(UINT) override { return E_NOTIMPL; }
    HRESULT SetMenu(TqlOnCmdItem*) override { return E_NOTIMPL; }
    HRESULT SetDragType(int) override { return E_NOTIMPL; }
    HRESULT SetTreeOption(int) override { return E_NOTIMPL; }
    HRESULT SetProgressBar(CProgressBar*) override { return E_NOTIMPL; }
    HRESULT AddDragFormat(int) override { return E_NOTIMPL; }
    HRESULT GetActivatedItem(int*) override { return E_NOTIMPL; }
    HRESULT SortTree(int, int, TqlNode<>*) override { return E_NOTIMPL; }
    HRESULT SetOwner(IRegistry*) override { return E_NOTIMPL; }
    HRESULT SetPersistence(const std::string&) override { return E_NOTIMPL; }
    HRESULT CloseAllAttributes() override { return E_NOTIMPL; }

    std::list<TqlNode<>*> visible;
    // Updates by node address; a node without an entry was never updated.
    std::map<TqlNode<>*, int> updates;
    int refs = 0;
};

}  // namespace wiretest
