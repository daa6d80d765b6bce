/*
 * A program text editor on top of the Scintilla widget, connected to a publisher that owns the
 * lock state, the parser and the per-line errors. Typing, cutting, pasting and dropping pass
 * GuardEdit first, then change the text, then tell the publisher through NoticeModified; finishing
 * or leaving a line runs RefreshAll, which parses and redraws the marks. During a parse the
 * publisher can walk and rewrite lines through the subscriber object, using m_lineIterator. Lines
 * are counted from 1 here and in the publisher's calls, but from 0 in the widget's calls, where
 * the names end in 0.
 */
#include "viewkit/editors/CoSvcObjEditCtrl.h"
#include "viewkit/editors/ProgramLexer.h"

#include "corelib/TqlWinRegistry.h"
#include "platform/gui/CWinApp.h"
#include "platform/gui/dlgcommon.h"
#include "platform/gui/msgbox.h"
#include "platform/gui/qtext.h"
#include "platform/settings.h"
#include "trace/TraceFilter.h"
#include "trace/tqlTraceDlg.h"
#include "viewkit/editors/CoSvcToolBarCtrl.h"
#include "viewkit/editors/CpopupWnd.h"
#include "viewkit/editors/ObjEditViewkit.h"
#include "viewkit/editors/PrgFloatingEdit.h"

#include <Qsci/qsciscintillabase.h>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QToolTip>

#include <algorithm>

namespace {

constexpr const char* kGuardQuestion =
    "Unlocking and editing a program while Online, may cause incorrect WhereAmI position reporting. Do you want to "
    "continue editing the program?";
constexpr const char* kStillLocked = "Internal Error: The Editor unlocked, but has your program marked as Read Only.\n";

// The framework's help message: the main window shows the help page of wParam.
constexpr UINT kCommandHelp = 0x0365;

// Nesting of the undo groups, shared by every editor.
int g_undoGroups = 0;

// A whole-line item (a command's drag text) starts with a line break.
bool IsLineItem(const std::string& text) { return (!text.empty() && text[0] == '\n') || text.rfind("\r\n", 0) == 0; }

// Removes any run of CR and LF at the end, so "Wait\r\n" becomes "Wait" and its size can serve as
// the column of the line's end.
std::string TrimLineBreak(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    return s;
}

}  // namespace

// ---- IProgSubscriber ----

class CoSvcObjEditCtrl::XProgSubscriberCls final : public IProgSubscriber {
public:
    explicit XProgSubscriberCls(CoSvcObjEditCtrl& o) : m(o) {}
    HRESULT QueryInterface(const GUID& iid, void** out) override { return m.QueryInterfaceIProgSubscriber(iid, out); }
    // The counts are constant: the control owns this object, and a held reference does not prolong
    // its life.
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }

    HRESULT SetPublisher(IProgPublisher* publisher) override {
        if (!m.IsAttached() || !publisher) return E_FAIL;
        m.m_publisher = publisher;
        int state = 0;
        publisher->GetParseState(&state);
        return S_OK;
    }
    HRESULT SetText(const std::string& text, BOOL refresh) override {
        if (!m.IsAttached()) return E_FAIL;
        m.SetWholeText(text);
        // The forced refresh parses even a locked program, which RefreshAll(FALSE) would not.
        if (refresh) m.RefreshAll(TRUE);
        return S_OK;
    }
    HRESULT GetText(std::string& text) override {
        text.clear();
        if (!m.IsAttached()) return E_FAIL;
        text = m.WholeText();
        return S_OK;
    }
    HRESULT Paste() override {
        if (!m.IsAttached()) return E_FAIL;
        // Queued, because OnEditPaste may open the guard's question, which would otherwise run
        // inside the publisher's call. S_OK therefore means the paste was posted, not that text
        // was inserted.
        m.PostToSelf([&o = m] { o.OnEditPaste(); });
        return S_OK;
    }
    HRESULT GetFirstLine(std::string& line) override {
        line.clear();
        if (!m.IsAttached()) return E_FAIL;
        // Starts the line walk. GetNextLine advances it, SetTextIntoLine rewrites the line it
        // stands on, and Current sets it to -1 at the end, after which GetNextLine fails until the
        // walk is started again.
        m.m_lineIterator = 1;
        return Current(line);
    }
    HRESULT GetNextLine(std::string& line) override {
        line.clear();
        if (!m.IsAttached() || m.m_lineIterator < 1) return E_FAIL;
        ++m.m_lineIterator;
        return Current(line);
    }
    HRESULT SetTextIntoLine(std::string& line) override;
    HRESULT GetRowCol(int* line, int* column) override {
        if (!m.IsAttached()) return E_FAIL;
        if (line) *line = m.CaretLine();
        if (column) *column = m.CaretColumn();
        return S_OK;
    }
    HRESULT SetRowCol(int line, int column) override {
        if (!m.IsAttached()) return E_FAIL;
        if (line != 0) {
            m.SetCaret(line, column);
            m.ensureCursorVisible();
        }
        m.viewport()->update();
        return S_OK;
    }
    HRESULT DoEditCommand(UINT id) override {
        if (!m.IsAttached()) return E_FAIL;
        switch (id) {
            case ID_PROG_REPLACE:
            case ID_PROG_FIND:
            case ID_EDIT_CUT:
            case ID_EDIT_PASTE: m.OnCommand(id); return S_OK;
            // Copying changes no text, so it goes straight to the widget.
            case ID_EDIT_COPY: m.copy(); return S_OK;
            default: return E_NOTIMPL;
        }
    }
    HRESULT ReloadSettings() override {
        if (!m.IsAttached()) return E_FAIL;
        m.ApplyColours();
        return S_OK;
    }
    HRESULT SetLanguageWords(const std::vector<std::string>& words,
                             const std::vector<std::string>& wholeStatements = {}) override {
        if (!m.IsAttached()) return E_FAIL;
        m.m_lexer->SetKeywords(words, wholeStatements);
        return S_OK;
    }
    HRESULT InsertText(const std::string& text) override {
        if (!m.IsAttached()) return E_FAIL;
        // Fails when the user declines to unlock the program.
        return m.InsertAtCaret(text) ? S_OK : E_FAIL;
    }
    HRESULT ClosePopUp() override {
        if (!m.IsAttached()) return E_FAIL;
        m.ClosePopUp();
        return S_OK;
    }
    HRESULT SetToolBarResourceId(UINT id) override {
        if (!m.IsAttached() || !m.m_frame) return E_FAIL;
        return m.m_frame->SetToolBarResourceId(id) ? S_OK : E_FAIL;
    }
    HRESULT SetStatusText(const std::string& text) override {
        if (!m.IsAttached() || !m.m_frame) return E_FAIL;
        m.m_frame->SetStatusBar(text);
        return S_OK;
    }

