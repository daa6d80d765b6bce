// The program editor: the text editor in which a user program is written,
// on the QScintilla editing surface. It never parses or stores the program
// itself; everything it knows of the program comes from the program node's
// publisher (IProgPublisher), and the node pulls and pushes the text through
// the editor's IProgSubscriber part.
//
// What it adds to the editing surface: a red dot on each line the parser
// rejects (an error also sets the line's bookmark, so Mark Next walks the
// errors), the where-am-I arrow, a question before any change to a program
// that is locked because it runs on the device (every way text can change
// asks: typing, Enter, Tab, paste, cut, delete, replace, undo, redo, drop),
// pop-up error messages and word tips, the program word rule, placement of
// pasted and dropped line items, the typing assistants (fields of pasted
// text, the '?' assistant, the instance choice), F1 help per word, the
// program-editor options and text-file import and export.
//
// Lines are numbered from 1 and columns count characters. GUI thread only.
#pragma once
#include "viewkit/IProgPublisher.h"
#include "viewkit/IViewkit.h"
#include "viewkit/ViewkitTypes.h"
#include "viewkit/editors/IProgSubscriber.h"

#include <Qsci/qsciscintilla.h>
#include <QCursor>
#include <QFont>
#include <QPointer>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class CoSvcToolBarCtrl;
class CpopupWnd;
class ProgramLexer;
class ObjEditViewkit;
class PrgFloatingEdit;
class QMenu;

class CoSvcObjEditCtrl : public QsciScintilla {
    Q_OBJECT
public:
    static constexpr int kEditorId = 44004;
    static constexpr UINT kToolBarId = 4001;
    // Program commands the editor sends to the publisher.
    static constexpr UINT kLockCommand = 19261;
    // Editor commands.
    static constexpr UINT ID_EDIT_CLEAR = 57632, ID_EDIT_COPY = 57634, ID_EDIT_CUT = 57635, ID_EDIT_PASTE = 57637;
    static constexpr UINT ID_EDIT_DOWN = 45000, ID_EDIT_UP = 45001, ID_EDIT_BACKSPACE = 45023;
    static constexpr UINT ID_PROG_REPLACE = 19296, ID_PROG_FIND = 19316, ID_PROG_CHOOSE_INSTANCE = 19310,
                          ID_PROG_EDIT_INSTANCE = 19254, ID_PROG_HELP = 19308;
    static constexpr UINT ID_OPT_FLOATING = 19300, ID_OPT_INSTANCE_BOXES = 19338, ID_OPT_AUTO_INDENT = 19252,
                          ID_OPT_AUTO_COMMENT = 19253, ID_OPT_QUESTIONING = 19348, ID_OPT_DRAG_TREE = 19343;
    static constexpr UINT ID_PROG_OPEN = 19302, ID_PROG_SAVE = 19304, ID_PROG_SAVE_AS = 19306;
    // Help id of F1 on a word without help.
    static constexpr DWORD kDefaultHelpId = 135126;
    // Markers of the symbol margin.
    // Drawn in this order, so the red dot shows over a line's bookmark.
    enum Marker { kMarkHighlight = 0, kMarkBookmark = 1, kMarkWhereAmI = 2, kMarkError = 3 };
    // The placeholder a floating edit box covers.
    static constexpr int kPlaceholderWidth = 20;

    // The program-editor switches under "UserLevel".
    struct Options {
        BOOL floatingEditBoxes = 1;
        BOOL instanceSelectionBoxes = 1;
        BOOL autoIndent = 1;
        BOOL autoComment = 1;
        BOOL questioning = 1;
        BOOL functionsInDragTree = 0;
    };

    // Asks for a text file's path (save: where to write); false when cancelled.
    using FileAsker = std::function<bool(QWidget* parent, bool save, std::string& path)>;

    explicit CoSvcObjEditCtrl(CoSvcToolBarCtrl* frame = nullptr);
    ~CoSvcObjEditCtrl() override;

    // Creates the window inside the frame (id 44004) and loads the word rule's tables.
    BOOL Create(QWidget* parent, const QRect& rect);

    IProgSubscriber* GetSubscriberInterface();
    IViewkit* GetViewkitInterface();
    HRESULT QueryInterfaceIProgSubscriber(const GUID& iid, void** out);
    BOOL IsAttached() const;
    IProgPublisher* Publisher() const { return m_publisher; }

    // The publisher's answers; 0 without a publisher or when the call fails.
    BOOL IsOnline() const;
    BOOL IsPrgLocked() const;
    BOOL IsParserDisabled() const;
    int GetToolBarEnableMask() const;
    BOOL Notify(UINT id, UINT code);

