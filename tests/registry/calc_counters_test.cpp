// Instance counters on registries built from the shipped description data:
// the user's count makes instances, a changed number of instances becomes
// the user's count, bit registers carry 32 bits each and the selector's
// selections follow its lines.
#include <gtest/gtest.h>

#include <thread>

#include "tests/registry/RegistryFixture.h"

namespace {

// For writes that must be accepted. Tests that expect a refusal call SetAttribute themselves,
// since this helper would report it as a failure.
void SetValue(CoRegistry& reg, const char* name, int value) {
    TqlVariant v(value);
    ASSERT_EQ(reg.SetAttribute(name, ATTR_cvxValue, v), S_OK) << name;
}

// Returns INT64_MIN when the attribute cannot be read, a number no count in these tests expects,
// so a missing item fails the comparison and does not pass as zero.
int64_t IntOf(CoRegistry& reg, const char* name) {
    TqlVariant v;
    int64_t n = INT64_MIN;
    if (SUCCEEDED(reg.GetAttribute(name, ATTR_cvxValue, v))) VariantToInt64(v, n);
    return n;
}

// Numbers of the instances of a kind (the placeholder's high byte) under a collection.
std::vector<unsigned> Instances(CoRegistry& reg, std::initializer_list<RegistryIdType> collection,
                                RegistryIdType placeholder) {
    // Tries every low byte and does not stop at the first missing one, so gaps in the numbering
    // show up in the result. Number 255 is the placeholder's own address, so the expected lists
    // also rely on no node being found there.
    std::vector<unsigned> out;
    for (unsigned n = 0; n < 256; ++n) {
        Addr a(collection);
        size_t depth = collection.size();
        // The instance's id goes directly behind the collection's ids: {0x5031} with 0xCCFF and n
        // = 2 gives {0x5031, 0xCC02}.
        a.ids[depth] = static_cast<RegistryIdType>((placeholder & 0xFF00) | n);
        if (reg.GetRegNode(a)) out.push_back(n);
    }
    return out;
}

// Gives 0 to n-1, and an empty list for 0. Comparing with it demands that instances are numbered
// from zero without gaps, not just that their number is right.
std::vector<unsigned> Upto(unsigned n) {
    std::vector<unsigned> out;
    for (unsigned i = 0; i < n; ++i) out.push_back(i);
    return out;
}

// The dotted name and the address must mean the same collection: counts are written through the
// name, and instances are looked up through the address.
struct Counter {
    const char* collection;  // dotted name
    std::initializer_list<RegistryIdType> address;
    RegistryIdType placeholder;
    int rev;
};

// The timers' count has bounds of its own (below).
const Counter kCounters[] = {
    {"UserProgramThread", {0x5015}, 0xC4FF, 28},
    {"PLS", {0x511D}, 0xB8FF, 28},
    {"Capture", {0x5031}, 0xCCFF, 28},
    {"Queue", {0x5033}, 0xD4FF, 28},
    {"Var", {0x5032}, 0xD0FF, 28},
    {"Profile", {0x502C}, 0xC8FF, 28},
    {"PackedBits.ControlWord", {0x5201, 0x5202}, 0xABFF, 34},
    {"PackedBits.StatusWord", {0x5201, 0x5203}, 0xAAFF, 34},
};

}  // namespace

// The count goes 2, 5, 1, 0 on one registry, so growing, shrinking and emptying each start from
// what the step before left. After shrinking from 5 to 1 only number 0 may remain, which shows
// that the highest numbers go first.
TEST(CalcCounters, UserCountCreatesAndDeletesFromTheTop) {
    for (const Counter& c : kCounters) {
        SCOPED_TRACE(c.collection);
        auto reg = MakeRegistry(REG_KOR3, c.rev);
        const std::string count = std::string(c.collection) + ".cvxTableSize";
        SetValue(*reg, count.c_str(), 2);
        EXPECT_EQ(Instances(*reg, c.address, c.placeholder), Upto(2));
        SetValue(*reg, count.c_str(), 5);
        EXPECT_EQ(Instances(*reg, c.address, c.placeholder), Upto(5));
        // TableSize has to follow the user's cvxTableSize.
        EXPECT_EQ(IntOf(*reg, (std::string(c.collection) + ".TableSize").c_str()), 5);
        SetValue(*reg, count.c_str(), 1);
        EXPECT_EQ(Instances(*reg, c.address, c.placeholder), Upto(1));
        SetValue(*reg, count.c_str(), 0);
        EXPECT_TRUE(Instances(*reg, c.address, c.placeholder).empty());
    }
}