private:
    HRESULT Current(std::string& line) {
        // The empty line behind a final line break does not count: "A\r\nB\r\n" has three lines in
        // the widget, but the walk yields two. An empty program therefore ends the walk at
        // GetFirstLine.
        if (m.m_lineIterator > m.LineCount() || (m.m_lineIterator == m.LineCount() && m.LineText(m.m_lineIterator).empty())) {
            m.m_lineIterator = -1;
            return E_FAIL;
        }
        line = m.LineText(m.m_lineIterator);
        return S_OK;
    }
    CoSvcObjEditCtrl& m;
};

// The node's rewrite of one line (indenting, comments): one removal and one
// insertion on the undo stack, the caret to column 0 when it is on that line.
HRESULT CoSvcObjEditCtrl::XProgSubscriberCls::SetTextIntoLine(std::string& text) {
    if (!m.IsAttached() || m.m_lineIterator < 1 || m.m_lineIterator > m.LineCount()) return E_FAIL;
    const int line0 = m.m_lineIterator - 1;
    const long start = m.SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line0));
    // The length includes the line break, as do the lines the walk returns, so the new text has to
    // bring its own break or the next line would be joined on.
    const long end = start + m.SendScintilla(QsciScintillaBase::SCI_LINELENGTH, static_cast<unsigned long>(line0));
    // An unchanged line returns before anything is touched, which keeps empty steps off the undo
    // stack and leaves the caret in place.
    if (m.TextRange(start, end) == text) return S_OK;
    const bool caretHere = m.CaretLine() == m.m_lineIterator;
    // Both are read before the replacement moves them. If a line from 0 to 10 grows to 14
    // characters and the caret stood at 10, the start of the next line, it is set to 10 + 14 - 10
    // = 14, again the start of the next line.
    const long caret = m.Position();
    const bool readOnly = m.isReadOnly();
    // The widget ignores changes while read-only, and a forced refresh can rewrite lines of a
    // locked program. The former state is put back right after the replacement.
    m.QsciScintilla::setReadOnly(false);
    m.SendScintilla(QsciScintillaBase::SCI_SETTARGETRANGE, static_cast<unsigned long>(start), end);
    m.SendScintilla(QsciScintillaBase::SCI_REPLACETARGET, static_cast<uintptr_t>(text.size()), text.c_str());
    m.QsciScintilla::setReadOnly(readOnly);
    if (caretHere) m.SetCaret(m.m_lineIterator, 0);
    // A caret behind the line (at the start of the next line, where Enter
    // left it) stays there: the surface would keep it where the old line
    // began, and the next keys would land before the rewritten line.
    else if (caret >= end) m.SetPosition(caret + static_cast<long>(text.size()) - (end - start));
    m.viewport()->update();
    return S_OK;
}

// ---- construction ----

CoSvcObjEditCtrl::CoSvcObjEditCtrl(CoSvcToolBarCtrl* frame)
    : m_xProgSubscriber(std::make_unique<XProgSubscriberCls>(*this)), m_frame(frame) {
    ObjEditViewkit::Hooks hooks;
    hooks.window = [this] { return static_cast<QWidget*>(this); };
    hooks.query = [this](const GUID& iid, void** out) { return QueryInterfaceIProgSubscriber(iid, out); };
    hooks.setText = [this](const std::string& text) { SetWholeText(text); };
    hooks.helpHitTest = [this](int x, int y) {
        // DoHelpHitTest answers 0xFFFFFFFF when there is no help id; the viewkit side gets 0 for
        // that.
        const DWORD id = DoHelpHitTest(QPoint(x, y));
        return id == 0xFFFFFFFFu ? DWORD(0) : id;
    };
    hooks.tipName = "Program";
    m_xViewkit = std::make_unique<ObjEditViewkit>(std::move(hooks));

    ReadOptions();
    // Lines per wheel notch: the desktop's setting.
    if (QApplication::wheelScrollLines() > 0) m_wheelLines = QApplication::wheelScrollLines();

    m_popupFont = QApplication::font();
    // One point smaller than the application font, but not below 6. This also covers a font sized
    // in pixels, whose point size Qt reports as -1.
    m_popupFont.setPointSizeF(std::max(6.0, m_popupFont.pointSizeF() - 1));

    // Raw bytes of the program's code page: positions count characters.
    setUtf8(false);
    setEolMode(EolWindows);
    setMarginType(1, SymbolMargin);
    setMarginWidth(1, 16);
    // Only these four marks are shown in margin 1. Margins 0 and 2 are closed below, so its 16
    // pixels are the whole left border.
    setMarginMarkerMask(1, (1 << kMarkError) | (1 << kMarkBookmark) | (1 << kMarkWhereAmI) | (1 << kMarkHighlight));
    markerDefine(RoundedBottomLeftCorner, kMarkHighlight);
    markerDefine(Circle, kMarkError);
    markerDefine(Bookmark, kMarkBookmark);
    markerDefine(RightTriangle, kMarkWhereAmI);
    setMarkerBackgroundColor(QColor(255, 0, 0), kMarkError);
    setMarkerForegroundColor(QColor(255, 0, 0), kMarkError);
    setMarkerBackgroundColor(QColor(160, 160, 255), kMarkBookmark);
    setMarkerBackgroundColor(QColor(0, 0, 255), kMarkWhereAmI);
    setMarkerForegroundColor(QColor(0, 0, 255), kMarkWhereAmI);
    setMarkerBackgroundColor(QColor(0, 255, 255), kMarkHighlight);
    setMarkerForegroundColor(QColor(128, 128, 128), kMarkHighlight);
    setMarginWidth(0, 0);
    setMarginWidth(2, 0);
    // Program text in the stored colour set and a fixed-width font.
    m_lexer = new ProgramLexer(this);
    m_lexer->SetBaseFont(QApplication::font().pointSizeF());
    setLexer(m_lexer);
    // Room for the measures of every piece the lexer makes of the longest
    // line a program holds.
    SendScintilla(SCI_SETPOSITIONCACHE, static_cast<unsigned long>(kProgramTextMaxBytes / ProgramLexer::kPieceMin));
    int tab = 4;
    TqlWinRegistry().QuickRead(TqlWinRegistry::kEditorSection, "Tab size", tab);
    // A stored size of 0 or less falls back to 4.
    setTabWidth(tab > 0 ? tab : 4);
    QsciScintilla::setReadOnly(false);
    SendScintilla(SCI_SETSCROLLWIDTH, static_cast<unsigned long>(m_widestLine));
    // The widget sends this when something tries to change read-only text, which catches edits
    // that do not come through the command handlers here.
    connect(this, &QsciScintillaBase::SCN_MODIFYATTEMPTRO, this, &CoSvcObjEditCtrl::OnModifyAttemptReadOnly);
    // Paint, tooltip and cursor events arrive at the viewport, not at the control, so they have to
    // be filtered there.
    viewport()->installEventFilter(this);
    setContextMenuPolicy(Qt::DefaultContextMenu);
}

CoSvcObjEditCtrl::~CoSvcObjEditCtrl() {
    // Set first, so that an action queued by PostToSelf is dropped should it still be delivered
    // during the teardown.
    m_beingDestroyed = TRUE;
    ClosePopUp();
    m_pendingValues = m_pendingComments = 0;
    // The floating edit can outlast this destructor, so it is cut off from the editor before the
    // pointer is dropped.
    if (m_floatingEdit) m_floatingEdit->DetachEditor();
    m_floatingEdit = nullptr;
    // The open walk holds an undo group, and the group counter is shared by the editors; left
    // open, it would stay raised for the others.
    if (m_walkOpen) EndFieldWalk(false);
}

