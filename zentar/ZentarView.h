// The view of every device document: the navigation tree and the pages of
// the document's user application in the splitter view, the status panes
// (connection, range, the two profiler texts, the communication path), the
// main frame's toolbar following the active document, the navigation-tree
// toggle and the command that resets the program's settings.
//
// Commands reach the view first, then its document, then the user
// application.
#pragma once
#include "platform/gui/TqlSplitterView.h"

#include <functional>
#include <memory>
#include <string>

class CCmdUI;
class CProgressBar;
class CSoftView;
class CoSvcTreeCtrl;
class ZentarBaseDoc;
namespace plat {
class ResModule;
}

class ZentarView : public TqlSplitterView {
    CALDX_DECLARE_DYNCREATE(ZentarView)
public:
    enum : UINT {
        ID_SHOW_SPLITTER = 14479,
        ID_RESET_CALDRIS_SETTINGS = 14647,
        ID_PANE_CONNECTION = 14008,
        ID_PANE_RANGE = 14018,
        ID_PANE_PROFILER1 = 14510,
        ID_PANE_PROFILER2 = 14511,
        ID_PANE_PATH = 14573,
        ID_FILE_PRINT = 0xE107,
    };

    ZentarView();
    ~ZentarView() override;  // the user application lets go of the tree and the pages first

    ZentarBaseDoc* GetDocument() const;

    void OnActivateView(BOOL activate, CView* activated, CView* deactivated) override;
    IRegistry* GetRegistry() override;
    CUApp* GetUApp() override;
    ICmp* GetICmp() override;
    BOOL OnCmdMsg(UINT id, CCmdUI* ui) override;
    // Once the document's registry changed (an upload, an import, a secured
    // copy opened), the user application's nodes are built again from it.
    void OnUpdate(CView* sender, LPARAM hint) override;
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

    // Posts the toolbar of the document's current registry type to the main window.
    void UpdateToolbar();

    // File > Print: the project report (the container's print options
    // first) on the printer the frame asks for.
    void OnFilePrint();
    void OnShowSplitter();
    void OnUpdateShowSplitter(CCmdUI* ui);
    // Asks, then moves the INI file aside as "old_tql_kor3.ini" (an older
    // one is deleted first); the program then runs on its defaults.
    void OnResetCaldrisSettings();
    void UpdateConnectionPane(CCmdUI* ui);
    void UpdateRangePane(CCmdUI* ui);
    void UpdateProfiler1Pane(CCmdUI* ui);
    void UpdateProfiler2Pane(CCmdUI* ui);
    void UpdatePathPane(CCmdUI* ui);

    // The tree and page controls the user application is built on (null
    // before the panes are built).
    CoSvcTreeCtrl* GetTreeCtrl() const { return m_pTree.get(); }
    CSoftView* GetSoftView() const { return m_pPages.get(); }

protected:
    void _BuildPanes() override;
    void OnPagePaneResized(int width, int height) override;
    void OnUpdatePane(UINT id, PaneState& state) override;

private:
    // A pane that shows the user application's text (read fills it) while
    // the device is connected; disabled otherwise.
    void _UpdateOnlinePane(CCmdUI* ui, const std::function<void(std::string&)>& read);
    void _UpdateProfilerPane(CCmdUI* ui, UINT index);
    // Builds the user application's nodes from the registry (the
    // registry's instances: programs and the like). A shown page below the
    // root is left for the root's page first; when it refuses to be left,
    // nothing is rebuilt.
    void _RebuildFromRegistry();
    // The caption of the tree's root for the project's registry.
    std::string RootName(IRegistry* registry);
    // Gives the keyboard to the first field of the page shown; false when it has none.
    bool _FocusFirstPageField();

    // The page controls live with the view; the document owns the container.
    std::shared_ptr<plat::ResModule> m_resources;
    std::unique_ptr<CoSvcTreeCtrl> m_pTree;
    std::unique_ptr<CSoftView> m_pPages;
    // The drive status line the container writes into the frame's status
    // bar; the container lets go of it before the view does.
    std::unique_ptr<CProgressBar> m_pStatusLine;
};
