/*
 * Forwards a program editor's requests to the bound program node and turns the node's answers into
 * HRESULTs and out parameters. Requests arrive at the nested publisher, which passes reference
 * counting back to the outer object, so both share one count and one lifetime. Bind has to come
 * before the program requests, as each reads the node pointer afresh.
 */
#include "projmodel/CoUApp3Program.h"

#include "projmodel/CProjmodelApp.h"
#include "projmodel/CUApp.h"
#include "projmodel/programs/UApp3ProgramBase.h"

namespace {
// Any nonzero answer is success: 1 and -1 both give S_OK, only 0 gives E_FAIL.
HRESULT ProgramResult(int answer) { return answer ? S_OK : E_FAIL; }
}  // namespace

CoUApp3Program::CoUApp3Program() = default;

CoUApp3Program::~CoUApp3Program() {
    // Pairs with ObjectCreated in CreateForFactory; an instance embedded in a node was never
    // counted and must not lower the library's count.
    if (m_counted) CProjmodelApp::Get().Server().ObjectDestroyed();
}

HRESULT CoUApp3Program::CreateForFactory(REFIID iid, void** out) {
    auto* object = new CoUApp3Program;
    // Has to be set before the release below: ExternalRelease deletes only counted instances, so a
    // refused interface would otherwise leak the object.
    object->m_counted = true;
    CProjmodelApp::Get().Server().ObjectCreated();
    // With a supported iid the count goes from 1 to 2 and back to 1; with another it goes from 1
    // to 0 and the object is gone before hr is returned.
    const HRESULT hr = object->ExternalQueryInterface(iid, out);
    object->ExternalRelease();  // the caller's reference is the one QueryInterface added
    return hr;
}

