// A row of sheet tabs through which the user picks one of several instances
// that a page shows: the page fills the tabs through ISheet, and a press of a
// tab reaches it as INotification::LeftClick with this control's id and the
// tab's reference. The container's INotification comes through
// SetDataSource, which binds no attribute.
#pragma once
#include "viewkit/ISheet.h"
#include "viewkit/SvcSheetsWnd.h"
#include "viewkit/SvcValuelessControl.h"

#include <QPointer>

#include <memory>

class CoSvcSheetCtrl : public SvcValuelessControl {
    Q_OBJECT
public:
    CoSvcSheetCtrl();
    ~CoSvcSheetCtrl() override;

    HRESULT QueryInterface(const GUID& iid, void** out) override;
    ISheet* GetSheetInterface();
    SvcSheetsWnd* Strip() const { return m_strip.data(); }

    // ISheet.
    HRESULT LoadPage(const std::string& name, UINT reference);
    HRESULT RenamePage(UINT reference, const std::string& name);
    HRESULT RemovePage(UINT reference);
    HRESULT SetContainer(void* container);
    HRESULT SelectPageByReference(UINT reference);
    HRESULT GetPageCount(int* count);
    HRESULT CleanUp();
    HRESULT RemoveAllPages();
    HRESULT GetCurrentPage(int* index);

    // IViewkit where the sheet control differs.
    HRESULT SetDataSource(IDataPublisher* publisher, UINT attribute) override;
    HRESULT GetToolTipText(std::string& text) override;
    HRESULT HelpHitTest(DWORD* helpId, int x, int y) override;
    HRESULT SetResourceInstance(HINSTANCE module) override;

protected:
    void OnAttached() override;
    void OnDetaching() override;

private:
    class XSheetCls;
    std::unique_ptr<XSheetCls> m_xSheet;
    QPointer<SvcSheetsWnd> m_strip;
    INotification* m_sheetSink = nullptr;
    HINSTANCE m_module = nullptr;
    void* m_container = nullptr;
};
