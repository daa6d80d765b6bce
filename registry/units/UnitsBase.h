// Base of the units objects: what a parameter that refers to a units item
// reads of it (unit text, decimal places, limits) and how its raw value is
// shown. A plain UnitsBase carries the fixed values of its units item; the
// scaling classes compute them from the units settings and publish them on
// the item's own data node, which tells every parameter that uses the item.
//
// Reading an attribute of a units object, or subscribing to it through an
// interface, reads or subscribes the data node of its units item (the base
// publisher). Units objects take no lock: they run inside the registry's
// lock on the thread that changed a node.
#pragma once
#include "corelib/KorBaseCalculationObject.h"

#include <string>

class UnitsBase : public KorBaseCalculationObject {
    CALDX_DECLARE_DYNAMIC(UnitsBase)
public:
    static CObject* CreateObject();

    UnitsBase();
    ~UnitsBase() override;

    // Binds a fixed units object to the values that the description gives
    // the units item {cvxUnits, item}.
    void SetMyItemsUnitsBase(IRegistry* registry, RegistryIdType item);

    using KorBaseCalculationObject::GetAttribute;
    using KorBaseCalculationObject::Subscribe;
    using KorBaseCalculationObject::Unsubscribe;
    // Forwarded to the base publisher; E_FAIL without one (value emptied first).
    HRESULT GetAttribute(IDataSubscriber* requester, AttributeIdEnum attribute, TqlVariant& value) override;
    // Forwarded with cookie 0: the subscriber hears the item node's changes.
    HRESULT Subscribe(IDataSubscriber* subscriber, AttributeIdEnum attribute, int poll, ULONG cookie) override;
    HRESULT Unsubscribe(IDataSubscriber* subscriber, AttributeIdEnum attribute) override;

    // Text of a raw value: digits -1 means the object's own LSB digits, 0 or
    // less the plain integer; bit 0 of flags appends the unit text.
    HRESULT FormatValue(int value, std::string& text, int flags, int digits) override;
    void ReleaseRegistry() override;

    short GetLSBDigits() const { return m_nLSBDigits; }
    const std::string& GetUnitString() const { return m_strUnitString; }
    int GetMin() const { return m_nMin; }
    int GetMax() const { return m_nMax; }

    // The text of value / 10^digits with that many decimals (the division
    // in runs of eight, then one by one); the plain integer for digits <= 0.
    static std::string FormatScaled(int value, int digits);

protected:
    // TRUE when the publisher of the object's own address is at hand
    // (fetched from the registry on first need).
    BOOL _HasBasePub();
    IDataPublisher* _GetBasePub() const { return m_pBasePub; }

    // Writes the fields to row 0 as the item's attributes (the order of the
    // calls is the order of the class); each write is refreshed.
    void _PublishUnitString();
    void _PublishLSBDigits();
    void _PublishMin();
    void _PublishMax();
    // The four in that order: unit text, decimal places, Min, Max.
    void _PublishAll();
    // Format text with its "%s" conversions replaced by args in turn ("%%"
    // gives "%"; any other conversion stays as written), so that a title
    // from the description can never read arguments it was not given.
    static std::string FillTitle(const std::string& format, std::initializer_list<std::string> args);
    // Formats the title of a row with args and writes the text as its value.
    void _PutIntoTitle(unsigned row, std::initializer_list<std::string> args);
    // FormatValue with the object's own digits and unit text.
    std::string _Formatted(int value);
    // Right-trimmed text without trailing blanks.
    static std::string TrimRight(std::string text);
    // A number as an integer, truncated toward zero and held to the int range.
    static int ToInt(double x);
    // printf("%.*f") of x with that many decimals (none below 0).
    static std::string FixedText(int decimals, double x);
    RegTypeEnum _RegistryType();
    int _InterfaceRev();
    // TRUE when the device has the row (its publisher was acquired).
    bool _HasRow(unsigned row) const { return row < m_apDataPublishers.size() && m_apDataPublishers[row]; }
    // The run of the classes whose unit text is row 1 (with a suffix) and
    // whose decimal places are row 2: acquires the table on the first run,
    // publishes the unit text, then the decimal places.
    int _InvokeNameAndDecimals(const CalcPublisherItem* table, const char* suffix);
    // Refreshes the four published attributes, limits first.
    void _RefreshLimitsFirst();
    // The drives of the second database without user units (types 10, 13, 18).
    bool _HasNoUserUnits();
    // The user unit of those drives: rows 1 name, 2 distance decimals,
    // 3 scale, 4 time base; x is the scale as a number of user units.
    void _ReadUserUnit(std::string& name, double& x, int& timeBase);
    // On the drives without user units publishes the fixed motor unit text
    // and decimal places and returns true; else returns false.
    bool _PublishMotorUnits(const char* unit, short digits);

    short m_nLSBDigits = 0;
    std::string m_strUnitString = "NOT INITIALIZED";
    int m_nMin = -2147483647 - 1;
    int m_nMax = 2147483647;

private:
    void _ReleaseBasePub();
    IDataPublisher* m_pBasePub = nullptr;
};
