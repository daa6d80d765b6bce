// The program editor's typing assistants: the walk over the fields of a
// pasted or dropped text, the floating edit box over a field's placeholder,
// the question-mark assistant and the instance choice.
#include "corelib/TqlWinRegistry.h"
#include "viewkit/editors/CoSvcObjEditCtrl.h"

#include <algorithm>
#include "viewkit/editors/CoSvcToolBarCtrl.h"
#include "viewkit/editors/PrgFloatingEdit.h"
#include "viewkit/editors/PrgObjEditDataDlg.h"

#include <Qsci/qsciscintillabase.h>

namespace {
// Limit on the characters one walk step may read. In OnProcessFloatingEdit the search for a marker
// and the scan to a comment's end share the one count, so a missing marker or an unclosed comment
// ends the walk instead of reading on through a long program.
constexpr int kWalkStepLimit = 1000;
constexpr int kMarkerSearchLimit = 256;
constexpr const char* kMotorAxis = "MotorAxis.";
}  // namespace

void CoSvcObjEditCtrl::StartFieldWalk(const std::string& inserted) {
    m_pendingValues = m_pendingComments = 0;
    if (m_options.floatingEditBoxes || m_options.instanceSelectionBoxes) {
        for (size_t i = 0; i < inserted.size(); ++i) {
            if (inserted[i] == '#' || inserted[i] == '$') ++m_pendingValues;
            else if (i > 0 && inserted[i] == '*' && inserted[i - 1] == '/') ++m_pendingComments;
        }
    }
    PostProcessFloatingEdit();
}

void CoSvcObjEditCtrl::PostProcessFloatingEdit() {
    PostToSelf([this] { OnProcessFloatingEdit(); });
}

PrgFloatingEdit* CoSvcObjEditCtrl::FloatingEdit() const { return m_floatingEdit.data(); }

void CoSvcObjEditCtrl::PostCloseFloatingEdit() {
    PostToSelf([this] { OnCloseFloatingEdit(); });
}

// Both ways out of the walk close the paste's undo group. A normal end also parses again, moves
// the caret to the line's end and takes the focus back; an early stop leaves text and caret as
// they are.
void CoSvcObjEditCtrl::EndFieldWalk(bool normal) {
    if (normal) {
        RefreshAll(FALSE);
        SendScintilla(SCI_LINEEND);
        setFocus();
    }
    // The flag lets the group be closed once per walk. The nesting depth is shared by the whole
    // process, so a second close would unbalance it.
    if (m_walkOpen) {
        m_walkOpen = false;
        _SetUndoGroup(false);
    }
}

