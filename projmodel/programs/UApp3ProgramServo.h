// A real-time program: the registry's RealTimeProgram object, run to\n// completion in every control-loop cycle.
// It cannot be run, stopped or picked from the tool bar; those commands do
// nothing and report success.
#pragma once
#include "projmodel/programs/UApp3ProgramBase.h"

class UApp3ProgramServo : public UApp3ProgramBase {
public:
    static constexpr RegistryIdType kObject = 20664;       // RealTimeProgram
    static constexpr RegistryIdType kPlaceholder = 42495;
    static constexpr UINT kDialog = 4257;
    static constexpr int kImage = 65;
    static constexpr int kHelpId = 135329;
    static constexpr UINT kCaptionOfFirst = 19068;  // resource string of instance 0

    UApp3ProgramServo(CUApp* uapp, CSoftView* view, HINSTANCE resources);
    static UApp3ProgramServo* Create(CUApp* uapp, CSoftView* view, HINSTANCE resources);

    RegistryIdType GetRegistryObjectId() const override { return kObject; }
    RegistryIdType GetInstanceParameterId() const override { return kPlaceholder; }
    int GetCompileKind() const override { return 3; }
    bool IsCyclicProgram() override { return false; }

    // The row and the dictionary, once the collection has set the number.
    int _InitializeInstance();
    int OnEditorNotify(UINT id, UINT code) override;
    int GetToolBarId(int* id) override;
    void CreateUappFromRegistry(int& ok, std::string& messages, int continueOnFailure) override;
    void Print(PrintJob* job) override;

protected:
    std::string ValidityErrorMessage() override { return "Real time Program has marked Errors.\n"; }
    std::string StoreErrorMessage() override { return "Real Time Program has marked Errors.\n"; }
};
