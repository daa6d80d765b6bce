// A container control that divides its item into two panes with a movable
// bar: side by side, or one above the other when the template gives the
// item the extended style WS_EX_DLGMODALFRAME. Each pane is a soft view that
// loads a template of the resource module. The bar's position can be kept
// in the INI file, key "SPLITTER_POS" of a section the page names; it is
// read at the first layout and written by every later one. The control
// binds no attribute.
#pragma once
#include "viewkit/ISplitter.h"
#include "viewkit/SvcSoftControl.h"

#include <QPointer>

#include <memory>
#include <string>

class CSoftView;
#include <QSplitter>

class CoSvcSplitterCtrl : public SvcSoftControl {
    Q_OBJECT
public:
    static constexpr int kMinimumPane = 20;

    CoSvcSplitterCtrl();
    ~CoSvcSplitterCtrl() override;

    HRESULT QueryInterface(const GUID& iid, void** out) override;
    ISplitter* GetSplitterInterface();

    // ISplitter.
    HRESULT CreateLeftPane(UINT dialogId);
    HRESULT SetLeftPaneSize(WORD size);
    HRESULT CreateRightPane(UINT dialogId);
    HRESULT SetContainer(CBaseUAppContainer* container);
    HRESULT MakePanesEven();
    HRESULT SetPersistence(const std::string& section);

    BOOL IsRows() const { return m_rows; }
    BOOL IsLayoutDone() const { return m_layoutDone; }
    QSplitter* Splitter() const { return m_splitter.data(); }
    CSoftView* Pane(int index) const { return index == 0 ? m_first.get() : m_second.get(); }
    // The first pane's size along the split (its width, or its height with rows).
    int FirstPaneSize() const;

    // IViewkit where the splitter differs.
    HRESULT AttachControl(QWidget* parent, int id) override;
    HRESULT AttachControl(QDialog* parent, int id) override;
    HRESULT UnattachWindow() override;
    HRESULT SetDataSource(IDataPublisher* publisher, UINT attribute) override;
    HRESULT Update() override { return IsAttached() ? E_NOTIMPL : E_FAIL; }
    HRESULT SetCheck(BOOL) override { return IsAttached() ? E_NOTIMPL : E_FAIL; }
    HRESULT Reserved(void*) override { return IsAttached() ? E_NOTIMPL : E_FAIL; }
    HRESULT SetValue(const char* text) override;
    HRESULT SetReadOnly(BOOL) override { return IsAttached() ? S_OK : E_FAIL; }
    HRESULT GetToolTipText(std::string& text) override;
    HRESULT GetWindowText(std::string& text) override;
    HRESULT SetResourceInstance(HINSTANCE module) override;
    HRESULT HelpHitTest(DWORD* helpId, int x, int y) override;

protected:
    bool HasControlData() const override { return false; }
    bool OnWidgetEvent(QObject* watched, QEvent* event) override;

private:
    class XSplitterCls;
    bool Initialize();
    void CleanUp();
    HRESULT LoadPane(std::unique_ptr<CSoftView>& pane, QWidget* holder, UINT dialogId);
    void SetFirstPane(int ideal, int minimum);
    void OnSize();
    int PersistedPosition();
    void SavePosition();

    std::unique_ptr<XSplitterCls> m_xSplitter;
    BOOL m_rows = FALSE;
    std::string m_section;
    BOOL m_loaded = FALSE;  // the persisted position was read: later layouts save it
    QPointer<QSplitter> m_splitter;
    QPointer<QWidget> m_holders[2];
    std::unique_ptr<CSoftView> m_first;
    std::unique_ptr<CSoftView> m_second;
    BOOL m_layoutDone = FALSE;
    UINT m_paneCount = 0;
    CBaseUAppContainer* m_container = nullptr;
    HINSTANCE m_module = nullptr;
    BOOL m_pending = FALSE;
    bool m_laying = false;  // a layout the control makes itself
};
