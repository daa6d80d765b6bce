// The soft control that puts the program editor on a page: a template item
// of class "SvcCustomControl" with the text "CoContSvcObjEdit". Attached to
// its item it fills the item with the editor frame (tool bar, editor, status
// bar). The page finds the editor's IProgSubscriber through this control's
// QueryInterface, as soon as the control exists. The control binds no data
// source; the resource module the soft view gives it before attaching is
// where the frame's tool bar, dialogs and strings come from.
#pragma once
#include "viewkit/SvcValuelessControl.h"

#include <QTimer>

#include <memory>

class CoSvcToolBarCtrl;

class CoContSvcObjEdit : public SvcValuelessControl {
    Q_OBJECT
public:
    static constexpr int kIdleUpdateMs = 200;

    CoContSvcObjEdit();
    ~CoContSvcObjEdit() override;

    CoSvcToolBarCtrl* Frame() const { return m_frame.get(); }
    HRESULT SpecialExternalQueryInterface(const GUID& iid, void** out);

    HRESULT QueryInterface(const GUID& iid, void** out) override;
    HRESULT AttachControl(QWidget* parent, int id) override;
    HRESULT AttachControl(QDialog* parent, int id) override;
    HRESULT UnattachWindow() override;
    HRESULT SetDataSource(IDataPublisher* publisher, UINT attribute) override;
    HRESULT SetReadOnly(BOOL) override { return NotImplemented(); }
    HRESULT SetValue(short value) override;
    HRESULT SetValue(LONG value) override;
    HRESULT SetValue(double value) override;
    HRESULT SetValue(const char* text) override;
    HRESULT GetToolTipText(std::string& text) override;
    HRESULT GetWindowText(std::string& text) override;
    HRESULT SetResourceInstance(HINSTANCE module) override;
    HRESULT HelpHitTest(DWORD* helpId, int x, int y) override;

protected:
    bool OnWidgetEvent(QObject* watched, QEvent* event) override;

private:
    bool _Initialize();
    void DestoryMyWindow();

    std::unique_ptr<CoSvcToolBarCtrl> m_frame;
    HINSTANCE m_module = nullptr;
    QTimer m_idle;
};
