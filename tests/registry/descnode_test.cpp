// Description nodes: flags and the attribute store, computed attributes,
// child order, the three ways of finding a node, names, value texts, the
// handle check and the dump.
#include <gtest/gtest.h>

#include <functional>

#include "registry/NodeHandleTable.h"
#include "tests/registry/RegistryFixture.h"

namespace {

// The caller owns the node until it is moved into AddChild, which returns a plain pointer for
// further use. Most tests here need no registry and leave the owner null.
std::unique_ptr<DescNode> Node(RegistryIdType id, CoRegistry* owner = nullptr) {
    auto n = std::make_unique<DescNode>();
    n->Initialize(id, 0);
    n->SetOwner(owner);
    return n;
}

// Gives the ids in the stored order of the children, so a comparison checks the order as well as
// the contents.
std::vector<RegistryIdType> Ids(const DescNode& parent) {
    std::vector<RegistryIdType> out;
    for (const auto& c : parent.Children()) out.push_back(c->GetId());
    return out;
}

}  // namespace

TEST(DescNodeStore, DataTypeFlagsAndRefusedTypes) {
    struct Case {
        int type;
        HRESULT expected;
        uint32_t flag;
    };
    // Type 11 is accepted although it sets no flag, whereas 0, 13, 15 and 22 are refused.
    const Case cases[] = {
        {1, S_OK, DESCFLAG_INT16},  {4, S_OK, DESCFLAG_INT32},   {5, S_OK, DESCFLAG_INPUT_EVENT},
        {8, S_OK, DESCFLAG_TEXT},   {18, S_OK, DESCFLAG_TEXT},   {10, S_OK, DESCFLAG_SELECTION},
        {17, S_OK, DESCFLAG_INT8},  {20, S_OK, DESCFLAG_REGADDR}, {11, S_OK, 0},
        {0, E_FAIL, 0},             {13, E_FAIL, 0},             {15, E_FAIL, 0},
        {22, E_FAIL, 0},
    };
    for (const Case& c : cases) {
        auto n = Node(0x2100);
        // Comparing with the earlier flags shows that an accepted type adds its own bit and that a
        // refused one changes nothing.
        const uint32_t before = n->GetFlags();
        EXPECT_EQ(n->SetAttribute(ATTR_AtomicDataType, TqlVariant(c.type)), c.expected) << c.type;
        EXPECT_EQ(n->GetFlags(), before | c.flag) << c.type;
        EXPECT_EQ(n->HasStoredAttribute(ATTR_AtomicDataType), c.expected == S_OK) << c.type;
    }
    auto n = Node(0x2100);
    // A new node already has flags: the initial ones and the kind, which for id 0x2100 is atomic.
    EXPECT_EQ(n->GetFlags(), static_cast<uint32_t>(DESCFLAG_INITIAL) | DESCKIND_ATOMIC);
    n->SetAttribute(ATTR_FnRead, TqlVariant(1));
    n->SetAttribute(ATTR_UserLevelKbd, TqlVariant(12));
    n->SetAttribute(ATTR_DataAccess, TqlVariant(2));
    n->SetAttribute(ATTR_UserVisible, TqlVariant(1));
    // Function, access and level attributes are folded into flag words instead of the attribute
    // store, so HasStoredAttribute denies them although GetAttribute can still answer, as the
    // level 12 below shows.
    EXPECT_FALSE(n->HasStoredAttribute(ATTR_FnRead));
    EXPECT_FALSE(n->HasStoredAttribute(ATTR_UserLevelKbd));
    EXPECT_EQ(n->GetFunctionFlags(), FUNCTION_READ);
    EXPECT_EQ(n->GetAccessFlags(), ACCESS_INITIAL | ACCESS_DATA2);
    // Masking both bits proves that the visible bit is set and the hidden bit is clear.
    EXPECT_EQ(n->GetFlags() & (DESCFLAG_VISIBLE | DESCFLAG_HIDDEN), DESCFLAG_VISIBLE);
    TqlVariant v;
    ASSERT_TRUE(n->GetAttribute(ATTR_UserLevelKbd, v));
    EXPECT_EQ(static_cast<int>(v), 12);
    EXPECT_FALSE(n->GetAttribute(static_cast<AttributeIdEnum>(0x3064), v));
    EXPECT_FALSE(n->GetAttribute(ATTR_NULL, v));
}

