// Events from soft controls to the user-application container, which hands
// them to the current page. "ctrl" is the control id, "item" the control's
// 32-bit item value. Slot order is part of the contract.
#pragma once
#include "viewkit/ViewkitIds.h"
#include "platform/wintypes.h"

#include <string>

class QMimeData;

class INotification : public IUnknown {
public:
    virtual HRESULT Expand(UINT ctrl, ULONG item) = 0;
    virtual HRESULT Collapse(UINT ctrl, ULONG item) = 0;
    virtual HRESULT BeginDrag(UINT ctrl, ULONG item) = 0;
    virtual HRESULT LeftClick(UINT ctrl, ULONG item) = 0;
    virtual HRESULT LeftDblClk(UINT ctrl, ULONG item) = 0;
    virtual HRESULT LeftButtonDown(UINT ctrl, ULONG item) = 0;
    virtual HRESULT LeftButtonUp(UINT ctrl, ULONG item) = 0;
    virtual HRESULT RightClick(UINT ctrl, ULONG item) = 0;
    virtual HRESULT RightDblClk(UINT ctrl, ULONG item) = 0;
    virtual HRESULT KeyPressed(UINT ctrl, ULONG item, UINT key, LONG flags) = 0;
    virtual HRESULT IsVectorMode() = 0;  // a plain boolean
    virtual HRESULT GetDragData(UINT ctrl, ULONG item, int& handle) = 0;
    virtual HRESULT GetDragData(UINT ctrl, ULONG item, std::string& text) = 0;
    virtual HRESULT GetDragDataSize(UINT ctrl, ULONG item, int& size) = 0;
    virtual HRESULT GetDragDataType(UINT ctrl, ULONG item, int& type) = 0;
    virtual HRESULT TestDrag(ULONG item, UINT ctrl, const QMimeData* data) = 0;
    virtual HRESULT DropDrag(ULONG item, UINT ctrl, const QMimeData* data) = 0;
    virtual HRESULT TreeChanged(UINT ctrl, ULONG item) = 0;
    virtual HRESULT NodeChanged(UINT ctrl, ULONG item, UINT column, std::string& text) = 0;

protected:
    ~INotification() = default;
};
