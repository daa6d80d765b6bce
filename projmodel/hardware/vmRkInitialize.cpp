/*
 * Edits one drive program in a text editor and can replace its text with a file from the user's
 * home folder. _FirstChangeMapping binds the editor to the program's publisher and fills it;
 * before that PushText, PullText and ShowLine return false. A press of the load button arrives in
 * SetAttribute, which runs LoadFileIntoProgram and pushes the new text to the editor if that
 * succeeded. This page and the program both keep the editor's pointer, and _CleanUpNode clears
 * them together.
 */
#include "projmodel/hardware/vmRkInitialize.h"

#include "platform/folders.h"
#include "platform/gui/msgbox.h"
#include "projmodel/hardware/UApp3RkInitialize.h"
#include "projmodel/programs/ProgramPageBase.h"
#include "trace/Utils.h"
#include "trace/tqlTraceDlg.h"
#include "viewkit/IViewkit.h"
#include "viewkit/editors/IProgSubscriber.h"

#include <algorithm>
#include <fstream>
#include <iterator>

vmRkInitialize::vmRkInitialize(UINT dialogId, UAppNodeBase* node, CSoftView* view, HINSTANCE resources)
    : BaseViewManager(dialogId, node, view, resources) {}

// The clean-up goes through m_pNode, so the node must still exist, or the pointer be null, when
// the page is destroyed.
vmRkInitialize::~vmRkInitialize() { _CleanUpNode(); }

// Gives null for a missing node or one of another type, which the callers check before use.
UApp3RkSpecialProgram* vmRkInitialize::Program() const { return dynamic_cast<UApp3RkSpecialProgram*>(m_pNode); }

std::string vmRkInitialize::FilePath() {
    std::string folder;
    GetUserHomeDir_DefaultToExe(folder);
    // No separator is put in between, so the folder has to end with one.
    return folder + kFileName;
}

// The program's pointer is cleared only while it still equals this page's editor; an editor that
// another page has set since then stays.
int vmRkInitialize::_CleanUpNode() {
    // The editor goes with the dialog: the program no longer reaches it.
    if (UApp3RkSpecialProgram* program = Program(); program && m_pEditor && program->GetEditor() == m_pEditor)
        program->SetEditor(nullptr);
    m_pEditor = nullptr;
    m_bDialogLoaded = 0;
    return 1;
}

int vmRkInitialize::_FirstChangeMapping(UINT id) {
    IViewkit* control = GetControl(id);
    UApp3RkSpecialProgram* program = Program();
    if (!control || !program) return 0;
    if (id == kLoadButton) {
        SetPublisherToCUApp(control, ATTR_cvxValue);
        if (!program->IsInitialiseProgram()) DisableAndHide(id);
        return 1;
    }
    if (id != kEditor) return 0;
    m_pEditor = QueryControl<IProgSubscriber>(control, IID_IProgSubscriber);
    if (!m_pEditor) return 0;
    m_pEditor->Release();  // the editor counts no references
    // The program learns of the editor only after the publisher was accepted. On failure the
    // pointer is dropped again, so IsEditorBound stays false.
    if (FAILED(m_pEditor->SetPublisher(program->GetProgPublisher()))) {
        m_pEditor = nullptr;
        return 0;
    }
    program->SetEditor(m_pEditor);
    PushText();
    // Comes after the text, so that the caret starts at the top of what was just loaded.
    m_pEditor->SetRowCol(0, 0);
    int toolBar = 0;
    program->GetToolBarId(&toolBar);
    m_pEditor->SetToolBarResourceId(static_cast<UINT>(toolBar));
    return 1;
}

bool vmRkInitialize::PushText() {
    UApp3RkSpecialProgram* program = Program();
    return m_pEditor && program && SUCCEEDED(m_pEditor->SetText(program->GetText(), TRUE));
}

bool vmRkInitialize::PullText() {
    UApp3RkSpecialProgram* program = Program();
    if (!m_pEditor || !program) return false;
    std::string text;
    // Only S_OK counts: with any other result, success codes included, the node keeps its old
    // text.
    if (m_pEditor->GetText(text) != S_OK) return false;
    program->SetText(text);
    return true;
}