// Handles one field per call: finds the next marker from the stored field position, then runs the
// instance assistant or opens an edit box over a placeholder. After the assistant it posts the
// next step itself; with a box open the walk rests, its undo group still open, until this method
// is run again.
void CoSvcObjEditCtrl::OnProcessFloatingEdit() {
    // Removes the hint that a previous comment field left in the status bar.
    if (m_frame) m_frame->SetStatusBar("");
    if (m_pendingValues <= 0 && m_pendingComments <= 0) return EndFieldWalk(true);
    // Scintilla ignores changes to a read-only document, and the document is read-only while the
    // program is locked, so this must come before the placeholder is written.
    QsciScintilla::setReadOnly(false);
    SetCaret(m_fieldLine, m_fieldColumn);
    bool dot = false, slash = false;
    int steps = 0;
    char found = 0;
    while (true) {
        if (++steps > kWalkStepLimit) return EndFieldWalk(false);
        ClearSelection();
        if (!SelectNextChar()) return EndFieldWalk(false);
        const std::string c = SelectedText();
        const char ch = c.empty() ? 0 : c[0];
        // A '*' counts as a field when the character before it was '/', so a multiplication sign
        // is passed over.
        if (ch == '#' || ch == '$' || (ch == '*' && slash)) {
            found = ch;
            break;
        }
        dot = ch == '.';
        slash = ch == '/';
    }
    const bool hint = found == '*';
    if (hint) --m_pendingComments;
    else --m_pendingValues;
    m_fieldLine = CaretLine();
    m_fieldColumn = CaretColumn() - (hint ? 1 : 0);
    // A marker right after a dot stands for an instance and gets the choice dialog. The caret must
    // sit just after the marker, because the assistant steps back one character to find its word.
    if (!hint && dot && m_options.instanceSelectionBoxes) {
        ClearSelection();
        SetCaret(m_fieldLine, m_fieldColumn);
        _PrgObjEditDataDlg(found);
        PostProcessFloatingEdit();
        return;
    }
    // With instance boxes alone switched on, the walk stops at the first field of another kind and
    // leaves its marker in the text.
    if (!m_options.floatingEditBoxes) return EndFieldWalk(false);
    if (hint) {
        // The whole comment is the field; its text is the status bar's hint.
        ClearSelection();
        SetPosition(SendScintilla(SCI_POSITIONBEFORE,
                                  static_cast<unsigned long>(SendScintilla(SCI_POSITIONBEFORE,
                                                                           static_cast<unsigned long>(Position())))));
        const long start = Position();
        long end = start;
        const long length = SendScintilla(SCI_GETTEXTLENGTH);
        std::string selected;
        while (true) {
            if (++steps > kWalkStepLimit || end >= length) return EndFieldWalk(false);
            end = SendScintilla(SCI_POSITIONAFTER, static_cast<unsigned long>(end));
            selected = TextRange(start, end);
            if (selected.size() >= 4 && selected.compare(selected.size() - 2, 2, "*/") == 0) break;
        }
        SendScintilla(SCI_SETSEL, static_cast<unsigned long>(start), end);
        if (m_frame) m_frame->SetStatusBar(selected.substr(2, selected.size() - 4));
    }
    ReplaceSelection(std::string(kPlaceholderWidth, ' '));
    ClearSelection();
    const long placeholderEnd = Position();
    SendScintilla(SCI_SETSEL, static_cast<unsigned long>(placeholderEnd), placeholderEnd - kPlaceholderWidth);
    SetCaret(m_fieldLine, m_fieldColumn);
    // The caret is one column right of the placeholder's start, so the offset of -1 puts the box
    // on its first blank.
    _PrgFloatingEditCreate(_GetCaretPosFromLineCol(-1, 0));
}

void CoSvcObjEditCtrl::_PrgFloatingEditCreate(const QPoint& clientPoint) {
    // One box at a time: an open one is closed before the new one takes its place.
    if (m_floatingEdit) OnCloseFloatingEdit();
    auto* box = new PrgFloatingEdit(this);
    box->SetPosition(clientPoint.x(), clientPoint.y());
    if (!box->Create()) {
        // A box that could not be created was never stored in m_floatingEdit, so it is deleted
        // here and the walk ends.
        delete box;
        EndFieldWalk(false);
        return;
    }
    m_floatingEdit = box;
}

// Puts the box's text in place of the placeholder. The range is found again from the stored field
// position, so the 20 blanks must still be there untouched: a stored column of 11 replaces columns
// 10 to 29. It neither closes the box nor starts the next step.
BOOL CoSvcObjEditCtrl::PrgSetFloatingEditData(const std::string& text) {
    QsciScintilla::setReadOnly(false);
    SetCaret(m_fieldLine, std::max(0, m_fieldColumn - 1));
    ClearSelection();
    const long start = Position();
    long end = start;
    for (int i = 0; i < kPlaceholderWidth; ++i) end = SendScintilla(SCI_POSITIONAFTER, static_cast<unsigned long>(end));
    SendScintilla(SCI_SETSEL, static_cast<unsigned long>(start), end);
    ReplaceSelection(text);
    ClearSelection();
    viewport()->update();
    NoticeModified();
    return TRUE;
}

void CoSvcObjEditCtrl::OnCloseFloatingEdit() {
    PrgFloatingEdit* box = m_floatingEdit;
    // Cleared before the window is destroyed, so code that runs during the destruction already
    // finds no open box.
    m_floatingEdit = nullptr;
    if (box) box->DestroyWindow();
}

// ---- the question-mark and instance assistant ----

void CoSvcObjEditCtrl::_PrgFloatingEditMarkforCleanup(const std::string& word) {
    m_cleanupMotorAxis = word.find(kMotorAxis) != std::string::npos;
}

