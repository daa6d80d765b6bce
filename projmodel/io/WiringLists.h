// The destination and source lists of one wiring group on a page's
// "Assignments" tab (dialog 4073: splitter 44061 over the destination pane
// 4067 with list 44062 and the source pane 4068 with list 44063), and the
// wiring's online-state object that shows the live state of their points.
#pragma once
#include "viewkit/ViewkitTypes.h"

#include <functional>
#include <string>
#include <vector>

class BaseViewManager;
class CUApp;
class ITreeList;
class IViewkit;
class WireNode;

namespace io {

class WiringLists {
public:
    static constexpr UINT kTabDialog = 4073, kDestinationPane = 4067, kSourcePane = 4068;
    static constexpr UINT kSplitter = 44061, kDestinationList = 44062, kSourceList = 44063;

    // group: the wiring group id of the lists; name: the page's persistence
    // name ("Selector" gives "Selector_Splitter", ...).
    WiringLists(BaseViewManager& page, int group, std::string name, std::vector<std::string> destinationHeadings,
                std::vector<std::string> sourceHeadings);
    ~WiringLists();
    WiringLists(const WiringLists&) = delete;
    WiringLists& operator=(const WiringLists&) = delete;

    // A splitter of two pane dialogs, its position kept under a section.
    static int BindSplitter(BaseViewManager& page, IViewkit* control, UINT left, UINT right, const std::string& section);
    // Binds the splitter and the two lists; -1 for other controls.
    int Bind(UINT controlId, IViewkit* control);
    // Loads both lists from their group's branch (sorted by the first column).
    void Load(bool sort);
    // The node whose children a list shows, found in the head of its tree;
    // unset: the first node of the group.
    using BranchFinder = std::function<WireNode*(WireNode* head, bool destination)>;
    void SetBranchFinder(BranchFinder finder) { m_finder = std::move(finder); }
    // Fills the panes and the tab page with their control; -1 for other dialogs.
    int Size(UINT dialogId, const RECT& area);
    void Connect();
    void SetOnline(int online);
    // Disconnects the online-state object and lets go of both lists.
    void Release();
    ITreeList* Destination() const { return m_destination; }
    ITreeList* Source() const { return m_source; }

private:
    void LoadOne(ITreeList* list, bool destination, bool sort);
    BaseViewManager& m_page;
    int m_group;
    std::string m_name;
    std::vector<std::string> m_destinationHeadings, m_sourceHeadings;
    ITreeList* m_destination = nullptr;
    ITreeList* m_source = nullptr;
    BranchFinder m_finder;
};

}  // namespace io
