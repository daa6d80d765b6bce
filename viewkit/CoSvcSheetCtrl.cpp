/*
 * Runs a row of tabs that a page fills through ISheet. The inner XSheetCls object forwards each
 * page call to the control, which passes it to the strip of tabs. The strip exists only between
 * OnAttached and OnDetaching, so the calls that use it check both the attachment and the pointer.
 * The notification sink is kept in the control and not just in the strip, so a strip made by a
 * later attachment gets it too.
 */
#include "viewkit/CoSvcSheetCtrl.h"

#include <QApplication>
#include <QPalette>

// The ISheet face of the control. It is owned by the control and its count is fixed at 1, so
// holding this interface does not keep the control alive. QueryInterface goes back to the control,
// so the same interfaces can be reached from either side.
class CoSvcSheetCtrl::XSheetCls final : public ISheet {
public:
    explicit XSheetCls(CoSvcSheetCtrl& o) : m(o) {}
    HRESULT QueryInterface(const GUID& iid, void** out) override { return m.QueryInterface(iid, out); }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT LoadPage(const std::string& name, UINT ref) override { return m.LoadPage(name, ref); }
    HRESULT RenamePage(UINT ref, const std::string& name) override { return m.RenamePage(ref, name); }
    HRESULT RemovePage(UINT ref) override { return m.RemovePage(ref); }
    HRESULT SetContainer(void* c) override { return m.SetContainer(c); }
    HRESULT SelectPageByReference(UINT ref) override { return m.SelectPageByReference(ref); }
    HRESULT GetPageCount(int* count) override { return m.GetPageCount(count); }
    HRESULT CleanUp() override { return m.CleanUp(); }
    HRESULT RemoveAllPages() override { return m.RemoveAllPages(); }
    HRESULT GetCurrentPage(int* index) override { return m.GetCurrentPage(index); }
    HRESULT Reserved1(DWORD) override { return m.IsAttached() ? S_OK : E_FAIL; }
    HRESULT Reserved2(DWORD) override { return m.IsAttached() ? S_OK : E_FAIL; }

private:
    CoSvcSheetCtrl& m;
};

CoSvcSheetCtrl::CoSvcSheetCtrl() : m_xSheet(std::make_unique<XSheetCls>(*this)) {}

// The container's notification interface counts no references: it is only
// forgotten, never released, so a page may go after its container.
CoSvcSheetCtrl::~CoSvcSheetCtrl() = default;

// ISheet is handed out without AddRef, which would do nothing on that object. Other ids, and a
// null out, are left to the base class.
HRESULT CoSvcSheetCtrl::QueryInterface(const GUID& iid, void** out) {
    if (out && iid == IID_ISheet) {
        *out = static_cast<ISheet*>(m_xSheet.get());
        return S_OK;
    }
    return SvcSoftControl::QueryInterface(iid, out);
}

ISheet* CoSvcSheetCtrl::GetSheetInterface() { return m_xSheet.get(); }

void CoSvcSheetCtrl::OnAttached() {
    m_strip = new SvcSheetsWnd(Widget(), QApplication::palette().color(QPalette::Button));
    m_strip->SetSink(m_sheetSink);
}

// The QPointer turns null once the strip is gone, also when Qt has already deleted it together
// with its parent widget, so this delete cannot hit it twice.
void CoSvcSheetCtrl::OnDetaching() { delete m_strip.data(); }


HRESULT CoSvcSheetCtrl::SetDataSource(IDataPublisher* publisher, UINT) {
    if (!IsAttached()) return E_FAIL;
    // Forgotten first, so a null publisher, or one without INotification, leaves the strip with no
    // sink instead of the previous one.
    m_sheetSink = nullptr;
    if (publisher) {
        void* p = nullptr;
        if (SUCCEEDED(publisher->QueryInterface(IID_INotification, &p))) m_sheetSink = static_cast<INotification*>(p);
        publisher->Release();  // only its notification interface is kept
    }
    if (m_strip) m_strip->SetSink(m_sheetSink);
    // Returned even when the sink was taken, because no attribute is bound; a caller cannot tell
    // from it whether notifications will arrive.
    return E_NOTIMPL;
}

HRESULT CoSvcSheetCtrl::GetToolTipText(std::string& text) {
    if (!IsAttached()) return E_FAIL;
    text = "CTab";
    return E_NOTIMPL;
}

HRESULT CoSvcSheetCtrl::HelpHitTest(DWORD* helpId, int, int) {
    if (!IsAttached()) return E_FAIL;
    if (helpId) *helpId = 0;
    return E_NOTIMPL;
}

HRESULT CoSvcSheetCtrl::SetResourceInstance(HINSTANCE module) {
    m_module = module;
    return S_OK;
}

HRESULT CoSvcSheetCtrl::SetContainer(void* container) {
    m_container = container;
    return S_OK;
}

HRESULT CoSvcSheetCtrl::LoadPage(const std::string& name, UINT reference) {
    if (!IsAttached() || !m_strip) return E_FAIL;
    m_strip->AddSheet(name, reference);
    // The page just loaded becomes the selected one: loading references 1, 2 and 3 in turn ends by
    // selecting 3.
    m_strip->SelectSheetByReference(reference);
    return S_OK;
}

HRESULT CoSvcSheetCtrl::RenamePage(UINT reference, const std::string& name) {
    if (!IsAttached() || !m_strip) return E_FAIL;
    m_strip->RenameSheet(reference, name);
    return S_OK;
}

HRESULT CoSvcSheetCtrl::RemovePage(UINT reference) {
    if (!IsAttached() || !m_strip) return E_FAIL;
    m_strip->RemoveSheet(reference);
    return S_OK;
}

HRESULT CoSvcSheetCtrl::SelectPageByReference(UINT reference) {
    if (!IsAttached() || !m_strip) return E_FAIL;
    m_strip->SelectSheetByReference(reference);
    return S_OK;
}

HRESULT CoSvcSheetCtrl::GetPageCount(int* count) {
    if (!IsAttached() || !m_strip || !count) return E_FAIL;
    *count = m_strip->Count();
    return S_OK;
}

// Only reports whether the control is attached. The tabs stay; RemoveAllPages is the call that
// empties the strip.
HRESULT CoSvcSheetCtrl::CleanUp() { return IsAttached() ? S_OK : E_FAIL; }

HRESULT CoSvcSheetCtrl::RemoveAllPages() {
    if (!IsAttached() || !m_strip) return E_FAIL;
    m_strip->RemoveAllSheets();
    return S_OK;
}

HRESULT CoSvcSheetCtrl::GetCurrentPage(int* index) {
    if (!IsAttached() || !m_strip || !index) return E_FAIL;
    *index = m_strip->Current();
    return S_OK;
}