TEST(DescNodeStore, LimitsFollowTheDataType) {
    struct Case {
        int type;
        AttributeIdEnum id;
        int stored;
        int expected;
    };
    // The answer is held within the range of the data type: for type 1, -40000 becomes -32768 and
    // 40000 becomes 32767; for type 3, 70000 becomes 65535. Types 3 and 4 raise -5 to 0, and type
    // 2 leaves -40000 as it is.
    const Case cases[] = {
        {1, ATTR_Min, -40000, -32768}, {1, ATTR_Max, 40000, 32767}, {3, ATTR_Max, 70000, 65535},
        {3, ATTR_Min, -5, 0},          {4, ATTR_Min, -5, 0},        {2, ATTR_Min, -40000, -40000},
    };
    for (const Case& c : cases) {
        auto n = Node(0x2100);
        n->SetAttribute(ATTR_AtomicDataType, TqlVariant(c.type));
        n->SetAttribute(c.id, TqlVariant(c.stored));
        TqlVariant v;
        ASSERT_TRUE(n->GetAttribute(c.id, v));
        EXPECT_EQ(static_cast<int>(v), c.expected) << c.type << " " << c.stored;
    }
    std::string name;
    DescNode::GetAttributeName(name, static_cast<AttributeIdEnum>(0x3057));
    EXPECT_EQ(name, "ATTR_PowerUpDefined");
    DescNode::GetAttributeName(name, static_cast<AttributeIdEnum>(0x305B));
    EXPECT_EQ(name, "Unknown");
}

TEST(DescNodeTree, ChildrenKeepKeyThenIdOrder) {
    auto parent = Node(0x5000);
    parent->AddChild(Node(0x2003), 3);
    parent->AddChild(Node(0x2001), 1);
    parent->AddChild(Node(0x2002), 2);
    parent->AddChild(Node(0x2009), 2);
    parent->AddChild(Node(0x2005), 2);
    // The key decides first and the id breaks ties: 0x2009 was added before 0x2005 with the same
    // key 2, yet comes after it. 0x2003 is last because of its key 3, although it was added first.
    EXPECT_EQ(Ids(*parent), (std::vector<RegistryIdType>{0x2001, 0x2002, 0x2005, 0x2009, 0x2003}));
    auto second = Node(0x2005);
    DescNode* same = parent->AddChild(std::move(second), 2);  // equal key and id: after the first
    // The children are now 0x2001, 0x2002, 0x2005, 0x2005, 0x2009 and 0x2003, so position 3 is the
    // later of the twins.
    EXPECT_EQ(parent->Children()[3].get(), same);
    EXPECT_EQ(parent->FindChild(0), nullptr);
}

