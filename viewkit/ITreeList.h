// The tree list's own interface: model trees loaded, updated, selected and
// sorted; columns, images, context menu, drag options and the persistence of
// column widths. Slot order is part of the contract; every operation answers
// E_FAIL while the control is not attached.
#pragma once
#include "corelib/TqlNode.h"
#include "corelib/TqlTree.h"
#include "viewkit/ViewkitIds.h"
#include "viewkit/ViewkitTypes.h"

#include <list>
#include <string>
#include <vector>

class CProgressBar;
class IRegistry;
class QIcon;
class TqlOnCmdItem;

class ITreeList : public IUnknown {
public:
    virtual HRESULT RemoveAll() = 0;      // items, columns and bindings go
    virtual HRESULT RemoveAllData() = 0;  // items and bindings go, columns stay
    virtual HRESULT LoadTree(TqlNode<>& first) = 0;  // full load of first, its siblings and everything below
    virtual HRESULT Reserved(void* arg) = 0;         // E_NOTIMPL
    virtual HRESULT LoadTree(TqlTree<>& tree) = 0;   // incremental load
    virtual HRESULT UpdateNode(TqlNode<>* node) = 0; // posted; runs when the message arrives
    virtual HRESULT SelectNode(TqlNode<>& node) = 0;
    virtual HRESULT SetColumns(const std::vector<std::string>& headings, const std::vector<float>& widths) = 0;
    virtual HRESULT SetColumns(const std::vector<std::string>& headings) = 0;
    virtual HRESULT RemoveAllColumns() = 0;  // removes them and answers E_NOTIMPL all the same
    virtual HRESULT SetImageList(const std::vector<QIcon>* list) = 0;  // the caller's list, not copied
    virtual HRESULT SetImageList(UINT bitmap) = 0;  // the control's own list from a bitmap of its module
    virtual HRESULT SetMenu(TqlOnCmdItem* table) = 0;
    virtual HRESULT SetDragType(int type) = 0;  // 1 text, 2 handle, 3 menu parameter, 4 node, 5 per item
    virtual HRESULT SetTreeOption(int option) = 0;
    virtual HRESULT SetProgressBar(CProgressBar* bar) = 0;
    virtual HRESULT AddDragFormat(int type) = 0;
    virtual HRESULT GetActivatedItem(int* node) = 0;
    virtual HRESULT SortTree(int column, int ascending, TqlNode<>* node) = 0;
    virtual HRESULT GetVisibleList(std::list<TqlNode<>*>& list) = 0;
    virtual HRESULT SetOwner(IRegistry* registry) = 0;
    virtual HRESULT SetPersistence(const std::string& section) = 0;
    virtual HRESULT CloseAllAttributes() = 0;

protected:
    ~ITreeList() = default;
};
