// The base of every program node: one numbered program instance of the
// registry whose source text and binary code live as byte-array values of
// the instance (its text and code parameters). The node mirrors the text,
// compiles it with its embedded code generator straight into the registry's
// code value, keeps the line records of the last compile and answers the
// program editor through its embedded publisher (errors, marks, the lock,
// the where-am-I line, the tool-bar mask).
//
// The page that shows the node binds its editor with SetEditor and unbinds
// it when it is left; the node pulls the text from that editor when it
// parses, and moves the editor's caret for where-am-I.
//
// A kind (motion, cyclic, real-time program) supplies its registry object
// and instance placeholder, its compiler entry, its tool bar and its
// editor commands.
#pragma once
#include "projmodel/UAppCommonInstance.h"
#include "projmodel/prg/IPrgProgramNode.h"
#include "projmodel/prg/PrgCoding.h"
#include "projmodel/programs/PrgLineRecords.h"

#include <memory>
#include <string>
#include <vector>

class CoUApp3Program;
class IPrgVariables;
class IProgPublisher;
class IProgSubscriber;
class PrgWndCtrl;
class TqlOnCmdItem;
class UApp3ProgramBaseCollection;
class ZentarVariables;

class UApp3ProgramBase : public UAppCommonInstance, public IPrgProgramNode {
public:
    // Items of a program instance.
    static constexpr RegistryIdType kItemName = 8193;
    static constexpr RegistryIdType kItemCurrentIP = 8258;
    static constexpr RegistryIdType kItemCabinet = 8412;  // the source text
    static constexpr RegistryIdType kItemCode = 8445;     // the binary program
    // The editor's tool bar notifies with this id; its commands:
    static constexpr UINT kToolBarNotify = 4001;
    static constexpr UINT kCmdLock = 19261;
    static constexpr UINT kCmdRun = 19262;
    static constexpr UINT kCmdWhereAmI = 19263;
    static constexpr UINT kCmdStop = 19264;
    static constexpr UINT kCmdParserSwitch = 19265;
    static constexpr UINT kCmdIoPicker = 19329;
    static constexpr UINT kCmdVariablesTree = 19331;
    static constexpr UINT kCmdOperatorPicker = 19337;
    // The where-am-I button of the tool-bar mask.
    static constexpr int kMaskWhereAmI = 0x800;

    UApp3ProgramBase(CUApp* uapp, CSoftView* view, HINSTANCE resources);
    ~UApp3ProgramBase() override;

    IProgPublisher* GetProgPublisher();

    // The page's program editor while the page shows it; null otherwise.
    void SetEditor(IProgSubscriber* editor) { m_pEditor = editor; }
    IProgSubscriber* GetEditor() const { return m_pEditor; }

    // ---- what the kind supplies ----
    virtual RegistryIdType GetRegistryObjectId() const = 0;
    virtual RegistryIdType GetInstanceParameterId() const = 0;
    // The code generator's entry: 0 motion, 3 real-time, 4 cyclic.
    virtual int GetCompileKind() const = 0;
    // Motion programs run as tasks: run, stop, pickers, the parser switch,
    // the level given to the generator and the checksum are theirs.
    virtual bool IsMotionProgram() const { return false; }
    // The editor's parse request (force: parse even with the parser off):
    // formats the editor's lines when asked, takes the editor's text and
    // compiles it. 0 without a page or an editor.
    virtual int ParseProgram(int indent, int comment, int force);
    // The editor's tool-bar commands; 1 when handled.
    virtual int OnEditorNotify(UINT id, UINT code);
    virtual int GetToolBarId(int* id);

    // ---- text, code and compile ----
    const std::string& GetText() const { return m_text; }
    void SetText(const std::string& text) { m_text = text; }
    // The compile road: the text goes into the registry, comes back, and is
    // compiled into the registry's code value. 1 without errors; 0 on
    // errors, on a refused text and while another compile of this node runs.
    virtual int Compile();
    // Stores the text into the registry's text value; 0 (the stored text
    // kept) when the registry fails or the text is too long.
    virtual int _StoreProgramToRegistry();
    // Binds nothing: reads the stored text into the node; 0 on failure.
    int _LoadProgramFromRegistry();
    int IsValid() const { return m_bValid; }