// A new project holds two timers; the count takes 2 to 8 and refuses the
// rest, leaving the timers as they were.
TEST(CalcCounters, TimersStartAtTwoAndStayWithinTwoToEight) {
    auto reg = MakeRegistry(REG_KOR3, 32);
    // Run first, so that the two timers are seen to survive the calculations and to agree with the
    // count.
    ASSERT_EQ(reg->_InvokeAllCalcs(FALSE), S_OK);
    EXPECT_EQ(IntOf(*reg, "Timer.cvxTableSize"), 2);
    EXPECT_EQ(Instances(*reg, {0x50B7}, 0xA3FF), Upto(2));
    SetValue(*reg, "Timer.cvxTableSize", 8);
    EXPECT_EQ(Instances(*reg, {0x50B7}, 0xA3FF), Upto(8));
    // Values just outside both ends, and zero, are tried while eight timers exist. Had 1 or 0 been
    // applied, timers would be missing afterwards, so both the count and the instances are checked
    // after each refusal.
    for (int refused : {1, 0, 9}) {
        TqlVariant v(refused);
        EXPECT_NE(reg->SetAttribute("Timer.cvxTableSize", ATTR_cvxValue, v), S_OK) << refused;
        EXPECT_EQ(IntOf(*reg, "Timer.cvxTableSize"), 8) << refused;
        EXPECT_EQ(Instances(*reg, {0x50B7}, 0xA3FF), Upto(8)) << refused;
    }
    // The lower bound itself is accepted, and the refused writes before it have not blocked later
    // ones.
    SetValue(*reg, "Timer.cvxTableSize", 2);
    EXPECT_EQ(Instances(*reg, {0x50B7}, 0xA3FF), Upto(2));
}

// The opposite direction to the tests above: instances are created directly, and the run of the
// calculations brings the user's count into line with them.
TEST(CalcCounters, InstancesMadeElsewhereBecomeTheUsersCount) {
    struct Case {
        const char* collection;
        std::initializer_list<RegistryIdType> address;
        RegistryIdType placeholder;
        int rev;
        int made;
        int count;  // the user's count afterwards
    };
    // The two Profile rows belong together: at revision 13 four instances count as two, while
    // three count as three, so the exception is tied to the number four.
    const Case cases[] = {
        {"Queue", {0x5033}, 0xD4FF, 28, 3, 3},
        {"Profile", {0x502C}, 0xC8FF, 13, 4, 2},  // four profiles count as two from revision 13
        {"Profile", {0x502C}, 0xC8FF, 13, 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.collection) + "@" + std::to_string(c.rev));
        auto reg = MakeRegistry(REG_KOR3, c.rev);
        Addr collection(c.address);
        // Numbers start at zero and have no gaps, so the final comparison with Upto(made) holds
        // only if the run left every instance in place.
        for (int n = 0; n < c.made; ++n)
            ASSERT_EQ(reg->CreateSpecificInstance(collection, c.placeholder, static_cast<short>(n)), S_OK);
        ASSERT_EQ(reg->_InvokeAllCalcs(FALSE), S_OK);
        EXPECT_EQ(IntOf(*reg, (std::string(c.collection) + ".cvxTableSize").c_str()), c.count);
        // Only the count was adopted: no instance was made or deleted.
        EXPECT_EQ(Instances(*reg, c.address, c.placeholder), Upto(static_cast<unsigned>(c.made)));
    }
}

TEST(CalcCounters, RowsBelowTheirRevisionLeaveTheCollectionAlone) {
    auto reg = MakeRegistry(REG_KOR3, 33);
    // The same collection obeys its count at revision 34 in the table above. At 33 the write is
    // still accepted, but no instance follows from it.
    SetValue(*reg, "PackedBits.ControlWord.cvxTableSize", 3);
    EXPECT_TRUE(Instances(*reg, {0x5201, 0x5202}, 0xABFF).empty());
}

