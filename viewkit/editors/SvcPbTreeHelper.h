// The tree of the module assignment control: module nodes, word nodes and
// the 16 bit nodes of bit-encoded words, each labelled with what is assigned
// to it, over the page's module list, which it changes in place; the tests
// and assignments of parameters and drive menu parameters; and the drag and
// drop of its own nodes (moves and removals), of parameters ("tqlDragHandle")
// and of drive menu parameters ("tqlDragMenuParam").
//
// Every node carries its item data, (block << 16) | (word << 8) | bit
// (ModuleBlock.h). An assignment never overwrites another, never splits a
// 32-bit item and never touches a locked block: the assignments test what
// they do themselves, whoever calls them. A move is decided by the rules
// table (ModuleMoveRules) and carried out only when the blocks it changes
// stay well formed.
//
// Drags of its own nodes carry the item data with this tree's token and the
// document's; they are taken only by this tree. Parameters and menu
// parameters are taken only from drags made for the same document. Nothing
// is put on the clipboard.
#pragma once
#include "platform/wintypes.h"
#include "viewkit/editors/ModuleBlock.h"

#include <QTreeWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class CLibraDB;
class CoSvcPbCtrl;
class IKor3Variables;
class QMimeData;
class SvcPbTreeDropTarget;

class SvcPbTreeHelper : public QTreeWidget {
    Q_OBJECT
public:
    using DragRunner = std::function<void(std::unique_ptr<QMimeData>)>;
    using Clock = std::function<int64_t()>;  // seconds since the epoch

    explicit SvcPbTreeHelper(QWidget* parent = nullptr);
    ~SvcPbTreeHelper() override;

    // Test seams: what runs a drag of a node (default: a Qt drag), and the clock of the hover timing.
    void SetDragRunner(DragRunner runner) { m_dragRunner = std::move(runner); }
    void SetClock(Clock clock) { m_clock = std::move(clock); }

    // Keeps the owner, list, variables proxy and context, takes drops, rebuilds.
    void Attach(CoSvcPbCtrl* owner, ModuleList* list, IKor3Variables* variables, int context);
    // Deletes every node, stops taking drops and forgets owner, list and proxy.
    void Detach();
    bool IsAttachedToList() const { return m_list != nullptr; }
    void SetList(ModuleList* list, int direction);
    void SetVariables(IKor3Variables* variables) { m_variables = variables; }
    void SetTreeContext(int context) { m_context = context; }
    void SetPrefix(const std::string& prefix) { m_prefix = prefix; }
    int Direction() const { return m_direction; }

    // Builds every node again from the list; the current item is cleared.
    void Rebuild();
    uint32_t CurrentItem() const { return m_current; }
    void SetCurrentItem(uint32_t item) { m_current = item; }
    // The item data of a node, and the node of item data (null: none).
    static uint32_t ItemData(const QTreeWidgetItem* node);
    QTreeWidgetItem* NodeOf(uint32_t item) const;
    // The item data of the node at a point of the viewport; kPbNoItem when none.
    uint32_t ItemAt(QPoint point) const;
    // The label of an entry's item: its caption, else its handle's user address.
    std::string EntryName(const ModuleWord& word) const;
    std::string HandleName(int handle) const;

    // The block of an index; CInvalidArgException outside the list.
    tagModuleBlock& ModuleAt(int index) const;

    // Assignment rules.
    BOOL IsHandleAllowed(int handle) const;
    BOOL CanAssignHandle(int handle, uint32_t item) const;
    BOOL CanAssignMenuParm(int row, uint32_t item) const;
    BOOL AssignHandle(uint32_t item, int handle);
    BOOL AssignMenuParm(uint32_t item, int row);
    BOOL ClearItem(uint32_t item);
    static int FirstFreeBit(const tagModuleBlock& module, int word);
    int FirstFreeBit(int module, int word) const { return FirstFreeBit(ModuleAt(module), word); }

    // Placement of a new item of 1, 16 or 32 bits in a block: (word << 8) |
    // bit (255 for a whole word), 0xFFFF when no free word takes it.
    int FindPlace(int module, int size) const;
    BOOL CanPlace(int module, int size) const;
    // Whether a dragged item can go into some empty word of a block.
    BOOL CanMoveIntoModule(int module, uint32_t source) const;

    // Drag and drop (the drop target's calls).
    BOOL OnDragOver(const QMimeData* data, QPoint point);
    // Whether the data is a variable, a menu parameter or an item of this
    // tree that could be placed somewhere in it.
    bool Offered(const QMimeData* data) const;
    BOOL OnDrop(const QMimeData* data, QPoint point);
    BOOL DragOverHandle(int handle, uint32_t target);
    BOOL DragOverMenuParm(int row, uint32_t target);
    BOOL DragOverMove(uint32_t source, uint32_t target);
    void DropHandle(int handle, uint32_t target);
    void DropMenuParm(int row, uint32_t target);
    void DropMove(uint32_t source, uint32_t target);
    bool DropAccepted() const { return m_dropAccepted; }
    // The drag data of a node (format "tqlPbDrag").
    std::unique_ptr<QMimeData> MakeDragData(uint32_t item) const;

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    // The size in bits of a parameter's item (1, 8, 16, 32); 0 when its type cannot be read, -1 for another type.
    int HandleBits(int handle) const;
    int MenuParmBits(int row) const;
    std::unique_ptr<CLibraDB> MenuDB() const;
    bool ValidItem(uint32_t item) const;
    // Whether an item of a size may go at the word (or bit) of a node.
    bool FitsAt(const tagModuleBlock& m, int word, int bit, int size) const;
    // The word and bit where a new item goes for an item data; false when nowhere.
    bool PlaceFor(uint32_t item, int size, int& word, int& bit) const;
    // Whether an item of a size may be assigned at an item data in a block of a content type, and where.
    bool CanPut(uint32_t item, int size, int contentType, int& word, int& bit) const;
    void PutItem(tagModuleBlock& m, int word, int bit, int size, int handle, const std::string& caption);
    // Runs (or only tries) a move; true when it is offered and leaves the blocks well formed.
    bool TryMove(uint32_t source, uint32_t target, bool perform);
    // The first empty word of a block that a move of the source takes; 0 when none.
    int MoveIntoWord(int module, uint32_t source) const;
    void HoverTiming(uint32_t item);
    void OnItemExpanded(QTreeWidgetItem* node, bool expanded);
    // The value a drag carries in a format when it is made for this
    // document (and, for nodes, by this tree).
    std::optional<uint32_t> DragValue(const QMimeData* data, const char* format) const;
    void NotifyOwner();

    CoSvcPbCtrl* m_owner = nullptr;
    ModuleList* m_list = nullptr;
    IKor3Variables* m_variables = nullptr;
    std::unique_ptr<SvcPbTreeDropTarget> m_dropTarget;
    int m_direction = 0;
    int m_context = 0;
    std::string m_prefix = "Module";
    uint32_t m_current = kPbNoItem;
    bool m_dropAccepted = false;
    bool m_rebuilding = false;
    uint32_t m_hoverItem = kPbNoItem;
    int64_t m_hoverStart = 0;
    uint64_t m_token = 0;  // marks drags of this tree's nodes
    DragRunner m_dragRunner;
    Clock m_clock;
};