BOOL CoSvcObjEditCtrl::Create(QWidget* parent, const QRect& rect) {
    if (!parent) return FALSE;
    setParent(parent);
    setObjectName("SECEdit");
    setProperty("ctrlId", kEditorId);
    setGeometry(rect);
    setFocusPolicy(Qt::StrongFocus);
    _SetExtraCharsKor3();
    show();
    return TRUE;
}

IProgSubscriber* CoSvcObjEditCtrl::GetSubscriberInterface() { return m_xProgSubscriber.get(); }
IViewkit* CoSvcObjEditCtrl::GetViewkitInterface() { return m_xViewkit.get(); }
BOOL CoSvcObjEditCtrl::IsAttached() const { return m_xViewkit->IsAttached(); }

HRESULT CoSvcObjEditCtrl::QueryInterfaceIProgSubscriber(const GUID& iid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    // Both the subscriber and the viewkit side ask here, so IUnknown gives the same pointer
    // whichever of them was queried, as COM identity requires.
    if (iid == IID_IProgSubscriber || iid == IID_IUnknown) *out = static_cast<IProgSubscriber*>(m_xProgSubscriber.get());
    else if (iid == IID_IViewkit) *out = static_cast<IViewkit*>(m_xViewkit.get());
    return *out ? S_OK : E_NOINTERFACE;
}

void CoSvcObjEditCtrl::ReadOptions() {
    TqlWinRegistry reg;
    auto read = [&reg](const char* name, BOOL& value, BOOL def) {
        int v = def;
        // A value that cannot be read takes the default, and any number other than 0 counts as on.
        value = reg.QuickRead("UserLevel", name, v) ? (v != 0) : def;
    };
    read("EnFloatingEditBoxes", m_options.floatingEditBoxes, 1);
    read("EnInstanceSelectionBoxes", m_options.instanceSelectionBoxes, 1);
    read("EnAutoIndent", m_options.autoIndent, 1);
    read("EnAutoComment", m_options.autoComment, 1);
    read("EnQuestioning", m_options.questioning, 1);
    read("EnShowProgramFunctionsDragTree", m_options.functionsInDragTree, 0);
}

void CoSvcObjEditCtrl::_SetExtraCharsKor3() {
    const char* s = TqlWinRegistry::kEditorSection;
    m_extraWordChars = plat::GetProfileString(s, "Extra word chars", "#$");
    m_terminatorChars = plat::GetProfileString(s, "Terminator chars", ">");
    const std::string dbl = plat::GetProfileString(s, "Extra DblkClick chars", "\\#./*?$");
    // Cleared before filling, so that a second call does not keep characters of an earlier
    // setting.
    m_dblClickChars.fill(0);
    // At most 255 characters of the setting count.
    const size_t n = std::min<size_t>(dbl.size(), 255);
    // The cast matters: as a signed char, a character above 127 would give a negative index.
    for (size_t i = 0; i < n; ++i) m_dblClickChars[static_cast<unsigned char>(dbl[i])] = 1;
}

bool CoSvcObjEditCtrl::IsWordChar(unsigned char c) const {
    return std::isalnum(c) || (c != 0 && m_extraWordChars.find(static_cast<char>(c)) != std::string::npos);
}

// ---- text access ----

long CoSvcObjEditCtrl::Position() const { return SendScintilla(SCI_GETCURRENTPOS); }

void CoSvcObjEditCtrl::SetPosition(long position) {
    // Besides moving the caret, this drops the selection and scrolls the caret into view; several
    // callers rely on the dropped selection.
    SendScintilla(SCI_GOTOPOS, static_cast<unsigned long>(std::max(0L, position)));
}

std::string CoSvcObjEditCtrl::TextRange(long from, long to) const {
    if (to <= from) return {};
    // One byte more than the range, because the widget writes a closing zero, which is cut off
    // again below. An empty or reversed range never gets this far.
    std::string out(static_cast<size_t>(to - from) + 1, '\0');
    SendScintilla(SCI_GETTEXTRANGE, from, to, out.data());
    out.resize(static_cast<size_t>(to - from));
    return out;
}

std::string CoSvcObjEditCtrl::WholeText() const {
    return TextRange(0, SendScintilla(SCI_GETTEXTLENGTH));
}

void CoSvcObjEditCtrl::SetWholeText(const std::string& text) {
    const bool readOnly = isReadOnly();
    // Loading has to work for a locked program too, and the widget would ignore the new text while
    // read-only.
    QsciScintilla::setReadOnly(false);
    // Decides which break a later Enter inserts. "A\nB" selects Unix breaks; a text with any
    // "\r\n", or with no break at all, selects Windows breaks.
    setEolMode(text.find('\n') != std::string::npos && text.find("\r\n") == std::string::npos ? EolUnix : EolWindows);
    SendScintilla(SCI_SETTEXT, text.c_str());
    // The program's own text, not a change of the user's: an undo cannot
    // take it back out of the editor.
    SendScintilla(SCI_EMPTYUNDOBUFFER);
    // Marks the loaded text as unmodified, so NoticeModified stays quiet until something is
    // changed.
    setModified(false);
    QsciScintilla::setReadOnly(readOnly);
}

int CoSvcObjEditCtrl::LineCount() const { return static_cast<int>(SendScintilla(SCI_GETLINECOUNT)); }

std::string CoSvcObjEditCtrl::LineText(int line) const {
    // Lines count from 1, and one out of range reads as empty. The text returned includes the line
    // break, which callers strip with TrimLineBreak when they need columns.
    if (line < 1 || line > LineCount()) return {};
    const long start = SendScintilla(SCI_POSITIONFROMLINE, static_cast<unsigned long>(line - 1));
    return TextRange(start, start + SendScintilla(SCI_LINELENGTH, static_cast<unsigned long>(line - 1)));
}

int CoSvcObjEditCtrl::CaretLine() const {
    return static_cast<int>(SendScintilla(SCI_LINEFROMPOSITION, static_cast<unsigned long>(Position()))) + 1;
}

int CoSvcObjEditCtrl::CaretColumn() const {
    const long pos = Position();
    const long line0 = SendScintilla(SCI_LINEFROMPOSITION, static_cast<unsigned long>(pos));
    return static_cast<int>(pos - SendScintilla(SCI_POSITIONFROMLINE, static_cast<unsigned long>(line0)));
}

void CoSvcObjEditCtrl::SetCaret(int line, int column) {
    line = std::clamp(line, 1, LineCount());
    const long start = SendScintilla(SCI_POSITIONFROMLINE, static_cast<unsigned long>(line - 1));
    const long end = SendScintilla(SCI_GETLINEENDPOSITION, static_cast<unsigned long>(line - 1));
    SetPosition(std::min(start + std::max(0, column), end));
}

