// The program editor's context menu, its option switches and the import and
// export of the program text as a plain text file.
#include "corelib/TqlWinRegistry.h"
#include "platform/eventloop.h"
#include "platform/atomicfile.h"
#include "platform/gui/msgbox.h"
#include "platform/gui/qtext.h"
#include "viewkit/editors/CoSvcObjEditCtrl.h"
#include "viewkit/editors/CoSvcToolBarCtrl.h"

#include <Qsci/qsciscintillabase.h>
#include <QContextMenuEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMenu>


namespace {

// One row ties a menu command to its label, to the name its state is stored under and to the field
// of Options it switches. The pointer to member lets one loop read or flip any of the switches
// without a case for each.
struct OptionEntry {
    UINT id;
    const char* text;
    const char* value;
    BOOL CoSvcObjEditCtrl::Options::*member;
};

// The menu, OnCommand and ToggleOption all walk this table, and its order is the order in the
// menu. A new switch needs a row here besides its id and its field; OnCommand finds it without a
// new case.
constexpr OptionEntry kOptionEntries[] = {
    {CoSvcObjEditCtrl::ID_OPT_FLOATING, "Enable &Floating Edit Boxes", "EnFloatingEditBoxes",
     &CoSvcObjEditCtrl::Options::floatingEditBoxes},
    {CoSvcObjEditCtrl::ID_OPT_INSTANCE_BOXES, "Enable &Instance Selection Edit Boxes", "EnInstanceSelectionBoxes",
     &CoSvcObjEditCtrl::Options::instanceSelectionBoxes},
    {CoSvcObjEditCtrl::ID_OPT_AUTO_INDENT, "Enable AutoIn&dent", "EnAutoIndent", &CoSvcObjEditCtrl::Options::autoIndent},
    {CoSvcObjEditCtrl::ID_OPT_AUTO_COMMENT, "Enable AutoCo&mment", "EnAutoComment",
     &CoSvcObjEditCtrl::Options::autoComment},
    {CoSvcObjEditCtrl::ID_OPT_QUESTIONING, "Enable &Question Mark Typing Assistant", "EnQuestioning",
     &CoSvcObjEditCtrl::Options::questioning},
    {CoSvcObjEditCtrl::ID_OPT_DRAG_TREE, "Sho&w Functions In Drag Tree", "EnShowProgramFunctionsDragTree",
     &CoSvcObjEditCtrl::Options::functionsInDragTree},
};

// Drag-tree mode of the system user level: the text-file entries show only there.
constexpr int kSystemLevel = 15;

}  // namespace

// Appends the program entries to a menu the caller made and keeps; a null menu gives FALSE.
// CreateContextMenu calls it last, so these entries stand below the editing ones.
BOOL CoSvcObjEditCtrl::ExtendContextMenu(QMenu* menu) {
    if (!menu) return FALSE;
    auto add = [this, menu](const char* text, UINT id) {
        QAction* a = menu->addAction(plat::ToQString(text));
        a->setData(id);
        // The id is captured by value because the action fires long after this function has
        // returned. With the editor as the receiver, the connection ends when the editor is
        // destroyed.
        connect(a, &QAction::triggered, this, [this, id] { OnCommand(id); });
        return a;
    };
    menu->addSeparator();
    add("Rep&lace...", ID_PROG_REPLACE);
    add("&Choose an Instance...", ID_PROG_CHOOSE_INSTANCE);
    add("&Edit an Instance...", ID_PROG_EDIT_INSTANCE);
    add("&Help on Selected", ID_PROG_HELP);
    menu->addSeparator();
    for (const OptionEntry& e : kOptionEntries) {
        QAction* a = add(e.text, e.id);
        a->setCheckable(true);
        // The tick is taken from m_options when the menu is built. ToggleOption flips the stored
        // value itself and does not read the action's own checked state.
        a->setChecked(m_options.*e.member != 0);
    }
    int mode = 0;
    // The mode counts only when the publisher answers S_OK, so without a publisher, or when it
    // fails, the text file entries are left out.
    if (m_publisher && m_publisher->GetDragTreeMode(&mode) == S_OK && mode == kSystemLevel) {
        menu->addSeparator();
        add("&Open Text File...", ID_PROG_OPEN);
        add("&Save Text File...", ID_PROG_SAVE);
        add("&Save&As Text File...", ID_PROG_SAVE_AS);
    }
    return TRUE;
}

