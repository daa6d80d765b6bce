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
    WORD m_nChecksum = 0;
};