    // Clears and sets the error marks again by a new parse (not while the
    // program is locked, unless forced) and repaints.
    void RefreshAll(BOOL force);
    BOOL Parse();
    // Error and bookmark marks from the publisher's line errors.
    void OnErrormarkset();
    void _ClearAllErrormarkset();
    // Where-am-I and highlight marks of the lines in view (asked as they are drawn).
    void UpdateLineMarks();

    // The help id of the word at a screen point; 0xFFFFFFFF when none.
    DWORD DoHelpHitTest(const QPoint& screenPoint);
    // F1: the help page of the word at the caret.
    BOOL OnCommandHelp();
    // Shows the pop-up of a client point: the line's error, else the word's tip.
    BOOL PopUpMessage(const QPoint& clientPoint, BOOL show);
    void ClosePopUp();
    CpopupWnd* PopUp() const;
    // "Line N: <message>" of a line the parser marked with an error (the
    // tooltip over it); empty for a line without one.
    std::string LineErrorText(int line) const;
    // The help-edit mode's cursor: set while the frame's mode is on, else the one it replaced.
    void SetRedDotCursor();
    void SetRedDotCursor(const QCursor& cursor);
    BOOL PrepareToDestroyWindow();
    BOOL IsBeingDestroyed() const { return m_beingDestroyed; }

    // A command of the context menu, the frame or the page; FALSE when the id is not the editor's.
    BOOL OnCommand(UINT id);
    // Menu entries the editor adds to the editing surface's own; FALSE when it has none.
    BOOL ExtendContextMenu(QMenu* menu);
    QMenu* CreateContextMenu();
    const Options& GetOptions() const { return m_options; }
    void SetFileAsker(FileAsker asker) { m_askFile = std::move(asker); }
    const std::string& TextFilePath() const { return m_textFilePath; }

    // Editing commands with the online-edit guard.
    void OnEditPaste();
    void OnEditCut();
    void OnEditClear();
    void OnEditBackspace();
    void OnEditUndo();
    bool CanUndo() const;
    bool CanRedo() const;
    void OnEditRedo();
    void OnEditUp();
    void OnEditDown();
    // A text dropped at a client point of the view: the guard, the caret to
    // the row under the point, then DoDropPaste.
    BOOL OnDrop(const std::string& text, const QPoint& clientPoint);
    // Inserts text at the caret as a drop does (a picker's clicked word).
    BOOL InsertAtCaret(const std::string& text);
    // A text dropped or dragged into the editor (after the guard).
    void DoDropPaste(std::string text);
    // Typed input as the window gets it: one character (above 31, or Tab, LF, CR).
    void OnChar(char ch);

    // The family's resource module: the dialogs of the assistants and the help file's name.
    void SetResourceModule(HINSTANCE module) { m_module = module; }
    HINSTANCE ResourceModule() const { return m_module; }

    // Typing assistants.
    void PostProcessFloatingEdit();
    void PostCloseFloatingEdit();
    void OnProcessFloatingEdit();
    BOOL PrgSetFloatingEditData(const std::string& text);
    void OnCloseFloatingEdit();
    PrgFloatingEdit* FloatingEdit() const;
    // The assistant for the marker at the caret. A cancelled dialog (or no
    // choices) puts keep in the marker's place: nothing for a typed '?' or a
    // field, the instance the user had for Choose an Instance.
    BOOL _PrgObjEditDataDlg(char marker, const std::string& keep = {});
    BOOL _PrgObjEditDataDlg(const std::string& word, std::string& result, BOOL suffix);
    void OnProgChooseInstance();
    int PendingValueFields() const { return m_pendingValues; }
    int PendingCommentFields() const { return m_pendingComments; }

    // Word rule: selects the program word at the caret.
    void _SelectWordKor3(BOOL redraw);
    std::string SelectedText() const;
    // Caret and text in the editor's terms (lines from 1).
    int CaretLine() const;
    int CaretColumn() const;
    void SetCaret(int line, int column);
    int LineCount() const;
    std::string LineText(int line) const;  // with its line break
    std::string WholeText() const;
    int WidestLine() const { return m_widestLine; }
    // Bookmarks of the caret line and the walk over them (errors carry one too).
    void ToggleBookmark();
    void MarkNext();
    void MarkPrevious();
    void ClearMarks();  // bookmarks only: the red dots stay until the next refresh
    bool HasFindHistory() const { return !m_lastFind.isEmpty(); }
    // Replaces every match of what (case ignored) as the text stands, each
    // once, as one undo step; the number replaced.
    int ReplaceAll(const QString& what, const QString& with);
    // Why bytes read from a file cannot be a program text; empty when they can.
    static std::string RefusedProgramText(const QByteArray& bytes);
    // The colouring of the text; ApplyColours reads the stored colour set
    // again (true when it changed).
    ProgramLexer* Lexer() const { return m_lexer; }
    bool ApplyColours();
    void FindNext();
    // Error mark and bookmark of a line.
    bool HasErrorMark(int line) const;
    bool HasBookmark(int line) const;
    int BookmarkCount() const;
    // The client point of the caret, moved by whole columns and rows.
    QPoint _GetCaretPosFromLineCol(int columnOffset, int rowOffset) const;
    // The line under a client point (from 1); 0 when there is none.
    int _LineNumberAtCaret(const QPoint& clientPoint) const;

