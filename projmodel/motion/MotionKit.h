// What the motion objects' nodes and pages share: the addresses of an
// instance's parameters, commands written straight to the device, the
// instance nodes and collections of the objects with numbered instances
// (indexes, jogs, homes), and the instance page's common parts (instance
// selector, renaming, the Online and Assignments tabs, the loaded-dialog
// mask).
#pragma once
#include "corelib/RegistryEnums.h"
#include "projmodel/UApp3CommonInstances.h"
#include "projmodel/UAppCommonInstance.h"
#include "projmodel/setup/SetupNode.h"
#include "projmodel/setup/SetupPageKit.h"
#include "projmodel/vmCommonInstances.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

class CalcOnlineIndex;
class IRegistry;
class ITab;
class PrintJob;
class WireNode;

namespace motion {

// {object, placeholder, parameter} converted to an instance; false when the
// registry cannot convert it.
bool InstanceAddress(IRegistry* reg, RegistryIdType object, RegistryIdType placeholder, RegistryIdType parameter,
                     unsigned short instance, RegistryIdType out[5]);

// Writes a command value straight to the device. Never throws: a refused
// write, a lost link (a disconnect exception) or a wait past the registry's
// direct-access deadline ("DirectReadTimeout" of section "Commhub", 20 s by
// default; offline the write fails at once) answers false with the reason in
// `error`, and a trace line names the command.
bool WriteCommand(IRegistry* reg, const RegistryIdType* address, long value, std::string* error = nullptr);
// What the user is told of a command WriteCommand could not carry out: "<what>
// was refused by the device." when the device answered with a refusal, "<what>
// was not sent." when it never got there; the reason follows on its own line.
std::string CommandNotDone(const std::string& what, const std::string& error);

// What tells one motion object with numbered instances from another.
struct InstanceKind {
    RegistryIdType object;
    RegistryIdType placeholder;
    RegistryIdType keyParameter;  // the parameter whose key data the instance shows
    UAppNodeBase::enumTypeID collectionType;
    UAppNodeBase::enumTypeID instanceType;
    UINT collectionCaption;  // a string of the family module
    DWORD collectionImage;
    DWORD instanceImage;
    UINT instanceDialog;    // the help id is the node base plus this dialog
    const char* defaultName;  // "Index #%d"
    unsigned short collectionPageInstance;  // the collection page loads its dialog for it
    const char* listPersistence;  // the collection page's list widths
};

// One instance of a motion object: caption "%d ()" until its name is read,
// its image and help id, the default name of its kind and the key data of
// its key parameter.
class MotionInstance : public UAppCommonInstance {
public:
    int SetDefaultName(int number) override;
    // A blank name (a new instance's) shows as the default name of the kind.
    int SetName(const std::string& name) override;
    std::string GetKeyDataText() override;
    const InstanceKind& Kind() const { return m_kind; }

protected:
    MotionInstance(CUApp* uapp, CSoftView* view, HINSTANCE resources, const InstanceKind& kind);
    // The head of an instance's print (motion objects section, bit 3): an
    // empty line, the caption as header and the footer; false when the
    // section is not chosen.
    bool PrintHead(PrintJob* job);
    // The rows of an instance's print table: "Number" with the instance
    // number, then one title and value per parameter.
    struct Row {
        RegistryIdType parameter;
        short titleColumn;
    };
    void PrintRows(PrintJob* job, short numberColumn, short valueColumn, std::initializer_list<Row> rows,
                   std::initializer_list<std::pair<size_t, const char*>> headings = {});

private:
    const InstanceKind& m_kind;
    std::string m_numberText;
};

// A collection of a motion object's instances: its caption, image and help
// id (the collection page's dialog), and the node type of its instances.
class MotionCollection : public UApp3CommonInstances {
public:
    RegistryIdType GetRegistryObjectId() const override { return m_kind.object; }
    RegistryIdType GetInstanceParameterId() const override { return m_kind.placeholder; }
    int _Initialize() override;
    // Builds the instance nodes from the registry. An object the description
    // data give no instance count (neither TableSize nor SelectLinesUsed)
    // gets one node per instance the registry holds.
    void CreateUappFromRegistry(int& ok, std::string& messages, int continueOnFailure) override;
    const InstanceKind& Kind() const { return m_kind; }
    // The instance node of a number, or null.
    UAppCommonInstance* FindInstance(int number);

protected:
    MotionCollection(CUApp* uapp, CSoftView* view, HINSTANCE resources, const InstanceKind& kind);
    const InstanceKind& m_kind;
};

// A collection of the device's fixed set of instances, rebuilt from the
// registry: it offers no commands, its nodes are `Instance`s and its page a
// `ListPage` (a vmMotionInstances of the kind).
template <class Instance, class ListPage>
class FixedCollection : public MotionCollection {
public:
    int OnUpdateCommand(CCmdUI*, int) override { return 0; }
    UAppCommonInstance* CreateInstanceNode(int number) override {
        auto* node = new Instance(m_pUApp, m_pSoftView, m_hResources);
        node->SetInstance(number);
        InsertInstance(node);
        return node;
    }

protected:
    FixedCollection(CUApp* uapp, CSoftView* view, HINSTANCE resources, const InstanceKind& kind)
        : MotionCollection(uapp, view, resources, kind) {
        SetViewManager(new ListPage(vmCommonInstances::kDialog, this, view, resources, kind));
        _Initialize();
    }
};

// The collection's page: the instance list, always shown for the kind's
// fixed instance.
class vmMotionInstances : public vmCommonInstances {
public:
    vmMotionInstances(UINT dialog, UAppNodeBase* node, CSoftView* view, HINSTANCE resources, const InstanceKind& kind);
    int DisplayDialog(UINT instance) override;

private:
    unsigned short m_fixedInstance;
};

// One tab of an instance page: its dialog (the option-module family may
// have its own), caption and bit in the loaded-dialog mask.
struct PageTab {
    UINT dialog;
    UINT optionDialog;
    const char* caption;
    uint16_t bit;
};

// The parts every instance page of the motion objects has: the node's
// instance selector (the instance numbers; a create entry where instances
// can be added), the name routed through the page and shown in the tree
// and the wiring trees, the tab control with the Online tab first and the
// Assignments tab last (when the user application shows assignments), the
// mask of loaded sub-dialogs that gates the online handling, and sizing.
class MotionInstancePage : public SetupPage {
public:
    static constexpr UINT kTab = 44001;
    // The selector's entry that creates an instance.
    static constexpr WORD kCreateEntry = 0xFFFF;

