/*
 * Keeps the program level of a program collection and builds the collection's nodes from the
 * registry. The first InitializeOnce sets up the row and builds the level menu, which also applies
 * the stored level. A level is limited by the user's maximum before ApplyLevel puts it into
 * m_nLevel, the variables and the menu marks; only SetLevel writes it back. Loading leaves the
 * nodes to the base class when the object has a count value, and otherwise probes the instance
 * numbers one by one.
 */
#include "projmodel/programs/UApp3ProgramBaseCollection.h"

#include "corelib/TqlWinRegistry.h"
#include "corelib/IRegistry.h"
#include "projmodel/BaseViewManager.h"
#include "projmodel/CUAppKor3.h"
#include "projmodel/UAppCommonInstance.h"
#include "projmodel/programs/ProgramPages.h"
#include "projmodel/programs/UApp3ProgramLoop.h"
#include "registry/calc/CalcInstanceSteps.h"

UApp3ProgramBaseCollection::UApp3ProgramBaseCollection(CUApp* uapp, CSoftView* view, HINSTANCE resources,
                                                       enumTypeID nodeType)
    : UApp3CommonInstances(uapp, view, resources) {
    SetNodeID(nodeType);
    SetViewManager(MakeProgramPage(kCollectionDialog, this, view, resources));
    m_bInitialized = 0;
}

// The maximum must equal a table level exactly. If it matches the third entry, i stops at 2 and 3
// is returned, so entries 0 to 2 are offered; without a match the menu stays empty.
int UApp3ProgramBaseCollection::ItemsAllowed(int maxLevel) {
    for (int i = 3; i >= 0; --i)
        if (kLevelItems[i].level == maxLevel) return i + 1;
    return 0;
}

int UApp3ProgramBaseCollection::LimitLevel(int level) {
    const int max = static_cast<int>(TqlWinRegistry().GetUserLevel("MaxLevel"));
    // The highest level that is neither above the one asked for nor above
    // the user's maximum: a level the user may not choose is never applied.
    int result = kLevelItems[0].level;
    // A later match replaces an earlier one, so the table must stay in ascending order. When no
    // entry qualifies, the first entry's level remains.
    for (const LevelItem& item : kLevelItems)
        if (item.level <= level && item.level <= max) result = item.level;
    return result;
}

// Limiting again on reading makes a lowered maximum take effect even if a higher level is still
// stored.
int UApp3ProgramBaseCollection::CurrentLevel() {
    return LimitLevel(static_cast<int>(TqlWinRegistry().GetUserLevel("ProgLevel")));
}

int UApp3ProgramBaseCollection::LevelOfCommand(UINT command) {
    for (const LevelItem& item : kLevelItems)
        if (item.command == command) return item.level;
    return 0;
}

int UApp3ProgramBaseCollection::_BuildLevelMenu() {
    m_LevelMenu.RemoveAll();
    const int items = ItemsAllowed(static_cast<int>(TqlWinRegistry().GetUserLevel("MaxLevel")));
    for (int i = items - 1; i >= 0; --i) m_LevelMenu.SetItem(i, kLevelItems[i].command, kLevelItems[i].text, 0, 1);
    // Building the menu only applies the stored level; the setting itself
    // changes when the user picks a level.
    ApplyLevel(CurrentLevel());
    return 1;
}

// Stores m_nLevel, not the argument, so the setting holds the level really applied.
void UApp3ProgramBaseCollection::SetLevel(int level) {
    ApplyLevel(LimitLevel(level));
    TqlWinRegistry().SetUserLevel("ProgLevel", static_cast<EnumUserLevel>(m_nLevel));
}

void UApp3ProgramBaseCollection::ApplyLevel(int level) {
    m_nLevel = level;
    if (auto* kor3 = dynamic_cast<CUAppKor3*>(m_pUApp))
        kor3->GetVariables().SetXolAdvSysMode(static_cast<EnumUserLevel>(m_nLevel), static_cast<EnumUserLevelGroup>(0));
    ApplyStyles();
}

void UApp3ProgramBaseCollection::ApplyStyles() {
    int n = 0;
    m_LevelMenu.GetNumberOfItems(n);
    // The menu may hold fewer entries than the table, so its own count bounds the loop too.
    for (int i = 0; i < n && i < 4; ++i) m_LevelMenu.SetStyle(i, kLevelItems[i].level == m_nLevel ? 8 : 0);
}

int UApp3ProgramBaseCollection::InitializeOnce(UINT captionString, int image) {
    if (m_bInitialized) return 1;
    RemoveAll();
    Add(TqlRes<std::string>(LoadStringA(captionString)));
    SetColumnAttribute(kAttrImage, static_cast<DWORD>(image));
    SetColumnAttribute(14, 1);
    SetColumnAttribute(kAttrHelpId, kHelpId);
    m_bInitialized = 1;
    return _BuildLevelMenu();
}

UAppCommonInstance* UApp3ProgramBaseCollection::AdoptLoopProgram(UApp3ProgramLoop* node, int number) {
    if (!node) return nullptr;
    // The number must be set before the node initializes its instance and joins the collection.
    node->SetInstance(number);
    node->_InitializeInstance();
    InsertInstance(node);
    SetColumnAttribute(kAttrExpanded, 0);
    return node;
}

void UApp3ProgramBaseCollection::CreateUappFromRegistry(int& ok, std::string& messages, int continueOnFailure) {
    const RegistryIdType count[5] = {GetRegistryObjectId(), kCountParameter, 0, 0, 0};
    const RegistryIdType exponent[5] = {GetRegistryObjectId(), kCountExponentParameter, 0, 0, 0};
    IRegistry* registry = _GetRegistryInterface();
    if (!registry || DoesAddressExist(count) || DoesAddressExist(exponent)) {
        UApp3CommonInstances::CreateUappFromRegistry(ok, messages, continueOnFailure);
        return;
    }
    SetCurrentInstance(nullptr);
    // Detach unlinks each child, which is what ends the loop. The tree is refreshed while the
    // detached nodes still exist, and they are deleted only afterwards.
    std::vector<TqlNode<>*> old;
    while (TqlNode<>* child = GetChild()) old.push_back(child->Detach());
    if (!old.empty() && m_pUApp) m_pUApp->RefreshChoiceTreeView();
    for (TqlNode<>* child : old) delete child;
    for (int n = 0; n < static_cast<int>(CalcInstanceSteps::kMaxInstances); ++n) {
        const RegistryIdType templ[5] = {GetRegistryObjectId(), GetInstanceParameterId(), 0, 0, 0};
        RegistryIdType address[5] = {};
        // Numbers that do not convert are skipped, so gaps between instances do not end the
        // search.
        if (registry->ConvertInstance(templ, address, static_cast<unsigned short>(n)) != S_OK) continue;
        if (UAppCommonInstance* node = CreateInstanceNode(n)) node->InstanceLoadFromRegistry(ok, messages, continueOnFailure);
    }
    SetCurrentInstance(nullptr);
    // Goes past the direct base class, whose own creation would otherwise run on top of the nodes
    // just built.
    UAppNodeBase::CreateUappFromRegistry(ok, messages, continueOnFailure);
    if (m_pView) m_pView->RefreshView();
}