// The menu is a child of the editor, so it is freed with the editor if nothing closes it first.
// The enabled states are taken once, here, which is why each right click builds a new menu.
QMenu* CoSvcObjEditCtrl::CreateContextMenu() {
    QMenu* menu = new QMenu(this);
    auto add = [this, menu](const char* text, UINT id, bool enabled) {
        QAction* a = menu->addAction(plat::ToQString(text));
        a->setData(id);
        a->setEnabled(enabled);
        connect(a, &QAction::triggered, this, [this, id] { OnCommand(id); });
    };
    // The editing surface's own entries, through the guarded commands.
    add("&Undo", 19312, CanUndo());
    // 19312 and 19314 are the values the frame uses as ID_UNDO and ID_REDO. OnCommand has cases
    // for the same two numbers, so all of them must change together.
    add("&Redo", 19314, CanRedo());
    menu->addSeparator();
    add("Cu&t", ID_EDIT_CUT, hasSelectedText());
    add("&Copy", ID_EDIT_COPY, hasSelectedText());
    // Paste is offered without a look at the clipboard, while cut, copy and delete need a
    // selection.
    add("&Paste", ID_EDIT_PASTE, true);
    add("&Delete", ID_EDIT_CLEAR, hasSelectedText());
    ExtendContextMenu(menu);
    return menu;
}

void CoSvcObjEditCtrl::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = CreateContextMenu();
    // popup() returns at once, so the menu must outlive this function; the attribute frees it when
    // it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

// Flips one switch, stores it in the registry and then applies what the change calls for. An id
// that is not in the table changes nothing.
void CoSvcObjEditCtrl::ToggleOption(UINT id) {
    for (const OptionEntry& e : kOptionEntries) {
        if (e.id != id) continue;
        BOOL& value = m_options.*e.member;
        // The reference writes straight into m_options, and the negation leaves exactly 0 or 1,
        // which is also what goes to the registry.
        value = !value;
        TqlWinRegistry().QuickWrite("UserLevel", e.value, static_cast<int>(value));
        // Only switching on refreshes the text; switching either option off starts no refresh.
        if ((id == ID_OPT_AUTO_INDENT || id == ID_OPT_AUTO_COMMENT) && value) RefreshAll(FALSE);
        if (id == ID_OPT_DRAG_TREE && m_publisher) {
            // A passing change of mode makes the publisher rebuild its drag tree.
            int mode = 0;
            m_publisher->GetDragTreeMode(&mode);
            // The passing mode has to differ from the current one to count as a change: 8 goes to
            // 12 and back, 15 goes to 8 and back.
            m_publisher->SetDragTreeMode(mode == 8 ? 12 : 8);
            m_publisher->SetDragTreeMode(mode);
        }
        return;
    }
}

