// The analog-output source list of the register-mapped drives on a registry
// built from the shipped description data: the sources meant for the
// factory are offered only at the system user level.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "corelib/TqlWinRegistry.h"
#include "registry/calc/CalcQdAnalOutSelect.h"
#include "tests/registry/UnitsFixture.h"

namespace {

constexpr int kSourceList = 0x51E9;

// A user of its own, so that the user level set here stays here.
class OwnUser {
public:
    OwnUser() {
        char pattern[] = "/tmp/units_userXXXXXX";
        if (const char* dir = mkdtemp(pattern)) m_dir = dir;
        Keep("HOME", m_home);
        Keep("XDG_CONFIG_HOME", m_config);
        setenv("HOME", m_dir.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (m_dir + "/.config").c_str(), 1);
    }
    ~OwnUser() {
        Restore("HOME", m_home);
        Restore("XDG_CONFIG_HOME", m_config);
        std::error_code ec;
        if (!m_dir.empty()) std::filesystem::remove_all(m_dir, ec);
    }

private:
    static void Keep(const char* name, std::optional<std::string>& out) {
        if (const char* v = getenv(name)) out = v;
    }
    static void Restore(const char* name, const std::optional<std::string>& value) {
        if (value) setenv(name, value->c_str(), 1);
        else unsetenv(name);
    }
    std::string m_dir;
    std::optional<std::string> m_home, m_config;
};

std::vector<int> ValuesOf(IUnitsObject* units) {
    std::vector<int> values;
    for (const auto& entry : ListOf(units)) values.push_back(entry.first);
    return values;
}

TEST(CalcQdAnalOutSelect, FactorySourcesAreOfferedOnlyAtTheSystemLevel) {
    OwnUser user;
    TqlWinRegistry settings;
    // The factory sources at the system level, never above the user's maximum.
    struct Case {
        EnumUserLevel level, max;
        std::vector<int> offered;
    } cases[] = {
        {USER_LEVEL_TOO_MUCH, USER_LEVEL_SYSTEM, {2, 3, 4, 5, 6, 11, 12}},
        {USER_LEVEL_SYSTEM, USER_LEVEL_SYSTEM, {0, 1, 2, 3, 4, 5, 6, 7, 8, 11, 12}},
        {USER_LEVEL_EASY, USER_LEVEL_SYSTEM, {2, 3, 4, 5, 6, 11, 12}},
        {USER_LEVEL_SYSTEM, USER_LEVEL_TOO_MUCH, {2, 3, 4, 5, 6, 11, 12}},
    };
    for (RegTypeEnum type : {REG_KORWYB, REG_VYXI}) {
        auto reg = MakeUnitsRegistry(type, 30);
        const auto made = CalcClassFactory::Default().Make(58, *reg, Addr{0x5100, kSourceList});
        EXPECT_NE(dynamic_cast<CalcQdAnalOutSelect*>(made.get()), nullptr);
        IUnitsObject* units = UnitsOf(*reg, kSourceList);
        ASSERT_NE(units, nullptr);
        for (const Case& c : cases) {
            ASSERT_TRUE(settings.SetUserLevel("ProgLevel", c.level));
            ASSERT_TRUE(settings.SetUserLevel("MaxLevel", c.max));
            EXPECT_EQ(ValuesOf(units), c.offered) << c.level;
        }
        // A value that the list does not offer still formats by its name.
        EXPECT_EQ(Format(units, 7), "Source 7");
        ASSERT_EQ(reg->CreateSpecificInstance(Addr{0x501C}, 0xA0FF, 1), S_OK);
        ASSERT_EQ(SetByName(*reg, "DriveAnalogOutput.1.Source", TqlVariant(6)), S_OK);
        EXPECT_EQ(TextByName(*reg, "DriveAnalogOutput.1.Source", ATTR_cvxValueString), "Following Error");
    }
}

}  // namespace
