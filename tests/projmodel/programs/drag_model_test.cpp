// The drag tree's item model in a tree view offscreen: its rows, which rows
// drag, what a drag carries, a rebuild, and a picture of the system-level
// program tree.
#include "DragFixture.h"
#include "projmodel/programs/DragTreeModel.h"
#include "tests/viewkit/ViewkitFakes.h"
#include "viewkit/SvcDragFormats.h"

#include <QMimeData>
#include <QTreeView>

#include <cstdlib>
#include <filesystem>
#include <memory>

namespace {

// Builds a DragTreeModel over a fresh Kor-3 dictionary in each test and finds its rows by their
// shown text. Find goes depth first, tests a row before the rows below it, and returns an invalid
// index when nothing matches; of several rows with the same text it gives the first. Each test
// calls vkt::App before it builds a model or view. The last test also changes user settings and
// the process's current folder, and puts them back because later tests share them.
QModelIndex Find(const DragTreeModel& model, const QString& text, const QModelIndex& parent = {}) {
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex at = model.index(row, 0, parent);
        if (model.data(at, Qt::DisplayRole).toString() == text) return at;
        const QModelIndex below = Find(model, text, at);
        if (below.isValid()) return below;
    }
    return {};
}

}  // namespace

TEST(DragTreeModel, DragsCarryTextAndMarkedHandlesButNoNode) {
    vkt::App();
    Kor3Dictionary k;
    DragTreeModel model;
    ASSERT_TRUE(model.Build(&k.dict, USER_LEVEL_EASY, EnumUserLevelGroup{}, ProgramTreeItems, DRAGFILTER_NORMAL, -1));
    ASSERT_EQ(model.rowCount(), 2);  // "Program Flow" and "Motion"
    EXPECT_EQ(model.data(model.index(0, 0), Qt::DisplayRole).toString(), "Program Flow");
    const QModelIndex motion = model.index(1, 0);
    EXPECT_EQ(model.data(motion, Qt::DisplayRole).toString(), "Motion");
    EXPECT_FALSE(model.flags(motion) & Qt::ItemIsDragEnabled);
    // A folder row carries nothing, so a drag of it alone gives no data object at all.
    EXPECT_EQ(model.mimeData({motion}), nullptr);

    const QModelIndex initiate = Find(model, "Index.Initiate");
    ASSERT_TRUE(initiate.isValid());
    EXPECT_EQ(model.parent(initiate), motion);
    EXPECT_TRUE(model.flags(initiate) & Qt::ItemIsDragEnabled);
    // The caller owns what mimeData returns, so the pointer here must delete it.
    std::unique_ptr<QMimeData> data(model.mimeData({initiate}));
    ASSERT_NE(data, nullptr);
    // The row's label leaves the instance out, but the dropped text holds '#' in its place for the
    // user to fill in. The leading line feed puts the command on a line of its own.
    EXPECT_EQ(data->text(), "\nIndex.#.Initiate");
    // A rebuild replaces the tree while a drag may still be under way, so the data must hold no
    // reference to a node.
    EXPECT_FALSE(data->hasFormat(kSvcFormatNode));
    EXPECT_EQ(SvcDragValue(*data, kSvcFormatHandle).value_or(0),
              static_cast<uint32_t>(model.NodeAt(initiate)->GetVarHandle()));
    // The data is also marked with the registry it came from, so a receiver can tell whether the
    // handle belongs to its own document.
    EXPECT_TRUE(SvcIsDragOfDocument(*data, k.registry->GetRegistryInterface()));

    // A rebuild replaces every row; a table without rows empties the model.
    const tagTreeItem none[] = {{nullptr, 0, -1, DRAG_NONE, -1, -1, 0, nullptr, 0, 0, 0, 0, -1}};
    // The table's only row has a null label, which ends a table, so Build returns false and also
    // drops the rows of the earlier build.
    EXPECT_FALSE(model.Build(&k.dict, USER_LEVEL_EASY, EnumUserLevelGroup{}, none, DRAGFILTER_NORMAL, -1));
    EXPECT_EQ(model.rowCount(), 0);
    // The drag that outlived the tree still holds its text and handle only.
    EXPECT_EQ(data->text(), "\nIndex.#.Initiate");
}

