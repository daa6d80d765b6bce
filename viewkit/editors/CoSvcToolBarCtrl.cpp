/*
 * Frames the program editor with a tool bar and a status bar and sends each button's command to
 * its place. The constructor makes the editor, while the bars exist only after Create, so methods
 * that can run earlier test their pointers. A click goes through OnCommand, which calls the editor
 * directly or passes the id on through Notify. After each command it knows, OnCommand has the
 * buttons' states worked out again by OnUpdateCommand from the editor's state.
 */
#include "viewkit/editors/CoSvcToolBarCtrl.h"

#include "platform/gui/msgbox.h"
#include "platform/gui/qtext.h"
#include "platform/resmodule.h"
#include "viewkit/editors/CDlgStatusBar.h"
#include "viewkit/editors/CDlgToolBar.h"
#include "viewkit/editors/CoSvcObjEditCtrl.h"
#include "viewkit/editors/EditorToolIcons.h"
#include "viewkit/editors/ObjEditViewkit.h"

#include <QVBoxLayout>


namespace {
constexpr const char* kLockNote = "Unlocking and editing a program while Online, may cause incorrect WhereAmI position reporting.";
constexpr const char* kParserNote =
    "For large Programs, this improves the editor error checking lag by  disabling Red Dot Error Checking, Auto "
    "Indenting and Auto Comments.";
}  // namespace

// The hooks capture this frame, which owns the object that holds them. The editor is made here and
// not in Create, so Editor() already works on a frame without a window.
CoSvcToolBarCtrl::CoSvcToolBarCtrl() {
    ObjEditViewkit::Hooks hooks;
    hooks.window = [this] { return static_cast<QWidget*>(this); };
    hooks.setText = [this](const std::string& text) { setWindowTitle(plat::ToQString(text)); };
    hooks.tipName = "CToolBar";
    m_xViewkit = std::make_unique<ObjEditViewkit>(std::move(hooks));
    setObjectName("CoSvcToolBarCtrl");
    m_editor = new CoSvcObjEditCtrl(this);
}

CoSvcToolBarCtrl::~CoSvcToolBarCtrl() {
    // The editor first, then the status bar and the tool bar.
    delete m_editor.data();
    // Both pointers are null if Create never ran, and deleting null does nothing. A child deleted
    // here leaves its parent's list, so the QWidget destructor does not delete it again.
    delete m_statusBar;
    delete m_toolBar;
}

IViewkit* CoSvcToolBarCtrl::GetViewkitInterface() { return m_xViewkit.get(); }

// The order matters: the module is stored and the tool bar made before LoadToolBar, which uses
// both. FALSE comes back without a parent or an editor, or when the editor's own Create fails.
BOOL CoSvcToolBarCtrl::Create(QWidget* parent, const QRect& rect, HINSTANCE module) {
    if (!parent || !m_editor) return FALSE;
    m_module = module;
    setParent(parent);
    setProperty("ctrlId", kFrameId);
    setGeometry(rect);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_statusBar = new CDlgStatusBar(this);
    m_toolBar = new CDlgToolBar(this);
    m_toolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_toolBar->setIconSize(QSize(16, 15));
    // Without its resource the frame has no buttons; the editor still works.
    LoadToolBar(kToolBarResource);
    m_editor->SetResourceModule(module);
    if (!m_editor->Create(this, QRect())) return FALSE;
    layout->addWidget(m_toolBar);
    // The stretch of 1 gives the editor the spare height; the bars have none.
    layout->addWidget(m_editor, 1);
    layout->addWidget(m_statusBar);
    show();
    m_editor->show();
    m_editor->setFocus();
    // Sets the buttons' first states at once, without waiting for an idle update.
    OnIdleUpdateCmdUI(0);
    return TRUE;
}

