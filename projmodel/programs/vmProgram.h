// The page of one motion program: its name, the program-number combo box
// (switch to another program, or create one with the last entry), the task
// combo box (choose the program's task, or create one with the last entry),
// the task title, and the tab control with the "Edit" tab and, when the
// project shows assignments, the "Assignments" tab with the program's
// branch of the wiring's destination and source trees.
#pragma once
#include "projmodel/programs/ProgramPageBase.h"

class AssignmentsCalcObject;
class ITreeList;
class UApp3CommonInstances;

class vmProgram : public ProgramPageBase {
public:
    static constexpr UINT kDialog = 4054;
    static constexpr UINT kAssignmentsDialog = 4073;
    static constexpr UINT kDestinationPane = 4067;
    static constexpr UINT kSourcePane = 4068;
    static constexpr UINT kIoPickerDialog = 4074;
    static constexpr UINT kOperatorPickerDialog = 4075;
    static constexpr UINT kName = 42038;
    static constexpr UINT kTaskTitle = 42052;
    static constexpr UINT kProgramCombo = 44119;
    static constexpr UINT kTaskCombo = 44216;
    static constexpr UINT kShowNode = 44056;
    static constexpr UINT kAssignmentsSplitter = 44061;
    static constexpr UINT kDestinationTree = 44062;
    static constexpr UINT kSourceTree = 44063;
    static constexpr UINT kIoPicker = 44142;
    static constexpr UINT kOperatorPicker = 44143;
    // The combo entries that create a program or a task (the entries' values
    // are 16 bits: no program or task number reaches it).
    static constexpr WORD kCreateEntry = 0xFFFF;

    // Registry ids of the program instance and the task table.
    static constexpr RegistryIdType kPrograms = 20490;
    static constexpr RegistryIdType kProgramInstance = 34047;
    static constexpr RegistryIdType kThreadNumber = 8623;
    static constexpr RegistryIdType kTasks = 20501;
    static constexpr RegistryIdType kTableSize = 8213;
    static constexpr RegistryIdType kTaskInstance = 50431;

    vmProgram(UAppNodeBase* node, CSoftView* view, HINSTANCE resources);
    ~vmProgram() override;

    int _CleanUpNode() override;
    int DialogLoaded(UINT dialogId) override;
    int SetSize(UINT dialogId, RECT& viewRect) override;
    int ChangeOnlineStatus(UINT online) override;
    void RefreshView() override;
    int GetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) override;
    int SetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) override;
    int _FirstChangeMapping(UINT controlId) override;
    using BaseViewManager::GetAttribute;
    using BaseViewManager::SetAttribute;

    // Whether the module offers tasks: interface revision above 9 and a task table.
    int HasTasks() const;

private:
    UApp3CommonInstances* Collection() const;
    // The program's task (its ThreadNumber); 0 when it cannot be read.
    int CurrentTask() const;
    // The wiring's assignments poller; null without one, or (onlyWhenShown)
    // while the project shows no assignments.
    AssignmentsCalcObject* AssignmentsCalc(bool onlyWhenShown) const;
    int FillProgramCombo(IViewkit* control);
    int FillTaskCombo(IViewkit* control);
    int BindAssignmentsTree(UINT controlId, IViewkit* control);
    void LoadAssignmentsTrees();
    int CreateProgram();
    int CreateTask();
    // The combo shows the page's own program, or the program's own task.
    void SelectOwn(UINT comboId);

    ITreeList* m_pDestinationTree = nullptr;
    ITreeList* m_pSourceTree = nullptr;
    UAppNodeBase* m_pLastListedProgram = nullptr;
    int m_nLastListedTask = -1;
};
