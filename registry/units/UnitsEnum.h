// A selection list: the selections below a units item (selection ids and
// instances, depth first), each with a value and a name. Gives the pages'
// drop-down lists their entries and turns a stored value into its name.
//
// Several entries may share a value; the value map keeps the last of them
// in tree order. Values keep their full 32 bits. A position is the node
// handle of an entry; positions stay valid while the data tree is unchanged.
// The list is read under the registry's lock, so a page may walk it on the
// GUI thread while the registry thread changes values.
#pragma once
#include "registry/units/UnitsBase.h"

#include <unordered_map>

class CoRegistry;

class UnitsEnum : public UnitsBase {
    CALDX_DECLARE_DYNAMIC(UnitsEnum)
public:
    explicit UnitsEnum(CoRegistry& registry);

    // Rebuilds the value map; 0 when re-entered.
    int Invoke() override;
    // The first entry that the list offers; E_FAIL and null when none.
    HRESULT GetHeadPosition(POSITION& position) override;
    // Value and right-trimmed name at position (the title with nonzero
    // flags, else the user name); position moves to the next offered entry.
    // E_FAIL at the end of the list, with the last entry filled in.
    HRESULT GetNext(POSITION& position, int& value, std::string& name, int flags) override;
    // Name of the entry that the map holds for value (title form); E_FAIL
    // with text unchanged when there is none. digits is not used.
    HRESULT FormatValue(int value, std::string& text, int flags, int digits) override;

    // Registry types 1-6, 8, 9 (the modules) and those that choose their
    // drive-type masks by drive type (the modules, 18 and 19).
    static bool IsModuleType(int type);
    static bool ChoosesByDriveType(int type);

protected:
    // True when Invoke is already running (re-entered); else takes the guard.
    bool _EnterInvokeENUM();
    void _ExitInvokeENUM() { m_bInsideInvokeEnum = false; }
    // The next entry after position, offered or not (null at the end).
    void _GetNext(POSITION& position);
    int _GetValue(int handle);
    std::string _GetEnumName(int handle, int flags);
    // Whether the list offers an entry; the filtered lists narrow it.
    virtual bool _Offers(int handle);
    // The value of the entry's cvxDriveSupportBitmap child; false when it has none.
    bool _GetSupportBitmap(int handle, uint32_t& bitmap);
    CoRegistry& _Registry() { return m_registry; }
    // The drive-type filter of the line-voltage and frequency lists: an entry
    // without a support bitmap is offered, one whose bitmap shares no bit
    // with the drive-support mask is not.
    bool _OffersForDrive(int handle);
    // Whether the (filtered) list offers value; an empty list counts as
    // offering it, since it judges nothing.
    bool _ListOffers(int value);
    uint32_t m_driveSupportMask = 0;
    // UnitsEnum's run followed by the base class's invoke trace; 0 when
    // either guard is already set.
    int _InvokeWithBaseTrace();
    // The validation box of a filtered list, shown on the GUI thread after
    // the run: the run never waits for the user while it holds the registry.
    static void _ShowValidationBox(const char* text);

private:
    int _Step(int handle, bool descend);
    int _FirstEntry();
    int _NextEntry(int handle);
    bool _IsEntry(int handle);

    CoRegistry& m_registry;
    std::unordered_map<int, int> m_valueMap;  // value -> node handle
    bool m_bInsideInvokeEnum = false;
};