// Fills the bar from a toolbar resource. The ids are decoded before the bar is cleared, so a
// missing or unreadable resource returns false and leaves the old buttons and m_commands in place.
bool CoSvcToolBarCtrl::LoadToolBar(UINT id) {
    // Resource ids have 16 bits, so higher bits are cut off: 69537 (0x10FA1) would look up 4001
    // (0x0FA1).
    const std::vector<BYTE>* data = m_module ? m_module->Find(plat::RT_TOOLBAR, static_cast<WORD>(id & 0xFFFF)) : nullptr;
    const std::optional<std::vector<UINT>> ids = data ? plat::DecodeToolbarTemplate(*data) : std::nullopt;
    if (!ids) return false;
    m_toolBar->clear();
    m_commands = *ids;
    for (const UINT cmd : m_commands) {
        if (cmd == 0) {
            m_toolBar->addSeparator();
            continue;
        }
        const std::string tip = OnToolTipText(cmd);
        // Without a tip the action's text is the command number, such as "19312".
        QAction* a = m_toolBar->addAction(EditorToolIcon(cmd), plat::ToQString(tip.empty() ? std::to_string(cmd) : tip));
        a->setData(cmd);
        a->setToolTip(plat::ToQString(tip));
        connect(a, &QAction::triggered, this, [this, cmd] { OnCommand(cmd); });
    }
    return true;
}

BOOL CoSvcToolBarCtrl::SetToolBarResourceId(UINT id) {
    // Fails before Create, when there is no bar to fill.
    if (!m_toolBar || !LoadToolBar(id)) return FALSE;
    OnIdleUpdateCmdUI(0);
    return TRUE;
}

std::string CoSvcToolBarCtrl::OnToolTipText(UINT id) const {
    if (id == 0 || !m_module) return {};
    std::string text;
    if (!m_module->LoadString(id, text)) return {};
    // The search starts at the second character, so a line break in first place does not count.
    // "Undo the last action\nUndo" gives "Undo"; a string without a later break gives an empty
    // tip.
    const size_t nl = text.find('\n', 1);
    return nl == std::string::npos ? std::string() : text.substr(nl + 1);
}

void CoSvcToolBarCtrl::SetStatusBar(const std::string& text) {
    if (m_statusBar) m_statusBar->SetText(plat::ToQString(text));
}

std::string CoSvcToolBarCtrl::GetStatusBarText() const {
    return m_statusBar ? plat::FromQString(m_statusBar->Text()) : std::string();
}

void CoSvcToolBarCtrl::SetbEditHelpEnabled(BOOL on) {
    // Any nonzero value becomes TRUE, so the comparison below also holds for a caller that passes
    // 5.
    on = on ? TRUE : FALSE;
    if (on == m_editHelp) return;
    m_editHelp = on;
    // Switching the mode off closes a pop-up that may still be open; switching it on opens none.
    if (!on && m_editor) m_editor->ClosePopUp();
}

// The tool bar's calls pass kToolBarId as the id and the command as the code. FALSE without an
// editor.
BOOL CoSvcToolBarCtrl::Notify(UINT id, UINT code) { return m_editor && m_editor->Notify(id, code); }

DWORD CoSvcToolBarCtrl::DoHelpHitTest(int x, int y) {
    if (!m_editor) return 0;
    // The local point serves the bounds test alone; the editor is given the screen point.
    const QPoint local = m_editor->mapFromGlobal(QPoint(x, y));
    if (!m_editor->rect().contains(local)) return 0;
    return m_editor->DoHelpHitTest(QPoint(x, y));
}

BOOL CoSvcToolBarCtrl::PrepareToDestroyWindow() {
    if (m_editor) m_editor->PrepareToDestroyWindow();
    return TRUE;
}

// Closes the pop-up and hides the frame; the objects stay until the destructor runs.
void CoSvcToolBarCtrl::DestroyWindow() {
    if (m_editor) m_editor->ClosePopUp();
    hide();
}

void CoSvcToolBarCtrl::OnIdleUpdateCmdUI(WPARAM disableWithoutHandler) {
    if (!m_toolBar) return;
    m_toolBar->UpdateCmdUI(
        [this](UINT id, CDlgToolBar::State& s) {
            bool enabled = true, checked = false;
            // False tells the bar that the command has no handler here; the argument after this
            // callback says whether such buttons are to be disabled.
            if (!OnUpdateCommand(id, enabled, checked)) return false;
            s.enabled = enabled;
            s.checked = checked;
            // These three show a state that stays on or off; the other commands are plain buttons.
            s.checkable = id == ID_HELP_EDIT || id == ID_LOCK || id == ID_DISABLE_PARSER;
            return true;
        },
        disableWithoutHandler != 0);
}