HRESULT CoUApp3Program::ExternalQueryInterface(const GUID& iid, void** out) {
    if (!out) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IProgPublisher) {
        *out = static_cast<IProgPublisher*>(&m_xProgPublisher);
        ExternalAddRef();
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

ULONG CoUApp3Program::ExternalRelease() {
    // Kept in a local because the object may no longer exist at the return. An embedded instance
    // can reach 0 without being deleted.
    const ULONG left = --m_refs;
    if (left == 0 && m_counted) delete this;
    return left;
}

// Every request: the library's module current, E_NOTIMPL without a node.
#define PROG_NODE_OR_NOTIMPL                  \
    CProjmodelApp::ModuleState module;         \
    UApp3ProgramBase* node = m_pNode;         \
    if (!node) return E_NOTIMPL

HRESULT CoUApp3Program::XProgPublisherCls::ParseProgram(int a, int b) {
    // The macro's locals live until the method returns, so the module stays current during the
    // node call; inside an inner block they would end too early.
    PROG_NODE_OR_NOTIMPL;
    return ProgramResult(node->ParseProgram(a, b, 0));
}

HRESULT CoUApp3Program::XProgPublisherCls::GetLineError(int line, BOOL* error) {
    PROG_NODE_OR_NOTIMPL;
    int flag = 0;
    // An unknown line clears the result and gets its own code, which sets it apart from a known
    // line without an error: that gives 0 with S_OK.
    const int found = node->GetLineErrorFlag(line, flag);
    if (error) *error = found ? flag : 0;
    return found ? S_OK : E_PROG_NO_LINE;
}

HRESULT CoUApp3Program::XProgPublisherCls::GetLineErrorText(int line, std::string& text) {
    PROG_NODE_OR_NOTIMPL;
    return ProgramResult(node->GetLineErrorText(line, text));
}

HRESULT CoUApp3Program::XProgPublisherCls::GetParseState(int* state) {
    PROG_NODE_OR_NOTIMPL;
    if (state) *state = node->GetInstance();
    return S_OK;
}

HRESULT CoUApp3Program::XProgPublisherCls::GetProgramName(std::string& name) {
    PROG_NODE_OR_NOTIMPL;
    name = node->GetName();
    return S_OK;
}

HRESULT CoUApp3Program::XProgPublisherCls::SetLineError(int line, int from) {
    PROG_NODE_OR_NOTIMPL;
    return ProgramResult(node->CopyLineError(line, from));
}

HRESULT CoUApp3Program::XProgPublisherCls::GetCompletionList(short* registryAddress, int type,
                                                            std::vector<std::string>* texts, int* found) {
    PROG_NODE_OR_NOTIMPL;
    CUApp* uapp = node->GetUApp();
    UAppNodeBase* root = uapp ? uapp->GetUappRoot() : nullptr;
    if (!root) return E_FAIL;
    std::vector<std::string> scratch;
    int dummy = 0;
    // The query takes references, so the locals stand in for null pointers. S_OK means only that
    // the root was reached, not that anything matched.
    root->PrgGetRIDInfo(registryAddress, type, texts ? *texts : scratch, found ? *found : dummy);
    return S_OK;
}

HRESULT CoUApp3Program::XProgPublisherCls::Notify(UINT id, UINT code) {
    PROG_NODE_OR_NOTIMPL;
    return ProgramResult(node->OnEditorNotify(id, code));
}

HRESULT CoUApp3Program::XProgPublisherCls::GetWordTip(std::string word, std::string& text) {
    text.clear();
    // Tested before the node, so an empty word gives E_FAIL with or without one; the text is
    // already cleared and holds nothing stale.
    if (word.empty()) return E_FAIL;
    PROG_NODE_OR_NOTIMPL;
    return ProgramResult(node->GetVariableHelpString(word, text));
}

HRESULT CoUApp3Program::XProgPublisherCls::GetHelpId(std::string word, int* id) {
    if (id) *id = -1;
    if (word.empty()) return E_FAIL;
    PROG_NODE_OR_NOTIMPL;
    // Starts at -1 as well, because it is copied out even when the lookup fails.
    int found = -1;
    const int ok = node->GetVariableHelpId(word, found);
    if (id) *id = found;
    return ProgramResult(ok);
}

HRESULT CoUApp3Program::XProgPublisherCls::GetPickList(std::string word, int* mode, int* kind, std::string& prompt,
                                                      std::vector<std::string>* names, int* found) {
    PROG_NODE_OR_NOTIMPL;
    return ProgramResult(node->GetWordChoices(word, mode, kind, prompt, names, found));
}

HRESULT CoUApp3Program::XProgPublisherCls::GetHandlePickList(int handle, int* mode, int* kind, std::string& prompt,
                                                            std::vector<std::string>* names, int* found) {
    PROG_NODE_OR_NOTIMPL;
    return ProgramResult(node->GetWordChoicesForHandle(handle, mode, kind, prompt, names, found));
}

HRESULT CoUApp3Program::XProgPublisherCls::GetDragTreeMode(int* mode) {
    PROG_NODE_OR_NOTIMPL;
    if (mode) *mode = node->GetProgLevel();
    return S_OK;
}

HRESULT CoUApp3Program::XProgPublisherCls::SetDragTreeMode(int mode) {
    PROG_NODE_OR_NOTIMPL;
    node->SetProgLevel(mode);
    return S_OK;
}

HRESULT CoUApp3Program::XProgPublisherCls::EditInstance(std::string word) {
    PROG_NODE_OR_NOTIMPL;
    node->EditInstance(word);
    return S_OK;
}

HRESULT CoUApp3Program::XProgPublisherCls::ProbeLine(int line, int) {
    PROG_NODE_OR_NOTIMPL;
    node->ProbeLine(line);
    return E_FAIL;
}

HRESULT CoUApp3Program::XProgPublisherCls::GetWhereAmILine(int line, int* marks) {
    PROG_NODE_OR_NOTIMPL;
    int m = 0;
    const int found = node->GetLineMarks(line, m);
    if (marks) *marks = m;
    return ProgramResult(found);
}

HRESULT CoUApp3Program::XProgPublisherCls::IsOnline(BOOL* online) {
    PROG_NODE_OR_NOTIMPL;
    int status = 0;
    node->GetOnlineStatus(status);
    // Only status 1 counts as online: 0 and 2 both give 0, and so does a status the node left
    // untouched.
    if (online) *online = status == 1 ? 1 : 0;
    return S_OK;
}

HRESULT CoUApp3Program::XProgPublisherCls::IsPrgLocked(BOOL* locked) {
    PROG_NODE_OR_NOTIMPL;
    if (locked) *locked = node->IsPrgLocked() ? 1 : 0;
    return S_OK;
}

HRESULT CoUApp3Program::XProgPublisherCls::GetToolBarEnableMask(int* mask) {
    PROG_NODE_OR_NOTIMPL;
    int m = 0;
    const int ok = node->GetToolBarEnableMask(m);
    // A failed request gives 0, not whatever the node had put in m by then.
    if (mask) *mask = ok ? m : 0;
    return ProgramResult(ok);
}

HRESULT CoUApp3Program::XProgPublisherCls::IsParserDisabled(BOOL* disabled) {
    PROG_NODE_OR_NOTIMPL;
    if (disabled) *disabled = node->IsParserDisabled() ? 1 : 0;
    return S_OK;
}

HRESULT CoUApp3Program::XProgPublisherCls::SetModified() {
    PROG_NODE_OR_NOTIMPL;
    node->SetModified();
    return S_OK;
}
