// A cyclic program: the registry's CyclicProgram object, started by the\n// control loop every given number of loop cycles.
// It cannot be run, stopped or picked from the tool bar; those commands do
// nothing and report success.
#pragma once
#include "projmodel/programs/UApp3ProgramBase.h"

class UApp3ProgramCyclic : public UApp3ProgramBase {
public:
    static constexpr RegistryIdType kObject = 20666;       // CyclicProgram
    static constexpr RegistryIdType kPlaceholder = 42751;
    static constexpr UINT kDialog = 4259;
    static constexpr int kImage = 67;
    static constexpr int kHelpId = 135331;
    static constexpr UINT kCaptionOfFirst = 19069;  // resource string of instance 0

    UApp3ProgramCyclic(CUApp* uapp, CSoftView* view, HINSTANCE resources);
    static UApp3ProgramCyclic* Create(CUApp* uapp, CSoftView* view, HINSTANCE resources);

    RegistryIdType GetRegistryObjectId() const override { return kObject; }
    RegistryIdType GetInstanceParameterId() const override { return kPlaceholder; }
    int GetCompileKind() const override { return 4; }
    bool IsCyclicProgram() override { return true; }

    // The row and the dictionary, once the collection has set the number.
    int _InitializeInstance();
    int OnEditorNotify(UINT id, UINT code) override;
    int GetToolBarId(int* id) override;
    void CreateUappFromRegistry(int& ok, std::string& messages, int continueOnFailure) override;
    void Print(PrintJob* job) override;

protected:
    std::string ValidityErrorMessage() override { return "Cyclic Program has marked Errors.\n"; }
    std::string StoreErrorMessage() override { return "Cyclic Program has marked Errors.\n"; }
};
