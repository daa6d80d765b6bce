// The program editor's frame: a tool bar at the top (resource 4001 of the
// family's resource module), a status bar at the bottom and the program
// editor filling the rest. The tool bar offers the editing commands (undo,
// redo, find, bookmarks), the help-edit mode of the red-dot pop-ups, the
// pickers of the program page and the program commands lock, run, stop,
// where-am-I and parser switch, which go to the program's publisher. The
// enabled and checked states are asked again at each idle update.
#pragma once
#include "viewkit/IViewkit.h"
#include "viewkit/ViewkitTypes.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

class CDlgStatusBar;
class CDlgToolBar;
class CoSvcObjEditCtrl;
class ObjEditViewkit;

class CoSvcToolBarCtrl : public QWidget {
    Q_OBJECT
public:
    static constexpr int kFrameId = 44060;
    static constexpr UINT kToolBarResource = 4001;
    static constexpr UINT ID_UNDO = 19312, ID_REDO = 19314, ID_FIND = 19316, ID_FIND_NEXT = 19328, ID_MARK = 19320,
                          ID_MARK_NEXT = 19322, ID_MARK_PREV = 19324, ID_CLEAR_MARKS = 19325, ID_HELP_EDIT = 19326,
                          ID_IO_PICKER = 19329, ID_OPERATOR_PICKER = 19337, ID_VARIABLE_PICKER = 19331,
                          ID_LOCK = 19261, ID_RUN = 19262, ID_WHERE_AM_I = 19263, ID_STOP = 19264,
                          ID_DISABLE_PARSER = 19265;
    static constexpr int kWhereAmIEnableBit = 0x800;

    CoSvcToolBarCtrl();
    ~CoSvcToolBarCtrl() override;

    // Builds the bars and the editor inside parent; FALSE when the editor cannot be made.
    BOOL Create(QWidget* parent, const QRect& rect, HINSTANCE module);

    CoSvcObjEditCtrl* Editor() const { return m_editor.data(); }
    CDlgToolBar* ToolBar() const { return m_toolBar; }
    CDlgStatusBar* StatusBar() const { return m_statusBar; }
    IViewkit* GetViewkitInterface();

    void SetStatusBar(const std::string& text);
    std::string GetStatusBarText() const;
    void SetbEditHelpEnabled(BOOL on);
    BOOL GetbEditHelpEnabled() const { return m_editHelp; }
    BOOL SetToolBarResourceId(UINT id);
    // The command ids of the tool bar's buttons, 0 for a separator.
    const std::vector<UINT>& ToolBarCommands() const { return m_commands; }
    BOOL Notify(UINT id, UINT code);
    // The help id of the word at a screen point inside the editor, else 0.
    DWORD DoHelpHitTest(int x, int y);
    BOOL PrepareToDestroyWindow();
    void DestroyWindow();
    // The bars' enabled and checked states, from the update handlers.
    void OnIdleUpdateCmdUI(WPARAM disableWithoutHandler);
    // Runs a tool-bar command; FALSE for an id the frame does not know.
    BOOL OnCommand(UINT id);
    // The update handler of a command: enabled, checked; FALSE without a handler.
    BOOL OnUpdateCommand(UINT id, bool& enabled, bool& checked) const;
    // The tip of a command: the text after the first line break of its string.
    std::string OnToolTipText(UINT id) const;

private:
    void OnPrgLock();
    void OnPrgDisableParser();
    void OnHelpEdit();
    bool LoadToolBar(UINT id);

    std::unique_ptr<ObjEditViewkit> m_xViewkit;
    CDlgToolBar* m_toolBar = nullptr;
    CDlgStatusBar* m_statusBar = nullptr;
    QPointer<CoSvcObjEditCtrl> m_editor;
    BOOL m_editHelp = FALSE;
    HINSTANCE m_module = nullptr;
    std::vector<UINT> m_commands;
};