TEST(DragTreeModel, SystemProgramTreeInAView) {
    vkt::App();
    Kor3Dictionary k;
    // Creates Index.1; the placeholder 0x80FF stands for the instance id, with 0xFF where the
    // number goes.
    k.Instance(0x5007, 0x80FF, 1);
    DragTreeModel model;
    ASSERT_TRUE(model.Build(&k.dict, USER_LEVEL_SYSTEM, EnumUserLevelGroup{}, ProgramTreeItemsSystem,
                            DRAGFILTER_NORMAL, 2));
    QTreeView view;
    view.setModel(&model);
    view.setHeaderHidden(true);
    view.setDragEnabled(true);
    view.resize(320, 520);
    view.expand(Find(model, "Motion"));
    view.expand(Find(model, "Variables-By Functional"));
    view.expand(Find(model, "AccelUnits"));
    view.show();
    EXPECT_TRUE(Find(model, "Index.Initiate").isValid());
    EXPECT_TRUE(Find(model, "AccelUnits").isValid());
    // The picture is saved only when this variable names a folder; a normal run checks the rows
    // alone.
    if (const char* dir = std::getenv("CALDX_SHOT_DIR")) {
        EXPECT_TRUE(view.grab().save(QString("%1/drag_tree_system.png").arg(dir)));
    }
}

// The program pages' table follows the level and the user's switch; the
// dumps are written only when the user asks for them.
TEST(DragTreeModel, ProgramPagesChooseTheirTableBySwitchAndLevel) {
    vkt::App();
    Kor3Dictionary k;
    TqlWinRegistry settings;
    struct Case {
        EnumUserLevel level;
        int functions;
        bool system;
    };
    // The system table is used when the level is system or when the switch is on, whatever the
    // level. Its "Variables-By Functional" folder tells it from the easy table, while
    // Index.Initiate is found in both.
    for (const Case& c : {Case{USER_LEVEL_EASY, 0, false}, Case{USER_LEVEL_TOO_MUCH, 0, false},
                          Case{USER_LEVEL_SYSTEM, 0, true}, Case{USER_LEVEL_EASY, 1, true}}) {
        ASSERT_TRUE(settings.QuickWrite("UserLevel", "EnShowProgramFunctionsDragTree", c.functions));
        DragTreeModel model;
        ASSERT_TRUE(model.BuildProgramTree(&k.dict, c.level, DRAGFILTER_NORMAL, 1));
        EXPECT_EQ(Find(model, "Variables-By Functional").isValid(), c.system) << c.level << " " << c.functions;
        EXPECT_TRUE(Find(model, "Index.Initiate").isValid());
    }
    ASSERT_TRUE(settings.QuickWrite("UserLevel", "EnShowProgramFunctionsDragTree", 0));

    const std::filesystem::path before = std::filesystem::current_path();
    const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "drag_dumps";
    std::filesystem::create_directories(dir);
    // The dumps go to the current folder under fixed names, so the test moves to a folder of its
    // own to keep them out of the place it was started from.
    std::filesystem::current_path(dir);
    DragTreeModel model;
    ASSERT_TRUE(model.BuildProgramTree(&k.dict, USER_LEVEL_EASY, DRAGFILTER_NORMAL, 1));
    // Shows that a build without the switch writes nothing, so the files found later come from the
    // build that follows.
    EXPECT_FALSE(std::filesystem::exists(dir / "Kor3_ProgVRZ_TreeData_Prog.txt"));
    ASSERT_TRUE(settings.QuickWrite("UserLevel", "EnQualTestFiles", 1));
    ASSERT_TRUE(model.BuildProgramTree(&k.dict, USER_LEVEL_EASY, DRAGFILTER_NORMAL, 1));
    ASSERT_TRUE(settings.QuickWrite("UserLevel", "EnQualTestFiles", 0));
    // Leave the folder before remove_all deletes it, or the process would be left in a folder that
    // no longer exists.
    std::filesystem::current_path(before);
    EXPECT_TRUE(std::filesystem::exists(dir / "Kor3_ProgVRZ_TreeData_Prog.txt"));
    EXPECT_TRUE(std::filesystem::exists(dir / "Kor3_ProgVRZ_Reddot_Prog.txt"));
    std::filesystem::remove_all(dir);
}