// Cuts the word before the caret down to what follows "MotorAxis.": "MotorAxis.X1" becomes "X1".
// The caret must stand right after the inserted text, since one step back has to land inside the
// word.
void CoSvcObjEditCtrl::_PrgFloatingEditCleanup() {
    SetPosition(SendScintilla(SCI_POSITIONBEFORE, static_cast<unsigned long>(Position())));
    _SelectWordKor3(TRUE);
    const std::string word = SelectedText();
    const size_t at = word.find(kMotorAxis);
    if (at != std::string::npos) ReplaceSelection(word.substr(at + std::char_traits<char>::length(kMotorAxis)));
    ClearSelection();
}

// Selects the first marker at or after the start of the word at the point, and returns the
// marker's point. The search may run past the word's end, up to kMarkerSearchLimit characters. On
// FALSE the caret has moved but the text is unchanged.
BOOL CoSvcObjEditCtrl::_PrgObjEditDataDlgSelectChr(QPoint& point, char marker) {
    const long pos = SendScintilla(SCI_POSITIONFROMPOINT, static_cast<unsigned long>(std::max(0, point.x())),
                                   static_cast<long>(std::max(0, point.y())));
    SetPosition(SendScintilla(SCI_POSITIONBEFORE, static_cast<unsigned long>(pos)));
    _SelectWordKor3(FALSE);
    SetPosition(SendScintilla(SCI_GETSELECTIONSTART));
    for (int i = 0; i < kMarkerSearchLimit; ++i) {
        ClearSelection();
        if (!SelectNextChar()) return FALSE;
        const std::string c = SelectedText();
        if (c.empty()) return FALSE;
        if (c[0] == marker) {
            point = _GetCaretPosFromLineCol(0, 0);
            return TRUE;
        }
    }
    return FALSE;
}

// Returns TRUE once the marker was found, even when the dialog was cancelled; FALSE means that a
// search for the marker failed.
BOOL CoSvcObjEditCtrl::_PrgObjEditDataDlg(char marker, const std::string& keep) {
    QPoint p = _GetCaretPosFromLineCol(0, 0);
    int q = 0;
    TqlWinRegistry().QuickRead("UserLevel", "EnQuestioning", q);
    bool repeat = true;
    bool firstPass = true;
    while (repeat) {
        // The marker sits right of the caret's character, or just before the caret.
        SetPosition(SendScintilla(SCI_POSITIONBEFORE, static_cast<unsigned long>(Position())));
        _SelectWordKor3(FALSE);
        const std::string word = SelectedText();
        _PrgFloatingEditMarkforCleanup(word);
        ClearSelection();
        const size_t i = word.find(marker);
        // Another round follows when questioning is on and the marker ends the word. For "Axis1.?"
        // the prefix is "Axis1."; choosing "Speed" gives "Axis1.Speed?", and the next round asks
        // for "Axis1.Speed". A '$' gets a single round.
        repeat = q != 0 && i != std::string::npos && i + 1 == word.size() && marker != '$';
        const std::string prefix = i == std::string::npos ? std::string() : word.substr(0, i);
        if (!_PrgObjEditDataDlgSelectChr(p, marker)) return FALSE;
        // The marker is selected.
        const long markerStart = SendScintilla(SCI_GETSELECTIONSTART);
        // The marker is known by its line and by how many markers precede it
        // there: the re-check after the dialog may rewrite the line (indent,
        // spelling of words), which moves the marker but keeps that count.
        const long markerLine = SendScintilla(SCI_LINEFROMPOSITION, static_cast<unsigned long>(markerStart));
        const long lineStart = SendScintilla(SCI_POSITIONFROMLINE, static_cast<unsigned long>(markerLine));
        const std::string before = TextRange(lineStart, markerStart);
        const long ordinal = std::count(before.begin(), before.end(), marker);
        std::string result;
        _PrgObjEditDataDlg(prefix, result, repeat ? TRUE : FALSE);
        QsciScintilla::setReadOnly(false);
        if (markerLine < LineCount()) {
            const long start = SendScintilla(SCI_POSITIONFROMLINE, static_cast<unsigned long>(markerLine));
            const long end = SendScintilla(SCI_GETLINEENDPOSITION, static_cast<unsigned long>(markerLine));
            const std::string line = TextRange(start, end);
            size_t at = std::string::npos;
            // Finds the marker with ordinal others before it. In "a? b?" the second '?' has
            // ordinal 1, so two finds lead to index 4.
            for (long seen = -1; seen < ordinal;) {
                at = line.find(marker, at == std::string::npos ? 0 : at + 1);
                if (at == std::string::npos) break;
                ++seen;
            }
            if (at != std::string::npos) {
                const long pos = start + static_cast<long>(at);
                SendScintilla(SCI_SETSEL, static_cast<unsigned long>(pos), pos + 1);
            }
        }
        if (result.empty()) {
            // Only the first dialog of a run stands for the marker it was
            // given; a later '?' the assistant added itself goes.
            ReplaceSelection(firstPass ? keep : std::string());
            break;
        }
        if (repeat) result += "?";
        ReplaceSelection(result);
        if (m_cleanupMotorAxis) _PrgFloatingEditCleanup();
        marker = '?';
        firstPass = false;
        p = _GetCaretPosFromLineCol(0, 0);
    }
    return TRUE;
}