    // The process-wide nesting of undo groups.
    void _SetUndoGroup(bool open);
    static int UndoGroupDepth();

    // Text files of the program text.
    BOOL _CloseAndOpenNewFile();
    BOOL _DoFileSave();
    BOOL _DoFileSaveAs();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    class XProgSubscriberCls;
    friend class XProgSubscriberCls;

    // The online-edit guard: TRUE when the edit may go ahead.
    BOOL GuardEdit();
    // The document is read-only while the program is locked, so that any
    // change the editing surface makes on its own asks the guard first.
    void SyncReadOnly();
    void OnModifyAttemptReadOnly();
    // Tells the publisher of a change once the document is modified.
    void NoticeModified();
    bool AskWritable(bool (QsciScintilla::*available)() const) const;
    void ReadOptions();
    void ToggleOption(UINT id);
    void _SetExtraCharsKor3();
    bool IsWordChar(unsigned char c) const;
    bool IsDoubleClickChar(unsigned char c) const { return m_dblClickChars[c] != 0; }
    // Places the caret for a whole-line item (text starting with a line feed).
    void PlaceLineItem(bool dropped);
    void InsertWithFields(const std::string& text, bool dropped);
    void StartFieldWalk(const std::string& inserted);
    void EndFieldWalk(bool normal);
    void _MoveCaretToLastData(const QPoint& clientPoint);
    BOOL _PrgObjEditDataDlgSelectChr(QPoint& point, char marker);
    void _PrgFloatingEditMarkforCleanup(const std::string& word);
    void _PrgFloatingEditCleanup();
    void _PrgFloatingEditCreate(const QPoint& clientPoint);
    BOOL _OpenNewFile();
    // The path of a text file to open or save (the dialog, or the asker given); false when cancelled.
    bool AskTextFile(bool save, std::string& path);
    BOOL WriteTextFile(const std::string& path);
    void ReplaceSelection(const std::string& text);
    void SetWholeText(const std::string& text);
    void ClearSelection();
    // Selects the next character right of the caret alone; false at the end of the text.
    bool SelectNextChar();
    long Position() const;
    void SetPosition(long position);
    std::string TextRange(long from, long to) const;
    std::string ReadClipboardText() const;
    void SetMarker(int line0, Marker marker, bool on);
    void PostToSelf(std::function<void()> action);

    std::unique_ptr<XProgSubscriberCls> m_xProgSubscriber;
    std::unique_ptr<ObjEditViewkit> m_xViewkit;
    IProgPublisher* m_publisher = nullptr;
    CoSvcToolBarCtrl* m_frame = nullptr;
    BOOL m_beingDestroyed = FALSE;
    Options m_options;
    int m_wheelLines = 3;
    int m_widestLine = 256;
    QPointer<CpopupWnd> m_popup;
    QFont m_popupFont;
    std::optional<QCursor> m_redDotCursor;
    std::optional<QCursor> m_savedCursor;
    bool m_redDotShown = false;
    std::array<unsigned char, 256> m_dblClickChars{};
    std::string m_extraWordChars = "#$";
    std::string m_terminatorChars = ">";
    // The text file's path in the file system's encoding (not the code page).
    std::string m_textFilePath;
    int m_lineIterator = -1;  // line (from 1) of GetFirstLine / GetNextLine, -1 none
    int m_pendingValues = 0;
    int m_pendingComments = 0;
    int m_fieldLine = 1;
    int m_fieldColumn = 0;
    bool m_walkOpen = false;  // the paste's undo group is open for the walk
    bool m_cleanupMotorAxis = false;
    QPointer<PrgFloatingEdit> m_floatingEdit;
    FileAsker m_askFile;
    HINSTANCE m_module = nullptr;
    QString m_lastFind;
    bool m_guardAsking = false;
    ProgramLexer* m_lexer = nullptr;  // a child of the editor
};