std::string CoSvcObjEditCtrl::SelectedText() const {
    const long a = SendScintilla(SCI_GETSELECTIONSTART), b = SendScintilla(SCI_GETSELECTIONEND);
    return TextRange(a, b);
}

void CoSvcObjEditCtrl::ClearSelection() { SendScintilla(SCI_SETEMPTYSELECTION, static_cast<unsigned long>(Position())); }

void CoSvcObjEditCtrl::ReplaceSelection(const std::string& text) {
    // Writes even into a read-only editor and puts the state back. It neither asks GuardEdit nor
    // tells the publisher, so both are up to the caller.
    const bool readOnly = isReadOnly();
    QsciScintilla::setReadOnly(false);
    SendScintilla(SCI_REPLACESEL, text.c_str());
    QsciScintilla::setReadOnly(readOnly);
}

bool CoSvcObjEditCtrl::SelectNextChar() {
    const long pos = Position();
    // At the end of the text there is no later position, and the false result tells that nothing
    // was selected.
    const long next = SendScintilla(SCI_POSITIONAFTER, static_cast<unsigned long>(pos));
    if (next <= pos) return false;
    SendScintilla(SCI_SETSEL, static_cast<unsigned long>(pos), next);
    return true;
}

void CoSvcObjEditCtrl::PostToSelf(std::function<void()> action) {
    QPointer<CoSvcObjEditCtrl> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, action = std::move(action)] {
            // Checked when the action runs, not when it is queued: the control may be gone by
            // then, or PrepareToDestroyWindow may have announced its end.
            if (self && !self->m_beingDestroyed) action();
        },
        Qt::QueuedConnection);
}

// ---- publisher answers ----

BOOL CoSvcObjEditCtrl::IsOnline() const {
    // This and the next two answers are TRUE only on S_OK with a set value. Without a publisher,
    // or when the call fails, a program therefore counts as offline, unlocked and parsed.
    BOOL v = 0;
    return m_publisher && m_publisher->IsOnline(&v) == S_OK && v ? TRUE : FALSE;
}

BOOL CoSvcObjEditCtrl::IsPrgLocked() const {
    BOOL v = 0;
    return m_publisher && m_publisher->IsPrgLocked(&v) == S_OK && v ? TRUE : FALSE;
}

BOOL CoSvcObjEditCtrl::IsParserDisabled() const {
    BOOL v = 0;
    return m_publisher && m_publisher->IsParserDisabled(&v) == S_OK && v ? TRUE : FALSE;
}

int CoSvcObjEditCtrl::GetToolBarEnableMask() const {
    int mask = 0;
    if (!m_publisher || m_publisher->GetToolBarEnableMask(&mask) != S_OK) return 0;
    return mask;
}

BOOL CoSvcObjEditCtrl::Notify(UINT id, UINT code) { return m_publisher && m_publisher->Notify(id, code) == S_OK; }

// ---- refresh and marks ----

// Only a balanced open or close reaches the editing surface, which nests its own groups.
void CoSvcObjEditCtrl::_SetUndoGroup(bool open) {
    g_undoGroups += open ? 1 : -1;
    if (g_undoGroups < 0) return;
    SendScintilla(open ? SCI_BEGINUNDOACTION : SCI_ENDUNDOACTION);
}
int CoSvcObjEditCtrl::UndoGroupDepth() { return g_undoGroups; }

BOOL CoSvcObjEditCtrl::Parse() {
    if (!m_publisher) return FALSE;
    int state = 0;
    m_publisher->GetParseState(&state);
    // The node's rewrites of lines are one undo step.
    _SetUndoGroup(true);
    // The publisher may call SetTextIntoLine from inside this call, so text, line lengths and
    // caret can differ afterwards.
    const HRESULT hr = m_publisher->ParseProgram(m_options.autoIndent, m_options.autoComment);
    _SetUndoGroup(false);
    return hr == S_OK;
}

void CoSvcObjEditCtrl::RefreshAll(BOOL force) {
    // A locked program is not parsed and keeps its error marks, unless the refresh is forced.
    const bool check = force || !IsPrgLocked();
    // Old marks go before the parse and new ones are fetched after it, once the publisher has the
    // new errors. The clearing pass also measures m_widestLine, used just below.
    if (check) {
        _ClearAllErrormarkset();
        Parse();
    }
    // A rough width of 8 pixels per character: a longest line of 100 gives 800. The minimum of 1
    // is for an empty text, as the widget needs a positive width.
    SendScintilla(SCI_SETSCROLLWIDTH, static_cast<unsigned long>(std::max(1, m_widestLine * 8)));
    if (check) OnErrormarkset();
    UpdateLineMarks();
    viewport()->update();
}

void CoSvcObjEditCtrl::SetMarker(int line0, Marker marker, bool on) {
    // The widget stacks equal marks on a line and deletes one copy at a time, so a mark is added
    // only where it is absent; otherwise one delete would not remove it.
    const bool has = (markersAtLine(line0) >> marker) & 1u;
    if (on && !has) markerAdd(line0, marker);
    else if (!on && has) markerDelete(line0, marker);
}

bool CoSvcObjEditCtrl::HasErrorMark(int line) const { return (markersAtLine(line - 1) >> kMarkError) & 1u; }
bool CoSvcObjEditCtrl::HasBookmark(int line) const { return (markersAtLine(line - 1) >> kMarkBookmark) & 1u; }

int CoSvcObjEditCtrl::BookmarkCount() const {
    int n = 0;
    for (int line0 = markerFindNext(0, 1u << kMarkBookmark); line0 >= 0;
         line0 = markerFindNext(line0 + 1, 1u << kMarkBookmark))
        ++n;
    return n;
}

void CoSvcObjEditCtrl::_ClearAllErrormarkset() {
    int widest = 0;
    const int lines = LineCount();
    for (int line0 = 0; line0 < lines; ++line0) {
        const unsigned marks = markersAtLine(line0);
        if (marks & (1u << kMarkError)) {
            markerDelete(line0, kMarkError);
            // OnErrormarkset sets error and bookmark together, so they go together here. A
            // bookmark on a line without an error stays.
            if (marks & (1u << kMarkBookmark)) markerDelete(line0, kMarkBookmark);
        }
        const int length = static_cast<int>(SendScintilla(SCI_LINELENGTH, static_cast<unsigned long>(line0)));
        widest = std::max(widest, length);
    }
    m_widestLine = widest;
}

