// The digital input and output pages of the register-mapped families: a
// functions tree beside a lines tree, wired by dragging a function onto a
// line or a DeviceNet bit (or back onto the functions tree to unwire it), and
// a row of detail controls for the item last activated: the functions'
// active-off and always-active options, the lines' debounce time or
// active-off option and forcing a line on or off (straight to the drive
// while online). Each function and line keeps a configuration text that the
// trees show.
//
// A drop is taken only when this process made it for this document and it
// names a function row of this page's own trees; it carries the row's value
// in the tree, never an address.
#pragma once
#include "altmodel/pages/vmQdPage.h"
#include "altmodel/views/QdIoConnectionCalcObject.h"

#include <memory>
#include <string>
#include <vector>

class ITreeList;

class vmQdIoPage : public vmQdPage {
public:
    // What tells the input page from the output page.
    struct Kind {
        bool inputs;
        UINT pageDialog, tabDialog;
        const char* tabCaption;
        UINT functionsTree, linesTree;
        std::vector<std::string> functionHeadings, lineHeadings;
        std::vector<float> functionWidths, lineWidths;
        const char* functionSection;
        const char* lineSection;
        RegistryIdType functionObject, functionInstance, lineObject, lineInstance;
        UINT firstDetail, lastDetail;  // the page-served detail controls
        UINT anchor;                   // the detail row's layout anchor
        UINT forceActive, forceInactive;
        const char* forceActiveHelp;
        const char* forceInactiveHelp;
    };
    // Items of functions and lines.
    enum Item : RegistryIdType {
        ForceEnable = 8361,
        Force = 8362,
        DebounceTime = 8389,
        AlwaysActive = 8428,
        DeviceNetLineMap = 9044,
        LineMap = 9084,
        ActiveOff = 9145,
        KeyData = 9158,
    };

    ~vmQdIoPage() override;

    int _CleanUpNode() override;
    int DialogLoaded(UINT dialogId) override;
    int DisplayDialog(UINT instance) override;
    int SetSize(UINT dialogId, RECT& viewRect) override;
    int ChangeOnlineStatus(UINT online) override;
    int GetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) override;
    int SetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) override;
    int Expand(UINT controlId, DWORD item) override;
    int LeftClick(UINT controlId, DWORD item) override;
    int TestDrag(DWORD item, UINT controlId, const QMimeData* data) override;
    int DropDrag(DWORD item, UINT controlId, const QMimeData* data) override;
    int _FirstChangeMapping(UINT controlId) override;
    int _UpdateControls() override;
    using vmQdPage::GetAttribute;
    using vmQdPage::SetAttribute;

    QdIoConnectionCalcObject& Connection() { return *m_connection; }
    // Rewrites the configuration text of every function and line.
    void WriteConfigurationTexts();

protected:
    vmQdIoPage(UINT dialog, UAppNodeBase* node, CSoftView* view, HINSTANCE resources, const Kind& kind,
               std::unique_ptr<QdIoConnectionCalcObject> connection);

private:
    bool _ActivatedFunction(short& number);
    bool _ActivatedLine(short& number);
    HRESULT _FunctionItem(short n, RegistryIdType item, AttributeIdEnum attribute, TqlVariant& value);
    HRESULT _LineItem(short n, RegistryIdType item, AttributeIdEnum attribute, TqlVariant& value);
    bool _LineFlag(short n, RegistryIdType item, bool& set);
    // Writes a function's or line's item; forcing also goes to the drive while online.
    void _WriteLine(short n, RegistryIdType item, int value, bool direct);
    void _WriteFunction(short n, RegistryIdType item, int value);
    void _Force(UINT controlId, bool on);
    void _RefreshFunctionNode();
    void _RefreshLineNode();
    void _Rebind(std::initializer_list<UINT> ids);
    bool _ActiveLowRestricted();
    // The function row a drop names, when it is one of this page's own.
    TqlNode<>* _DraggedFunction(const QMimeData* data);
    void _ReleaseTrees();

    const Kind& m_kind;
    std::unique_ptr<QdIoConnectionCalcObject> m_connection;
    ITreeList* m_pFunctionsTree = nullptr;
    ITreeList* m_pLinesTree = nullptr;
};

class vmQdInput : public vmQdIoPage {
public:
    static constexpr UINT kDialog = 4432;
    static constexpr UINT kFunctionsTree = 46134, kLinesTree = 46135;
    static constexpr UINT kDebounce = 46140, kActiveOff = 46144, kAlwaysActive = 46145;
    static constexpr UINT kForceActive = 46146, kForceInactive = 46147;
    vmQdInput(UINT dialog, UAppNodeBase* node, CSoftView* view, HINSTANCE resources);
};

class vmQdOutput : public vmQdIoPage {
public:
    static constexpr UINT kDialog = 4451;
    static constexpr UINT kFunctionsTree = 46136, kLinesTree = 46137;
    static constexpr UINT kActiveOff = 46149, kForceActive = 46150, kForceInactive = 46151;
    vmQdOutput(UINT dialog, UAppNodeBase* node, CSoftView* view, HINSTANCE resources);
};
