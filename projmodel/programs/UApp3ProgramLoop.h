// The base of the programs the control loop runs (the cyclic and the
// real-time programs): compiled with their own kind, they cannot be run,
// stopped or picked from the tool bar; those commands do nothing and
// report success. Each kind is described by one table row.
#pragma once
#include "projmodel/programs/UApp3ProgramBase.h"

class UApp3ProgramLoop : public UApp3ProgramBase {
public:
    struct Kind {
        enumTypeID nodeType;
        RegistryIdType object;
        RegistryIdType placeholder;
        int compileKind;
        UINT dialog;
        int image;
        int helpId;
        UINT captionOfFirst;  // resource string of instance 0
        bool cyclic;
        const char* validityMessage;
        const char* storeMessage;
    };
    static constexpr int kToolBar = 4260;

    UApp3ProgramLoop(CUApp* uapp, CSoftView* view, HINSTANCE resources, const Kind& kind);

    RegistryIdType GetRegistryObjectId() const override { return m_kind.object; }
    RegistryIdType GetInstanceParameterId() const override { return m_kind.placeholder; }
    int GetCompileKind() const override { return m_kind.compileKind; }
    bool IsCyclicProgram() override { return m_kind.cyclic; }

    // The row and the dictionary, once the collection has set the number.
    int _InitializeInstance();
    int OnEditorNotify(UINT id, UINT code) override;
    int GetToolBarId(int* id) override;
    void CreateUappFromRegistry(int& ok, std::string& messages, int continueOnFailure) override;
    void Print(PrintJob* job) override;

protected:
    std::string ValidityErrorMessage() override { return m_kind.validityMessage; }
    std::string StoreErrorMessage() override { return m_kind.storeMessage; }

private:
    const Kind& m_kind;
};