    struct Layout {
        const InstanceKind* kind;
        UINT nameControl;
        UINT selectorControl;
        const char* selectorTooltip;
        bool selectorCreates;
        std::vector<PageTab> tabs;  // the first is the Online tab
        uint16_t completeMask;
        const char* persistence;  // "Index": "Index_Splitter" …
        bool sourceOnly;          // the Assignments tab is the source tree alone
        uint16_t destinationBit, sourceBit, assignmentsBit;
    };

    MotionInstancePage(UINT dialog, UAppNodeBase* node, CSoftView* view, HINSTANCE resources, Layout layout);
    ~MotionInstancePage() override;

    int DialogLoaded(UINT dialogId) override;
    int SetSize(UINT dialogId, RECT& area) override;
    int ChangeOnlineStatus(UINT online) override;
    void RefreshView() override;
    int _FirstChangeMapping(UINT controlId) override;
    int _CleanUpNode() override;

    const setup::SubDialogMask& Mask() const { return m_mask; }
    // The number of the instance shown, from the page's node.
    unsigned short NodeInstance() const;
    // The polling of the shown instance's command (its Initiate), so that
    // the box that shows it follows the drive: the instance is set before
    // the polling is first enabled.
    void PollInstanceCommand(CalcOnlineIndex& command, bool on);
    // The address of a parameter of the instance shown.
    bool Address(RegistryIdType parameter, RegistryIdType out[5]) const;
    // The tab control (one reference for the caller), or null.
    ITab* Tab();
    // The tab control's page number of a tab of the layout (its index in
    // `tabs`; the Assignments tab is tabs.size()): tabs whose template the
    // module lacks are not loaded, so the numbers close up. -1 when not loaded.
    int LogicalPage(size_t layoutTab) const;

protected:
    // Applies the online state once every sub-dialog is in; the page adds
    // its own buttons.
    virtual void ApplyOnline(UINT online) = 0;
    // Shared answers and writes of the name and the selector; -1 for other
    // controls.
    int ServeShared(UINT controlId, AttributeIdEnum attribute, TqlVariant& value);
    int WriteShared(UINT controlId, AttributeIdEnum attribute, TqlVariant& value);
    // The selector chose the create entry; the index page creates.
    virtual void CreateFromSelector() {}
    // Flows the settings into columns above the tab control (after a rule
    // hid or showed some).
    void Arrange();
    // Puts the selector back on the entry it fell back to.
    void ResetSelector();
    // The page's initiate or command button answers (data type 7, tooltip,
    // help id of the parameter).
    void ServeCommandButton(RegistryIdType parameter, const char* tooltip, AttributeIdEnum attribute,
                            TqlVariant& value);
    // Writes 1 to an instance parameter straight to the device; a failure is
    // reported in a box (never thrown).
    bool Initiate(RegistryIdType parameter, const char* what);
    // The help id of {object, instance} at the page's instance.
    long InstanceHelpId();
    void RenameInstance(const std::string& name);
    // Shows or enables a tab of the layout, when it is loaded.
    void ShowTab(size_t layoutTab, bool show);
    void EnableTab(size_t layoutTab, bool enable);
    MotionCollection* Collection() const;

    Layout m_layout;
    setup::SubDialogMask m_mask;
    setup::AssignmentsTab m_assignments;
    int m_selectorFallback = -1;  // the instance number the selector falls back to
    std::vector<int> m_loadedTabs;  // the tab control's page of each layout tab, -1: not loaded

private:
    int BindTab(IViewkit* control);
    int BindSelector(IViewkit* control);
    WireNode* InstanceBranch(WireNode* head) const;
};

}  // namespace motion
