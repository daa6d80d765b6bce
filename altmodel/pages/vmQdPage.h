// The shared pattern of the register-mapped families' pages: the tab control
// with its "Online" tab, selector buttons over one enumerated parameter,
// captions with a tooltip, enable boxes that change what else is enabled,
// phantom controls of another instance, and the standard bodies of loading,
// sizing and going online or offline. A page lists its controls once; the
// base binds and answers for them.
#pragma once
#include "corelib/IDataSubscriber.h"
#include "projmodel/BaseViewManager.h"

#include <vector>

class ITab;

namespace qd {

// What a page does with one control id.
struct PageControl {
    // Heading: a title that keeps the template's text (a parameter's title
    // that names the channel or instance it stands for).
    enum Kind { Selector, Caption, EnableBox, Phantom, Heading };
    UINT id;
    Kind kind;
    // Selector: the parameter's object and parameter ids and the button's value.
    RegistryIdType object = 0;
    RegistryIdType parameter = 0;
    int value = 0;
    // Caption: its text and tooltip.
    const char* text = nullptr;
    const char* tooltip = nullptr;
    // Phantom: the control-table row it borrows and the instance.
    UINT row = 0;
    UINT instance = 0;
};

// The controls of a page's list, made in one way for every page.
inline PageControl SelectorControl(UINT id, RegistryIdType object, RegistryIdType parameter, int value) {
    PageControl c{id, PageControl::Selector};
    c.object = object;
    c.parameter = parameter;
    c.value = value;
    return c;
}
inline PageControl CaptionControl(UINT id, const char* text, const char* tooltip) {
    PageControl c{id, PageControl::Caption};
    c.text = text;
    c.tooltip = tooltip;
    return c;
}
inline PageControl PhantomControl(UINT id, UINT row, UINT instance = 0) {
    PageControl c{id, PageControl::Phantom};
    c.row = row;
    c.instance = instance;
    return c;
}

inline PageControl HeadingControl(UINT id) { return PageControl{id, PageControl::Heading}; }

struct PageTab {
    UINT dialog;
    const char* caption;
};

// The drive's control panel, through which pages start device commands
// (a jog, a home): the opcode and its first argument.
constexpr RegistryIdType kControlPanel = 20636;
constexpr RegistryIdType kControlPanelOpcode = 9093;
constexpr RegistryIdType kControlPanelArgument1 = 9094;
// A page's own control has the help id kControlHelpBase + its control id.
constexpr DWORD kControlHelpBase = 0x50000;
// The data type a page gives its buttons and two-state controls.
constexpr unsigned long kBooleanDataType = 7;

}  // namespace qd

class vmQdPage : public BaseViewManager {
public:
    static constexpr UINT kTabControl = 44001;

    vmQdPage(UINT dialog, UAppNodeBase* node, CSoftView* view, HINSTANCE resources);
    ~vmQdPage() override;

    int _CleanUpNode() override;
    // Binds the control as the base does; a control that shows one of the
    // drive's own readings is read-only, online and offline, and the reading
    // is polled while the page is shown (until _CleanUpNode).
    int SupportControl(IViewkit* control) override;
    int DialogLoaded(UINT dialogId) override;
    int SetSize(UINT dialogId, RECT& viewRect) override;
    int ChangeOnlineStatus(UINT online) override;
    int GetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) override;
    int SetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) override;
    int _FirstChangeMapping(UINT controlId) override;
    using BaseViewManager::GetAttribute;
    using BaseViewManager::SetAttribute;

    // 1 while the device is online or the container simulates it.
    int IsOnline() const;

protected:
    // The controls the page serves (none unless a page says) and the tab
    // pages of control 44001 in loading order (the "Online" tab first where
    // the page has one).
    virtual const std::vector<qd::PageControl>& Controls() const;
    virtual const std::vector<qd::PageTab>& Tabs() const;

    const qd::PageControl* Find(UINT controlId) const;
    // The value of a registry parameter of the page's instance (0 when it cannot be read).
    int ParameterValue(RegistryIdType object, RegistryIdType parameter) const;
    // The tab interface of control 44001 (released by the caller), or null.
    ITab* Tab() const;
    // Enables the table controls first..last as one.
    void EnableRange(UINT first, UINT last, BOOL enable);

private:
    // Holds a poll subscription on each reading the shown page binds: the
    // bound control only listens, and the drive's readings carry no mark
    // that would have the registry poll them. A held publisher outlives its
    // node, so letting go after the node went is safe.
    class ReadingPolls : public IDataSubscriber {
    public:
        ~ReadingPolls();
        void Add(IDataPublisher* publisher);
        void Clear();
        HRESULT QueryInterface(const GUID&, void** out) override;
        ULONG AddRef() override { return 1; }
        ULONG Release() override { return 1; }
        // The bound control shows the change; nothing to do here.
        HRESULT OnAttributeChange(AttributeIdEnum, ULONG) override { return S_OK; }
        HRESULT OnClose(ULONG) override { return S_OK; }

    private:
        std::vector<IDataPublisher*> m_polled;
    };
    ReadingPolls m_readingPolls;
};
