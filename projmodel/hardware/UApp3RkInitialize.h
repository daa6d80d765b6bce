// The option module's two special programs, the drive-initialise program
// (instance 0 of SpecialProgram) and the drive-mode program (instance 1):
// program nodes written in the motion language, compiled with their own
// code-generator entries (kinds 1 and 2), with one page each
// (vmRkInitialize: the program editor and the button that loads the
// initialise program from "RkInitialize.ini"). They offer no pick lists and
// belong to no collection.
#pragma once
#include "projmodel/programs/UApp3ProgramBase.h"

class vmRkInitialize;

class UApp3RkSpecialProgram : public UApp3ProgramBase {
public:
    static constexpr RegistryIdType kObject = 20579;       // SpecialProgram
    static constexpr RegistryIdType kPlaceholder = 34047;  // 0x84FF, ProgramInstance
    static constexpr UINT kDialog = 4156;
    static constexpr UINT kCaption = 19052;
    static constexpr int kImage = 17;
    static constexpr DWORD kHelpId = kHelpIdBase + kDialog;
    static constexpr int kToolBar = 4158;

    RegistryIdType GetRegistryObjectId() const override { return kObject; }
    RegistryIdType GetInstanceParameterId() const override { return kPlaceholder; }
    int GetCompileKind() const override { return m_nKind; }
    int GetToolBarId(int* id) override;
    int OnEditorNotify(UINT id, UINT code) override;
    void CreateUappFromRegistry(int& ok, std::string& messages, int continueOnFailure) override;
    // Checks that the instance is in the registry, then reads its program.
    void InstanceLoadFromRegistry(int& ok, std::string& messages, int continueOnFailure) override;
    void Print(PrintJob* job) override;
    // A project without the program's instance has nothing of it to check
    // or send: only the children are validated.
    void AmIValid(int& ok, int flags, std::string& messages, int continueOnFailure) override;
    int _Initialize() override;
    // The drive-initialise program: the only one "RkInitialize.ini" loads into.
    bool IsInitialiseProgram() const { return m_nKind == kInitialiseKind; }
    vmRkInitialize* Page() const;

protected:
    static constexpr int kInitialiseKind = 1;
    static constexpr int kDriveModeKind = 2;
    UApp3RkSpecialProgram(CUApp* uapp, CSoftView* view, HINSTANCE resources, enumTypeID type, int instance, int kind,
                          const char* traceName);
    std::string ValidityErrorMessage() override;
    std::string StoreErrorMessage() override { return ValidityErrorMessage(); }

private:
    bool InstanceExists() const;
    int m_nInstance;
    int m_nKind;
    const char* m_pTraceName;
};

class UApp3RkInitialize : public UApp3RkSpecialProgram {
public:
    UApp3RkInitialize(CUApp* uapp, CSoftView* view, HINSTANCE resources);
};

class UApp3RkDriveMode : public UApp3RkSpecialProgram {
public:
    UApp3RkDriveMode(CUApp* uapp, CSoftView* view, HINSTANCE resources);
};
