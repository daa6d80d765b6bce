// The option module's PID controller (dialog 4315, with its "Online" tab
// 4316): the settings shown only while the controller is in use, the lower
// limit editable only when the limits are not symmetric, the "Online" tab
// only while online and in use, and four lamps of the controller's and the
// drive's live states polled while the page shows online.
#pragma once
#include "projmodel/BaseViewManager.h"
#include "projmodel/UAppNodeBase.h"
#include "projmodel/diag/CalcOnlineIndicators.h"

class vmXol4PID : public BaseViewManager {
public:
    static constexpr UINT kDialog = 4315;
    static constexpr UINT kOnlineDialog = 4316;
    static constexpr UINT kTab = 44001;
    static constexpr UINT kUsed = 41880, kSymmetric = 41897;
    static constexpr UINT kFrames[5] = {44898, 44899, 44900, 44901, 44902};
    static constexpr UINT kLamps[4] = {44903, 44897, 44896, 44904};  // slots 0 to 3
    static constexpr UINT kLowerLimit[3] = {41866, 41864, 41865};

    vmXol4PID(UINT dialogId, UAppNodeBase* node, CSoftView* view, HINSTANCE resources);
    ~vmXol4PID() override;

    int _CleanUpNode() override;
    int DialogLoaded(UINT dialogId) override;
    int SetSize(UINT dialogId, RECT& rect) override;
    int ChangeOnlineStatus(UINT online) override;
    int GetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) override;
    int SetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) override;
    int _FirstChangeMapping(UINT controlId) override;
    int _UpdateControls() override;
    using BaseViewManager::GetAttribute;
    using BaseViewManager::SetAttribute;

    CalcOnlineXol4PID& GetLamps() { return m_lamps; }
    unsigned GetLoadedDialogs() const { return m_loaded; }

private:
    void ForgetLamps();

    unsigned m_loaded = 0;  // 0x1 the page's dialog, 0x2 the "Online" tab's
    CalcOnlineXol4PID m_lamps;
};

class UApp3Xol4PID : public UAppNodeBase {
public:
    static constexpr UINT kCaption = 19077;
    static constexpr int kImage = 74;
    static constexpr DWORD kPrintBit = 0x01;
    UApp3Xol4PID(CUApp* uapp, CSoftView* view, HINSTANCE resources);
    void Print(PrintJob* job) override;
    int _Initialize() override;
};