// TRUE means the id is known, even when the user cancelled its dialog or nothing was changed. The
// context menu comes in here, and the frame's tool bar does for Find.
BOOL CoSvcObjEditCtrl::OnCommand(UINT id) {
    switch (id) {
        case ID_EDIT_CUT: OnEditCut(); return TRUE;
        case ID_EDIT_COPY: copy(); return TRUE;
        case ID_EDIT_PASTE: OnEditPaste(); return TRUE;
        case ID_EDIT_CLEAR: OnEditClear(); return TRUE;
        case ID_EDIT_BACKSPACE: OnEditBackspace(); return TRUE;
        case ID_EDIT_UP: OnEditUp(); return TRUE;
        case ID_EDIT_DOWN: OnEditDown(); return TRUE;
        case 19312: OnEditUndo(); return TRUE;
        case 19314: OnEditRedo(); return TRUE;
        case ID_PROG_FIND: {
            bool ok = false;
            plat::EnteringEventLoop("a dialog");
            const QString what = QInputDialog::getText(this, tr("Find"), tr("Find what:"), QLineEdit::Normal,
                                                       selectedText(), &ok);
            if (ok && !what.isEmpty()) {
                // The text is kept before the search runs, so FindNext can repeat it even when
                // this search finds nothing. Cancel or an empty entry keeps the earlier text.
                m_lastFind = what;
                // The flags mean plain text, any case, parts of words too, and wrapping round at
                // the end.
                findFirst(what, false, false, false, true);
            }
            return TRUE;
        }
        case ID_PROG_REPLACE: {
            bool ok = false;
            plat::EnteringEventLoop("a dialog");
            const QString what = QInputDialog::getText(this, tr("Replace"), tr("Find what:"), QLineEdit::Normal,
                                                       selectedText(), &ok);
            if (!ok || what.isEmpty()) return TRUE;
            plat::EnteringEventLoop("a dialog");
            const QString with = QInputDialog::getText(this, tr("Replace"), tr("Replace with:"), QLineEdit::Normal,
                                                       QString(), &ok);
            // Here an empty entry is accepted, unlike for the searched text: it deletes every
            // match. Only Cancel stops the replace.
            if (ok) ReplaceAll(what, with);
            return TRUE;
        }
        case ID_PROG_CHOOSE_INSTANCE: OnProgChooseInstance(); return TRUE;
        case ID_PROG_EDIT_INSTANCE: {
            _SelectWordKor3(TRUE);
            // The word has to be copied out before ClearSelection drops the selection it is read
            // from.
            const std::string word = SelectedText();
            ClearSelection();
            if (!word.empty() && m_publisher) m_publisher->EditInstance(word);
            return TRUE;
        }
        case ID_PROG_HELP: PopUpMessage(_GetCaretPosFromLineCol(0, 0), TRUE); return TRUE;
        case ID_PROG_OPEN: _CloseAndOpenNewFile(); return TRUE;
        case ID_PROG_SAVE: _DoFileSave(); return TRUE;
        case ID_PROG_SAVE_AS: _DoFileSaveAs(); return TRUE;
        default: break;
    }
    // The option ids have no case above; they are looked up in the table.
    for (const OptionEntry& e : kOptionEntries)
        if (e.id == id) {
            ToggleOption(id);
            return TRUE;
        }
    return FALSE;
}

// Returns the number of replacements, 0 for an empty search text, no match or a refused edit. It
// works on Scintilla's target range, whose positions count bytes. Replacing "aa" by "aaa" in
// "aaaa" matches at 0, goes on at 3 with the end moved from 4 to 5, matches there and stops with 2
// replacements.
int CoSvcObjEditCtrl::ReplaceAll(const QString& what, const QString& with) {
    // Both texts are turned into the document's own encoding, so their sizes are in the same unit
    // as the positions.
    const QByteArray find = textAsBytes(what);
    const QByteArray by = textAsBytes(with);
    if (find.isEmpty()) return 0;
    // Each match of the text as it stands now is replaced once: the search
    // goes on behind the replacement, so a replacement that holds the
    // searched text is never searched again. Case is ignored, as in Find.
    long from = 0;
    long to = SendScintilla(SCI_GETLENGTH);
    int replaced = 0;
    // Flags stay set in the control between searches, so they are cleared here: no case match, no
    // whole words, no regular expression.
    SendScintilla(SCI_SETSEARCHFLAGS, 0);
    while (from <= to) {
        SendScintilla(SCI_SETTARGETSTART, static_cast<unsigned long>(from));
        SendScintilla(SCI_SETTARGETEND, static_cast<unsigned long>(to));
        const long at = SendScintilla(SCI_SEARCHINTARGET, static_cast<unsigned long>(find.size()), find.constData());
        if (at < 0) break;
        // A successful search sets the target to the match, so its end gives the matched length.
        // It must be read before the replacement, which moves the target.
        const long matched = SendScintilla(SCI_GETTARGETEND) - at;
        if (replaced == 0) {
            // The guard is asked at the first match, so a search without a hit never asks it. It
            // comes before the undo group is opened, so a refusal leaves no group open.
            if (!GuardEdit()) return 0;
            _SetUndoGroup(true);  // the whole replace is one undo step
        }
        const long length = SendScintilla(SCI_REPLACETARGET, static_cast<unsigned long>(by.size()), by.constData());
        ++replaced;
        from = at + length;
        // The end of the text moves with each change of length, by +1 when 2 bytes become 3. A
        // stale end would cut off the tail or reach past the text.
        to += length - matched;
    }
    // Without a match no undo group was opened, so none may be closed.
    if (replaced == 0) return 0;
    _SetUndoGroup(false);
    NoticeModified();
    return replaced;
}

