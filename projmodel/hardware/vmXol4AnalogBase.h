// What the option module's analog input and output pages share: the two
// channels as instances 1 and 2 of a collection, the channel parameters
// bound by table (title, value, units of each channel), the variable a
// channel's address parameter names, the variables button and its pop-up,
// and the page's refresh when its dialog is loaded.
#pragma once
#include "projmodel/io/Analog.h"

class vmXol4AnalogBase : public vmAnalogBase {
public:
    // A channel parameter and its controls per channel: title, value, units (0: none).
    struct Bound {
        RegistryIdType item;
        UINT controls[2][3];
    };

    vmXol4AnalogBase(UINT dialogId, UAppNodeBase* node, CSoftView* view, HINSTANCE resources, RegistryIdType object,
                     RegistryIdType placeholder);

    int DialogLoaded(UINT dialogId) override;

    // The dotted name of the variable a channel's address parameter holds
    // ("Unknown Variable" when it cannot be decoded; empty, the refusal
    // shown, when the variables interface fails).
    std::string AddressVariable(int channel, RegistryIdType item);
    // Names the variable; 0 (the refusal shown) when the variables interface
    // refuses it under the checks given.
    int AssignAddressVariable(int channel, RegistryIdType item, const std::string& name, BOOL writable, BOOL numeric,
                              BOOL plottable, BOOL fast);

protected:
    bool Address(int channel, RegistryIdType item, RegistryIdType out[5]) const;
    long ReadChannel(int channel, RegistryIdType item) const;
    // Binds a control of the table to its channel's parameter; -1 for a
    // control the table does not hold. rawItem takes the device-side value.
    int BindFromTable(UINT controlId, const Bound* table, size_t rows, RegistryIdType rawItem = 0);
    // An attribute of a channel parameter (empty when unreadable); 1.
    int ChannelAttribute(int channel, RegistryIdType item, AttributeIdEnum attribute, TqlVariant& value);
    // The variables button and the pop-up's tree: 1 when handled.
    int BindPicker(UINT controlId);
    int PickerAttribute(AttributeIdEnum attribute, TqlVariant& value);
    void ShowPicker();
    // The help text of a channel's variable field and its answers; 1.
    static int VariableFieldAttribute(AttributeIdEnum attribute, const char* help, TqlVariant& value);

private:
    RegistryIdType m_object;
    RegistryIdType m_placeholder;
};