bool vmRkInitialize::ShowLine(int line) { return m_pEditor && SUCCEEDED(m_pEditor->SetRowCol(line, 0)); }

int vmRkInitialize::SetSize(UINT dialogId, RECT& rect) {
    const int w = rect.right - rect.left;
    const int h = rect.bottom - rect.top;
    if (w <= 0 || h <= 0) return 0;
    if (dialogId != m_uiDialog) return 1;
    // The load button above the editor, at its own size.
    RECT r{};
    if (IViewkit* button = GetControl(kLoadButton); button && SUCCEEDED(button->GetWindowRect(&r)))
        button->SetWindowPos(5, 5, r.right - r.left, r.bottom - r.top);
    // The editor takes what is left below kEditorTop: a height of 400 leaves 340, and a height of
    // 50 gives 0 rather than -10.
    if (IViewkit* editor = GetControl(kEditor)) editor->SetWindowPos(0, kEditorTop, w, std::max(0, h - kEditorTop));
    return 1;
}

int vmRkInitialize::GetAttribute(UINT id, AttributeIdEnum attribute, TqlVariant& value) {
    if (id != kLoadButton) return 0;
    switch (attribute) {
    case ATTR_AtomicDataType: value = 7; break;
    case ATTR_HelpString: value = "Erase and load the file from file: " + FilePath(); break;
    case ATTR_HelpId: value = static_cast<int>(id + 0x50000); break;
    default: value = 0; break;
    }
    return 1;
}

// The value is not looked at: any write to the button counts as a press.
int vmRkInitialize::SetAttribute(UINT id, AttributeIdEnum, TqlVariant&) {
    if (id != kLoadButton) return 0;
    if (LoadFileIntoProgram()) PushText();
    return 1;
}

// The program is changed only after the last check. Each return before SetText leaves the old text
// in place, and the caller then leaves the editor alone.
bool vmRkInitialize::LoadFileIntoProgram() {
    UApp3RkSpecialProgram* program = Program();
    // The file holds the drive-initialise program only.
    if (!program || !program->IsInitialiseProgram()) return false;
    const std::string path = FilePath();
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        plat::MessageBox("Unable to open RkInitialize.ini\n" + path, {}, MB_OK | MB_ICONWARNING);
        return false;
    }
    if (plat::OthersCanWrite(path)) {
        plat::MessageBox("RkInitialize.ini was not loaded: other users can change it or its folder.\n" + path, {},
                         MB_OK | MB_ICONWARNING);
        return false;
    }
    if (plat::MessageBox("Replace the program \"" + program->GetCaption() + "\" with the contents of\n" + path + " ?",
                         {}, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return false;
    // The extra parentheses round the first iterator keep the line from being parsed as a function
    // declaration.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        plat::MessageBox("Unable to read RkInitialize.ini\n" + path, {}, MB_OK | MB_ICONWARNING);
        return false;
    }
    // A program is text: a NUL byte would end it early in the editor, so
    // such a file is refused whole rather than loaded cut.
    if (const size_t nul = text.find('\0'); nul != std::string::npos) {
        // Positions are counted from 1 for the user, so a NUL at index 0 is reported as byte 1.
        plat::MessageBox("RkInitialize.ini was not loaded: it holds a NUL byte (at byte " + std::to_string(nul + 1) +
                             "), which a program text cannot hold.\n" + path,
                         {}, MB_OK | MB_ICONWARNING);
        return false;
    }
    tqlTraceDlg::PostMsg("[vmRkInitialize::LoadFileIntoProgram] %s loaded into the program", path.c_str());
    program->SetText(text);
    program->SetModified();
    // Compile errors do not undo the replacement. The result is still true, so that the text
    // reaches the editor and can be corrected there.
    if (!program->Compile()) plat::MessageBox("RkInitialize.ini has red dot errors", {}, MB_OK | MB_ICONWARNING);
    return true;
}
