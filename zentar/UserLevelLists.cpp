/*
 * Fills combo boxes with the permitted user levels and writes the picks back to the settings. Fill
 * and Store walk the same m_lists, which pairs a control id with a settings value, and the level
 * travels as item data, so names are never parsed. Fill has to run before Store, because a list
 * without a selection stores -1.
 */
#include "zentar/UserLevelLists.h"

#include "platform/gui/dialogbuilder.h"

#include <QComboBox>

namespace {

struct UserLevelRow {
    EnumUserLevel value;
    const char* name;
};
// Must stay in ascending order, as Fill stops at the maximum: a MaxLevel of 12 offers the first
// two rows.
const UserLevelRow kUserLevelRows[] = {
    {USER_LEVEL_EASY, "Easy Mode"},
    {USER_LEVEL_DETAILED, "Detailed Mode"},
    {USER_LEVEL_TOO_MUCH, "Too Much Mode"},
    {USER_LEVEL_SYSTEM, "System Mode"},
};

}  // namespace

UserLevelLists::UserLevelLists(QWidget* dialog, std::vector<UserLevelList> lists)
    : m_dialog(dialog), m_lists(std::move(lists)) {}

void UserLevelLists::Fill(TqlWinRegistry& settings) {
    const EnumUserLevel max = settings.GetUserLevel("MaxLevel");
    std::vector<std::pair<QComboBox*, EnumUserLevel>> lists;
    for (const UserLevelList& l : m_lists) {
        auto* box = qobject_cast<QComboBox*>(plat::FindControl(m_dialog, l.controlId));
        if (!box) continue;
        box->clear();
        lists.emplace_back(box, settings.GetUserLevel(l.valueName));
    }
    for (const UserLevelRow& level : kUserLevelRows) {
        for (auto& [box, current] : lists) {
            box->addItem(QString::fromLatin1(level.name), static_cast<int>(level.value));
            // Qt selects the first item added to an empty box by itself, which is why unmatched
            // levels are cleared after the loop.
            if (current == level.value) box->setCurrentIndex(box->count() - 1);
        }
        if (level.value == max) break;
    }
    // A stored level past the offered ones selects nothing.
    for (auto& [box, current] : lists)
        if (box->findData(static_cast<int>(current)) < 0) box->setCurrentIndex(-1);
}

int UserLevelLists::Selected(int controlId) const {
    auto* box = qobject_cast<QComboBox*>(plat::FindControl(m_dialog, controlId));
    if (!box || box->currentIndex() < 0) return -1;
    return box->currentData().toInt();
}

void UserLevelLists::Store(TqlWinRegistry& settings) {
    for (const UserLevelList& l : m_lists)
        settings.SetUserLevel(l.valueName, static_cast<EnumUserLevel>(Selected(l.controlId)));
}