TEST(DescNodeTree, ChildrenAreFoundByTheirIdAfterRenumberingAndRemoval) {
    auto parent = Node(0x5000);
    DescNode* a = parent->AddChild(Node(0x8101), 1);
    DescNode* b = parent->AddChild(Node(0x8102), 1);
    DescNode* c = parent->AddChild(Node(0x8103), 1);
    // Equal ids under one parent are allowed. The twin stays hidden behind c until c changes its
    // id.
    DescNode* twin = parent->AddChild(Node(0x8103), 1);
    EXPECT_EQ(parent->FindChild(0x8103), c);  // the first of equal ids
    // An instance renumbered in place (as when a lower number is freed).
    b->Initialize(0x8105, 0);
    // The lookup must follow the new number at once: the old one finds nothing and the new one
    // finds the same node.
    EXPECT_EQ(parent->FindChild(0x8102), nullptr);
    EXPECT_EQ(parent->FindChild(0x8105), b);
    auto copy = Node(0x8107);
    copy->CopyIdentity(*a);  // a node not in a tree takes an id freely
    EXPECT_EQ(copy->GetId(), 0x8101u);
    // Unlike the copy, c sits in the tree, so taking over the id 0x8101 must also change how the
    // parent finds it. Now a and c share that id, and a wins as the earlier child.
    c->CopyIdentity(*copy);
    EXPECT_EQ(parent->FindChild(0x8101), a);
    EXPECT_EQ(parent->FindChild(0x8103), twin);
    // Ownership passes back to the caller, so the node lives on outside the tree and can be
    // renumbered below.
    std::unique_ptr<DescNode> removed = parent->RemoveChild(a);
    ASSERT_EQ(removed.get(), a);
    // With a gone, the next child with the same id takes its place in the lookup.
    EXPECT_EQ(parent->FindChild(0x8101), c);
    removed->Initialize(0x8109, 0);  // a removed node no longer answers for its parent
    EXPECT_EQ(parent->FindChild(0x8109), nullptr);
    // Renumbering does not move a child: b keeps its place before c and the twin although its new
    // id 0x8105 is the largest.
    EXPECT_EQ(Ids(*parent), (std::vector<RegistryIdType>{0x8105, 0x8101, 0x8103}));
    EXPECT_EQ(parent->FindChild(0x8105), b);
    EXPECT_EQ(parent->FindChild(0x8103), twin);
}

// Plain attributes are read in place by the hot paths; whatever a node of a
// real registry stores or inherits, the answer is GetAttribute's.
TEST(DescNodeStore, PlainAttributesAnswerAsGetAttribute) {
    auto reg = MakeRegistry(REG_KOR3, 28);
    // These cannot be read straight from the store. The limits, for example, are adjusted to the
    // data type, as LimitsFollowTheDataType shows.
    for (AttributeIdEnum id : {ATTR_cvxValue, ATTR_korValue, ATTR_Min, ATTR_Max, ATTR_LSBDigits, ATTR_UserLevelPgm,
                               ATTR_FnCreate, ATTR_cvxUserAddr, ATTR_cvxUnitsObject, ATTR_CmdOpcode})
        EXPECT_FALSE(DescNode::IsPlainAttribute(id)) << std::hex << id;
    for (AttributeIdEnum id : {ATTR_AtomicDataType, ATTR_DataAccess, ATTR_UnitsSelection, ATTR_DefaultAtomic})
        EXPECT_TRUE(DescNode::IsPlainAttribute(id)) << std::hex << id;
    // Held for the whole walk, because the nodes and their child lists are read directly.
    auto guard = reg->Lock();
    int nodes = 0, answered = 0;
    // A std::function, since the lambda calls itself for the children. A failed ASSERT leaves just
    // the current call, so the walk goes on with the node's siblings.
    std::function<void(DescNode*)> walk = [&](DescNode* node) {
        ++nodes;
        for (uint32_t id = 0x3000; id < 0x3000 + DescNode::kSlotCount; ++id) {
            const auto attribute = static_cast<AttributeIdEnum>(id);
            if (!DescNode::IsPlainAttribute(attribute)) continue;
            // The answer in full: the node's own store or computation, then
            // its description's.
            TqlVariant value;
            // The qualified call bypasses any override, giving the node's own answer without what
            // it would inherit from its description.
            bool has = node->DescNode::GetAttribute(attribute, value);
            // Nodes of the description tree are not RegNodes, so the cast gives null for them and
            // their own answer stands.
            if (auto* data = dynamic_cast<RegNode*>(node); !has && data && data->GetDesc())
                has = data->GetDesc()->GetAttribute(attribute, value);
            TqlVariant got;
            ASSERT_EQ(!!node->GetAttribute(attribute, got), has) << std::hex << node->GetId() << " " << id;
            // Checked even when there is no answer: the variant must then still have the type of
            // an unused one.
            EXPECT_EQ(got.vt, value.vt);
            const TqlVariant* plain = node->PlainAttribute(attribute);
            ASSERT_EQ(plain != nullptr, has) << std::hex << node->GetId() << " " << id;
            if (!has) continue;
            ++answered;
            EXPECT_EQ(plain->vt, value.vt) << std::hex << node->GetId() << " " << id;
            // Array values are compared by type alone; for the others the contents must match too.
            EXPECT_TRUE(*plain == value || (value.vt & VT_ARRAY)) << std::hex << node->GetId() << " " << id;
            int64_t n = 0;
            // PlainInt must accept exactly the values that VariantToInt64 can convert.
            EXPECT_EQ(node->PlainInt(attribute, n), VariantToInt64(value, n));
        }
        for (const auto& child : node->Children()) walk(child.get());
    };
    walk(reg->GetDescRoot());
    walk(reg->GetDataRoot());
    // The two counts keep the test from passing on a registry that is almost empty or answers
    // hardly anything.
    EXPECT_GT(nodes, 1000);
    EXPECT_GT(answered, 1000);
}

