// The drive menu watch: every parameter of the host drive, menu by menu
// (the servo or the closed-loop-vector catalogue as the registry's motor
// mode says, menu 0's shortcuts, and the menus 15 to 17 of the option
// modules fitted in the slots), with its description, default, access, size,
// options and registry parameter; Read all reads the values of the menu
// shown from the drive into the "Memory" column and marks each default the
// drive's value differs from.
//
// A parameter text that does not parse stops Read all before anything of
// that row goes to the device; the "Parameters" branch, which is no menu,
// reads nothing. Read all waits for the drive with the window running: a
// second Read all meanwhile is refused, and when the page goes (its node
// taken out of the tree) or its lists are rebuilt during a wait, the reading
// stops there.
#pragma once
#include "corelib/CLibraDB.h"
#include "corelib/TqlNode.h"
#include "projmodel/BaseViewManager.h"

#include <functional>
#include <string>
#include <vector>

class ICmp;
class ITreeList;
class StatusWnd;

class vmRkMenuParameter : public BaseViewManager {
public:
    static constexpr UINT kDialog = 4155;
    static constexpr UINT kSplitter = 44208;
    static constexpr UINT kMenuPane = 4067;
    static constexpr UINT kListPane = 4068;
    static constexpr UINT kMenuTree = 44062;
    static constexpr UINT kList = 44063;
    static constexpr UINT kSetFile = 44334;
    static constexpr UINT kClear = 44335;
    static constexpr UINT kSave = 44336;
    static constexpr UINT kRestore = 44337;
    static constexpr UINT kReadAll = 44338;
    static constexpr UINT kWrite = 44339;
    static constexpr UINT kLegend = 44404;
    static constexpr int kMenuCount = 21;
    static constexpr int kParametersItem = 999;  // the branch that holds menus 1 to 20
    // The columns of a parameter row.
    enum Column { kParameter, kDescription, kDefault, kMemory, kAttributes, kOptions, kRegistry, kColumns };
    static constexpr DWORD kAttrMenu = 1;
    static constexpr DWORD kAttrColour = 7;
    static constexpr DWORD kAttrExpanded = 9;
    static constexpr DWORD kAttrHelpId = 16;
    static constexpr DWORD kDiffers = 0x00FFFF;  // yellow: the drive's value is not the default

    // One of the option modules' menu rows (menus 15 to 17).
    struct OptionRow {
        uint16_t menu, parameter, optionId;
        const char* name;
        int32_t defaultValue;
        uint16_t bits, decimals, writable;
    };

    vmRkMenuParameter(UINT dialogId, UAppNodeBase* node, CSoftView* view, HINSTANCE resources);
    ~vmRkMenuParameter() override;

    int _CleanUpNode() override;
    int SetSize(UINT dialogId, RECT& rect) override;
    int ChangeOnlineStatus(UINT online) override;
    int GetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) override;
    int SetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) override;
    int LeftClick(UINT controlId, DWORD item) override;
    int _FirstChangeMapping(UINT controlId) override;

    void BuildMenuLists();
    void DeleteMenuLists();
    void AddParameterRow(const RkMenuItemStruct& row, int menu);
    void RefreshOptionMenus();
    // Reads the rows from first on; false when a row's parameter text does
    // not parse or the module refused the selection (the rest stay as they were).
    bool ReadMenuValues(TqlNode<>* first, StatusWnd* progress);
    void ReadAll();
    // Chooses the menu whose list is shown, as a click on its item does.
    void SelectMenu(int menu);

    // menu.parameter of a Parameter cell; false (after the message) when the
    // text is not two numbers of 0 to 99 with a period between them.
    static bool ParseMenuParameter(const std::string& text, unsigned& menu, unsigned& parameter);
    static std::string FormatScaledValue(int32_t value, int decimals);
    static int OptionIdOfModuleType(int moduleType);
    static std::string OptionName(int optionId);
    static const std::vector<OptionRow>& OptionRows();

    int GetSelectedMenu() const { return m_nSelectedMenu; }
    TqlNode<>* GetMenuList(int menu) const;
    TqlNode<>* GetMenuTreeRoot() const { return m_pTreeRoot; }
    bool IsBuiltForVector() const { return m_bVector; }
    // The option ids the lists of menus 15, 16 and 17 were built for.
    int GetOptionId(int slot) const { return slot >= 1 && slot <= 3 ? m_nOptionIds[slot - 1] : 0; }
    // The row of menu.parameter in its menu's list, or null.
    TqlNode<>* FindRow(int menu, int parameter) const;

private:
    void AddOptionRow(const OptionRow& row);
    void AppendRow(int menu, TqlNode<>* row);
    int ReadModuleOptionId(int slot);
    void CheckMotorMode();
    ICmp* Channel() const;

    ITreeList* m_pMenuTree = nullptr;
    ITreeList* m_pList = nullptr;
    RECT m_buttonRect{0, 0, 0, 0};
    RECT m_legendRect{0, 0, 0, 0};
    int m_nSelectedMenu = 1;  // the list the page shows first
    TqlNode<>* m_pTreeRoot = nullptr;
    std::vector<TqlNode<>*> m_lists;
    int m_nOptionIds[3] = {0, 0, 0};
    bool m_bVector = false;
    bool m_bSplitPlaced = false;
    bool m_bReading = false;
    unsigned m_nListsBuilt = 0;  // counts the rebuilds of the lists: rows read are theirs
    CLibraDB m_db;
};
