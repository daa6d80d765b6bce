// The drive pages of the register-mapped families' setup branch beside the
// setup and motor pages: tuning (the filter and the position integral
// enabled by their boxes), shunt (its settings only for drive types that
// use them), user units (every control table-bound) and status (the
// drive's status and information tabs by model and revision, its values
// polled while the page is shown online).
#pragma once
#include "altmodel/pages/vmQdPage.h"
#include "projmodel/diag/RevisionSource.h"

#include <memory>

class calcQdStatus;

class vmQdTuning : public vmQdPage {
public:
    static constexpr UINT kDialogIndexer = 4438;
    static constexpr UINT kDialogBase = 4439;
    static constexpr UINT kPosnIntegralEnable = 48027;
    static constexpr UINT kLowPassFilterEnable = 48040;

    vmQdTuning(UINT dialog, UAppNodeBase* node, CSoftView* view, HINSTANCE resources);
    int DisplayDialog(UINT instance) override;
    int ChangeOnlineStatus(UINT online) override;
    int _UpdateControls() override;

protected:
    const std::vector<qd::PageControl>& Controls() const override;
};

class vmQdShunt : public vmQdPage {
public:
    static constexpr UINT kDialog = 4465;

    vmQdShunt(UINT dialog, UAppNodeBase* node, CSoftView* view, HINSTANCE resources);
    int DialogLoaded(UINT dialogId) override;
    int SetSize(UINT dialogId, RECT& viewRect) override;
    int ChangeOnlineStatus(UINT online) override;
    int _FirstChangeMapping(UINT controlId) override;
    int _UpdateControls() override;

};

class vmQdUserUnits : public vmQdPage {
public:
    static constexpr UINT kDialog = 4400;

    vmQdUserUnits(UINT dialog, UAppNodeBase* node, CSoftView* view, HINSTANCE resources);
    int ChangeOnlineStatus(UINT online) override;
    int GetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) override;
    int SetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) override;
    int _FirstChangeMapping(UINT controlId) override;
    int _UpdateControls() override;
    using vmQdPage::GetAttribute;
    using vmQdPage::SetAttribute;

};

class vmQdStatus : public vmQdPage {
public:
    static constexpr UINT kDialog = 4414;
    static constexpr UINT kShuntNote = 46152;
    // The drive's firmware revision on the Information tab.
    static constexpr UINT kDriveFirmwareRevision = 47800;

    vmQdStatus(UINT dialog, UAppNodeBase* node, CSoftView* view, HINSTANCE resources);
    ~vmQdStatus() override;
    int DisplayDialog(UINT instance) override;
    int _CleanUpNode() override;
    int ChangeOnlineStatus(UINT online) override;
    int GetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) override;
    int SetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) override;
    int _UpdateControls() override;
    // The firmware revision reads as the scanner names it ("A1").
    int _FirstChangeMapping(UINT controlId) override;
    using vmQdPage::GetAttribute;
    using vmQdPage::SetAttribute;
    // Whether the drive's status values are polled for the page.
    bool IsPollingStatus() const;

protected:
    const std::vector<qd::PageControl>& Controls() const override;
    const std::vector<qd::PageTab>& Tabs() const override;

private:
    std::unique_ptr<calcQdStatus> m_status;
    diag::RevisionSources m_revisions;
};