TEST(DescNodeTree, ParentOptionalNodesAreFoundFromAnyAncestor) {
    auto root = Node(0x5001);
    DescNode* mid = root->AddChild(Node(0x5002), 1);
    DescNode* optional = mid->AddChild(Node(0x2010), 1);
    mid->AddChild(Node(0x2011), 2);
    optional->SetAttribute(ATTR_ParentOptional, TqlVariant(1));
    // The search from the root passes over mid, which the address leaves out. The sibling 0x2011
    // lies at the same depth but lacks the attribute, so it is not found.
    EXPECT_EQ(root->FindChild(0x2010), optional);
    EXPECT_EQ(root->FindChild(0x2011), nullptr);
}

TEST(DescNodeFind, AddressesNamesAndFullNamesOverTheShippedTables) {
    auto reg = MakeRegistry(REG_KOR3, 28);
    DescNode* root = reg->GetDescRoot();
    const Addr drive{RID_MotorAxis, RID_DriveType};
    const RegistryIdType* path = drive;
    DescNode* node = root->FindByAddress(path);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->GetId(), RID_DriveType);
    const Addr axis{RID_MotorAxis};
    path = axis;
    EXPECT_EQ(root->FindByAddress(path)->GetId(), RID_MotorAxis);
    const Addr unknown{RID_MotorAxis, 0x2FFE};
    path = unknown;
    // An unknown last id makes the whole lookup fail; it does not fall back to the MotorAxis node
    // already reached.
    EXPECT_EQ(root->FindByAddress(path), nullptr);

    struct Case {
        std::string text;
        bool found;
    };
    // Case does not matter and a single dot at the end is accepted. An empty segment in the
    // middle, a leading minus, an unknown name, an empty text and a text of 501 characters find
    // nothing.
    const Case cases[] = {
        {"MotorAxis.DriveType", true}, {"motoraxis.DRIVETYPE", true}, {"MotorAxis.", true},
        {"-MotorAxis", false},         {"MotorAxis..DriveType", false}, {"MotorAxis.NoSuchName", false},
        {std::string(501, 'A'), false}, {"", false},
    };
    for (const Case& c : cases) {
        const char* text = c.text.c_str();
        EXPECT_EQ(reg->GetDataRoot()->FindByName(text, -1) != nullptr, c.found) << c.text;
    }
    std::string full;
    node->GetFullName(full);
    EXPECT_EQ(full, "MotorAxis.DriveType");

    // Under a placeholder of the description tree the instance segment is "#".
    DescNode* dist = reg->GetDescNode(Addr{0x5007, RID_IndexInstance, 0x2006});
    ASSERT_NE(dist, nullptr);
    dist->GetFullName(full);
    EXPECT_EQ(full, "Index.#.Dist");
    // Filled with ones so that the 0 expected in fourth place can come from nowhere but
    // GetRegAddr, which ends the address with it.
    RegistryIdType out[MAX_REGISTRY_DEPTH] = {1, 1, 1, 1, 1};
    RegistryIdType* cursor = out;
    ASSERT_EQ(dist->GetRegAddr(cursor, MAX_REGISTRY_DEPTH), S_OK);
    EXPECT_EQ(std::vector<RegistryIdType>(out, out + 4),
              (std::vector<RegistryIdType>{0x5007, RID_IndexInstance, 0x2006, 0}));
    cursor = out;
    EXPECT_EQ(dist->GetRegAddr(cursor, 3), E_FAIL);  // three ids need depth 4
}

