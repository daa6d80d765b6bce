// The user units of a project: the names and decimal places of its
// distance, velocity, acceleration and torque units, velocity scaling and
// the positive direction. The decimal places are offered as a list built
// from each parameter's range ("0", "0.0", "0.00", ...); leaving the page
// offline warns, through the "User Units Assistant", when a choice loses
// precision.
#pragma once
#include "projmodel/setup/SetupNode.h"

#include <string>

class vmUserUnits : public SetupPage {
public:
    static constexpr UINT kDistanceDecimal = 40786, kVelocityDecimal = 42967, kAccelDecimal = 40001,
                          kTorqueDecimal = 42796;
    static constexpr UINT kDirectionPlus = 44090, kDirectionMinus = 44091;
    // The positive direction's own (hidden) value control, which the radio buttons write through.
    static constexpr UINT kDirectionValue = 40302;

    using SetupPage::SetupPage;
    // The list text of a number of decimal places: "0", "0.0", "0.00", ...
    static std::string DecimalText(int places);

    int GetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) override;
    int SetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) override;
    int Subscribe(HWND window, AttributeIdEnum attribute, int poll, DWORD cookie) override;
    int Unsubscribe(HWND window, AttributeIdEnum attribute) override;
    int _FirstChangeMapping(UINT controlId) override;
    int _UpdateControls() override;
    int _CleanUpNode() override;

private:
    // 1 when the decimal places of the control lose nothing, or the user
    // chooses to keep them; 0 to stay on the page.
    int CheckDecimalPlaces(UINT controlId);
    bool FillDecimalList(UINT controlId);
    IDataPublisher* DecimalPublisher(HWND window);
};

class UApp3UserUnits : public SetupNode {
public:
    static constexpr UINT kCaption = 19001;
    UApp3UserUnits(CUApp* uapp, CSoftView* view, HINSTANCE resources);

protected:
    void PrintRows(PrintJob* job) override;
};