// Reads the state and changes nothing but its two results. A known command starts as enabled and
// unchecked, and its case changes just what differs. Without an editor every id returns FALSE.
BOOL CoSvcToolBarCtrl::OnUpdateCommand(UINT id, bool& enabled, bool& checked) const {
    const CoSvcObjEditCtrl* e = m_editor.data();
    if (!e) return FALSE;
    enabled = true;
    checked = false;
    switch (id) {
        case ID_UNDO: enabled = e->CanUndo(); break;
        case ID_REDO: enabled = e->CanRedo(); break;
        case ID_FIND:
        case ID_MARK:
        case ID_IO_PICKER:
        case ID_OPERATOR_PICKER:
        case ID_VARIABLE_PICKER: break;
        case ID_FIND_NEXT: enabled = e->HasFindHistory(); break;
        case ID_MARK_NEXT:
        case ID_MARK_PREV:
        case ID_CLEAR_MARKS: enabled = e->BookmarkCount() > 0; break;
        case ID_HELP_EDIT: checked = m_editHelp; break;
        case ID_LOCK: checked = e->IsPrgLocked(); break;
        // Run needs a program that is both online and locked; Stop needs online alone.
        case ID_RUN: enabled = e->IsOnline() && e->IsPrgLocked(); break;
        // Besides being online, bit 0x800 must be set in the editor's mask: 0x0800 enables the
        // button, 0x0400 does not.
        case ID_WHERE_AM_I: enabled = e->IsOnline() && (e->GetToolBarEnableMask() & kWhereAmIEnableBit); break;
        case ID_STOP: enabled = e->IsOnline(); break;
        case ID_DISABLE_PARSER: checked = e->IsParserDisabled(); break;
        default: return FALSE;
    }
    return TRUE;
}

BOOL CoSvcToolBarCtrl::OnCommand(UINT id) {
    CoSvcObjEditCtrl* e = m_editor.data();
    if (!e) return FALSE;
    switch (id) {
        case ID_UNDO: e->OnEditUndo(); break;
        case ID_REDO: e->OnEditRedo(); break;
        case ID_FIND: e->OnCommand(CoSvcObjEditCtrl::ID_PROG_FIND); break;
        case ID_FIND_NEXT: e->FindNext(); break;
        case ID_MARK: e->ToggleBookmark(); break;
        case ID_MARK_NEXT: e->MarkNext(); break;
        case ID_MARK_PREV: e->MarkPrevious(); break;
        case ID_CLEAR_MARKS: e->ClearMarks(); break;
        case ID_HELP_EDIT: OnHelpEdit(); break;
        case ID_LOCK: OnPrgLock(); break;
        case ID_DISABLE_PARSER: OnPrgDisableParser(); break;
        case ID_IO_PICKER:
        case ID_OPERATOR_PICKER:
        case ID_VARIABLE_PICKER:
        case ID_RUN:
        case ID_WHERE_AM_I:
        // The pickers, run, where-am-I and stop have no work to do in the frame, so their ids go
        // on through Notify.
        case ID_STOP: Notify(CoSvcObjEditCtrl::kToolBarId, id); break;
        default: return FALSE;
    }
    // A command may change what others can do, as an edit undone makes redo possible, so all
    // states are asked again.
    OnIdleUpdateCmdUI(0);
    return TRUE;
}

void CoSvcToolBarCtrl::OnPrgLock() {
    CoSvcObjEditCtrl* e = m_editor.data();
    // The question comes up only when an online program is about to be unlocked; locking, or
    // unlocking while offline, goes straight on. The editor pointer needs no test, since OnCommand
    // has made it.
    if (e->IsOnline() && e->IsPrgLocked() &&
        plat::MessageBox(kLockNote, {}, MB_OKCANCEL | MB_ICONINFORMATION, 0, this) == IDCANCEL)
        return;
    Notify(CoSvcObjEditCtrl::kToolBarId, ID_LOCK);
}

void CoSvcToolBarCtrl::OnPrgDisableParser() {
    CoSvcObjEditCtrl* e = m_editor.data();
    // Only switching the parser off asks first; switching it on again goes ahead at once.
    if (!e->IsParserDisabled() &&
        plat::MessageBox(kParserNote, {}, MB_OKCANCEL | MB_ICONINFORMATION, 0, this) == IDCANCEL)
        return;
    Notify(CoSvcObjEditCtrl::kToolBarId, ID_DISABLE_PARSER);
    // The refresh follows the notification, so it runs after the switch has been requested.
    e->RefreshAll(TRUE);
}

void CoSvcToolBarCtrl::OnHelpEdit() {
    // The mode is flipped before the editor is told to set its cursor.
    SetbEditHelpEnabled(!m_editHelp);
    m_editor->SetRedDotCursor();
}
