/*
 * Builds three fixed lists of dotted registry names, newly made on every call and without looking
 * at a registry. Defaults depends on the registry type; the other two take no type and name items
 * of many device kinds, leaving the caller to drop what its registry lacks. The order of the code
 * is the order of the result, so moving a line changes what the user sees.
 */
#include "zentar/WatchSelections.h"

#include <initializer_list>

namespace {

// Both ends are included: "ModuleOutput", 1, 4, "State" adds "ModuleOutput.1.State" to
// "ModuleOutput.4.State". A first above last adds nothing.
void Numbered(std::vector<std::string>& out, const char* head, int first, int last, const char* tail) {
    for (int n = first; n <= last; ++n) out.push_back(std::string(head) + "." + std::to_string(n) + "." + tail);
}

}  // namespace

// Types 1 to 22 each fall into exactly one of three groups; a new type must be added to a group to
// get defaults.
std::vector<std::string> WatchSelections::Defaults(int type) {
    switch (type) {
        case 1: case 2: case 3: case 4: case 5: case 6: case 8: case 9: case 16: case 17: case 20:
            return {"MotorAxis.PosnCommand",       "MotorAxis.PosnFeedback",        "MotorAxis.FollowingError",
                    "MotorAxis.PosnFeedbackInCounts", "MotorAxis.VelCommand",       "MotorAxis.VelFeedback",
                    "MotorAxis.TorqueCommand",     "MotorAxis.TorqueCommandLimited", "MotorAxis.FoldbackRMS",
                    "MotorAxis.ShuntPowerRMS",     "MasterAxis.PosnFeedback",       "MasterAxis.PosnFeedbackInCounts",
                    "MotorAxis.DriveEnableStatus", "MotorAxis.Feedhold",            "Brake.Disengaged",
                    "MotorAxis.CommandingMotion",  "MotorAxis.AbsolutePosnValid",   "MotorAxis.InPosn",
                    "MotorAxis.AtVel",             "MotorAxis.PowerStageEnabled",   "MotorAxis.FoldbackActive",
                    "MotorAxis.ShuntActive",       "MotorAxis.TorqueLevelActive",   "MotorAxis.TorqueLimitActive"};
        // A shorter set of ten names, with current demand and bus voltage taken from RkDrive and
        // no torque values.
        case 7: case 21: case 22:
            return {"MotorAxis.PosnCommand",   "MotorAxis.PosnFeedback", "MotorAxis.FollowingError",
                    "MotorAxis.VelCommand",    "MotorAxis.VelFeedback",  "RkDrive.CurrentDemand",
                    "MasterAxis.PosnFeedback", "RkDrive.BusVoltage",     "MotorAxis.DriveEnableStatus",
                    "MotorAxis.AbsolutePosnValid"};
        // These types get their motion values from the group names PositionGroup, VelocityGroup
        // and TorqueGroup instead of MotorAxis.
        case 10: case 11: case 12: case 13: case 14: case 15: case 18: case 19:
            return {"PositionGroup.PosnCommand", "PositionGroup.PosnFeedback", "PositionGroup.FollowingError",
                    "VelocityGroup.VelCommand",  "VelocityGroup.VelFeedback",  "TorqueGroup.TorqueCommand",
                    "AxisStatus.BusVoltage"};
        // An unknown type is not an error; the caller simply gets nothing to add.
        default:
            return {};
    }
}

std::vector<std::string> WatchSelections::InputsOutputs() {
    std::vector<std::string> out;
    Numbered(out, "DriveInput", 1, 15, "Status");
    Numbered(out, "ModuleInput", 1, 8, "Status");
    Numbered(out, "DriveOutput", 1, 8, "State");
    Numbered(out, "ModuleOutput", 1, 4, "State");
    Numbered(out, "InputLine", 1, 15, "Status");
    Numbered(out, "OutputLine", 1, 8, "Status");
    Numbered(out, "VrzConnect.VrzInput", 1, 4, "In");
    Numbered(out, "VrzConnect.VrzOutput", 1, 2, "Out");
    // RkIO 1 to 3 appear twice, once as "In" and once as "Out". The numbering then runs on through
    // RkInput 4 to 6 and ends with relay 7.
    Numbered(out, "RkConnect.RkIO", 1, 3, "In");
    Numbered(out, "RkConnect.RkIO", 1, 3, "Out");
    Numbered(out, "RkConnect.RkInput", 4, 6, "In");
    out.push_back("RkConnect.RkRelay.7.Out");
    return out;
}

std::vector<std::string> WatchSelections::NotMoving() {
    std::vector<std::string> out = {"AxisStatus.DriveEnableStatus", "AxisStatus.ActualOperatingMode",
                                    "AxisStatus.ActualOperatingModeExpanded", "AxisStatus.MotionState"};
    // The numbers are deliberately kept out of ascending order in the result (15 before 12, 25
    // before 22); sorting them would reorder the list.
    for (int n : {0, 4, 5, 6, 8, 10, 15, 12, 25, 22, 23}) out.push_back("OutputFunction." + std::to_string(n) + ".Status");
    // Similar items under different heads, such as "Fault.DriveOK" and "Error.DriveOK", are
    // separate registry names and not duplicates.
    for (const char* name :
         {"MotionCommand.MotionStop", "MotorAxis.DriveEnableStatus", "Fault.Faulted", "Fault.DriveOK", "Error.Errored",
          "Error.DriveOK", "MotorAxis.PowerStageEnabled", "MotorAxis.Stop", "MotorAxis.PowerSupplyReady",
          "MotorAxis.MotionStop", "MotorAxis.SoftDriveDisable", "MotorAxis.AbsolutePosnValid", "MotorAxis.InPosn",
          "MotorAxis.Feedhold", "MotorAxis.FeedRateOverride", "MotorAxis.FeedRateDeactivate", "MotorAxis.FoldbackActive",
          "MotorAxis.SoftwareTravelLimitMinusActive", "MotorAxis.SoftwareTravelLimitPlusActive",
          "MotorAxis.TorqueLimitActive", "MotorAxis.TempCurrentLimitActive", "MotorAxis.CurrentLimitActive",
          "Setup.OperatingMode", "Setup.OperatingModeExpanded", "Setup.AlternateOperatingModeDefault",
          "PulseMode.FullScaleVelocity"})
        out.push_back(name);
    // Profiles count from 0, unlike the inputs and outputs above: eight names, the four of
    // "Profile.0" before those of "Profile.1".
    for (int p : {0, 1})
        for (const char* item : {"MotionStop", "Feedhold", "FeedRateOverride", "FeedRateDeactivate"})
            out.push_back("Profile." + std::to_string(p) + "." + item);
    return out;
}