TEST(CalcCounters, CountsBeyondTheInstanceNumbersStopAtTheLast) {
    auto reg = MakeRegistry(REG_KOR3, 28);
    // The write of 300 is accepted, not refused as with the timers; it is the creation that stops,
    // after numbers 0 to 253.
    SetValue(*reg, "Capture.cvxTableSize", 300);
    EXPECT_EQ(Instances(*reg, {0x5031}, 0xCCFF), Upto(254));  // the most the description allows
    // The next run makes the user's count the number that exists.
    ASSERT_EQ(reg->_InvokeAllCalcs(FALSE), S_OK);
    EXPECT_EQ(IntOf(*reg, "Capture.cvxTableSize"), 254);
}

TEST(CalcCounters, BitRegistersCarryThirtyTwoBitsEach) {
    auto reg = MakeRegistry(REG_KOR3, 28);
    SetValue(*reg, "BitRegister.cvxTableSize", 2);
    EXPECT_EQ(Instances(*reg, {0x5040}, 0xD8FF), Upto(2));
    // Two registers of 32 bits need 64 bit instances. These lie in a collection of their own, so
    // one count drives two collections.
    EXPECT_EQ(Instances(*reg, {0x503F}, 0xDCFF), Upto(64));
    SetValue(*reg, "BitRegister.cvxTableSize", 1);
    EXPECT_EQ(Instances(*reg, {0x5040}, 0xD8FF), Upto(1));
    // Removing a register must take its 32 bits with it; otherwise numbers 32 to 63 would be left
    // over.
    EXPECT_EQ(Instances(*reg, {0x503F}, 0xDCFF), Upto(32));
}

TEST(CalcCounters, SelectorSelectionsFollowItsLines) {
    auto reg = MakeRegistry(REG_KOR3, 28);
    SetValue(*reg, "Selector.LinesUsed", 3);
    EXPECT_EQ(Instances(*reg, {0x500C}, 0x98FF), Upto(3));
    // Each line doubles the number of selections: three lines give 2^3 = 8, and two give 2^2 = 4.
    // cvxOutputLines must show the same number as the instances.
    EXPECT_EQ(Instances(*reg, {0x500C}, 0xB0FF), Upto(8));
    EXPECT_EQ(IntOf(*reg, "Selector.cvxOutputLines"), 8);
    SetValue(*reg, "Selector.LinesUsed", 2);
    EXPECT_EQ(Instances(*reg, {0x500C}, 0x98FF), Upto(2));
    EXPECT_EQ(Instances(*reg, {0x500C}, 0xB0FF), Upto(4));
    EXPECT_EQ(IntOf(*reg, "Selector.cvxOutputLines"), 4);
}

TEST(CalcCounters, RegistriesOnTwoThreadsCountApart) {
    // Each thread builds and changes its own registry, so the two share only what lies outside the
    // registries. If counts leaked between them, the final numbers would mix.
    auto work = [](int first, std::vector<unsigned>& timers, std::vector<unsigned>& selections) {
        auto reg = MakeRegistry(REG_KOR3, 28);
        // The last round, 19, decides the result: 19 % 3 and 19 % 2 are both 1. With first = 2
        // that leaves 2 + 1 + 1 = 4 timers and 2 + 1 = 3 lines, hence 8 selections.
        for (int round = 0; round < 20; ++round) {
            SetValue(*reg, "Timer.cvxTableSize", first + 1 + round % 3);  // within the timers' 2 to 8
            SetValue(*reg, "Selector.LinesUsed", first + round % 2);
        }
        timers = Instances(*reg, {0x50B7}, 0xA3FF);
        selections = Instances(*reg, {0x500C}, 0xB0FF);
    };
    std::vector<unsigned> t1, s1, t2, s2;
    // std::thread copies its arguments, so std::ref is needed for the results to reach the vectors
    // out here.
    std::thread a(work, 1, std::ref(t1), std::ref(s1));
    std::thread b(work, 2, std::ref(t2), std::ref(s2));
    // Both joins must come before the vectors are read, since the threads write to them until they
    // end.
    a.join();
    b.join();
    EXPECT_EQ(t1, Upto(3));  // 1 + 1 + 19 % 3
    EXPECT_EQ(s1, Upto(4));  // 2^(1 + 19 % 2)
    EXPECT_EQ(t2, Upto(4));
    EXPECT_EQ(s2, Upto(8));
}
