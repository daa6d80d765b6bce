// The scaling of an analog output of the register-mapped drive families:
// the channel's offset takes the units, decimals and limits of the quantity
// its source reproduces, its scale the same units per volt. Below the
// system user level the sources meant for the factory (0, 1, 7, 8) become
// the velocity command.
#pragma once
#include "registry/calc/CalcAnalogChannel.h"

class CalcQdAnalogOut : public CalcAnalogChannel {
public:
    CalcQdAnalogOut();
    int Invoke() override;

    // The sources meant for the factory (0, 1, 7, 8), and whether the user
    // may choose them (only at the system level of "ProgLevel").
    static bool IsFactorySource(int source);
    static bool FactorySourcesAllowed();

    struct Description {
        std::string units;
        int min, max, decimals;
    };

protected:
    // The user level that may choose the factory sources.
    virtual int _ProgLevel() const;

private:
    Description _DescriptionOf(int source, bool ownUnits);
    bool _UnitsOf(const RegistryIdType* address, Description& out);
};