TEST(DescNodeFind, NamedInstancesAreFoundByNameAndNumber) {
    auto reg = MakeRegistry(REG_KOR3, 28);
    RegistryIdType id = 0;
    // Instance number 3 gets the id 0x8003, the one used in the next address and expected as the
    // parent below.
    ASSERT_EQ(reg->CreateSpecificInstance(Addr{0x5007}, RID_IndexInstance, 3), S_OK);
    TqlVariant name("Feed");
    ASSERT_EQ(reg->SetAttribute(Addr{0x5007, 0x8003, RID_Name}, ATTR_cvxValue, name), S_OK);
    // The plain number, the bracketed number and the name, whose case is ignored, must all lead to
    // the same instance.
    for (const char* text : {"Index.3.Dist", "Index.#[3].Dist", "index.feed.Dist"}) {
        RegNode* n = reg->GetRegNode(text, -1);
        ASSERT_NE(n, nullptr) << text;
        EXPECT_EQ(n->GetId(), 0x2006u) << text;
        EXPECT_EQ(n->GetParent()->GetId(), 0x8003u) << text;
    }
    // When the names are required, "#" finds nothing and the name stands for the number.
    reg->GetDescNode(Addr{0x5007})->SetAttribute(ATTR_cvxNameRequired, TqlVariant(1));
    // With names required, the bracketed form that worked in the loop above stops working, while
    // Feed still resolves.
    EXPECT_EQ(reg->GetRegNode("Index.#[3].Dist", -1), nullptr);
    std::string full;
    reg->GetRegNode("Index.Feed.Dist", -1)->GetFullName(full);
    EXPECT_EQ(full, "Index.Feed.Dist");
    (void)id;
}

TEST(DescNodeText, ValueTextsByDataType) {
    auto reg = MakeRegistry(REG_KOR3, 28);
    RegNode* node = reg->GetRegNode(Addr{RID_MotorAxis, RID_DriveType});
    ASSERT_NE(node, nullptr);
    // The cases change this shared description and not the node, so the formatting has to read the
    // type, decimals and units through it.
    DescNode* desc = node->GetDesc();
    struct Case {
        int type;
        TqlVariant value;
        int decimals;
        const char* units;
        const char* expected;
    };
    // Decimals shift the point without rounding: -1234 with 2 gives -12.34, and 5 with 1 gives
    // 0.5. Units are appended as they are, so they bring their own blank. Text loses its trailing
    // blanks, and an unknown type still counts as formatted.
    const Case cases[] = {
        {2, TqlVariant(-1234), 0, nullptr, "-1234"},
        {4, TqlVariant(0xFFFFFFFFu), 0, nullptr, "4294967295"},
        {2, TqlVariant(-1234), 2, nullptr, "-12.34"},
        {3, TqlVariant(static_cast<unsigned short>(5)), 1, " rpm", "0.5 rpm"},
        {7, TqlVariant(1), 0, nullptr, "True..."},
        {9, TqlVariant(1), 0, nullptr, "Binary Large Object"},
        {10, TqlVariant(3), 0, nullptr, "Raw ENUM: 3"},
        {8, TqlVariant("abc   "), 0, nullptr, "abc"},
        {12, TqlVariant(1), 0, nullptr, "Unknown Data Type"},
    };
    for (const Case& c : cases) {
        desc->SetAttribute(ATTR_AtomicDataType, TqlVariant(c.type));
        desc->SetAttribute(ATTR_LSBDigits, TqlVariant(c.decimals));
        // The empty variant clears the units of the case before; otherwise rpm would show up in
        // the later texts.
        desc->SetAttribute(ATTR_UnitString, c.units ? TqlVariant(c.units) : TqlVariant());
        std::string text = "untouched";
        EXPECT_TRUE(node->FormatByDataType(c.value, text, 1));
        EXPECT_EQ(text, c.expected) << c.type;
    }
    auto bare = Node(0x2100);
    std::string text = "untouched";
    // Without a data type the call reports failure and leaves the caller's text alone, whereas
    // FormatValue below replaces it with a placeholder.
    EXPECT_FALSE(bare->FormatByDataType(TqlVariant(1), text, 1));
    EXPECT_EQ(text, "untouched");
    bare->FormatValue(text, 0, 1);
    EXPECT_EQ(text, "<Null>");
}

