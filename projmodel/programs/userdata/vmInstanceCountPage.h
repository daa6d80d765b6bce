// The shared page of the device tables whose size the user sets: user bits,
// timers and user variables. The page offers the count of the table, asks
// before the count goes down, lists every existing instance for editing (the
// setup tree) and, while online, with its live values (the online tree), and
// polls those values while the device is online.
#pragma once
#include "corelib/CalcPublisherItem.h"
#include "corelib/TqlNode.h"
#include "projmodel/BaseViewManager.h"
#include "projmodel/diag/CalcLogObjects.h"

#include <ctime>
#include <functional>
#include <string>
#include <vector>

class IKor3Variables;
class ITreeList;
class PrintJob;
class UAppNodeBase;

namespace userdata {

// One column of a tree row after the instance number.
struct Column {
    RegistryIdType item;
    AttributeIdEnum attribute;
};

struct TreeLayout {
    UINT control;
    UINT dialog;  // the dialog that holds the tree: the page's own or a tab's
    std::vector<std::string> headings;
    std::vector<float> widths;
    std::string persistence;
    std::vector<Column> columns;
    bool readOnly;
};

struct PageLayout {
    RegistryIdType object;       // the table's object
    RegistryIdType placeholder;  // its instance placeholder
    RegistryIdType countObject;  // the object whose user table size sets the count
    // The bounds of the count when the registry holds none for it (derived
    // from the bounds the description data gives the table sizes).
    long lowest, highest;
    UINT choiceControl;          // the count choice
    UINT countControl;           // the stored count (nothing written through it)
    std::vector<UINT> dialogs;   // dialog k loaded sets bit k; all set: the page is complete
    std::vector<std::pair<UINT, std::string>> tabs;  // tab page k: dialog and caption
    TreeLayout setup;
    TreeLayout online;
    bool imageList;
    std::string onlineMessage;
    std::string deleteQuestion;
    std::vector<CalcPublisherItem> pollRows;  // ended by an index of -1
    bool onlineTab = true;                     // the first tab shows only while online
};

// The instance numbers below the table size that the registry holds; a
// conversion that answers S_FALSE names no instance.
std::vector<unsigned short> ExistingInstances(IRegistry* registry, RegistryIdType object, RegistryIdType placeholder);

// Prints one table: a section, an underlined heading and one line per
// existing instance, each column the project's value.
void PrintTable(UAppNodeBase& node, PrintJob* job, RegistryIdType object, RegistryIdType placeholder,
                const std::vector<int>& tabStops, const std::vector<std::string>& headings,
                const std::vector<RegistryIdType>& items);

class vmInstanceCountPage : public BaseViewManager {
public:
    using Clock = std::function<std::time_t()>;
    static constexpr UINT kTab = 44001;
    static constexpr RegistryIdType kTableSize = 0x2015;
    static constexpr RegistryIdType kUserTableSize = 0x20AE;
    static constexpr int kQuietSeconds = 5;

    vmInstanceCountPage(UINT dialogId, UAppNodeBase* node, CSoftView* view, HINSTANCE resources, PageLayout layout);
    ~vmInstanceCountPage() override;

    int _CleanUpNode() override;
    int DialogLoaded(UINT dialogId) override;
    int SetSize(UINT dialogId, RECT& area) override;
    int ChangeOnlineStatus(UINT status) override;
    int GetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) override;
    int SetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) override;
    int _FirstChangeMapping(UINT controlId) override;

    // The clock the quiet time after a confirmed reduction is measured with.
    void SetClock(Clock clock) { m_clock = std::move(clock); }
    long Count() const { return m_count; }
    // The stored count: the user's table size in the project.
    long StoredCount() const;
    // The instance number each row of a tree edits, in order.
    std::vector<unsigned short> RowInstances(bool onlineTree) const;
    // The cell of a row: its text, or the address it is bound to.
    std::string RowText(bool onlineTree, size_t row, size_t column) const;
    bool RowAddress(bool onlineTree, size_t row, size_t column, RegistryIdType out[5], int& readOnly) const;
    bool IsPolling() const { return m_polling; }
    // Builds the trees that are not built yet from the instances the registry holds.
    void BuildTrees();
    const PageLayout& Layout() const { return m_layout; }

protected:
    // After a count change was written and the trees rebuilt.
    virtual void CountChanged(long oldCount, long newCount) = 0;
    int IsOnline() const;
    IRegistry* Registry() const { return _GetRegistryInterface(); }
    bool PageComplete() const;

private:
    int ChangeCount(TqlVariant& value);
    // Lays the page's tab control and settings list out in area (screen
    // coordinates, the page's client area).
    void LayOut(const RECT& area);
    TqlNode<>* BuildTree(const TreeLayout& tree);
    void DropTrees(bool releaseLists);
    void LoadTrees();
    int BindTree(IViewkit* control, const TreeLayout& tree, ITreeList*& list, TqlNode<>*& root);
    std::time_t Now() const { return m_clock ? m_clock() : std::time(nullptr); }

    PageLayout m_layout;
    IKor3Variables* m_vars = nullptr;
    TqlNode<>* m_setupRoot = nullptr;
    ITreeList* m_setupList = nullptr;
    TqlNode<>* m_onlineRoot = nullptr;
    ITreeList* m_onlineList = nullptr;
    unsigned m_loaded = 0;
    // How far below the tab control's top the settings list starts while
    // the tab shows a page (as the template places it); -1 until laid out.
    long m_listBelowTab = -1;
    long m_count = 0;
    CalcOnlineInstances m_poller;
    bool m_polling = false;
    std::time_t m_questionTime = 0;
    Clock m_clock;
};

}  // namespace userdata
