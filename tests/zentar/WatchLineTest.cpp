// A line of the floating watch window: what it shows of a variable's value
// and how long a change stays marked.
#include "tests/corelib/FakeRegistry.h"
#include "registry/CoRegistry.h"
#include "zentar/DisplayObject.h"

#include <gtest/gtest.h>

TEST(WatchLine, ItShowsTheValueTextOrTheRawValueOrError) {
    struct Case {
        const char* what;
        bool hasText;
        const char* text;
        const char* shown;
    };
    const Case cases[] = {
        {"text with units", true, "12.5 rev", "12.5 rev"},
        {"empty text", true, "", "125 (Raw data)"},
        {"not initialised", true, "NOT INITIALIZED", "125 (Raw data)"},
        {"unreadable text", false, "", "Error"},
    };
    for (const Case& c : cases) {
        FakeVariables vars;
        FakeVariables::Var& v = vars.vars[7];
        v.address = Addr({0x5006, 0x2103});
        v.attrs[ATTR_korValue] = TqlVariant(125);
        if (c.hasText) v.attrs[ATTR_cvxKorValueString] = TqlVariant(c.text);
        DisplayObject line("MotorAxis.PosnCommand", 7, &vars);
        line.TakeChange(DisplayObject::Clock::now());
        EXPECT_EQ(line.Text(), c.shown) << c.what;
        EXPECT_TRUE(line.changed) << c.what;
    }
}

TEST(WatchLine, AChangeStaysMarkedForFourSecondsAfterTheLastOne) {
    FakeVariables vars;
    vars.vars[7].attrs[ATTR_cvxKorValueString] = TqlVariant("1");
    DisplayObject line("x", 7, &vars);
    const auto t0 = DisplayObject::Clock::now();
    EXPECT_FALSE(line.Highlighted());
    line.TakeChange(t0);
    EXPECT_TRUE(line.Highlighted());
    line.changed = false;
    EXPECT_FALSE(line.Expire(t0 + std::chrono::milliseconds(3999)));
    line.TakeChange(t0 + std::chrono::milliseconds(3000));
    EXPECT_FALSE(line.Expire(t0 + std::chrono::milliseconds(6999))) << "counted from the last change";
    line.changed = false;
    EXPECT_TRUE(line.Expire(t0 + std::chrono::milliseconds(7001)));
    EXPECT_FALSE(line.Highlighted());
    EXPECT_TRUE(line.changed) << "drawn once more in black";
}

// A watch window's close can come after its document and registry are gone
// (the close is posted): its lines still let go of their publishers then.
TEST(WatchLine, ALineLetsGoOfItsPublisherAfterTheRegistryIsGone) {
    auto reg = std::make_unique<CoRegistry>();
    ASSERT_TRUE(SUCCEEDED(reg->Create(REG_KOR3, static_cast<RevEnum>(28))));
    reg->_SetCreated();
    IKor3Variables* vars = nullptr;
    ASSERT_EQ(reg->GetRegistryInterface()->GetZentarVariables(&vars), S_OK);
    int handle = 0;
    ASSERT_EQ(vars->GetVarHandle("MotorAxis.PosnCommand", -1, handle), S_OK);
    auto line = std::make_unique<DisplayObject>("MotorAxis.PosnCommand", handle, vars);
    line->Attach(nullptr, nullptr);
    vars->Release();
    reg.reset();
    line.reset();  // the sanitizer run sees a publisher freed under the line
}