TEST(DescNodeHandles, OnlyLiveNodesPassTheCheck) {
    auto node = Node(0x2100);
    const CObject* handle = node.get();
    EXPECT_TRUE(DescNode::IsDescNode(handle));
    const uint64_t serial = node->GetSerial();
    // The serial is passed along with the pointer because the memory of a freed node can be given
    // to a new one, and then the address alone proves nothing.
    EXPECT_EQ(DescNode::FromLiveHandle(handle, serial), node.get());
    node.reset();
    EXPECT_FALSE(DescNode::IsDescNode(handle));  // a freed node is never read
    EXPECT_EQ(DescNode::FromLiveHandle(handle, serial), nullptr);
    CObject other;
    // A live CObject of another kind must be refused too, not just a dead pointer or null.
    EXPECT_FALSE(DescNode::IsDescNode(&other));
    EXPECT_FALSE(DescNode::IsDescNode(nullptr));
}

TEST(DescNodeHandles, AHandleAskedAgainAfterItsNodeDiedIsNull) {
    NodeHandleTable table;
    auto a = Node(0x2101);
    auto b = Node(0x2102);
    const int ha = table.HandleOf(a.get());
    const int hb = table.HandleOf(b.get());
    EXPECT_EQ(table.NodeOf(ha), a.get());
    EXPECT_EQ(table.NodeOf(ha), a.get());  // asked again in a row
    b.reset();
    // The death of b must not disturb the handle of a, which was the last one asked for.
    EXPECT_EQ(table.NodeOf(ha), a.get());
    EXPECT_EQ(table.NodeOf(hb), nullptr);
    EXPECT_EQ(table.NodeOf(ha), a.get());
    a.reset();  // the handle asked last dies
    EXPECT_EQ(table.NodeOf(ha), nullptr);
    auto c = Node(0x2101);  // may take the freed memory
    // Even if c occupies the address that a had, the old handle must stay dead and not lead to the
    // new node.
    EXPECT_EQ(table.NodeOf(ha), nullptr);
    const int hc = table.HandleOf(c.get());
    EXPECT_NE(hc, ha);
    EXPECT_EQ(table.NodeOf(hc), c.get());
    EXPECT_EQ(table.NodeOf(0), nullptr);
    // Neither 0 nor a number not yet handed out refers to a node.
    EXPECT_EQ(table.NodeOf(hc + 1), nullptr);
}

TEST(DescNodeDump, IndentedNodesFlagsLevelsAndAttributes) {
    auto root = Node(0x5001);
    // The key 7 appears in the dump as the number 0007 before the child, while the root shows
    // 0000.
    DescNode* child = root->AddChild(Node(0x2100), 7);
    child->SetAttribute(ATTR_FnRead, TqlVariant(1));
    child->SetAttribute(ATTR_UserLevelAssn, TqlVariant(8));
    child->SetAttribute(ATTR_Title, TqlVariant("Speed"));
    CDumpContext dc;
    root->Dump(dc);
    // Each level indents by three blanks. The function flag and the user level come first in a
    // form of their own, with no line break after the flag; the stored title follows with its id
    // and value.
    EXPECT_EQ(dc.Text(),
              "0000. DescNode (Id=0x5001, Name=)\n"
              "   0007. DescNode (Id=0x2100, Name=)\n"
              "         ATTR_FnRead: Set "
              "         UserLevelGroupAssn: 8\n"
              "         AttrId: 0x300E (     Title),  Value: Speed\n");
}