void CoSvcObjEditCtrl::OnErrormarkset() {
    if (!m_publisher) return;
    const int lines = LineCount();
    HRESULT last = E_FAIL;
    int n = 1;
    for (; n <= lines; ++n) {
        BOOL error = 0;
        last = m_publisher->GetLineError(n, &error);
        // A line the parser does not know counts as free of errors. Any other failure ends the
        // pass and leaves the marks of the remaining lines as they are.
        if (last == E_PROG_NO_LINE) error = 0;
        else if (last != S_OK) return;
        const unsigned marks = markersAtLine(n - 1);
        const bool hasError = marks & (1u << kMarkError);
        if (error && !hasError) {
            markerAdd(n - 1, kMarkError);
            if (!(marks & (1u << kMarkBookmark))) markerAdd(n - 1, kMarkBookmark);
        } else if (!error && hasError) {
            markerDelete(n - 1, kMarkError);
            if (marks & (1u << kMarkBookmark)) markerDelete(n - 1, kMarkBookmark);
        }
    }
    // Lines past the end are asked for only when the parser knew the last line of the text.
    if (last != S_OK || lines < 1) return;
    // The parser read lines beyond the text: their errors go on the last line.
    for (;; ++n) {
        BOOL error = 0;
        if (m_publisher->GetLineError(n, &error) != S_OK) break;
        if (!error) continue;
        SetMarker(lines - 1, kMarkError, true);
        SetMarker(lines - 1, kMarkBookmark, true);
        m_publisher->SetLineError(lines, n);
    }
}

void CoSvcObjEditCtrl::UpdateLineMarks() {
    if (!m_publisher) return;
    // Only the lines on screen are asked for, since this runs with each paint of the viewport. The
    // extra 1 below takes in a line cut off at the bottom.
    const int first = firstVisibleLine();
    const int last = std::min(LineCount(), first + static_cast<int>(SendScintilla(SCI_LINESONSCREEN)) + 1);
    for (int line0 = first; line0 < last; ++line0) {
        int marks = 0;
        if (m_publisher->GetWhereAmILine(line0 + 1, &marks) != S_OK) marks = 0;
        // Bit 0 of the answer is the position mark and bit 1 the highlight. SetMarker touches only
        // marks that differ, so the repaint caused by a change finds nothing more to change.
        SetMarker(line0, kMarkWhereAmI, marks & 1);
        SetMarker(line0, kMarkHighlight, marks & 2);
    }
}

// Setting the red dot raises another cursor change, which comes back through this filter. The test
// for a bitmap shape ends that loop, so the red dot cursor has to be made from a bitmap.
bool CoSvcObjEditCtrl::eventFilter(QObject* watched, QEvent* event) {
    // The marks the publisher gives per line are asked as the lines are drawn.
    if (watched == viewport() && event->type() == QEvent::Paint) UpdateLineMarks();
    // A line the parser marked tells its error in words where the mouse
    // rests on it (its red dot or its text).
    if (watched == viewport() && event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const std::string text = LineErrorText(_LineNumberAtCaret(help->pos()));
        if (text.empty()) QToolTip::hideText();
        else QToolTip::showText(help->globalPos(), QString::fromStdString(text), viewport());
        // Consumed with or without a text, so the widget does not handle the tooltip event itself.
        return true;
    }
    // The editing surface sets its own cursors as the mouse moves: in the
    // help-edit mode the red dot stays.
    if (watched == viewport() && event->type() == QEvent::CursorChange && m_redDotShown && m_redDotCursor &&
        viewport()->cursor().shape() != Qt::BitmapCursor)
        viewport()->setCursor(*m_redDotCursor);
    return QsciScintilla::eventFilter(watched, event);
}

// ---- the online-edit guard and the modified notice ----

BOOL CoSvcObjEditCtrl::GuardEdit() {
    if (!IsPrgLocked()) return TRUE;
    // The message box runs its own event loop, so another edit can arrive while the question is
    // open. It is refused instead of asking a second time.
    if (m_guardAsking) return FALSE;
    m_guardAsking = true;
    const int answer = plat::MessageBox(kGuardQuestion, {}, MB_YESNO | MB_ICONWARNING, 0, this);
    BOOL ok = FALSE;
    if (answer == IDYES) {
        Notify(kToolBarId, kLockCommand);
        // Whether the unlocking worked is judged by the lock state itself, not by what Notify
        // returned.
        if (IsPrgLocked()) plat::MessageBox(kStillLocked, {}, MB_OK | MB_ICONERROR, 0, this);
        else ok = TRUE;
    }
    m_guardAsking = false;
    setFocus();
    // Lifted only after a real unlock. The early return for an unlocked program does not touch the
    // flag, so callers clear it themselves or run SyncReadOnly beforehand.
    if (ok) QsciScintilla::setReadOnly(false);
    return ok;
}

void CoSvcObjEditCtrl::SyncReadOnly() {
    // The lock belongs to the publisher and can change between two events, so the key, mouse and
    // input-method handlers bring the widget's flag in line before anything else.
    const bool locked = IsPrgLocked();
    if (isReadOnly() != locked) QsciScintilla::setReadOnly(locked);
}

// A change the editing surface makes on its own (a key of its own binding,
// an internal drag) to the locked program: the guard decides, and when it
// unlocks the program the change goes ahead.
void CoSvcObjEditCtrl::OnModifyAttemptReadOnly() {
    if (!IsPrgLocked()) {
        // The flag was left over from an earlier lock; with it cleared inside the notification,
        // the pending change goes through without a question.
        QsciScintilla::setReadOnly(false);
        return;
    }
    GuardEdit();
}

void CoSvcObjEditCtrl::NoticeModified() {
    // Modified is measured against the text SetWholeText last loaded, so the publisher is told
    // again on each call while the text differs.
    if (m_publisher && isModified()) m_publisher->SetModified();
}

// ---- character input and the editing commands ----

void CoSvcObjEditCtrl::OnChar(char ch) {
    const unsigned char c = static_cast<unsigned char>(ch);
    // Reports a change made by an earlier path before this character is handled.
    NoticeModified();
    ClosePopUp();
    if (m_frame) m_frame->SetbEditHelpEnabled(FALSE);
    // While a floating edit is open, printable characters, Tab and Enter go to it, and the program
    // text stays as it is, so no guard is needed. c is unsigned, so characters above 127 count as
    // printable.
    if (m_floatingEdit && (c > 31 || c == 9 || c == 10 || c == 13)) {
        m_floatingEdit->AddText(std::string(1, ch));
        return;
    }
    // Enter and Tab change the text as any character does.
    if ((c > 31 || c == 9 || c == 10 || c == 13) && !GuardEdit()) return;
    if (c == 10 || c == 13) {
        // GuardEdit returns early for an unlocked program without clearing the flag, hence the
        // same line in each branch.
        QsciScintilla::setReadOnly(false);
        SendScintilla(SCI_NEWLINE);
    } else if (c == 9) {
        QsciScintilla::setReadOnly(false);
        SendScintilla(SCI_TAB);
    } else if (c > 31) {
        const char text[2] = {ch, 0};
        QsciScintilla::setReadOnly(false);
        SendScintilla(SCI_REPLACESEL, text);
    }
    // The change is told at once, so a one-character edit is never lost.
    NoticeModified();
    // A finished line is parsed straight away, unless the program is locked.
    if (c == 10 || c == 13) RefreshAll(FALSE);
    else if (ch == '?') {
        // The question mark is already in the text when the dialog opens.
        int q = 0;
        if (TqlWinRegistry().QuickRead("UserLevel", "EnQuestioning", q) && q) _PrgObjEditDataDlg('?');
    }
}

void CoSvcObjEditCtrl::OnEditCut() {
    if (!GuardEdit()) return;
    cut();
    NoticeModified();
}