void CoSvcObjEditCtrl::FindNext() {
    // The search starts afresh from the cursor, so edits and caret moves since the last one count.
    if (!m_lastFind.isEmpty()) findFirst(m_lastFind, false, false, false, true);
}

// ---- bookmarks ----

void CoSvcObjEditCtrl::ToggleBookmark() {
    // CaretLine and HasBookmark count lines from 1, the marker calls from 0.
    const int line0 = CaretLine() - 1;
    SetMarker(line0, kMarkBookmark, !HasBookmark(line0 + 1));
}

void CoSvcObjEditCtrl::MarkNext() {
    int line0 = markerFindNext(CaretLine(), 1u << kMarkBookmark);
    if (line0 < 0) line0 = markerFindNext(0, 1u << kMarkBookmark);
    if (line0 >= 0) SetCaret(line0 + 1, 0);
}

void CoSvcObjEditCtrl::MarkPrevious() {
    int line0 = markerFindPrevious(CaretLine() - 2, 1u << kMarkBookmark);
    if (line0 < 0) line0 = markerFindPrevious(LineCount() - 1, 1u << kMarkBookmark);
    if (line0 >= 0) SetCaret(line0 + 1, 0);
}

// Markers with other numbers stay.
void CoSvcObjEditCtrl::ClearMarks() { markerDeleteAll(kMarkBookmark); }

// ---- text files ----

BOOL CoSvcObjEditCtrl::_CloseAndOpenNewFile() {
    BOOL opened = FALSE;
    if (isModified()) {
        const std::string question =
            "Save changes to " + (m_textFilePath.empty() ? std::string("Untitled") : plat::PathText(m_textFilePath)) + "?";
        const int answer = plat::MessageBox(question, {}, MB_YESNOCANCEL | MB_ICONWARNING, 0, this);
        if (answer == IDCANCEL) return FALSE;
        if (answer == IDYES) {
            // The new file is opened only after a successful save, so a failed or cancelled save
            // keeps the unsaved text in the editor.
            if (_DoFileSave()) opened = _OpenNewFile();
        } else {
            opened = _OpenNewFile();
        }
    } else {
        opened = _OpenNewFile();
    }
    // This also runs when no file was opened; only Cancel in the question leaves earlier.
    RefreshAll(TRUE);
    return opened;
}

// Sets path to the current file as the suggestion, then to the choice. It leaves m_textFilePath
// alone, so the callers decide when a new path counts.
bool CoSvcObjEditCtrl::AskTextFile(bool save, std::string& path) {
    path = m_textFilePath;
    // When set, this callback takes the place of the dialog; it gets the suggested path and its
    // result is the answer.
    if (m_askFile) return m_askFile(this, save, path);
    // The path stays in the file system's own encoding: the program's code
    // page cannot hold every letter a folder or file name may have.
    const QString start = QFile::decodeName(path.c_str());
    plat::EnteringEventLoop("a dialog");
    const QString chosen =
        save ? QFileDialog::getSaveFileName(this, QString(), start) : QFileDialog::getOpenFileName(this, QString(), start);
    if (chosen.isEmpty()) return false;
    path = QFile::encodeName(chosen).toStdString();
    return true;
}

