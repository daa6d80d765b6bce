// The option module's absolute position (dialog 4247): per axis (motor and
// master, each on its tab) the automatic calculation of the absolute
// position and its mode, offered only when the axis's position feedback
// comes from an encoder type that reports an absolute position, and the
// stored home reference shown only while the calculation is on; the
// "Online" tab only while online. The PID page sizes its tab control the
// same way (SizeTabToPage).
#pragma once
#include "projmodel/BaseViewManager.h"
#include "projmodel/UAppNodeBase.h"

class vmXol4AbsolutePosition : public BaseViewManager {
public:
    static constexpr UINT kDialog = 4247;
    static constexpr UINT kTab = 44001;
    static constexpr UINT kMotorAuto = 40104, kMasterAuto = 41525;
    static constexpr UINT kMotorMode0 = 44668, kMotorMode1 = 44669, kMasterMode0 = 44670, kMasterMode1 = 44671;
    static constexpr RegistryIdType kMotorAxis = 20486, kMasterAxis = 20507, kAbsPosnMode = 9177;
    static constexpr WORD kOnlinePage = 2;

    vmXol4AbsolutePosition(UINT dialogId, UAppNodeBase* node, CSoftView* view, HINSTANCE resources);

    int DialogLoaded(UINT dialogId) override;
    int SetSize(UINT dialogId, RECT& rect) override;
    int ChangeOnlineStatus(UINT online) override;
    int GetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) override;
    int SetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) override;
    int _FirstChangeMapping(UINT controlId) override;
    int _UpdateControls() override;
    using BaseViewManager::GetAttribute;
    using BaseViewManager::SetAttribute;

    // Whether an axis's position feedback reports an absolute position.
    bool IsMotorAbsoluteCapable();
    bool IsMasterAbsoluteCapable();
    static bool IsAbsoluteEncoderType(long type) { return type >= 7 && type <= 11; }
    // The tab control fills the page (less 5 pixels right and bottom).
    static int SizeTabToPage(BaseViewManager& page, UINT dialogId, RECT& rect);

private:
    // The encoder type of feedback source f: the drive's own (0) or an
    // option slot's encoder module (1 to 3); -1 for none.
    long EncoderTypeOfSource(long source);
    void UpdateAxis(bool capable, UINT autoTitle, UINT autoValue, UINT mode0, UINT mode1, UINT rollover,
                    const UINT (&home)[13]);
};

class UAppXol4AbsolutePosition : public UAppNodeBase {
public:
    static constexpr UINT kCaption = 19065;
    static constexpr int kImage = 3;
    static constexpr DWORD kPrintBit = 0x01;
    UAppXol4AbsolutePosition(CUApp* uapp, CSoftView* view, HINSTANCE resources);
    void Print(PrintJob* job) override;
    int _Initialize() override;
};
