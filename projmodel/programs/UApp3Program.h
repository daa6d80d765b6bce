// A motion program: the registry's Program object, run as a task on the
// device. The only kind the tool runs, stops and follows with where-am-I,
// whose compile takes the program level and whose changed code marks the
// device's copy out of date.
#pragma once
#include "projmodel/programs/UApp3ProgramBase.h"

class UApp3Program : public UApp3ProgramBase {
public:
    static constexpr RegistryIdType kObject = 20490;        // Program
    static constexpr RegistryIdType kPlaceholder = 34047;   // ProgramInstance
    static constexpr UINT kDialog = 4054;
    static constexpr int kImage = 16;
    static constexpr RegistryIdType kItemThreadNumber = 8623;
    static constexpr RegistryIdType kItemRunAnytime = 8722;
    static constexpr RegistryIdType kItemGlobalWhereAmI = 8859;
    static constexpr RegistryIdType kItemInitiate = 8202;

    UApp3Program(CUApp* uapp, CSoftView* view, HINSTANCE resources);
    // A new node, or null when memory runs out.
    static UApp3Program* Create(CUApp* uapp, CSoftView* view, HINSTANCE resources);

    RegistryIdType GetRegistryObjectId() const override { return kObject; }
    RegistryIdType GetInstanceParameterId() const override { return kPlaceholder; }
    int GetCompileKind() const override { return 0; }
    bool IsMotionProgram() const override { return true; }

    int Compile() override;
    int OnEditorNotify(UINT id, UINT code) override;
    int GetToolBarId(int* id) override;
    int SetName(const std::string& name) override;
    int SetDefaultName(int number) override;
    int _Initialize() override;
    void Print(PrintJob* job) override;
    int GetTaskNumber() override;

    // Starts the program on the device; needs the drive enabled or the
    // program's run-anytime switch. 1 when the start was written.
    int RunProgram();
    // Opens the I/O picker (kCmdIoPicker; the programmable drive's or the
    // motion module's by the registry type) or the operator picker
    // (kCmdOperatorPicker) beside the page, or brings it up when it is open.
    // 1 when it shows.
    int ShowPicker(UINT command);
    // Stops the axis on the device; tells the user when the device did not
    // take the stop. 1 when both writes went through.
    int StopProgram();
    // Follows the run this page's Run started, at the container's tick
    // while the page shows: once the drive reports no program running, the
    // where-am-I line goes to the statement the program stands at and the
    // editor's status bar says where and how the run ended (at the
    // program's end, by Stop, or at a statement before its end). polled is
    // Program.AnyActive as the poll last read it (-1: not read) and changes
    // how often that reading changed; without a newer reading the drive is
    // asked itself, at most once a second. GUI thread.
    void FollowRun(int polled, unsigned changes);
    // What the editor's status bar says of the run; empty before a run.
    const std::string& GetRunStatus() const { return m_strRunStatus; }
    // The user application's global where-am-I.
    int ExecuteWhereAmI(int address);
    int UpdateWhereAmI(int address);
    // Deletes the device's tasks that no motion program uses, after asking,
    // when every task number could be read. 1.
    int PruneUnusedTasks(int flags) override;

    // CRC-16/MODBUS of the code after the last compile; 0 before the first.
    WORD GetCodeChecksum() const { return m_nChecksum; }

protected:
    void AfterCodeGenerated(const CByteArray& code) override;

private:
    // Reads an integer value of the registry; false when it cannot.
    bool ReadInt(const RegistryIdType* address, int& value) const;
    // The status of the run's end at the code address the drive stands at.
    std::string _RunEndText(int address) const;
    void _ShowRunStatus(const std::string& text);
    WORD m_nChecksum = 0;
    // The run followed: 0 none, 1 started by Run, 2 Stop written since.
    int m_nRunFollowed = 0;
    unsigned m_nRunPollChanges = 0;  // the poll's changes when the run was last looked at
    int64_t m_nRunAskedAt = 0;       // when the drive was last asked, ms on the steady clock
    std::string m_strRunStatus;
    IProgSubscriber* m_pRunStatusShownIn = nullptr;
};
