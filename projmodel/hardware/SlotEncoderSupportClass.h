// The support of the universal encoder module (module type 4) and of the
// resolver module (type 5) in an option slot: binds the encoder page's
// controls to the slot's parameters, shows and enables them by encoder type
// and auto-configuration, fills in the simulated encoder output from its
// source, and has the slot page rebuild the module page when the encoder
// type switches between a plain and a serial-communication encoder, which
// use different pages.
#pragma once
#include "projmodel/hardware/SlotSupportClass.h"

class SlotEncoderSupportClass : public SlotSupportClass {
public:
    // Which pages' controls: U universal encoder, R resolver, B both.
    enum class Group { U, R, B };
    struct ControlRow {
        UINT control;
        RegistryIdType parameter;
        Group group;
        bool updateAfterWrite;
    };
    static const ControlRow* FindRow(UINT controlId);

    // Show/enable states: 0 hidden and disabled, 1 shown and enabled, 2
    // shown and disabled.
    struct States {
        int turns, resolution, linesPerRev, divider, baudRate, autoConfig;
    };
    static States StatesFor(int encoderType, bool autoConfig);
    // The module page of the universal encoder by revision and kind.
    static UINT DialogFor(int revision, bool commsEncoder);
    static bool IsCommsEncoder(int type) { return type >= 6 && type <= 11; }

    explicit SlotEncoderSupportClass(vmXol4SlotBase* page);
    ~SlotEncoderSupportClass() override;

    int GetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) override;
    int SetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) override;
    int MapModuleControl(UINT controlId) override;
    int UpdateControls() override;
    UINT GetModuleDialogId() override;

    int GetEncoderType() const { return m_nEncoderType; }
    BOOL IsCommsEncoderNow() const { return m_bCommsEncoder; }

private:
    void TakeEncoderType(const TqlVariant& value);
    void ApplyState(UINT control, int state);
    // Shows the page's states; a user's write on the page may also write the
    // simulated output that follows from it, a page only shown writes nothing.
    int Refresh(bool fromWrite);
    int _UpdateSimulationControls(bool fromWrite);

    int m_nEncoderType = 0;
    BOOL m_bCommsEncoder = FALSE;
};
