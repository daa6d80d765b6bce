// The splitter view of the device documents: the navigation tree on the
// left, the page area on the right (the tree can be hidden), and the
// document's status panes along the bottom. The derived view builds what
// goes into the two panes and answers the panes' update requests; the base
// keeps the layout, the tree's show flag and the panes' refresh.
#pragma once
#include "platform/gui/CDocument.h"
#include "platform/gui/CView.h"

#include <QTimer>

#include <string>
#include <vector>

class CUApp;
class ICmp;
class IRegistry;
class QLabel;
class QSplitter;
class QStatusBar;

class TqlSplitterView : public CView {
    CALDX_DECLARE_DYNAMIC(TqlSplitterView)
public:
    // How often the status panes are asked for their text (the framework's
    // idle update).
    static constexpr int kPaneRefreshMs = 250;

    TqlSplitterView();
    ~TqlSplitterView() override;

    // The child frame calls this when it becomes (or stops being) the active
    // one; derived views call the base first.
    virtual void OnActivateView(BOOL activate, CView* activated, CView* deactivated);
    // Shows or hides the navigation tree; the page area takes the room.
    void ShowSplitter(BOOL show);
    BOOL IsSplitterShown() const { return m_bShowSplitter; }

    // What the pages are built on, asked of the derived view.
    virtual IRegistry* GetRegistry() { return nullptr; }
    virtual CUApp* GetUApp() { return nullptr; }
    virtual ICmp* GetICmp() { return nullptr; }
    // The container that shows the pages, once they are built (null before).
    CUApp* GetContainer() const { return m_pUApp; }

    // Builds the panes once, then updates the view.
    void OnInitialUpdate() override;

    // Status panes, left to right in the order added; the initial text gives
    // the pane its width, as the pane strings do.
    struct PaneState {
        std::string text;
        BOOL enabled = TRUE;
    };
    void AddStatusPane(UINT id, const std::string& initialText);
    // Asks OnUpdatePane for every pane and shows the answers (a disabled
    // pane shows no text).
    void UpdatePanes();
    // FALSE when there is no pane with that id.
    BOOL GetPaneState(UINT id, PaneState& out) const;

    QWidget* TreePane() const { return m_pTreePane; }
    QWidget* PagePane() const { return m_pPagePane; }
    QSplitter* Splitter() const { return m_pSplitter; }

protected:
    // Fills the tree and page panes; called once, from OnInitialUpdate.
    virtual void _BuildPanes() {}
    // The page pane got a new size.
    virtual void OnPagePaneResized(int, int) {}
    // The update request of one pane; the state holds the last answer.
    virtual void OnUpdatePane(UINT, PaneState&) {}
    bool eventFilter(QObject* watched, QEvent* event) override;

    CUApp* m_pUApp = nullptr;  // not owned: the document owns its container
    BOOL m_bShowSplitter = TRUE;

private:
    struct Pane {
        UINT id;
        QLabel* label;
        PaneState state;
    };
    QSplitter* m_pSplitter = nullptr;
    QWidget* m_pTreePane = nullptr;
    QWidget* m_pPagePane = nullptr;
    QStatusBar* m_pStatus = nullptr;
    std::vector<Pane> m_panes;
    QTimer m_paneTimer;
    bool m_built = false;
};
