// The wiring model against wire programs written independently from the
// encoding (wire_vectors.py): loading, the wire rules, edits and the bytes
// they write, wires kept as stored, unreadable programs and user levels.
#include "tests/projmodel/wiring/WireFixture.h"
#include "platform/profile.h"
#include "trace/Utils.h"

#include <gtest/gtest.h>

using namespace wiretest;

namespace {

// Loads wire programs into a ZentarWireing over a fake registry, edits wires through the nodes of
// its two trees, and compares the program the registry then holds with the bytes expected for that
// edit. In looks a handle up among the input events, the sources of wires, and Out among the
// output events, their destinations; either end serves for a query or an edit. Nodes are looked up
// after the load that built their tree. The modified marks tell a write from a mere read.
class Wiring : public WiringCase {};

TEST_F(Wiring, LoadingAProgramShowsItsWiresAndLeavesTheProgramAndProjectAlone) {
    ASSERT_TRUE(Vectors().count("two_wires")) << "the vectors script did not run";
    model.Load(wiring, "two_wires");
    ASSERT_NE(In(model.input1), nullptr);
    EXPECT_EQ(wiring.GetWiredTo(In(model.input1)), Out(model.output1));
    EXPECT_EQ(wiring.GetWireType(In(model.input1)), 14);
    EXPECT_EQ(wiring.GetWireType(Out(model.indexStart)), 6);
    EXPECT_EQ(In(model.input1)->Text(1), "Output1");
    EXPECT_EQ(In(model.input1)->Text(2), "Active On");
    EXPECT_EQ(Out(model.indexStart)->Text(2), "Custom");
    EXPECT_EQ(wiring.GetWireCounter(), 2);
    // Reaching the end of the program is no change.
    EXPECT_EQ(model.reg.program, Vectors().at("two_wires"));
    EXPECT_EQ(model.reg.modifiedMarks, 0);
    EXPECT_EQ(wiring.IsModified(), 0);
    EXPECT_TRUE(wiring.GetKeptWireWarnings().empty());
}

// A registry reads the five ids of every address it is given, as its
// interface allows; the wiring finds its program by a whole address.
TEST(WiringRegistry, TheProgramIsAskedForByAWholeAddress) {
    struct WholeAddressRegistry : WireRegistry {
        using WireRegistry::GetAttribute;
        HRESULT GetAttribute(const RegistryIdType* address, AttributeIdEnum a, TqlVariant& v) override {
            // All five ids are read here whatever their meaning, so an address passed in a shorter
            // buffer would be read past its end.
            Address whole{};
            std::copy(address, address + 5, whole.begin());
            asked.push_back(whole);
            return WireRegistry::GetAttribute(address, a, v);
        }
        std::vector<Address> asked;
    };
    Home();
    WholeAddressRegistry reg;
    ZentarWireing wiring;
    wiring.SetRegistryPointer(&reg);
    // No load is called: setting the pointer alone has to make the wiring ask for its program.
    ASSERT_FALSE(reg.asked.empty());
    EXPECT_EQ(reg.asked.front(), Addr({0x5012, 0x8401, 0x20FD}));
    wiring.DisconnectFromRegistry();
}

TEST_F(Wiring, EditsWriteTheProgramByteForByte) {
    // The edit takes the fixture and not nodes, because each case loads the program again and has
    // to look its nodes up in the trees of that load.
    struct Case {
        const char* name;
        std::function<void(Wiring&)> edit;
        const char* expected;
    };
    const Case cases[] = {
        {"set type", [](Wiring& t) { t.wiring.SetWireType(t.In(t.model.input1), 13); }, "set_type_13"},
        {"set type from the destination",
         [](Wiring& t) { t.wiring.SetWireType(t.Out(t.model.output1), 13); }, "set_type_13"},
        {"delete", [](Wiring& t) { t.wiring.DeleteWire(t.Out(t.model.output1)); }, "deleted_input1"},
        {"delete and add again",
         [](Wiring& t) {
             t.wiring.DeleteWire(t.In(t.model.input1));
             // A failed ASSERT leaves only this lambda, so the checks after the edit still run.
             // The result has a vector of its own and is not compared with two_wires.
             ASSERT_EQ(t.wiring.AddWire(t.Out(t.model.output1), t.In(t.model.input1), 14), 1);
         },
         "two_wires_rebuilt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        wiring.DisconnectFromRegistry();
        model.reg.modifiedMarks = 0;
        model.Load(wiring, "two_wires");
        c.edit(*this);
        EXPECT_EQ(model.reg.program, Vectors().at(c.expected));
        EXPECT_GT(model.reg.modifiedMarks, 0);
        EXPECT_EQ(wiring.IsModified(), 1);
    }
    EXPECT_EQ(Out(model.output1)->Text(2), "Active On");
    wiring.SetWireType(In(model.input1), 13);
    EXPECT_EQ(Out(model.output1)->Text(2), "Active Off");  // both ends show the new type
}

// A rebuild of the registry (a conversion to the revision of the device an
// upload or download meets) leaves the wire program in a new array and frees
// the old one: the wiring reads and writes the program the registry holds now.
TEST_F(Wiring, AfterARebuildTheWiringReadsAndWritesTheRegistrysNewProgram) {
    const Address code = Addr({0x5012, 0x8401, 0x20FD});
    // Puts the array's raw pointer into the registry's value attribute and hands the ownership
    // back, so the caller must keep the result for as long as the registry points to it.
    auto place = [&](std::unique_ptr<CByteArray> bytes) {
        TqlVariant v;
        v = bytes.get();
        model.reg.Add(code).attrs[ATTR_cvxValue] = v;
        return bytes;
    };
    // Each later replacement copies the old array and places the copy before the assignment to
    // held frees the old one, so the registry is not left with a freed pointer.
    std::unique_ptr<CByteArray> held = place(std::make_unique<CByteArray>(Vectors().at("two_wires")));
    wiring.SetRegistryPointer(&model.reg);
    ASSERT_EQ(wiring.GetWireCounter(), 2);

    // The rebuilt registry holds the same wires in a new array; the old one goes.
    held = place(std::make_unique<CByteArray>(*held));
    int ok = 1;
    std::string error;
    wiring.LoadFromRegistry(ok, error);
    EXPECT_EQ(ok, 1) << error;
    EXPECT_EQ(wiring.GetWiredTo(In(model.input1)), Out(model.output1));

    // An edit after a rebuild that no reload followed goes to the new array too.
    held = place(std::make_unique<CByteArray>(*held));
    wiring.SetWireType(In(model.input1), 13);
    EXPECT_EQ(*held, Vectors().at("set_type_13"));
    // held goes at the end of this body while the fixture's wiring lives on, so the wiring lets go
    // of the registry first.
    wiring.DisconnectFromRegistry();
}

TEST_F(Wiring, WiresThatCannotBeShownAreKeptAsStoredAndWrittenBack) {
    model.Load(wiring, "kept");
    // The unknown variable, the system-level source and the duplicate.
    ASSERT_EQ(wiring.GetKeptWireWarnings().size(), 3u);
    EXPECT_NE(wiring.GetKeptWireWarnings()[0].find("5099.2501"), std::string::npos);
    EXPECT_NE(wiring.GetKeptWireWarnings()[1].find("source is not shown"), std::string::npos);
    EXPECT_NE(wiring.GetKeptWireWarnings()[2].find("rules refuse"), std::string::npos);
    EXPECT_EQ(model.reg.program, Vectors().at("kept"));
    EXPECT_EQ(model.reg.modifiedMarks, 0);
    // The three kept wires are not among those the trees show, so an edit must carry them over
    // from what was stored; the expected bytes hold them beside the new wire.
    ASSERT_EQ(wiring.AddWire(Out(model.indexStart), In(model.indexDone), 14), 1);
    EXPECT_EQ(model.reg.program, Vectors().at("kept_after_add"));
    // Loading reports them as warnings beside a successful load.
    int ok = 1;
    std::string error;
    wiring.LoadFromRegistry(ok, error);
    EXPECT_EQ(ok, 1);
    // Text in error does not mean failure: ok decides, and it stays 1 while error carries the
    // warnings.
    EXPECT_NE(error.find("kept as stored"), std::string::npos);
}

TEST_F(Wiring, AProgramThatFailsToReadIsNeverRewritten) {
    for (const char* name : {"bad_command", "no_end", "no_destination", "odd_tail", "zero_tail"}) {
        SCOPED_TRACE(name);
        wiring.DisconnectFromRegistry();
        model.reg.modifiedMarks = 0;
        // The program is in place before the pointer is set, since setting the pointer already
        // makes the wiring ask for it.
        model.reg.program = Vectors().at(name);
        wiring.SetRegistryPointer(&model.reg);
        int ok = 1;
        std::string error;
        wiring.LoadFromRegistry(ok, error);
        EXPECT_EQ(ok, 0);
        EXPECT_EQ(error, "Invalid command!");
        // With this flag up the edits below are refused: a program rebuilt from the few wires read
        // would lose what stood behind the fault.
        EXPECT_EQ(wiring.HasUnreadableProgram(), 1);
        // The wires read before the fault are shown, but nothing is written.
        EXPECT_EQ(wiring.AddWire(Out(model.output2), In(model.input2), 14), 0);
        // The results of DeleteWire, SetWireType and RemoveInstance are not looked at here, so the
        // unchanged bytes and the absent marks at the end show that they wrote nothing.
        wiring.DeleteWire(In(model.input1));
        wiring.SetWireType(In(model.input1), 13);
        EXPECT_EQ(wiring.BuildProgram(), 0);
        EXPECT_EQ(wiring.Rewire(Addr({0x5008, 0x2101}).data(), Addr({0x5008, 0x2102}).data()), 0);
        wiring.RemoveInstance(model.instance);
        EXPECT_EQ(model.reg.program, Vectors().at(name));
        EXPECT_EQ(model.reg.modifiedMarks, 0);
    }
}

TEST_F(Wiring, TheTreesAreBuiltAboveTheUsersLevelWithoutChangingIt) {
    StoreLevel(USER_LEVEL_EASY);
    std::vector<EnumUserLevel> storedWhileBuilding;
    // The hook compares two levels at one moment: the one the variables are asked for, which must
    // be the build level, and the user's stored one, which must still be easy.
    model.reg.vars.onLevel = [&](EnumUserLevel built) {
        EXPECT_EQ(built, ZentarWireing::kBuildLevel);
        storedWhileBuilding.push_back(StoredLevel());
    };
    model.Load(wiring, "empty");
    ASSERT_FALSE(storedWhileBuilding.empty());
    for (EnumUserLevel stored : storedWhileBuilding) EXPECT_EQ(stored, USER_LEVEL_EASY);
    EXPECT_EQ(StoredLevel(), USER_LEVEL_EASY);
    EXPECT_EQ(wiring.GetUserLevel(), USER_LEVEL_EASY);
    // Pruned to the easy level: the detailed output is not shown.
    EXPECT_NE(Out(model.output1), nullptr);
    EXPECT_EQ(Out(model.output2), nullptr);
    EXPECT_EQ(In(model.input3), nullptr);
    EXPECT_EQ(model.reg.modifiedMarks, 0);
    EXPECT_EQ(model.reg.program, CByteArray{});

    // Unchanged level: nothing happens; a higher one shows the output again.
    EXPECT_EQ(wiring.UserLevelChanged(), 1);
    EXPECT_EQ(Out(model.output2), nullptr);
    StoreLevel(USER_LEVEL_DETAILED);
    // The call returns 1 for an unchanged, a raised and a lowered level alike, so only the nodes
    // looked up afterwards tell whether the trees followed.
    EXPECT_EQ(wiring.UserLevelChanged(), 1);
    EXPECT_NE(Out(model.output2), nullptr);
    StoreLevel(USER_LEVEL_EASY);
    EXPECT_EQ(wiring.UserLevelChanged(), 1);
    EXPECT_EQ(Out(model.output2), nullptr);
    EXPECT_EQ(model.reg.modifiedMarks, 0);
}

TEST_F(Wiring, AWiredPointStaysAtALowerLevel) {
    model.Load(wiring, "two_wires");
    // The wire is added while output2 is still shown. Unwired, output2 is pruned at the easy
    // level, so it is the wire that keeps it.
    ASSERT_EQ(wiring.AddWire(Out(model.output2), In(model.input2), 14), 1);
    StoreLevel(USER_LEVEL_EASY);
    EXPECT_EQ(wiring.UserLevelChanged(), 1);
    EXPECT_NE(Out(model.output2), nullptr);
}

TEST_F(Wiring, TheWireRules) {
    model.Load(wiring, "empty");
    WireNode* powerUp = In(model.powerUp);
    ASSERT_NE(powerUp, nullptr);
    EXPECT_EQ(powerUp->GetSingleWire(), 1);
    // A single-wire source wants a destination without wires, and locks it.
    ASSERT_EQ(wiring.AddWire(Out(model.output1), In(model.input1), 14), 1);
    EXPECT_EQ(wiring.IsWireAllowed(Out(model.output1), powerUp), 0);
    EXPECT_EQ(wiring.AddWire(Out(model.output2), powerUp, 14), 1);
    EXPECT_EQ(Out(model.output2)->IsLocked(), 1);
    EXPECT_EQ(wiring.AddWire(Out(model.output2), In(model.input2), 14), 0);
    wiring.DeleteWire(powerUp);
    EXPECT_EQ(Out(model.output2)->IsLocked(), 0);
    EXPECT_EQ(wiring.AddWire(Out(model.output2), In(model.input2), 14), 1);
    // Ends of the wrong tree, and a duplicate even after holes in the list.
    EXPECT_EQ(wiring.IsWireAllowed(In(model.input2), Out(model.output2)), 0);
    // input2 now holds output2 first and indexStart second. Deleting the first leaves a gap ahead
    // of a used entry, and a search for duplicates must not stop there.
    ASSERT_EQ(wiring.AddWire(Out(model.indexStart), In(model.input2), 14), 1);
    wiring.DeleteWire(Out(model.output2));  // a hole in input2's list
    ASSERT_EQ(wiring.AddWire(Out(model.output1), In(model.input2), 14), 1);
    // The same ends with type 13 instead of 14 still make a duplicate: the pair of ends decides,
    // not the type.
    EXPECT_EQ(wiring.AddWire(Out(model.output1), In(model.input2), 13), 0);
    EXPECT_EQ(wiring.IsModifyAllowed(In(model.input2)), 1);
    EXPECT_EQ(wiring.IsModifyAllowed(In(model.indexDone)), 0);
}

TEST_F(Wiring, TheWireLimitFollowsTheInterfaceRevision) {
    // At revision 7 the variable's own maximum counts: 2 lets in two of the three offers, and
    // without one all three pass. At revision 36 MAX_WIRE counts instead: 1 lets in one although
    // the variable allows 2, and without the key all three pass.
    struct Case {
        int revision;
        int max;  // the variable's own limit; -1 none
        int iniLimit;
        int accepted;
    };
    // Three destinations are offered; the limit decides how many input1 takes.
    const Case cases[] = {{7, 2, 0, 2}, {7, -1, 0, 3}, {36, 2, 1, 1}, {36, 2, 0, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.revision * 100 + c.max);
        Model m(c.revision);
        if (c.max >= 0) m.reg.vars.vars[m.input1].attrs[ATTR_Max] = c.max;
        std::string ini;
        GetINIFileName(ini);
        // A null value deletes the key, so an iniLimit of 0 means no limit in the file. This comes
        // before the wiring loads.
        WritePrivateProfileString("GENERAL", "MAX_WIRE", c.iniLimit ? std::to_string(c.iniLimit).c_str() : nullptr,
                                  ini.c_str());
        ZentarWireing w;
        m.Load(w, "empty");
        WireNode* in1 = w.GetInputEvents()->FindByHandle(m.input1, 1);
        int accepted = 0;
        for (int out : {m.output1, m.output2, m.indexStart})
            if (WireNode* o = w.GetOutputEvents()->FindByHandle(out, 1)) accepted += w.AddWire(o, in1, 14);
        EXPECT_EQ(accepted, c.accepted);
    }
    std::string ini;
    GetINIFileName(ini);
    WritePrivateProfileString("GENERAL", "MAX_WIRE", nullptr, ini.c_str());
}

TEST_F(Wiring, RemovingTheWireOfAPointsOwnRowMovesTheNextOneUp) {
    model.Load(wiring, "empty");
    WireNode* in1 = In(model.input1);
    ASSERT_EQ(wiring.AddWire(Out(model.output1), in1, 14), 1);
    // The first wire takes the point's own row; each further one gets a child row with an empty
    // name, in the order added.
    ASSERT_EQ(wiring.AddWire(Out(model.output2), in1, 13), 1);
    ASSERT_EQ(wiring.AddWire(Out(model.indexStart), in1, 6), 1);
    std::vector<std::string> rows;
    Dump(in1->FirstChild(), rows);
    EXPECT_EQ(rows, (std::vector<std::string>{"|Output2|Active Off", "|Index[1].Start|Custom"}));
    // Deleting on the point's own row takes only that row's wire, Output1. Output2 then leaves its
    // child row and moves up with its type 13.
    wiring.DeleteWire(in1);
    EXPECT_EQ(in1->Text(1), "Output2");
    EXPECT_EQ(in1->Text(2), "Active Off");
    EXPECT_EQ(wiring.GetWireType(in1), 13);
    rows.clear();
    Dump(in1->FirstChild(), rows);
    EXPECT_EQ(rows, (std::vector<std::string>{"|Index[1].Start|Custom"}));
    // The extra row's wire goes from either end.
    wiring.DeleteWire(Out(model.indexStart));
    EXPECT_EQ(in1->FirstChild(), nullptr);
    EXPECT_EQ(in1->GetWireCount(), 1);
    EXPECT_EQ(wiring.GetWireCounter(), 1);
}

TEST_F(Wiring, RewireRenumbersAnInstanceInTheProgram) {
    model.Load(wiring, "two_wires");
    EXPECT_EQ(wiring.Rewire(Addr({0x5007, 0x8401}).data(), Addr({0x5007, 0x8402}).data()), 1);
    EXPECT_EQ(model.reg.program, Vectors().at("renumbered"));
    // A different length would shift the words behind it: refused.
    EXPECT_EQ(wiring.Rewire(Addr({0x5007, 0x8402}).data(), Addr({0x5007, 0x8401, 0x2301}).data()), 0);
    EXPECT_EQ(model.reg.program, Vectors().at("renumbered"));
    // Half the size in bytes, less one, is the index of the last 16-bit word. A program of 40
    // bytes has 20 words, and index 19 leaves room for only one of the two ids, so the call must
    // throw.
    EXPECT_THROW(wiring.OverwriteNewAddress(static_cast<int>(model.reg.program.size() / 2) - 1,
                                            Addr({0x5007, 0x8401}).data()),
                 CInvalidArgException);
}

TEST_F(Wiring, AddressMatchesAndInstances) {
    model.Load(wiring, "empty");
    // The match is by prefix and not symmetric: the first address may be shorter than the second,
    // but the ids it has must agree.
    EXPECT_EQ(ZentarWireing::RIDAddressMatch(Addr({0x5007, 0x8401}).data(), Addr({0x5007, 0x8401, 0x2301}).data()), 1);
    EXPECT_EQ(ZentarWireing::RIDAddressMatch(Addr({0x5007, 0x8401, 0x2301}).data(), Addr({0x5007, 0x8401}).data()), 0);
    EXPECT_EQ(ZentarWireing::RIDAddressMatch(Addr({0x5007, 0x8402}).data(), Addr({0x5007, 0x8401}).data()), 0);
    EXPECT_EQ(wiring._IsAddressAnInstance(Addr({0x5007, 0x8401, 0x2301}).data()), 1);
    EXPECT_EQ(wiring._IsAddressAnInstance(Addr({0x5008, 0x2101}).data()), 0);
}

// In the low four bits, 8 lets the rising edge act and 4 the falling one, while 2 and 1 choose
// high instead of low for each. So 13, or 8+4+1, turns the destination low on rising and high on
// falling, Active Off; 14, or 8+4+2, is Active On. With neither 8 nor 4, as in 3, no edge acts and
// the text is a blank. The other combinations, such as 7, are Custom in short form.
TEST(WireTypeText, LongAndShortForms) {
    const struct {
        uint16_t type;
        const char* longText;
        const char* shortText;
    } cases[] = {
        {0, " ", " "},
        {3, " ", " "},
        {4, "Src->Hi => na & Src->Lo => Dst->Lo", "Custom"},
        {7, "Src->Hi => na & Src->Lo => Dst->Hi", "Custom"},
        {9, "Src->Hi => Dst->Lo & Src->Lo => na", "Custom"},
        {10, "Src->Hi => Dst->Hi & Src->Lo => na", "Custom"},
        {12, "Src->Hi => Dst->Lo & Src->Lo => Dst->Lo", "Custom"},
        {13, "Active Off", "Active Off"},
        {14, "Active On", "Active On"},
        {15, "Src->Hi => Dst->Hi & Src->Lo => Dst->Hi", "Custom"},
        {16, " ", " "},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ZentarWireing::GetWireTypeText(c.type, 1), c.longText) << c.type;
        EXPECT_EQ(ZentarWireing::GetWireTypeText(c.type, 0), c.shortText) << c.type;
    }
}

TEST_F(Wiring, WithoutAVariablesInterfaceNothingLoads) {
    // Only the variables interface is refused; the program could still be read, so the error has
    // to name the interface and the stored bytes must stay.
    struct NoVariables : WireRegistry {
        HRESULT GetZentarVariables(IKor3Variables**) override { return E_FAIL; }
    } reg;
    reg.program = Vectors().at("two_wires");
    wiring.SetRegistryPointer(&reg);
    EXPECT_EQ(wiring.GetInputEvents(), nullptr);
    int ok = 1;
    std::string error;
    wiring.LoadFromRegistry(ok, error);
    EXPECT_EQ(ok, 0);
    EXPECT_EQ(error, "Internal error: Must have a valid IVariable pointer.");
    EXPECT_EQ(reg.program, Vectors().at("two_wires"));
}

}  // namespace