    // ---- the editor's questions ----
    int GetLineErrorFlag(int line, int& flag) const;
    int GetLineErrorText(int line, std::string& text) const;
    // Marks line as erroneous when from is, taking from's text when line has
    // none; 0 when line has no record.
    int CopyLineError(int line, int from);
    int ProbeLine(int line) const;
    int GetLineMarks(int line, int& marks) const;
    int GetOnlineStatus(int& status) const;
    int GetToolBarEnableMask(int& mask) const;
    int IsParserDisabled() const { return m_bParserDisabled; }
    int IsPrgLocked() const { return m_bLocked; }
    // ---- words (the editor's value-entry dialog, word tips, F1 help) ----
    // The names that may follow a word (an empty word: the functional
    // objects): kind gets the word's node type (4 parameter, 32 object, 64
    // selection values, 256 instance), names the entries ("inserted text\n
    // shown name" or a plain text), prompt the dialog's question. 0 when the
    // word names nothing that offers choices.
    virtual int GetWordChoices(const std::string& word, int* mode, int* kind, std::string& prompt,
                               std::vector<std::string>* names, int* found);
    virtual int GetWordChoicesForHandle(int handle, int* mode, int* kind, std::string& prompt,
                                        std::vector<std::string>* names, int* found);
    // Lists the handles below address that match selection: mode 1 plain
    // names, 2 instance numbers with their names, 3 with their key data (the
    // mode reported is then 2). kind gets the type of the last handle
    // visited. 0 only when an instance's ids cannot be read.
    int ListInstances(int* mode, std::string& prompt, std::vector<std::string>* list, int* found, int* kind,
                      const RegistryIdType* address, int selection, int depth);
    // The key data of the command that starts an index, home, jog or
    // Ethernet message instance; empty for other instances.
    std::string _GetInstanceKeyData(int handle);
    virtual int GetVariableHelpString(const std::string& word, std::string& text);
    // id -1 and 0 for an unknown word or a variable without a help id.
    virtual int GetVariableHelpId(const std::string& word, int& id);
    // Shows the page of the object instance a variable belongs to; 0 when no
    // node takes it.
    virtual int EditInstance(const std::string& word);

    // ---- program level (the collection's) ----
    virtual int SetProgLevel(int level);
    virtual int GetProgLevel();
    // The collection's level menu; null outside a collection.
    TqlOnCmdItem* GetLevelMenu() const;
    UApp3ProgramBaseCollection* GetProgramCollection() const;

    // ---- device ----
    // Reads the program's current code address from the device. FALSE when
    // the read fails or another read of this node is running.
    BOOL ReadWhereAmI(int* address);
    // The line of the statement the device is at becomes the where-am-I
    // line and the editor's caret goes there; beeps when no line is found.
    // 0 when the read failed.
    int ShowWhereAmI();
    const PrgInstrMsg* FindLineByAddress(int address) const { return m_lines.FindLineByAddress(address); }
    int GetWhereAmILine() const { return m_nWhereAmILine; }

    // ---- lock and tool bar ----
    void ChangeOnlineStatus(UINT online) override;
    void ToggleLock();
    void ToggleParserSwitch() { m_bParserDisabled = !m_bParserDisabled; }
    virtual int _SetToolBarMask();

    // ---- node slots ----
    int OnCommand(UINT id, LONG code) override;
    int OnUpdateCommand(CCmdUI* ui, int flag) override;
    // Flags: 1 saving (or leaving the page, or adding a program), 2 before
    // a download. The text is compiled unless the page is open on a save.
    void AmIValid(int& ok, int flags, std::string& messages, int continueOnFailure) override;
    void Print(PrintJob* job) override;
    void SendToRegistry(int& ok, std::string& messages, int continueOnFailure) override;
    void InstanceLoadFromRegistry(int& ok, std::string& messages, int continueOnFailure) override;
    std::string GetKeyDataText() override;
    int _Initialize() override;

    // ---- the compiler's side (the node being compiled) ----
    const std::string& GetProgramText() override { return m_text; }
    void GetInstrMsg(int line, int position) override;
    void SetLineError(BOOL flag) override;
    void SetLineMessage(const std::string& text) override;
    void MarkLineError(int line, const std::string& text) override;
    void SetElseInstr(BOOL flag) override;
    void ShiftPositions(int position, int count) override;
    int GetCurrentLine() override { return m_nCurrentLine; }
    const std::vector<PrgInstrMsg>& GetInstrMsgs() override { return m_lines.Records(); }
    int GetTaskNumber() override { return 0; }
    bool IsCyclicProgram() override { return false; }
    // The per-line body of the line-map listing; returns ok.
    int WriteLineMap(FILE* file, int* ok);

