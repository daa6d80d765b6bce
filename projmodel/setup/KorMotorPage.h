// The motor of a module-family device or Vyx-P drive: a motor of the motor
// files (the motor list) or one defined in the project. The page switches
// between the two, loads the measured motor data back from the drive,
// starts the drive's auto-tune and writes the definition to the motor files.
#pragma once
#include "projmodel/setup/SetupNode.h"

class vmKorMotor : public SetupPage {
public:
    static constexpr UINT kDialog = 4211;
    static constexpr UINT kUseDDF = 42873, kLoad = 44508, kAutoTune = 44509, kWriteFile = 44510, kHelp = 44515,
                          kNote = 44667;
    using SetupPage::SetupPage;

    int DialogLoaded(UINT dialogId) override;
    int SetSize(UINT dialogId, RECT& area) override;
    int ChangeOnlineStatus(UINT online) override;
    int GetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) override;
    int SetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) override;
    int _FirstChangeMapping(UINT controlId) override;
    int _UpdateControls() override;

    // Copies the drive's measured values into the project's motor data;
    // false (with a message) when the drive could not give them.
    bool LoadFromDrive();
    // Online, the read-back fields take the values the drive reports now
    // (what its auto-tune measured); nothing when the drive cannot give them.
    void ShowDriveReadBacks();
};

class UApp3KorMotor : public SetupNode {
public:
    static constexpr UINT kCaption = 19347;
    UApp3KorMotor(CUApp* uapp, CSoftView* view, HINSTANCE resources);

protected:
    void PrintRows(PrintJob* job) override;
};
