// The motion pages of the register-mapped families beside the jog page:
// position (following error and rotary rollover, each enabled by its box,
// with the drive's status polled while the page is online), velocity (the
// analog velocity command of the drive model), torque, ramps (every
// control table-bound) and teach (the low eight bits of the two teach
// bitmaps as sixteen boxes).
#pragma once
#include "altmodel/pages/vmQdPage.h"

#include <memory>

class calcQdStatus;

class vmQdTorque : public vmQdPage {
public:
    static constexpr UINT kDialog = 4413;

    vmQdTorque(UINT dialog, UAppNodeBase* node, CSoftView* view, HINSTANCE resources);
    int DisplayDialog(UINT instance) override;

protected:
    const std::vector<qd::PageTab>& Tabs() const override;
};

class vmQdRamps : public vmQdPage {
public:
    static constexpr UINT kDialog = 4410;

    vmQdRamps(UINT dialog, UAppNodeBase* node, CSoftView* view, HINSTANCE resources);
    int DisplayDialog(UINT instance) override;
    int ChangeOnlineStatus(UINT online) override;
    int _FirstChangeMapping(UINT controlId) override;

};

class vmQdPosition : public vmQdPage {
public:
    static constexpr UINT kDialogIndexer = 4409;
    static constexpr UINT kDialogBase = 4431;
    static constexpr UINT kFollowingErrorEnable = 47716;
    static constexpr UINT kRotaryRolloverEnable = 47745;

    vmQdPosition(UINT dialog, UAppNodeBase* node, CSoftView* view, HINSTANCE resources);
    ~vmQdPosition() override;
    int DisplayDialog(UINT instance) override;
    int _CleanUpNode() override;
    int ChangeOnlineStatus(UINT online) override;
    int _UpdateControls() override;
    // Whether the drive's status values are polled for the page.
    bool IsPollingStatus() const;

protected:
    const std::vector<qd::PageControl>& Controls() const override;
    const std::vector<qd::PageTab>& Tabs() const override;

private:
    std::unique_ptr<calcQdStatus> m_status;
};

class vmQdVelocity : public vmQdPage {
public:
    static constexpr UINT kDialog = 4411;
    // The analog velocity command's title, value and units.
    static constexpr UINT kCommandTitle = 46012;
    static constexpr UINT kCommandValue = 46013;
    static constexpr UINT kCommandUnits = 46014;

    vmQdVelocity(UINT dialog, UAppNodeBase* node, CSoftView* view, HINSTANCE resources);
    int DisplayDialog(UINT instance) override;
    int GetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) override;
    int SetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) override;
    int _FirstChangeMapping(UINT controlId) override;
    using vmQdPage::GetAttribute;
    using vmQdPage::SetAttribute;

protected:
    const std::vector<qd::PageTab>& Tabs() const override;
};

class vmQdTeach : public vmQdPage {
public:
    static constexpr UINT kDialog = 4459;
    static constexpr UINT kFirstMinBox = 46153;  // bit k of the minimum bitmap: 46153 + k
    static constexpr UINT kFirstMaxBox = 46161;  // bit k of the maximum bitmap: 46161 + k

    vmQdTeach(UINT dialog, UAppNodeBase* node, CSoftView* view, HINSTANCE resources);
    int DisplayDialog(UINT instance) override;
    int SetSize(UINT dialogId, RECT& viewRect) override;
    int ChangeOnlineStatus(UINT online) override;
    int GetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) override;
    int SetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) override;
    int _FirstChangeMapping(UINT controlId) override;
    using vmQdPage::GetAttribute;
    using vmQdPage::SetAttribute;

};