// An empty result means the bytes can be taken. Otherwise it is the end of a sentence, which
// _OpenNewFile puts after "could not be opened: ".
std::string CoSvcObjEditCtrl::RefusedProgramText(const QByteArray& bytes) {
    // A program holds no more; a longer file could only be cut on the way in.
    if (static_cast<size_t>(bytes.size()) > kProgramTextMaxBytes)
        return "it holds more than the " + std::to_string(kProgramTextMaxBytes) +
               " bytes a program can hold. Nothing was read.";
    const qsizetype nul = bytes.indexOf('\0');
    if (nul >= 0)
        return "it holds a NUL byte at offset " + std::to_string(nul) +
               ", so it is not a program text. Nothing was read.";
    return {};
}

// Everything that can refuse the file comes before the first change: the dialog, the read, the
// content check and the edit guard. Until then both the text and the remembered path stay as they
// were.
BOOL CoSvcObjEditCtrl::_OpenNewFile() {
    std::string path;
    if (!AskTextFile(false, path)) return FALSE;
    QFile file(QFile::decodeName(path.c_str()));
    // A folder or a missing file is turned away before an open is tried.
    const bool readable = QFileInfo(file).isFile() && file.open(QIODevice::ReadOnly);
    // One byte past what a program holds tells a file that is too long.
    const QByteArray bytes = readable ? file.read(static_cast<qint64>(kProgramTextMaxBytes) + 1) : QByteArray();
    // The error is asked after the read, since a read that breaks off could otherwise pass for a
    // shorter file.
    if (!readable || file.error() != QFileDevice::NoError) {
        // The editor's text stays as it was.
        plat::MessageBox("The file " + plat::PathText(path) + " could not be read.", {}, MB_OK | MB_ICONERROR, 0, this);
        return FALSE;
    }
    const std::string refused = RefusedProgramText(bytes);
    if (!refused.empty()) {
        // Nothing of the file is taken: a cut text would be saved as the program.
        plat::MessageBox("The file " + plat::PathText(path) + " could not be opened: " + refused, {}, MB_OK | MB_ICONERROR, 0, this);
        return FALSE;
    }
    if (!GuardEdit()) return FALSE;
    m_textFilePath = path;
    // Clearing and inserting form one undo step, so a single undo brings back the earlier text.
    _SetUndoGroup(true);
    SendScintilla(SCI_CLEARALL);
    SendScintilla(SCI_ADDTEXT, static_cast<unsigned long>(bytes.size()), bytes.constData());
    _SetUndoGroup(false);
    NoticeModified();
    viewport()->update();
    return TRUE;
}

BOOL CoSvcObjEditCtrl::WriteTextFile(const std::string& path) {
    // Written whole beside the old file and renamed over it: a failed save
    // leaves the old file as it was.
    if (!plat::ReplaceFileContents(path, WholeText())) {
        plat::MessageBox("The file " + plat::PathText(path) + " could not be written.", {}, MB_OK | MB_ICONERROR, 0, this);
        return FALSE;
    }
    // Reached only after a successful write, so after a failed one _CloseAndOpenNewFile still asks
    // about the changes.
    setModified(false);
    return TRUE;
}

BOOL CoSvcObjEditCtrl::_DoFileSave() {
    if (m_textFilePath.empty()) return _DoFileSaveAs();
    return WriteTextFile(m_textFilePath);
}

BOOL CoSvcObjEditCtrl::_DoFileSaveAs() {
    std::string path;
    // Cancel returns FALSE and keeps the old path; _CloseAndOpenNewFile then opens nothing.
    if (!AskTextFile(true, path)) return FALSE;
    m_textFilePath = path;
    return WriteTextFile(path);
}