    PrgLineRecords& Lines() { return m_lines; }
    PrgCoding& Coding() { return m_coding; }
    // The pickers and trees opened beside this program's page.
    PrgWndCtrl& GetWndCtrl() { return *m_pWndCtrl; }
    // Opens the variables tree beside the page with the drag filter (0 normal,
    // 1 real-time, 2 cyclic), or brings it up; TRUE when it shows.
    BOOL ShowVariablesTree(int filter);

protected:
    // The registry address {object, instance, item} of this program; false
    // (after the registry's message) when the instance cannot be converted.
    bool ItemAddress(RegistryIdType item, RegistryIdType out[5], bool report) const;
    // The registry's own byte array of an item; null (after the message)
    // when it cannot be read.
    CByteArray* ItemBytes(RegistryIdType item) const;
    // Binds the code generator to the user application's variable dictionary.
    void BindVariables();
    // The user application's variable dictionary; null outside a module project.
    ZentarVariables* Dictionary() const;
    // Deletes the line records and forgets the records the compile had.
    void ClearLines();
    // Runs the kind's compile entry over the text (steps shared by the kinds).
    int CompileRoad(bool motion);
    // Called after a compile has written the code (the motion checksum).
    virtual void AfterCodeGenerated(const CByteArray&) {}
    // Copies the editor's text into the node; 0 without an editor or when
    // the editor does not give it.
    int TextFromEditor();
    // Indents and comments the editor's lines (the auto-formatter).
    int AutoFormat(int indent, int comment);
    // True when this node's page is the current page with its editor bound.
    bool IsPageOpenWithEditor() const;
    // One editor line as the formatter leaves it: indented by its level,
    // with the comment of the variable or the statement the line holds.
    std::string FormatLine(const std::string& line, int level, int indent, int comment);
    // The comment text of the statement kind the formatter recognised.
    std::string OperationComment(int operation) const;
    // What the validity and store walks report when this program has errors.
    virtual std::string ValidityErrorMessage() { return TrimmedName() + " has marked Errors.\n"; }
    virtual std::string StoreErrorMessage() { return TrimmedName() + " has marked Errors.\n"; }
    // The name without the blanks that pad it in the registry.
    std::string TrimmedName() const;
    // The node's name and each line marked with an error, with its message
    // ("Line 3: ..."), the first kErrorLinesListed of them; empty without
    // errors.
    std::string ErrorLinesMessage();
    static constexpr size_t kErrorLinesListed = 10;
    // The row of a cyclic or real-time program once its number is set: the
    // first instance shows the given resource string as its caption.
    int InitializeInstanceRow(UINT captionOfFirst, int image, int helpId);
    // A section header with the name and, with a title, one settings row of
    // the item (its title and value); printed whatever the sections are.
    void PrintKindHeader(PrintJob* job, const char* title, RegistryIdType item);
    // Motion programs drop the device's unused tasks before a save or download.
    virtual int PruneUnusedTasks(int) { return 1; }
    // The failure sound of the program tools.
    virtual void FailureBeep();
    void RegistryFailed(HRESULT result) const;

    std::string m_text;
    int m_nCurrentLine = -1;
    int m_bValid = 0;
    int m_nLastOnlineStatus = 0;
    int m_bLocked = 0;
    int m_bSavedLock = 0;
    int m_bParserDisabled = 0;
    int m_nWhereAmILine = -1;
    int m_nToolBarMask = 0;
    int m_bCompileBusy = 0;
    int m_bWhereAmIBusy = 0;
    std::string m_strFormatResult;
    int m_nFormatVariable = 0;
    int m_nFormatOperation = 0;

private:
    std::unique_ptr<CoUApp3Program> m_pPublisher;
    std::unique_ptr<PrgWndCtrl> m_pWndCtrl;
    std::unique_ptr<IPrgVariables> m_pVariables;
    PrgCoding m_coding;
    IProgSubscriber* m_pEditor = nullptr;
    mutable PrgLineRecords m_lines;  // look-ups move its cursor
};