void CoSvcObjEditCtrl::OnEditClear() {
    if (!GuardEdit()) return;
    // Deletes the selection or, without one, the character after the caret.
    SendScintilla(SCI_CLEAR);
    NoticeModified();
}

void CoSvcObjEditCtrl::OnEditBackspace() {
    if (!GuardEdit()) return;
    SendScintilla(SCI_DELETEBACK);
    NoticeModified();
}

// The editing surface offers no undo or redo while read-only; the guard
// decides whether they may run, so they are asked as if it were writable.
bool CoSvcObjEditCtrl::AskWritable(bool (QsciScintilla::*available)() const) const {
    auto* self = const_cast<CoSvcObjEditCtrl*>(this);
    const bool readOnly = isReadOnly();
    self->QsciScintilla::setReadOnly(false);
    const bool can = (this->*available)();
    // The flag is put back before returning, so for the caller the question changes nothing.
    self->QsciScintilla::setReadOnly(readOnly);
    return can;
}

bool CoSvcObjEditCtrl::CanUndo() const { return AskWritable(&QsciScintilla::isUndoAvailable); }
bool CoSvcObjEditCtrl::CanRedo() const { return AskWritable(&QsciScintilla::isRedoAvailable); }

void CoSvcObjEditCtrl::OnEditUndo() {
    // Availability is checked before the guard, so with nothing to undo the user is not asked to
    // unlock the program. Redo keeps the same order.
    if (!CanUndo() || !GuardEdit()) return;
    undo();
    NoticeModified();
}

void CoSvcObjEditCtrl::OnEditRedo() {
    if (!CanRedo() || !GuardEdit()) return;
    redo();
    NoticeModified();
}

void CoSvcObjEditCtrl::OnEditUp() {
    // Moving to another line is a point at which the text is parsed again, as after Enter.
    SendScintilla(SCI_LINEUP);
    RefreshAll(FALSE);
}

void CoSvcObjEditCtrl::OnEditDown() {
    SendScintilla(SCI_LINEDOWN);
    RefreshAll(FALSE);
}

std::string CoSvcObjEditCtrl::ReadClipboardText() const {
    const QClipboard* cb = QApplication::clipboard();
    const QMimeData* data = cb ? cb->mimeData() : nullptr;
    if (!data || !data->hasText()) return {};
    return plat::FromQString(data->text());
}

void CoSvcObjEditCtrl::keyPressEvent(QKeyEvent* event) {
    SyncReadOnly();
    // The edit shortcuts are taken before the widget sees them, because its own bindings would
    // bypass GuardEdit and the floating edit.
    if (event->matches(QKeySequence::Paste)) return OnEditPaste();
    if (event->matches(QKeySequence::Cut)) return OnEditCut();
    if (event->matches(QKeySequence::Undo)) return OnEditUndo();
    if (event->matches(QKeySequence::Redo)) return OnEditRedo();
    if (event->matches(QKeySequence::HelpContents)) {
        OnCommandHelp();
        return;
    }
    // With the keypad flag removed, Enter, the arrows and the digits of the keypad act like the
    // main keys.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if (mods == Qt::NoModifier) {
        switch (event->key()) {
            case Qt::Key_Backspace: return OnEditBackspace();
            case Qt::Key_Delete: return OnEditClear();
            case Qt::Key_Up: return OnEditUp();
            case Qt::Key_Down: return OnEditDown();
            case Qt::Key_Return:
            case Qt::Key_Enter: return OnChar('\r');
            case Qt::Key_Tab: return OnChar('\t');
            default: break;
        }
    }
    // Only a single printable character with at most Shift counts as typing; combinations with
    // Ctrl or Alt go on to the widget.
    const QString text = event->text();
    if ((mods & ~Qt::ShiftModifier) == Qt::NoModifier && text.size() == 1 && text[0].unicode() > 31 &&
        text[0].unicode() != 127) {
        const std::string ch = plat::FromQString(text);
        // A character that does not fit one byte after the conversion is left to the widget's own
        // handling.
        if (ch.size() == 1) return OnChar(ch[0]);
    }
    QsciScintilla::keyPressEvent(event);
    NoticeModified();
}

// A middle-button paste or an input method can change the text too: the
// read-only state of a locked program makes them ask first.
void CoSvcObjEditCtrl::mousePressEvent(QMouseEvent* event) {
    SyncReadOnly();
    QsciScintilla::mousePressEvent(event);
}

void CoSvcObjEditCtrl::inputMethodEvent(QInputMethodEvent* event) {
    SyncReadOnly();
    QsciScintilla::inputMethodEvent(event);
    NoticeModified();
}

void CoSvcObjEditCtrl::wheelEvent(QWheelEvent* event) {
    const int delta = event->angleDelta().y();
    if (delta != 0) {
        const int first = firstVisibleLine();
        setFirstVisibleLine(std::max(0, first + (delta < 0 ? m_wheelLines : -m_wheelLines)));
    }
    event->accept();
}

// ---- paste and drop ----

