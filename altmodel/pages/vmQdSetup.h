// The setup pages: axis name, drive type, Modbus id, direction, scaling,
// switching frequency and motor source (vmQdSetup, the indexer drives);
// the drives of types 10, 13 and 18 add the operating mode with one setup
// tab per mode and the velocity presets (vmQdSetupWyb).
#pragma once
#include "altmodel/pages/vmQdPage.h"

class vmQdSetup : public vmQdPage {
public:
    static constexpr UINT kDialog = 4402;
    static constexpr UINT kDirectionForward = 44126;  // positive direction 1
    static constexpr UINT kDirectionReverse = 44127;  // positive direction 0
    static constexpr UINT kAxisName = 47904;
    static constexpr UINT kDriveType = 47912;
    static constexpr UINT kScaleEnable = 47945;
    static constexpr UINT kDefinedInProject = 46200;
    static constexpr UINT kFrequencyNote = 46138;

    vmQdSetup(UINT dialog, UAppNodeBase* node, CSoftView* view, HINSTANCE resources);
    int DisplayDialog(UINT instance) override;
    int ChangeOnlineStatus(UINT online) override;
    int GetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) override;
    int SetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) override;
    int _UpdateControls() override;
    using vmQdPage::GetAttribute;
    using vmQdPage::SetAttribute;

protected:
    const std::vector<qd::PageControl>& Controls() const override;
    // The settings both setup pages answer for; false for other controls.
    bool GetCommon(UINT controlId, AttributeIdEnum attribute, TqlVariant& value, int& result);
    bool SetCommon(UINT controlId, AttributeIdEnum attribute, TqlVariant& value);
    // The scale's controls by its box and the direction buttons' checks.
    void UpdateScaleAndDirection();
    // The switching frequency's controls shown or hidden.
    void ShowFrequency(BOOL show);
};

class vmQdSetupWyb : public vmQdSetup {
public:
    static constexpr UINT kDialogWyb = 4442;
    static constexpr UINT kVelocityMode = 46018;
    static constexpr UINT kPresetVelocity = 46027;
    static constexpr UINT kPresetAccel = 46028;
    static constexpr UINT kPresetSelector = 46030;
    static constexpr int kPresets = 8;  // presets 0 to 7

    vmQdSetupWyb(UINT dialog, UAppNodeBase* node, CSoftView* view, HINSTANCE resources);
    int DisplayDialog(UINT instance) override;
    int GetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) override;
    int SetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) override;
    int _FirstChangeMapping(UINT controlId) override;
    int _UpdateControls() override;
    using vmQdPage::GetAttribute;
    using vmQdPage::SetAttribute;

    unsigned short GetPresetNumber() const { return m_preset; }
    int GetVelocitySubMode() const { return m_velocitySubMode; }

protected:
    const std::vector<qd::PageControl>& Controls() const override;
    const std::vector<qd::PageTab>& Tabs() const override;

private:
    int Mode() const;
    // The preset parameter of a served preset control at the current preset.
    bool PresetAddress(UINT controlId, RegistryIdType address[5]) const;

    int m_velocitySubMode = 30;
    unsigned short m_preset = 0;
};
