// The variables proxy as the program compiler and the wiring pages use it:
// names to handles and back, the checks of an assignment, the address codes
// in program code, address variables, enumeration, and the error texts.
#include <gtest/gtest.h>

#include "RegistryFixture.h"
#include "corelib/IKor3Variables.h"
#include "platform/winmsg.h"
#include "registry/IHandleProxy.h"
#include "registry/RegNode.h"
#include "registry/db/DbSource.h"

namespace {

// Checks the IKor3Variables proxy of a registry: a handle is an int that stands for one registry
// node, got from an address or a name and turned back into either. The fixture makes a fresh
// registry for each test and holds one reference to its proxy, so attributes a test changes on a
// node don't reach the next test. Tests change a node directly and then ask the proxy, which shows
// that its answers follow the node's present attributes. Calls report through their HRESULT and
// leave a text in the proxy, to be read before the next call replaces it.
constexpr RegistryIdType kUnits = 0x5001, kLength = 0x2017, kDecimal = 0x2018;

class HandleProxy : public testing::Test {
protected:
    // A failed assertion here skips the test body but not TearDown, which is why TearDown checks
    // vars for null.
    void SetUp() override {
        reg = MakeRegistry(REG_KOR3, 28);
        ASSERT_EQ(reg->GetRegistryInterface()->GetZentarVariables(&vars), S_OK);
        ASSERT_NE(vars, nullptr);
    }
    // The proxy is let go here, while reg is still alive; reg goes later, with the fixture object
    // itself.
    void TearDown() override {
        if (vars) vars->Release();
    }
    // Uses EXPECT because a function that returns a value can't use ASSERT. A path that isn't
    // found marks the test as failed and the test runs on.
    int Handle(std::initializer_list<RegistryIdType> path) {
        int h = 0;
        EXPECT_EQ(vars->GetVarHandle(Addr(path), h), S_OK);
        return h;
    }
    std::string Error() {
        std::string text;
        vars->GetErrorMessage(text);
        return text;
    }
    std::string Name(int handle) {
        TqlVariant name;
        vars->GetVariableName(handle, name);
        return name.GetText();
    }
    RegNode* Node(std::initializer_list<RegistryIdType> path) { return reg->GetRegNode(Addr(path)); }