void CoSvcObjEditCtrl::PlaceLineItem(bool dropped) {
    // A line item begins with its own line break, so the caret has to stand at the end of a line's
    // text for the item to become the next line. InsertWithFields calls this with read-only lifted
    // and the undo group open, because the blank-line cases below delete text.
    const int line = CaretLine();
    const std::string text = TrimLineBreak(LineText(line));
    const bool blank = std::all_of(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\t'; });
    if (!blank) {
        SetCaret(line, static_cast<int>(text.size()));
        return;
    }
    // Pasted into a blank first line, the item's leading break leaves that blank line above it.
    if (line == 1 && !dropped) {
        SetCaret(1, 0);
        return;
    }
    if (line == 1) {
        // A blank first line is joined with the second, so the item lands after it.
        if (LineCount() < 2) return;
        const long next = SendScintilla(SCI_POSITIONFROMLINE, 1UL);
        SendScintilla(SCI_SETTARGETRANGE, static_cast<unsigned long>(0), next);
        SendScintilla(SCI_REPLACETARGET, static_cast<uintptr_t>(0), "");
        SetCaret(1, static_cast<int>(TrimLineBreak(LineText(1)).size()));
        return;
    }
    // The blank line is joined onto the line above; the item goes after that line.
    const long prevEnd = SendScintilla(SCI_GETLINEENDPOSITION, static_cast<unsigned long>(line - 2));
    const long thisEnd = SendScintilla(SCI_GETLINEENDPOSITION, static_cast<unsigned long>(line - 1));
    SendScintilla(SCI_SETTARGETRANGE, static_cast<unsigned long>(prevEnd), thisEnd);
    SendScintilla(SCI_REPLACETARGET, static_cast<uintptr_t>(0), "");
    SetPosition(prevEnd);
}

void CoSvcObjEditCtrl::OnEditPaste() {
    const std::string text = ReadClipboardText();
    // The floating edit takes the text without the guard, since the program itself is not changed
    // here.
    if (m_floatingEdit) {
        m_floatingEdit->AddText(text);
        return;
    }
    if (!GuardEdit()) return;
    InsertWithFields(text, false);
    NoticeModified();
}

// A pasted or dropped text: one undo group, which the field walk over the
// inserted text closes.
void CoSvcObjEditCtrl::InsertWithFields(const std::string& text, bool dropped) {
    // Callers have passed GuardEdit by now, or the question would appear in the middle of an open
    // undo group.
    QsciScintilla::setReadOnly(false);
    _SetUndoGroup(true);
    m_walkOpen = true;
    if (IsLineItem(text)) PlaceLineItem(dropped);
    // Taken after PlaceLineItem has moved the caret and before the text goes in, so these mark
    // where the inserted text begins.
    m_fieldLine = CaretLine();
    m_fieldColumn = CaretColumn();
    SendScintilla(SCI_REPLACESEL, text.c_str());
    StartFieldWalk(text);
}

void CoSvcObjEditCtrl::DoDropPaste(std::string text) {
    // Dragged I/O lines name their instance with '#': in program text it is a '$' field.
    for (const char* from : {"DriveInput.#", "ModuleInput.#", "DriveOutput.#", "ModuleOutput.#"}) {
        // Only a text that is exactly one of these names is changed, in any letter case:
        // "driveinput.#" becomes "DriveInput.$", while "DriveInput.#1" stays as it is.
        const std::string f(from);
        if (text.size() == f.size() &&
            std::equal(text.begin(), text.end(), f.begin(), [](char a, char b) { return std::tolower(a) == std::tolower(b); }))
            text = f.substr(0, f.size() - 1) + "$";
    }
    if (m_floatingEdit) {
        m_floatingEdit->AddText(text);
        return;
    }
    InsertWithFields(text, true);
}

void CoSvcObjEditCtrl::_MoveCaretToLastData(const QPoint& clientPoint) {
    // 0 means the point is on no line of the text.
    const int line = _LineNumberAtCaret(clientPoint);
    if (line == 0 || clientPoint.y() < 0) {
        // Below the last line: the drop lands on a new last line.
        SetPosition(SendScintilla(SCI_GETTEXTLENGTH));
        SendScintilla(SCI_NEWLINE);
        return;
    }
    const long pos = SendScintilla(SCI_POSITIONFROMPOINT, static_cast<unsigned long>(std::max(0, clientPoint.x())),
                                   static_cast<long>(clientPoint.y()));
    const long line0 = SendScintilla(SCI_LINEFROMPOSITION, static_cast<unsigned long>(pos));
    // The widget's nearest position can fall on a different line than the row rule of
    // _LineNumberAtCaret. The row rule wins, and the caret goes to the start of its line.
    SetPosition(line0 == line - 1 ? pos : SendScintilla(SCI_POSITIONFROMLINE, static_cast<unsigned long>(line - 1)));
}

void CoSvcObjEditCtrl::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasText()) event->acceptProposedAction();
    else event->ignore();
}

void CoSvcObjEditCtrl::dragMoveEvent(QDragMoveEvent* event) {
    if (event->mimeData()->hasText()) event->acceptProposedAction();
    else event->ignore();
}

void CoSvcObjEditCtrl::dropEvent(QDropEvent* event) {
    if (!event->mimeData()->hasText()) {
        event->ignore();
        return;
    }
    // The text is copied in: a drag inside the editor leaves its source.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    OnDrop(plat::FromQString(event->mimeData()->text()), viewport()->mapFrom(this, event->position().toPoint()));
}

BOOL CoSvcObjEditCtrl::InsertAtCaret(const std::string& text) {
    if (!m_floatingEdit) {
        // Asked only when the program text itself will change; an open floating edit takes the
        // text instead.
        if (!GuardEdit()) return FALSE;
        QsciScintilla::setReadOnly(false);
    }
    DoDropPaste(text);
    NoticeModified();
    // Tested again after the insertion: while a floating edit is open the text is not parsed.
    if (!m_floatingEdit) RefreshAll(FALSE);
    return TRUE;
}

BOOL CoSvcObjEditCtrl::OnDrop(const std::string& text, const QPoint& clientPoint) {
    if (!m_floatingEdit) {
        if (!GuardEdit()) return FALSE;
        QsciScintilla::setReadOnly(false);
        // Comes after the guard because it can append a line, which already changes the program.
        // Apart from this step, the drop runs like InsertAtCaret.
        _MoveCaretToLastData(clientPoint);
    }
    DoDropPaste(text);
    NoticeModified();
    if (!m_floatingEdit) RefreshAll(FALSE);
    return TRUE;
}

// ---- pop-ups, help-edit mode and help ----

std::string CoSvcObjEditCtrl::LineErrorText(int line) const {
    BOOL error = 0;
    if (line < 1 || !m_publisher || m_publisher->GetLineError(line, &error) != S_OK || !error) return {};
    std::string message;
    if (m_publisher->GetLineErrorText(line, message) != S_OK || message.empty()) message = "error";
    return "Line " + std::to_string(line) + ": " + message;
}

int CoSvcObjEditCtrl::_LineNumberAtCaret(const QPoint& p) const {
    // The minimum of 1 keeps the division below valid if the widget reports no height.
    const int height = std::max(1, textHeight(0));
    int row = p.y() / height;
    if ((row + 1) * height > viewport()->height() && row > 0) --row;
    const int line = firstVisibleLine() + row + 1;
    return line >= 1 && line <= LineCount() ? line : 0;
}

QPoint CoSvcObjEditCtrl::_GetCaretPosFromLineCol(int columnOffset, int rowOffset) const {
    const long pos = Position();
    // Column offsets count in widths of the digit 1 in the default style, which fits a fixed-width
    // font.
    const int charWidth = static_cast<int>(SendScintilla(SCI_TEXTWIDTH, static_cast<uintptr_t>(STYLE_DEFAULT), "1"));
    int x = static_cast<int>(SendScintilla(SCI_POINTXFROMPOSITION, 0UL, pos)) + columnOffset * charWidth;
    const int left = marginWidth(0) + marginWidth(1) + marginWidth(2);
    // A caret scrolled behind the left margins gives x = -10, outside the viewport.
    if (x < left) x = -10;
    const int y = static_cast<int>(SendScintilla(SCI_POINTYFROMPOSITION, 0UL, pos)) + rowOffset * textHeight(0);
    return QPoint(x, y);
}

CpopupWnd* CoSvcObjEditCtrl::PopUp() const { return m_popup.data(); }

void CoSvcObjEditCtrl::ClosePopUp() {
    if (m_popup) m_popup->close();
    m_popup = nullptr;
}

