// Base of every soft control: the nested IViewkit and IControlData objects,
// the take-over of a template item's widget, the message window through
// which publishers reach the control ("CoRegistry::AttributeChanged" and
// "CoRegistry::CloseAttribute"), and the binding to one publisher attribute
// with the behaviour the value controls share. Each control overrides what
// it does differently.
//
// The interfaces count no references: AddRef and Release answer 1 and the
// owner (the soft view) deletes the control. The publisher handed to
// SetDataSource is held without a new reference and released when the
// binding is dropped. A publisher whose source can go on another thread
// (IPublisherHold) is also held for the binding, so that a change message
// queued before its close never reaches freed memory.
#pragma once
#include "corelib/IPublisherHold.h"
#include "viewkit/IControlData.h"
#include "viewkit/IViewkit.h"
#include "viewkit/INotification.h"

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

// Shows or hides a control's widget with the text that names it (the label
// whose buddy it is).
void ShowWithItsLabel(QWidget* control, bool show);

class SvcSoftControl : public QObject {
    Q_OBJECT
public:
    SvcSoftControl();
    ~SvcSoftControl() override;
    SvcSoftControl(const SvcSoftControl&) = delete;
    SvcSoftControl& operator=(const SvcSoftControl&) = delete;

    IViewkit* GetViewkitInterface() { return &m_xViewkit; }
    IControlData* GetControlDataInterface() { return &m_xControlData; }
    // The item widget while attached, else null.
    QWidget* GetWindow() const { return m_attached ? m_wnd.data() : nullptr; }
    // The window that publishers post their change messages to.
    HWND GetSafeHwnd() const { return m_msgWnd->Handle(); }
    BOOL IsAttached() const { return m_attached; }
    IDataPublisher* GetPublisher() const { return m_publisher; }
    UINT GetBoundAttribute() const { return m_attribute; }
    BOOL IsSourceFailed() const { return m_sourceFailed; }

    // IUnknown: IViewkit always; IControlData when the control has it.
    virtual HRESULT QueryInterface(const GUID& iid, void** out);

    // IViewkit, with the shared behaviour.
    virtual HRESULT AttachControl(QWidget* parent, int id);
    virtual HRESULT AttachControl(QDialog* parent, int id);
    virtual HRESULT AttachWindow(QWidget* window);
    virtual HRESULT AttachWindow(HWND window);
    virtual HRESULT UnattachWindow();
    virtual HRESULT GetControlId(int* id);
    virtual HRESULT SetDataSource(IDataPublisher* publisher, UINT attribute);
    virtual HRESULT SetControlId(int id);
    virtual HRESULT Update();
    virtual HRESULT SetValue(short value);
    virtual HRESULT SetValue(LONG value);
    virtual HRESULT SetValue(double value);
    virtual HRESULT SetValue(const char* text);
    virtual HRESULT EnableWindow(BOOL enable);
    virtual HRESULT SetFocus();
    virtual HRESULT SetCheck(BOOL check);
    virtual HRESULT ShowWindow(BOOL show);
    virtual HRESULT SetReadOnly(BOOL readOnly);
    virtual HRESULT IsWindowEnabled(BOOL* enabled);
    virtual HRESULT Reserved(void* arg);
    virtual HRESULT IsWindowVisible(BOOL* visible);
    virtual HRESULT GetToolTipText(std::string& text);
    virtual HRESULT GetWindowText(std::string& text);
    virtual HRESULT SetResourceInstance(HINSTANCE module);
    virtual HRESULT GetWindowRect(RECT* rect);
    virtual HRESULT GetClientRect(RECT* rect);
    virtual HRESULT SetWindowPos(const RECT& rect);
    virtual HRESULT SetWindowPos(int x, int y, int cx, int cy);
    virtual HRESULT SetSize(int cx, int cy);
    virtual HRESULT SetSize(const SIZE& size);
    virtual HRESULT HelpHitTest(DWORD* helpId, int x, int y);

    // IControlData; every operation answers E_NOTIMPL here (E_FAIL unattached).
    virtual HRESULT DataAddString(const std::string& text, WORD value);
    virtual HRESULT DataAddRange(short first, short end);
    virtual HRESULT DataSetStrings(const WORD* values, const char* const* texts);
    virtual HRESULT DataSelectValue(int value);
    virtual HRESULT DataSetCheck(BOOL check);
    virtual HRESULT DataSetRange(short minimum, short maximum);
    virtual HRESULT DataSetValue(TqlVariant* value);
    virtual HRESULT DataSetText(const std::string& text);
    virtual HRESULT DataSetPos(short pos);
    virtual HRESULT DataSetPos(WORD pos);

