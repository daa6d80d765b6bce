// The option module's graph page in a project over the real registry of the
// module's types: each channel source the user picks points the channel at a
// variable the module has, whose name and units the page shows and the trigger
// takes.
#include "projmodel/diag/UApp3Graph.h"
#include "projmodel/diag/vmGraph.h"
#include "projmodel/diag/vmGraphXol4.h"
#include "tests/projmodel/RegistryProject.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace uapptest;

class OptionModuleGraph : public RegistryProject, public ::testing::WithParamInterface<RegTypeEnum> {
protected:
    vmGraph* ShowGraph() {
        UAppNodeBase* node = uapp.GetUappRoot() ? uapp.GetUappRoot()->FindNode(UAppNodeBase::idGraph) : nullptr;
        if (!node || !Show(node)) return nullptr;
        return dynamic_cast<vmGraphXol4*>(node->GetViewManager());
    }
};

TEST_P(OptionModuleGraph, EachSourceNamesAVariableOfTheModuleWithItsUnits) {
    ASSERT_NO_FATAL_FAILURE(OpenProject(GetParam(), 30, "Axis 1"));
    vmGraph* page = ShowGraph();
    ASSERT_NE(page, nullptr);
    // The variables the data give no units are shown in their source's.
    struct Case {
        long source;
        const char* variable;
        const char* units;
    } cases[] = {{0, "MotorAxis.VelCommand", "revs/m"},
                 {1, "MotorAxis.VelFeedback", "revs/m"},
                 {3, "RkDrive.CurrentDemand", "%cont"},
                 {4, "MotorAxis.FollowingError", "revs"},
                 {11, "RkDrive.BusVoltage", "volts"},
                 {7, "RkConnect.DigitalIOReadWord", "Binary"},
                 {34, "VrzConnect.DigitalIOReadWord", "Binary"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        TqlVariant source(c.source), first(1L);
        ASSERT_EQ(page->SetAttribute(vmGraph::kSource1, ATTR_cvxValue, source), 1);
        ASSERT_EQ(page->SetAttribute(vmGraph::kTriggerChannel1, ATTR_cvxValue, first), 1);
        std::string name;
        EXPECT_TRUE(page->_GetChannelName(0, name));
        EXPECT_EQ(name, c.variable);
        TqlVariant shown;
        ASSERT_EQ(page->GetAttribute(vmGraph::kModuleParameter1, ATTR_cvxValue, shown), 1);
        EXPECT_EQ(shown.GetText(), c.variable);
        std::string units;
        int kind = -1;
        page->_GetChannelUnits(0, units, kind);
        EXPECT_EQ(units, c.units);
        TqlVariant trigger;
        ASSERT_EQ(page->GetAttribute(vmGraph::kTriggerUnitsText, ATTR_cvxValue, trigger), 1);
        EXPECT_EQ(trigger.GetText(), c.units);
    }
}

INSTANTIATE_TEST_SUITE_P(ModuleTypes, OptionModuleGraph,
                         ::testing::Values(REG_XOL4, REG_XOL4_PELLOR_B, REG_XOL4_PELLOR_VRZ));

}  // namespace
