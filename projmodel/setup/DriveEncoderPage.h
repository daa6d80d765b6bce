// The option module's host drive: its model and mode, the drive's own
// encoder port and the motor (servo or vector), in a page of three tabs:
// "Drive Encoder Port", "Motor" and "Online". The motor tab shows the servo
// or the vector motor by the drive mode, the encoder tab a plain or a serial
// (comms) encoder by the encoder type. Each motor kind has buttons that load
// the measured motor data and loop gains back from the drive, start the
// drive's auto-tune and write the motor to the motor files.
#pragma once
#include "projmodel/setup/PageGuiKit.h"
#include "projmodel/setup/SetupNode.h"

#include <string>
#include <vector>

class ITab;

class vmDriveEncoder : public SetupPage {
public:
    static constexpr UINT kFirstDialog = 4143;
    static constexpr UINT kTab = 44001;
    static constexpr UINT kEncoderTab = 4147, kCommsEncoderTab = 4206, kServoTab = 4184, kVectorTab = 4198,
                          kOnlineTab = 4314;
    static constexpr UINT kDriveModel = 40157, kServoMotor = 40352, kDriveMode = 42570, kAutoConfig = 42652,
                          kAutoConfigTitle = 42653, kEncoderType = 42658, kServoUseDDF = 41810,
                          kVectorUseDDF = 42962;
    static constexpr UINT kLoadServo = 44508, kAutoTuneServo = 44509, kWriteServo = 44510, kAutoTuneVector = 44511,
                          kWriteVector = 44512, kHelpVector = 44513, kLoadVector = 44514, kHelpServo = 44515,
                          kNote = 44667;
    static constexpr int kTabRefreshMs = 100;
    static const char* const kMotorNote;

    // The page's dialog by revision and registry type.
    static UINT DialogFor(int revision, int registryType);
    // The encoder tab by revision and encoder type.
    static UINT EncoderTabFor(int revision, int encoderType);
    // Show/enable states of the encoder port's controls (0 hidden, 1 shown
    // and enabled, 2 shown and disabled).
    struct PortStates {
        int turns, resolution, linesPerRev, baudRate, autoConfig;
    };
    static PortStates PortStatesFor(int encoderType, bool autoConfig);
    // The drive models of a registry type, (text, PID), in file order.
    static std::vector<std::pair<std::string, unsigned>> DriveModels(int registryType);
    // The encoder lines per revolution a named motor implies: 4096 for a
    // name that starts with two digits of a positive number or "HD", else
    // 2048.
    static long LinesForMotorName(const std::string& name);

    vmDriveEncoder(UINT dialogId, UAppNodeBase* node, CSoftView* view, HINSTANCE resources);
    ~vmDriveEncoder() override;

    int _CleanUpNode() override;
    int SetSize(UINT dialogId, RECT& area) override;
    int DialogLoaded(UINT dialogId) override;
    int DisplayDialog(UINT instance) override;
    int ChangeOnlineStatus(UINT online) override;
    int GetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) override;
    int SetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) override;
    int _FirstChangeMapping(UINT controlId) override;
    int _UpdateControls() override;

    // Loads the measured motor data and the loop gains back from the drive
    // (servo or vector motor); false, with a message, when the drive could
    // not give them. Nothing is written unless every value came.
    bool LoadServoFromDrive();
    bool LoadVectorFromDrive();

    UINT EncoderTabDialog() const { return m_encoderTab; }
    UINT MotorTabDialog() const { return m_motorTab; }
    bool TabRefreshPending() const { return m_tabTimer.Pending(); }
    UINT TabRefreshTimerId() const { return m_tabTimer.Id(); }
    // The encoder-type timer's procedure (an id no page owns is ignored).
    static void TabRefreshTimerProc(UINT id);

private:
    ITab* TabInterface();
    void LoadTabs(ITab* tab);
    void ReloadTabs(ITab* tab, int select);
    void RefreshTabs();
    void ApplyPortRules();
    void ApplyPortState(UINT value, UINT title, int state);
    int DriveMode();
    bool LoadFromDrive(bool vector);
    // Flows the rows of the encoder and motor tabs into two columns of
    // their last area, shown rows only, so that every setting shows.
    void FlowTabs();

    int m_bCommsEncoder = 0;
    int16_t m_nEncoderType = 0;
    UINT m_motorTab = 0;
    UINT m_encoderTab = 0;
    UINT m_onlineTab = kOnlineTab;
    RECT m_tabArea{0, 0, 0, 0};
    setup::PageTimer m_tabTimer;
};

class UApp3DriveEncoder : public SetupNode {
public:
    static constexpr UINT kCaption = 19038;
    static constexpr int kImage = 51;

    UApp3DriveEncoder(CUApp* uapp, CSoftView* view, HINSTANCE resources);
    ~UApp3DriveEncoder() override;
    // Validation changes nothing: what old revisions force is applied when
    // the encoder type is edited.
    void AmIValid(int& ok, int flags, std::string& messages, int continueOnFailure) override;

protected:
    void PrintRows(PrintJob* job) override;
};
