// The base of the three program collections (motion, cyclic, real-time):
// an instance collection that also keeps the program level and the level
// menu through which the user switches it. The level is one setting for
// every collection of every project ("ProgLevel" under "UserLevel"), never
// above the user's maximum level ("MaxLevel").
#pragma once
#include "corelib/TqlOnCmdItem.h"
#include "projmodel/UApp3CommonInstances.h"

class UApp3ProgramLoop;

class UApp3ProgramBaseCollection : public UApp3CommonInstances {
public:
    // The level menu's items, lowest level first.
    struct LevelItem {
        UINT command;
        const char* text;
        int level;
    };
    static constexpr LevelItem kLevelItems[4] = {{19289, "Program &VRZ Mode", 8},
                                                 {19292, "Program &Detailed Mode", 12},
                                                 {19340, "Program &Too Much Mode", 14},
                                                 {19294, "Program &System Program", 15}};
    static constexpr UINT kCollectionDialog = 4065;
    static constexpr int kHelpId = 135137;

    // A collection of the node type, on the collection page.
    UApp3ProgramBaseCollection(CUApp* uapp, CSoftView* view, HINSTANCE resources, enumTypeID nodeType);

    // Stores the level (limited to the maximum), hands it to the variable
    // dictionary and checks its item in the menu.
    void SetLevel(int level);
    int GetLevel() const { return m_nLevel; }
    TqlOnCmdItem& GetLevelMenu() { return m_LevelMenu; }
    // Fills the menu with the items up to the maximum level and applies the
    // stored level.
    int _BuildLevelMenu();

    // Rebuilds the programs from the registry. A registry that keeps no
    // count for the object (the cyclic programs of some modules) has its
    // programs found by number instead.
    void CreateUappFromRegistry(int& ok, std::string& messages, int continueOnFailure) override;

    // The stored level limited to the maximum.
    static int CurrentLevel();
    // The level a menu command selects; 0 for another command.
    static int LevelOfCommand(UINT command);

protected:
    // Once: the collection's row (its caption, a resource string, image and
    // help id) and the level menu.
    int InitializeOnce(UINT captionString, int image);
    // Takes a new cyclic or real-time program node for number n; null when
    // there is none.
    UAppCommonInstance* AdoptLoopProgram(UApp3ProgramLoop* node, int number);

    int m_nLevel = 8;
    TqlOnCmdItem m_LevelMenu;

private:
    static int LimitLevel(int level);
    // How many menu items the maximum level allows (0 to 4).
    static int ItemsAllowed(int maxLevel);
    void ApplyStyles();
    // The level for this collection and the dictionary, without storing it.
    void ApplyLevel(int level);
};