// Asks the publisher for the choices that fit the word and shows them at the caret. An empty
// result stands for a cancel, an empty choice or no pick list. The refresh at the end may rewrite
// the text, so callers must look up their positions again.
BOOL CoSvcObjEditCtrl::_PrgObjEditDataDlg(const std::string& word, std::string& result, BOOL suffix) {
    result.clear();
    const QPoint caret = _GetCaretPosFromLineCol(0, 0);
    PrgObjEditDataDlg dlg(m_module, suffix);
    auto choices = std::make_unique<std::vector<std::string>>();
    int mode = 3, kind = 0, found = 0;
    std::string prompt;
    BOOL chosen = FALSE;
    if (m_publisher && m_publisher->GetPickList(word, &mode, &kind, prompt, choices.get(), &found) == S_OK) {
        dlg.SetKind(kind);
        dlg.SetPrompt(prompt);
        dlg.SetChoices(std::move(choices));
        const QPoint screen = viewport()->mapToGlobal(caret);
        dlg.SetPosition(screen.x(), screen.y());
        if (dlg.DoModal() == IDOK) {
            result = dlg.GetText();
            chosen = !result.empty();
        }
    }
    setFocus();
    RefreshAll(FALSE);
    return chosen;
}

// Swaps the instance in the word at the caret for a '$' and runs the assistant on it.
// "Axis.Axis1.Speed" splits into "Axis.", "Axis1" and ".Speed" and becomes "Axis.$.Speed". A word
// without a dot is left alone.
void CoSvcObjEditCtrl::OnProgChooseInstance() {
    _SelectWordKor3(TRUE);
    const std::string word = SelectedText();
    const size_t dot = word.find('.');
    if (dot != std::string::npos) {
        const std::string classPart = word.substr(0, dot + 1);
        const size_t next = word.find('.', dot + 1);
        const std::string instance = word.substr(dot + 1, next == std::string::npos ? std::string::npos : next - dot - 1);
        const std::string rest = next == std::string::npos ? std::string() : word.substr(next);
        // The instance is tested first, so the user is not asked about a locked program when there
        // is nothing to replace.
        if (!instance.empty() && GuardEdit()) {
            const long start = SendScintilla(SCI_GETSELECTIONSTART);
            ReplaceSelection(classPart + "$" + rest);
            // The caret goes just after the new '$'.
            SetPosition(start + static_cast<long>(classPart.size()) + 1);
            // Cancel keeps the instance the word had, and so does a marker
            // the assistant could not find again.
            if (!_PrgObjEditDataDlg('$', instance)) {
                // With '$' the assistant fails before it opens a dialog, so no refresh has moved
                // the text and the '$' is looked for where it was written.
                const long at = start + static_cast<long>(classPart.size());
                if (TextRange(at, at + 1) == "$") {
                    SendScintilla(SCI_SETSEL, static_cast<unsigned long>(at), at + 1);
                    ReplaceSelection(instance);
                }
            }
        }
    }
    ClearSelection();
    viewport()->update();
}