    std::unique_ptr<CoRegistry> reg;
    IKor3Variables* vars = nullptr;
};


// The fixture holds the first reference and the two successful queries add one each. Both are
// given back here, and TearDown gives back the last. IUnknown is refused, which is unusual for a
// COM object, so callers must ask for one of the two interfaces by its own id.
TEST_F(HandleProxy, AnswersItsTwoInterfacesOnlyAndLivesByItsReferences) {
    // Starts as a non-null value, so the null seen below can only have been written by the
    // refusing call.
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(vars->QueryInterface(IID_IUnknown, &out), E_FAIL);
    EXPECT_EQ(out, nullptr);
    void* again = nullptr;
    ASSERT_EQ(vars->QueryInterface(IID_IKor3Variables, &again), S_OK);
    EXPECT_EQ(again, vars);
    void* proxy = nullptr;
    ASSERT_EQ(vars->QueryInterface(IID_IHandleProxy, &proxy), S_OK);
    // Three references now; each release answers 1, the last deletes (the
    // sanitizer run sees a proxy that is kept or freed twice).
    EXPECT_EQ(static_cast<IHandleProxy*>(proxy)->Release(), 1u);
    EXPECT_EQ(static_cast<IKor3Variables*>(again)->Release(), 1u);
    std::string text;
    EXPECT_EQ(vars->GetErrorMessage(text), S_OK);
    // A proxy that has looked up no name yet answers this placeholder, while a successful lookup
    // by name leaves an empty text.
    EXPECT_EQ(text, "<no error>");
}

TEST_F(HandleProxy, NamesAndHandlesGoBothWays) {
    const int length = Handle({kUnits, kLength});
    ASSERT_NE(length, 0);
    // The name has the form object, dot, parameter. The checks below cut it at the first dot
    // instead of spelling it out, so they hold whatever the names in the description are.
    const std::string name = Name(length);
    ASSERT_NE(name.find('.'), std::string::npos) << name;
    int byName = 0;
    ASSERT_EQ(vars->GetVarHandle(name.c_str(), static_cast<int>(name.size()), byName), S_OK);
    EXPECT_EQ(byName, length);
    EXPECT_EQ(Error(), "");  // a name found empties the error text

    int parent = 0;
    ASSERT_EQ(vars->GetParentVarHandle(length, parent), S_OK);
    EXPECT_EQ(parent, Handle({kUnits}));
    // A top-level object is named by its own name and a dot.
    EXPECT_EQ(Name(parent), name.substr(0, name.find('.') + 1));
    RegistryTypeEnum kind{};
    ASSERT_EQ(vars->GetVarHandleNodeType(length, kind), S_OK);
    // The parameter answers 4 and the object above it 32. The enumeration test relies on the same
    // 4 to tell that it was given parameters.
    EXPECT_EQ(static_cast<int>(kind), 4);
    ASSERT_EQ(vars->GetVarHandleNodeType(parent, kind), S_OK);
    EXPECT_EQ(static_cast<int>(kind), 32);

    // Filled with nines so that the closing 0 must come from the call. The two ids and that 0 need
    // three places, hence the refusal when the caller offers two.
    RegistryIdType address[3] = {9, 9, 9};
    ASSERT_EQ(vars->GetVarHandleRegAddr(length, address, 3), S_OK);
    EXPECT_EQ(address[0], kUnits);
    EXPECT_EQ(address[1], kLength);
    EXPECT_EQ(address[2], 0);
    EXPECT_EQ(vars->GetVarHandleRegAddr(length, address, 2), E_FAIL);  // no room for the final 0

    // The 7 must be gone after the failed lookup: a caller that overlooks the result is left with
    // handle 0, which the other calls refuse.
    int none = 7;
    EXPECT_EQ(vars->GetVarHandle("No.Such.Thing", 13, none), E_FAIL);
    EXPECT_EQ(none, 0);
    EXPECT_EQ(Error(), "Error: Parameter name is not valid.  Check spelling.");
    EXPECT_EQ(vars->GetVarHandle(Addr{kUnits, 0x2FFE}, none), E_FAIL);

    // A name whose parent is optional is written without it.
    Node({kUnits})->SetAttribute(ATTR_ParentOptional, TqlVariant(1));
    // The handle is the same as before, yet its name is now shorter: the name is worked out from
    // the parent's present attributes, so text kept from an earlier call can be out of date.
    EXPECT_EQ(Name(length), name.substr(name.find('.') + 1));
}

// A handle is a plain int that callers may have stored or mixed up, so each call has to check it
// before using it. All the calls tried here answer E_HANDLE, and outputs are left at 0 or empty
// instead of holding what the caller had in them.
TEST_F(HandleProxy, BadHandlesAreNeverFollowed) {
    struct Case {
        int handle;
        const char* error;
    };
    // Each row is refused for a different reason, which the text tells: no handle at all, a number
    // that stands for a Selection, and a number that belongs to no node.
    const Case cases[] = {
        {0, "Internal Error: varHandle is NULL"},
        {0x6001, "Internal Error: A varhandle to a Selection can not be used at his point."},
        {0x12345678, "Internal Error: varhandle is not of DescNode Type."},
    };
    for (const Case& c : cases) {
        int parent = 5;
        EXPECT_EQ(vars->GetParentVarHandle(c.handle, parent), E_HANDLE) << c.handle;
        EXPECT_EQ(parent, 0);
        EXPECT_EQ(Error(), c.error);
        TqlVariant v;
        EXPECT_EQ(vars->GetVarHandleAttribute(c.handle, ATTR_cvxValue, v), E_HANDLE);
        EXPECT_EQ(vars->IsValidType(c.handle, static_cast<AtomicTypeEnum>(0x4)), E_HANDLE);
        CByteArray code;
        EXPECT_EQ(vars->CodeAddress(c.handle, code), E_HANDLE);
        EXPECT_TRUE(code.empty());
    }
    // A handle of another registry is not this one's.
    auto other = MakeRegistry(REG_KOR3, 28);
    IKor3Variables* otherVars = nullptr;
    ASSERT_EQ(other->GetRegistryInterface()->GetZentarVariables(&otherVars), S_OK);
    int foreign = 0;
    ASSERT_EQ(otherVars->GetVarHandle(Addr{kUnits, kLength}, foreign), S_OK);
    otherVars->Release();
    TqlVariant v;
    EXPECT_EQ(vars->GetVarHandleAttribute(foreign, ATTR_cvxValue, v), E_HANDLE);
    EXPECT_EQ(Error(), "Internal Error: varhandle is not of DescNode Type.");
}

// Runs one node through the data types by rewriting its type attribute. The handle is fetched once
// and stays good, since the type is read from the node at each check.
TEST_F(HandleProxy, AnAssignmentIsCheckedAgainstTheDestinationsType) {
    RegNode* node = Node({kUnits, kLength});
    const int handle = Handle({kUnits, kLength});
    // Each value kind is one bit. The 0x7FF in the last two rows of the table has the low eleven
    // bits set and so includes all of these kinds: those types take none of them.
    constexpr int kInt32 = 0x4, kInt16 = 0x8, kText = 0x10, kBool = 0x20, kSelection = 0x80, kInEvent = 0x100;
    struct Case {
        int type;
        int accepted;  // a value kind the type takes; 0: none
        int refused;
        const char* error;
    };
    const Case cases[] = {
        {3, kInt16, kText, "Error: A numeric variable can only be assigned a numeric value."},
        {17, kInt32, kSelection, "Error: A numeric variable can only be assigned a numeric value."},
        {5, kInEvent, kInt32, "Error: Input Event variables can only be assigned an Event or Boolean."},
        {7, kBool, kText, "Error: The Boolean variables can only be assigned an Event or Boolean value."},
        {8, kText, kInt32, "Error: A string variable can only be assigned a quoted text string."},
        {10, kSelection, kInt16, "Error: The Selection variable can only be assigned a Selection value."},
        {20, kInt32, kText, "Error: A Address reference variable can only be set to a numeric variable."},
        {9, 0, 0x7FF, "Error: This variable type cannot be assigned a value."},
        {19, 0, 0x7FF, "Error: This variable type cannot be assigned a value."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        ASSERT_EQ(node->SetAttribute(ATTR_AtomicDataType, TqlVariant(c.type)), S_OK);
        // A 0 means that the type takes nothing, so there is no accepted kind to try and the
        // refusal alone is checked.
        if (c.accepted) {
            EXPECT_EQ(vars->IsValidType(handle, static_cast<AtomicTypeEnum>(c.accepted)), S_OK);
        }
        EXPECT_EQ(vars->IsValidType(handle, static_cast<AtomicTypeEnum>(c.refused)), E_FAIL);
        EXPECT_EQ(Error(), c.error);
    }
    // The argument is the length of the text, not the text: 12 is the last length that passes. Too
    // long a text answers S_FALSE, which SUCCEEDED() would take for success, so callers must
    // compare with S_OK.
    EXPECT_EQ(vars->IsValidText(12), S_OK);
    EXPECT_EQ(vars->IsValidText(13), S_FALSE);
    EXPECT_EQ(Error(), "Error: Text Strings are limited to 12 characters.");

    // Read and write access, and the system mode's own.
    struct Access {
        int access;  // -1: none stored
        int level;
        HRESULT writeable;
    };
    // Access 2 can be written at level 8, and access 1 not even at level 15. Access 3 depends on
    // the level: refused at 8, allowed at 15.
    const Access accesses[] = {{2, 8, S_OK}, {1, 15, S_FALSE}, {3, 8, S_FALSE}, {3, 15, S_OK}};
    for (const Access& a : accesses) {
        ASSERT_EQ(node->SetAttribute(ATTR_DataAccess, TqlVariant(a.access)), S_OK);
        // The level belongs to the proxy and not to the node, so it is set anew for each row
        // before the question is asked.
        vars->SetXolAdvSysMode(static_cast<EnumUserLevel>(a.level), static_cast<EnumUserLevelGroup>(6));
        EXPECT_EQ(vars->IsWriteable(handle), a.writeable) << a.access << " at level " << a.level;
        if (a.writeable != S_OK) {
            EXPECT_EQ(Error(), "Error: The destination variable is Read Only.");
        }
    }
}

// Program code is a row of 16-bit words, high byte first, and each Code call appends to the array
// it is given. The Decode calls take a position counted in words, not bytes, and move it on as
// they read.
TEST_F(HandleProxy, AddressesInProgramCodeReadBackAsWritten) {
    const int length = Handle({kUnits, kLength});
    CByteArray code;
    vars->CodeCommand(0x1234, code);
    ASSERT_EQ(vars->CodeAddress(length, code), S_OK);
    vars->CodeShort(-2, code);
    vars->CodeInteger(0x10005, code);
    // The command gives 12 34, the address 50 01 20 17 with no closing 0, and -2 gives FF FE.
    // CodeInteger keeps the low 16 bits: of 0x10005 just 00 05 is left.
    EXPECT_EQ(code, (CByteArray{0x12, 0x34, 0x50, 0x01, 0x20, 0x17, 0xFF, 0xFE, 0x00, 0x05}));

    // Word 1 is byte 2, just past the command word. The address takes words 1 and 2, which leaves
    // the position at 3, where the -2 starts.
    int position = 1;
    RegistryIdType address[5];
    ASSERT_EQ(vars->DecodeAddr(code, position, address), S_OK);
    EXPECT_EQ(position, 3);  // a reader stops after the parameter
    EXPECT_EQ(address[0], kUnits);
    EXPECT_EQ(address[1], kLength);
    EXPECT_EQ(address[2], 0);
    short word = 0;
    ASSERT_EQ(vars->DecodeShort(code, position, word), S_OK);
    EXPECT_EQ(word, -2);

    // The text of an address: the ids' names, an instance with its number.
    std::string objectName, parameterName, text, hex;
    vars->GetRidName(kUnits, objectName);
    vars->GetRidName(kLength, parameterName);
    EXPECT_NE(objectName, "???");
    // The readers move the position they are given, so it is set back to the start of the address
    // before each one.
    position = 1;
    ASSERT_EQ(vars->DecodeAddrToText(code, position, text), S_OK);
    EXPECT_EQ(text, objectName + "." + parameterName);
    position = 1;
    ASSERT_EQ(vars->DecodeAddrToHex(code, position, hex), S_OK);
    EXPECT_EQ(hex, "0x5001, 0x2017");
    std::string instance;
    // The low byte of an instance id is its number: 0x8403 ends in [3]. An id without a name, as
    // 0x2FFE below, gives question marks instead of a failure.
    vars->GetRidName(0x8403, instance);
    EXPECT_EQ(instance.substr(instance.size() - 3), "[3]");
    vars->GetRidName(0x2FFE, instance);
    EXPECT_EQ(instance, "???");

    // A reader stops before a 0 word, and at the end of the code.
    CByteArray stopped = {0x50, 0x01, 0x00, 0x00, 0x20, 0x17};
    position = 0;
    vars->DecodeAddr(stopped, position, address);
    EXPECT_EQ(position, 1);
    EXPECT_EQ(address[1], 0);
    // Five bytes make two whole words and a half. Word 2 would need bytes 4 and 5, and byte 5
    // doesn't exist, so the read is refused; word 1 is bytes 3 and 4 of the array's values,
    // 0x0304.
    CByteArray odd = {1, 2, 3, 4, 5};
    position = 2;
    EXPECT_EQ(vars->DecodeShort(odd, position, word), S_FALSE);
    position = 1;
    ASSERT_EQ(vars->DecodeShort(odd, position, word), S_OK);
    EXPECT_EQ(word, 0x0304);
}

// An address variable (type 20) holds the address of another variable; the
// plots and the wiring pages set it by the other's name.
TEST_F(HandleProxy, AnAddressVariableHoldsTheAddressOfAnother) {
    RegNode* holder = Node({kUnits, kDecimal});
    const int destination = Handle({kUnits, kDecimal});
    const int length = Handle({kUnits, kLength});
    const std::string lengthName = Name(length);
    TqlVariant source(lengthName);
    RegNode* lengthNode = Node({kUnits, kLength});
    // Only what user programs may use can be pointed at.
    ASSERT_EQ(lengthNode->SetAttribute(ATTR_UserLevelPgm, TqlVariant(0)), S_OK);
    int atomic = 0;
    EXPECT_EQ(vars->GetVarHandleAtomic(lengthName.c_str(), static_cast<int>(lengthName.size()), atomic), E_FAIL);
    EXPECT_EQ(Error(), "Error: Variable is not available in user programs.");
    ASSERT_EQ(lengthNode->SetAttribute(ATTR_UserLevelPgm, TqlVariant(0xE)), S_OK);
    ASSERT_EQ(vars->GetVarHandleAtomic(lengthName.c_str(), static_cast<int>(lengthName.size()), atomic), S_OK);
    EXPECT_EQ(atomic, length);

    // Not an address variable yet.
    EXPECT_EQ(vars->AssignAddressVariable(destination, source, FALSE, FALSE, FALSE, FALSE), E_FAIL);
    EXPECT_EQ(Error(), "Error: The Destination does not take an Address as data");
    int target = 0;
    TqlVariant name;
    std::string units;
    int decimals = 5;
    // Even the failing call fills its outputs, so a page can show them as they are: a placeholder
    // name, a question mark for the units, and decimals put back from 5 to 0.
    EXPECT_EQ(vars->GetAddressVariable(destination, target, name, units, decimals), E_FAIL);
    EXPECT_EQ(name.GetText(), "Unknown Variable");
    EXPECT_EQ(units, "?");
    EXPECT_EQ(decimals, 0);

    ASSERT_EQ(holder->SetAttribute(ATTR_AtomicDataType, TqlVariant(20)), S_OK);
    CByteArray empty;
    TqlVariant blob;
    blob = &empty;
    ASSERT_EQ(holder->SetAttribute(ATTR_cvxValue, blob), S_OK);
    // Pointed nowhere yet: no target, and a name of nothing.
    target = -1;
    EXPECT_EQ(vars->GetAddressVariable(destination, target, name, units, decimals), S_OK);
    EXPECT_EQ(target, 0);
    EXPECT_EQ(name.GetText(), "");
    int heard = 0;
    plat::FunctionWindow listener([&](UINT message, WPARAM, LPARAM) -> LRESULT {
        if (message == CoRegistryAttributeChangedMsg()) ++heard;
        return 0;
    });
    ASSERT_EQ(holder->Subscribe(listener.Handle(), ATTR_cvxValue, 0, 0), S_OK);
    ASSERT_EQ(vars->AssignAddressVariable(destination, source, FALSE, TRUE, TRUE, FALSE), S_OK);
    // The count is read after the window's waiting messages have been handled; without the pump a
    // change could go unheard and the comparison below would prove nothing.
    plat::PumpMessages();
    const int afterFirst = heard;
    // How many messages one assignment sends is left open. The second assignment is measured
    // against this count instead.
    EXPECT_GE(afterFirst, 1);
    // The same address again changes nothing and tells nobody.
    ASSERT_EQ(vars->AssignAddressVariable(destination, source, FALSE, TRUE, TRUE, FALSE), S_OK);
    plat::PumpMessages();
    EXPECT_EQ(heard, afterFirst);
    holder->_UnSubscribe(listener.Handle(), ATTR_cvxValue);
    TqlVariant stored;
    ASSERT_TRUE(holder->GetAttribute(ATTR_cvxValue, stored));
    ASSERT_EQ(stored.vt, VT_TQLBYTEARRAY);
    // The stored value is the address as in program code, 50 01 20 17, but closed by a 0 word,
    // which CodeAddress leaves out.
    EXPECT_EQ(*stored.pTqlBytes, (CByteArray{0x50, 0x01, 0x20, 0x17, 0x00, 0x00}));

    ASSERT_EQ(vars->GetAddressVariable(destination, target, name, units, decimals), S_OK);
    EXPECT_EQ(target, length);
    EXPECT_EQ(name.GetText(), lengthName);

    // What the caller asks of the source.
    struct Refusal {
        const char* what;
        int type;
        BOOL writeable, numeric, plottable, fast;
        HRESULT result;
        std::string error;
    };
    // Each row sets one flag, so one check at a time can refuse. The results differ: read only and
    // slow answer S_FALSE, a wrong data type E_FAIL.
    const Refusal refusals[] = {
        {"read only", 3, TRUE, FALSE, FALSE, FALSE, S_FALSE, "Error: " + lengthName + " is a read only variable"},
        {"text", 8, FALSE, TRUE, FALSE, FALSE, E_FAIL, "Error: " + lengthName + " is not a numerical variable"},
        {"blob", 9, FALSE, FALSE, TRUE, FALSE, E_FAIL, "Error: " + lengthName + " can not be ploted"},
        {"slow", 3, FALSE, FALSE, FALSE, TRUE, S_FALSE,
         "The selected variable (" + lengthName + ") is not allowed, its response is too slow for this process."},
    };
    // Both settings hold for all rows: access 1 makes the source read only, and Modbus source 0
    // makes it slow. The text and blob rows don't ask about either, so these don't get in their
    // way.
    ASSERT_EQ(lengthNode->SetAttribute(ATTR_DataAccess, TqlVariant(1)), S_OK);
    ASSERT_EQ(lengthNode->SetAttribute(ATTR_ModbusSource, TqlVariant(0)), S_OK);
    for (const Refusal& r : refusals) {
        ASSERT_EQ(lengthNode->SetAttribute(ATTR_AtomicDataType, TqlVariant(r.type)), S_OK);
        EXPECT_EQ(vars->AssignAddressVariable(destination, source, r.writeable, r.numeric, r.plottable, r.fast),
                  r.result)
            << r.what;
        EXPECT_EQ(Error(), r.error) << r.what;
    }
    TqlVariant unknown("No.Such.Thing");
    // An unknown name answers S_FALSE here, where GetVarHandle answers E_FAIL with the same text.
    EXPECT_EQ(vars->AssignAddressVariable(destination, unknown, FALSE, FALSE, FALSE, FALSE), S_FALSE);
    EXPECT_EQ(Error(), "Error: Parameter name is not valid.  Check spelling.");
}

// GetNextVarHandle is given neither the start nor the filters, so the proxy has to keep them from
// GetFirstVarHandle. The last argument is the group, with -1 for no group filter.
TEST_F(HandleProxy, EnumerationWalksTheSubtreeUnderTheStart) {
    int handle = 0, depth = 0;
    // Parameters only, from the units object down.
    ASSERT_EQ(vars->GetFirstVarHandle(handle, depth, Addr{kUnits}, 0x100000, 0, -1), S_OK);
    std::vector<int> seen;
    // The walk ends with a result other than S_OK and a handle of 0. Both are looked at, so that a
    // call that broke this rule couldn't keep the loop running.
    while (handle) {
        seen.push_back(handle);
        EXPECT_GE(depth, 1);
        RegistryTypeEnum kind{};
        ASSERT_EQ(vars->GetVarHandleNodeType(handle, kind), S_OK);
        EXPECT_EQ(static_cast<int>(kind), 4);
        if (vars->GetNextVarHandle(handle, depth) != S_OK) break;
    }
    EXPECT_EQ(handle, 0);
    EXPECT_EQ(Error(), "No more nodes match the selection criteria");
    EXPECT_EQ(std::count(seen.begin(), seen.end(), Handle({kUnits, kLength})), 1);
    const size_t parameters = reg->GetRegNode(Addr{kUnits})->Children().size();
    // The filter may leave out some of the object's children, so their number is an upper limit.
    // At least two must come, or the step from one to the next would go untested.
    EXPECT_LE(seen.size(), parameters);
    EXPECT_GE(seen.size(), 2u);

    // Objects too: the start itself comes first.
    ASSERT_EQ(vars->GetFirstVarHandle(handle, depth = 0, Addr{kUnits}, 0, 0, -1), S_OK);
    EXPECT_EQ(handle, Handle({kUnits}));

    // A start the mask cannot see gives nothing below it.
    Node({kUnits})->SetAttribute(ATTR_UserVisible, TqlVariant(0));
    // This mask is the parameter bit 0x100000 with 0x1000000 added, the bit under which an object
    // with UserVisible 0 is passed over, together with what lies under it.
    EXPECT_EQ(vars->GetFirstVarHandle(handle, depth = 0, Addr{kUnits}, 0x1100000, 0, -1), E_FAIL);
    EXPECT_EQ(handle, 0);

    EXPECT_EQ(vars->GetFirstVarHandle(handle, depth, Addr{0x5FFE}, 0, 0, -1), E_FAIL);
    EXPECT_EQ(Error(), "Couldn't find node at given registry address");
    // After a start that failed there is no walk to go on with, so the next call fails too and
    // leaves the handle at 0.
    EXPECT_EQ(vars->GetNextVarHandle(handle, depth), E_FAIL);
    EXPECT_EQ(handle, 0);
}

// A group filter keeps the variables of that group; one the description
// gives no group of its own belongs to whatever group is asked for.
TEST_F(HandleProxy, AGroupFilterKeepsItsGroupAndVariablesWithoutOne) {
    auto seen = [&](int group) {
        std::vector<int> out;
        int handle = 0, depth = 0;
        for (HRESULT r = vars->GetFirstVarHandle(handle, depth, Addr{kUnits}, 0x100000, 0, group); r == S_OK && handle;
             r = vars->GetNextVarHandle(handle, depth))
            out.push_back(handle);
        return out;
    };
    // Asks for exactly one hit, so a variable that the walk gives twice fails just like one that
    // it misses.
    auto has = [](const std::vector<int>& v, int h) { return std::count(v.begin(), v.end(), h) == 1; };
    const int length = Handle({kUnits, kLength}), decimal = Handle({kUnits, kDecimal});
    // Before a group is set, both variables come with no filter and with either group.
    for (int group : {-1, 3, 7}) {
        EXPECT_TRUE(has(seen(group), length)) << group;
        EXPECT_TRUE(has(seen(group), decimal)) << group;
    }
    ASSERT_EQ(Node({kUnits, kLength})->SetAttribute(ATTR_UserGroup, TqlVariant(3)), S_OK);
    struct Case {
        int group;
        bool length;
    };
    // With group 3 on the length, the filter 7 drops it while 3 and -1 keep it. The decimal still
    // has no group and so comes in all three.
    for (const Case& c : {Case{-1, true}, Case{3, true}, Case{7, false}}) {
        EXPECT_EQ(has(seen(c.group), length), c.length) << c.group;
        EXPECT_TRUE(has(seen(c.group), decimal)) << c.group;
    }
}

// A name found once is found again without walking the tree, yet follows an
// instance made or deleted after it was first found.
TEST(HandleProxyNames, ANameFollowsInstancesMadeAndDeletedAfterItIsFound) {
    auto reg = MakeRegistry(REG_KORWYB, 30);
    IKor3Variables* vars = nullptr;
    ASSERT_EQ(reg->GetRegistryInterface()->GetZentarVariables(&vars), S_OK);
    // Declared after reg and so destroyed before it, also when an assertion leaves the test early:
    // the proxy is let go while its registry is alive.
    const std::unique_ptr<IKor3Variables, void (*)(IKor3Variables*)> release(vars, [](IKor3Variables* v) { v->Release(); });
    const char* kind = reg->GetReader()->RidToName(0xA0FF);
    ASSERT_NE(kind, nullptr);
    const std::string name = std::string("DriveAnalogOutput.") + kind + "[3].Source";
    auto atomic = [&] {
        int handle = 0;
        vars->GetVarHandleAtomic(name.c_str(), static_cast<int>(name.size()), handle);
        return handle;
    };
    // No instance 3 (the drive's channels are 1 and 2): the name stands for
    // the description.
    const int described = atomic();
    ASSERT_NE(described, 0);
    // The second question can be answered from the remembered name and must give the same handle.
    EXPECT_EQ(atomic(), described);

    // Instance 3 of 0xA0FF gets the id 0xA003, the number taking the place of the low byte; the
    // deletion below uses that id.
    ASSERT_EQ(reg->CreateSpecificInstance(Addr{0x501C}, 0xA0FF, 3), S_OK);
    int made = 0;
    // The same variable in a second spelling, with the bare number in place of the kind's name.
    // The length of -1 leaves it to the call to find the end of the text.
    ASSERT_EQ(vars->GetVarHandle("DriveAnalogOutput.3.Source", -1, made), S_OK);
    EXPECT_NE(made, described);
    // The remembered answer was the description, and it must give way now that the instance
    // exists.
    EXPECT_EQ(atomic(), made);
    EXPECT_EQ(atomic(), made);

    ASSERT_EQ(reg->DeleteInstance(Addr{0x501C, 0xA003}), S_OK);
    // The handle remembered last belongs to a node that is now deleted. Handing it out again would
    // lead callers to a node that is gone, so the name must fall back to the description.
    EXPECT_EQ(atomic(), described);
}

}  // namespace