    // The application's main window, which Ctrl+Break and Pause pressed in a
    // control are posted to (null: nowhere).
    static void SetMainWindow(HWND window);
    static HWND MainWindow();
    // Whether the main window would run a command now: the commands a
    // control's pop-up menu offers are greyed where it would not (no
    // question set: every command is available).
    static void SetCommandAvailable(std::function<bool(UINT)> available);
    static bool CommandAvailable(UINT command);

protected:
    // Whether the control carries IControlData (the LED and the mask do not).
    virtual bool HasControlData() const { return true; }
    // Whether the item widget is of the kind this control drives.
    virtual bool AcceptsWidget(QWidget* widget) const;
    // Called after the take-over and before giving the widget back.
    virtual void OnAttached() {}
    virtual void OnDetaching() {}
    // Every message delivered to the message window.
    virtual LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam);
    // "CoRegistry::AttributeChanged" (wParam the attribute, 0 for all of
    // them): a failed control is enabled again and everything is read afresh.
    // "CoRegistry::CloseAttribute" forgets the binding: every control, so that
    // none keeps a publisher that is going away.
    virtual LRESULT OnDataSourceAttributeChange(WPARAM attribute, LPARAM cookie);
    virtual LRESULT OnDataSourceClose(WPARAM, LPARAM cookie);
    // Events of the item widget (and of children the control watches); true consumes.
    virtual bool OnWidgetEvent(QObject* watched, QEvent* event);
    bool eventFilter(QObject* watched, QEvent* event) override;
    void Watch(QObject* object);

    // Binding helpers.
    HRESULT Read(UINT attribute, TqlVariant& value);
    HRESULT Write(UINT attribute, TqlVariant& value);
    // An attribute as a 32-bit number; false when it cannot be read or converted.
    bool ReadLong(UINT attribute, long& value);
    // The help text as tooltip: empty while the source has failed; an empty
    // tip answers E_NOTIMPL (no tip). E_FAIL unattached or unbound.
    HRESULT HelpTextTip(std::string& text);
    HRESULT SubscribeTo(UINT attribute, int poll = 0);
    // Unsubscribes everything subscribed, releases the publisher and the
    // notification interface and forgets them.
    void DropBinding();
    // Forgets the publisher without asking anything of it: it is closing and
    // has already let go of its subscribers (and may be gone when the close
    // arrives by posted message). A held publisher is let go.
    void ForgetBinding();
    // Holds a publisher that answers IPublisherHold for the binding; lets
    // go of the one held before.
    void HoldPublisher(IDataPublisher* publisher);
    void LetPublisher();
    // The reference sequence: drop the old binding, keep the new one, ask for
    // INotification when wanted, refresh, subscribe the attribute and the
    // decimals (either refused: source failed, disabled, E_FAIL), then the
    // warning level when wanted.
    HRESULT BindReference(IDataPublisher* publisher, UINT attribute, bool askNotification, bool subscribeWarning);
    // Whether the bound value is a live reading of the device that the
    // registry polls while the control shows it (1) or not (0): a control
    // that shows a reading and takes no input says so.
    virtual int PollsBoundValue() const { return 0; }
    // Sets source failed and disables the window.
    void FailSource();
    void DisableWindow() { if (m_wnd) m_wnd->setEnabled(false); }
    // Posts Ctrl+Break and Pause to the main window; true when the key was one of them.
    bool ForwardBreakKey(QEvent* event);
    QWidget* Widget() const { return m_wnd.data(); }
    // The message window of the page that holds the control (null when none).
    HWND ParentHwnd() const;
    INotification* Notification() const { return m_notification; }
    void SetNotification(INotification* notification) { m_notification = notification; }

    BOOL m_attached = FALSE;
    BOOL m_subclassed = FALSE;
    BOOL m_sourceFailed = FALSE;
    UINT m_attribute = 0;
    IDataPublisher* m_publisher = nullptr;

private:
    class XViewkitCls;
    class XControlDataCls;
    std::unique_ptr<XViewkitCls> m_xViewkitPtr;
    std::unique_ptr<XControlDataCls> m_xControlDataPtr;
    IViewkit& m_xViewkit;
    IControlData& m_xControlData;
    QPointer<QWidget> m_wnd;
    std::unique_ptr<plat::Window> m_msgWnd;
    std::vector<UINT> m_subscribed;
    INotification* m_notification = nullptr;
    IPublisherHold* m_hold = nullptr;
};

// "%d" and "%f" texts of the SetValue forms.
std::string SvcFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
// x with d digits after the point; an integer (d = 0) shows without a point.
std::string SvcFormatFixed(double x, int d);
// x divided by 10 d times.
double SvcUnscale(double x, int d);
class QColor;
QColor SvcColor(COLORREF c);
// Property of a page widget that holds its soft view's message window.
inline constexpr const char* kSvcPageHwndProperty = "svcPageHwnd";
// Trailing blanks, tabs and line breaks removed.
std::string SvcTrimRight(const std::string& text);
