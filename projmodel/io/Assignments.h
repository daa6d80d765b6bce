// The assignments page: the wiring's source tree and destination tree side
// by side, with the partner and polarity of every wired point. Wires are
// made by button, popup menu or drag and drop between the trees, deleted by
// button, menu or the Delete key, and their polarity set in the
// wire-properties dialog. With "show only wired" the trees show copies of
// the wired points; every edit acts on the real point of the same variable.
#pragma once
#include "projmodel/BaseViewManager.h"
#include "projmodel/io/IoCommon.h"

#include <ctime>
#include <functional>
#include <string>
#include <utility>
#include <vector>

class ITreeList;
class WireNode;

class vmAssignments : public BaseViewManager {
public:
    static constexpr UINT kDialog = 4017;
    static constexpr UINT kSplitter = 44061, kSourceTree = 44062, kDestinationTree = 44063;
    static constexpr UINT kSourcePane = 4067, kDestinationPane = 4068;
    static constexpr UINT kAssign = 44089, kPolarity = 44092, kDelete = 44093, kOnlyWired = 44238;
    static constexpr UINT kPlusAll = 44879, kPlusWired = 44880, kMinusWired = 44881, kMinusAll = 44882;
    static constexpr UINT kCmdAssign = 19256, kCmdDelete = 19257, kCmdPolarity = 19258;
    static constexpr uint16_t kActiveOn = 14;
    static constexpr UINT kDeleteKey = 46;

    using Clock = std::function<std::time_t()>;
    // Shows a popup menu of (command, text) entries (a command 0 is a
    // separator) and answers the chosen command, 0 for none.
    using MenuRunner = std::function<UINT(const std::vector<std::pair<UINT, std::string>>&)>;
    // Runs the wire-properties dialog for a wire: its type in and out,
    // IDOK or IDCANCEL.
    using PolarityRunner = std::function<int(uint16_t& wireType, const std::string& source, const std::string& destination)>;

    vmAssignments(UINT dialogId, UAppNodeBase* node, CSoftView* view, HINSTANCE resources);
    ~vmAssignments() override;

    int _CleanUpNode() override;
    int DialogLoaded(UINT dialogId) override;
    int ChangeOnlineStatus(UINT online) override;
    void RefreshView() override;
    int HandleCommand(UINT commandId) override;
    int SetSize(UINT dialogId, RECT& viewRect) override;
    int GetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) override;
    int SetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) override;
    int LeftClick(UINT controlId, DWORD item) override;
    int RightClick(UINT controlId, DWORD item) override;
    int KeyPressed(UINT controlId, DWORD item, UINT key, LONG flags) override;
    int TestDrag(DWORD item, UINT controlId, const QMimeData* data) override;
    int DropDrag(DWORD item, UINT controlId, const QMimeData* data) override;
    int _FirstChangeMapping(UINT controlId) override;
    int _UpdateControls() override;

    void SetClock(Clock clock) { m_clock = std::move(clock); }
    void SetMenuRunner(MenuRunner runner) { m_menu = std::move(runner); }
    void SetPolarityRunner(PolarityRunner runner) { m_polarityRunner = std::move(runner); }

    // The clicked nodes as the page remembers them, and which side was last.
    WireNode* ClickedSource() const { return m_source; }
    WireNode* ClickedDestination() const { return m_destination; }
    int LastSide() const { return m_side; }
    int ShowsOnlyWired() const { return m_onlyWired; }
    // The heads of what the trees show.
    WireNode* ShownSources() const;
    WireNode* ShownDestinations() const;
    // The page's actions, as the buttons run them; 1 when done.
    int Assign();
    int DeleteWire();
    int EditPolarity();
    // Clicks on a node of a tree (1 source, 2 destination).
    void Click(int side, WireNode* node);
    // Drag and drop of a node onto a node of the other tree.
    int CanDrop(UINT controlId, WireNode* dragged, WireNode* target);
    int Drop(UINT controlId, WireNode* dragged, WireNode* target);

private:
    ZentarWireing* Wiring() const { return io::Wiring(GetpUApp()); }
    // The node of the wiring's trees that a shown node stands for: itself,
    // or, for a copy in "show only wired", the real point of its variable.
    WireNode* Real(WireNode* shown, int side) const;
    void ReloadTrees();
    void DropWiredLists();
    void EnableAssign();
    void Forget();
    void Hover(WireNode* target, ITreeList* list);
    int ShowMenu(int allowed, int modify);
    std::time_t Now() const { return m_clock ? m_clock() : std::time(nullptr); }

    ITreeList* m_sourceList = nullptr;
    ITreeList* m_destinationList = nullptr;
    WireNode* m_source = nullptr;
    WireNode* m_destination = nullptr;
    int m_side = 0;
    int m_onlyWired = 0;
    WireNode* m_wiredSources = nullptr;  // copies shown with "show only wired", owned
    WireNode* m_wiredDestinations = nullptr;
    RECT m_buttons[8]{};
    RECT m_check{};
    WireNode* m_hover = nullptr;
    std::time_t m_hoverSince = 0;
    Clock m_clock;
    MenuRunner m_menu;
    PolarityRunner m_polarityRunner;
};

class UApp3Assignments : public io::IoNode {
public:
    static constexpr UINT kCaption = 19015;
    UApp3Assignments(CUApp* uapp, CSoftView* view, HINSTANCE resources);
    ~UApp3Assignments() override;
    void Print(PrintJob* job) override;
};