BOOL CoSvcObjEditCtrl::PopUpMessage(const QPoint& clientPoint, BOOL show) {
    ClosePopUp();
    if (!show) return FALSE;
    const int line = _LineNumberAtCaret(clientPoint);
    if (line == 0) return FALSE;
    std::string text;
    QColor background(255, 255, 0);
    BOOL error = 0;
    if (m_publisher && m_publisher->GetLineError(line, &error) == S_OK && error) {
        text = "Internal error: missing error message.";
        std::string message;
        if (m_publisher->GetLineErrorText(line, message) == S_OK || !message.empty()) text = message;
        background = QColor(255, 175, 175);
    } else {
        // The word is taken at the caret, not at the given point; mouseReleaseEvent calls this
        // after the click has placed the caret there. The selection serves only to read the word
        // and is dropped again.
        _SelectWordKor3(TRUE);
        const std::string word = SelectedText();
        ClearSelection();
        if (m_publisher) m_publisher->GetWordTip(word, text);
        // Without a tip for the word, the pop-up shows the line number.
        if (text.empty()) text = "Line Number: " + std::to_string(line);
    }
    auto* popup = new CpopupWnd(this);
    popup->SetText(text);
    popup->SetFont(m_popupFont);
    popup->SetBackground(background);
    if (!popup->ShowAt(mapToGlobal(clientPoint))) {
        // A pop-up that could not be shown is deleted here, since m_popup, through which
        // ClosePopUp finds it, has not been set yet.
        delete popup;
        return FALSE;
    }
    m_popup = popup;
    return TRUE;
}

void CoSvcObjEditCtrl::mouseReleaseEvent(QMouseEvent* event) {
    // The widget goes first, so the caret is final before the refresh and the pop-up use it.
    // Outside the help-edit mode PopUpMessage only closes an old pop-up.
    QsciScintilla::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton) return;
    ClosePopUp();
    RefreshAll(FALSE);
    PopUpMessage(viewport()->mapFrom(this, event->position().toPoint()),
                 m_frame && m_frame->GetbEditHelpEnabled());
}

void CoSvcObjEditCtrl::mouseDoubleClickEvent(QMouseEvent* event) {
    QsciScintilla::mouseDoubleClickEvent(event);
    // Replaces the widget's own double-click selection with this editor's word rule.
    _SelectWordKor3(TRUE);
}

void CoSvcObjEditCtrl::SetRedDotCursor(const QCursor& cursor) { m_redDotCursor = cursor; }

void CoSvcObjEditCtrl::SetRedDotCursor() {
    const bool on = m_frame && m_frame->GetbEditHelpEnabled();
    if (on && m_redDotCursor) {
        // The old cursor is saved only on the way into the mode; a repeated call would otherwise
        // save the red dot as the cursor to go back to.
        if (!m_redDotShown) m_savedCursor = viewport()->cursor();
        viewport()->setCursor(*m_redDotCursor);
        m_redDotShown = true;
    } else if (!on && m_redDotShown) {
        if (m_savedCursor) viewport()->setCursor(*m_savedCursor);
        else viewport()->unsetCursor();
        m_redDotShown = false;
    }
}

BOOL CoSvcObjEditCtrl::PrepareToDestroyWindow() {
    // From here on, actions queued with PostToSelf are dropped when their turn comes.
    m_beingDestroyed = TRUE;
    return TRUE;
}

DWORD CoSvcObjEditCtrl::DoHelpHitTest(const QPoint& screenPoint) {
    const QPoint p = viewport()->mapFromGlobal(screenPoint);
    const long pos = SendScintilla(SCI_POSITIONFROMPOINT, static_cast<unsigned long>(std::max(0, p.x())),
                                   static_cast<long>(std::max(0, p.y())));
    // The word rule works from the caret, so the caret is moved to the point first, and it stays
    // there afterwards.
    SetPosition(pos);
    _SelectWordKor3(FALSE);
    const std::string word = SelectedText();
    ClearSelection();
    int id = -1;
    if (!m_publisher || m_publisher->GetHelpId(word, &id) != S_OK) return 0xFFFFFFFFu;
    return static_cast<DWORD>(id);
}

BOOL CoSvcObjEditCtrl::OnCommandHelp() {
    const long pos = Position();
    _SelectWordKor3(FALSE);
    const std::string word = SelectedText();
    // Puts the caret back and drops the selection made to read the word.
    SetPosition(pos);
    int id = -1;
    // Used when there is no publisher or it has no id for the word.
    DWORD helpId = kDefaultHelpId;
    if (m_publisher && m_publisher->GetHelpId(word, &id) == S_OK) helpId = static_cast<DWORD>(id);
    tqlTraceDlg::PostMsgWithFilter(TRACE_HELP_IDS, "[CoSvcObjEditCtrl::OnCommandHelp] Calculated HelpID= 0x%08x",
                                   static_cast<unsigned>(helpId));
    SetHelpFile(this);
    CWinApp* app = CWinApp::Get();
    // Without an application object or main window nothing is sent, and the command still counts
    // as handled.
    if (const HWND main = app ? app->GetMainHwnd() : nullptr) ::SendMessage(main, kCommandHelp, helpId, helpId);
    return TRUE;
}

// ---- the word rule ----

void CoSvcObjEditCtrl::_SelectWordKor3(BOOL redraw) {
    ClearSelection();
    const int line = CaretLine();
    const std::string text = TrimLineBreak(LineText(line));
    const int at = CaretColumn();
    // An empty line, or a caret behind the last character, selects nothing.
    if (text.empty() || at >= static_cast<int>(text.size())) return;
    auto uc = [&text](int i) { return static_cast<unsigned char>(text[static_cast<size_t>(i)]); };
    const unsigned char c = uc(at);
    // A word has to begin from a word character, '_' or '?'. The double-click characters only
    // extend a word, so with the default settings a caret on '.' selects nothing.
    if (!IsWordChar(c) && c != '_' && c != '?') return;
    auto inWord = [this](unsigned char ch) { return IsWordChar(ch) || ch == '_' || IsDoubleClickChar(ch); };
    // With the default settings and the caret in "Pos" of "A>Drive.Pos", the search runs back over
    // '.', a double-click character, and stops behind '>', which selects "Drive.Pos". Terminators
    // end only this backward search; the forward one below stops at the first character outside
    // the word.
    int start = at;
    while (start > 0 && m_terminatorChars.find(static_cast<char>(uc(start - 1))) == std::string::npos &&
           inWord(uc(start - 1)))
        --start;
    int end = start;
    while (end < static_cast<int>(text.size()) && inWord(uc(end))) ++end;
    // Columns become text positions by adding the start of the line, as the widget selects by
    // position.
    const long base = SendScintilla(SCI_POSITIONFROMLINE, static_cast<unsigned long>(line - 1));
    SendScintilla(SCI_SETSEL, static_cast<unsigned long>(base + start), base + end);
    if (redraw) viewport()->update();
}

bool CoSvcObjEditCtrl::ApplyColours() { return m_lexer->SetColours(ProgramLexer::ReadColours()); }

void CoSvcObjEditCtrl::focusInEvent(QFocusEvent* event) {
    // The colour set may have changed in the settings since the editor last showed it.
    ApplyColours();
    QsciScintilla::focusInEvent(event);
}

bool CoSvcObjEditCtrl::event(QEvent* event) {
    // Tab belongs to the text, not to the focus chain.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab && key->modifiers() == Qt::NoModifier) {
            keyPressEvent(key);
            return true;
        }
    }
    return QsciScintilla::event(event);
}
