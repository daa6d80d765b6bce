// The intrusive tree node: links kept consistent by splicing, detaching and
// deleting, and the counts over chains.
#include "corelib/TqlNode.h"
#include "corelib/TqlTree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Node = TqlNode<>;

Node* Make(const std::string& text) {
    auto* n = new Node;
    TqlRes<std::string> cell(text);
    n->Add(cell);
    return n;
}

std::string Text(const Node* n) { return n ? n->GetAt(0).GetValue() : "-"; }

// The texts of the chain that n belongs to, from its head.
std::string Chain(Node* n) {
    std::string s;
    for (Node* x = n ? n->FindHead() : nullptr; x; x = x->GetNext()) s += Text(x);
    return s;
}

// A root with children a, b, c; b has children x, y.
struct TqlNodeTree : ::testing::Test {
    Node* root = Make("r");
    Node* a = Make("a");
    Node* b = Make("b");
    Node* c = Make("c");
    Node* x = Make("x");
    Node* y = Make("y");
    void SetUp() override {
        root->AddChild(a);
        root->AddChild(b);
        root->AddChild(c);
        b->AddChild(x);
        b->AddChild(y);
    }
    void TearDown() override { delete root; }
};

TEST_F(TqlNodeTree, AddChildAppendsAndCounts) {
    EXPECT_EQ(Chain(root->GetChild()), "abc");
    EXPECT_EQ(root->CountChildren(), 3u);
    EXPECT_EQ(a->CountChildren(), 0u);
    EXPECT_EQ(x->GetParent(), b);
    UINT all = 0;
    root->CountAllNodes(all);
    EXPECT_EQ(all, 6u);
    // From the second of three: itself, the one after it and b's children.
    UINT fromB = 0;
    b->CountAllNodes(fromB);
    EXPECT_EQ(fromB, 4u);
}

TEST_F(TqlNodeTree, DetachMovesTheParentsChildLink) {
    struct Case {
        const char* detach;
        const char* linkAfter;
        const char* chainAfter;
    };
    // The parent's link designates the detached node in each case.
    for (const Case& k : {Case{"b", "a", "ac"}, Case{"a", "b", "bc"}}) {
        SCOPED_TRACE(k.detach);
        Node* r = Make("r");
        Node* n[3] = {Make("a"), Make("b"), Make("c")};
        for (Node* m : n) r->AddChild(m);
        Node* d = k.detach[0] == 'a' ? n[0] : n[1];
        r->SetChild(d);
        EXPECT_EQ(d->Detach(), d);
        EXPECT_EQ(Text(r->GetChild()), k.linkAfter);
        EXPECT_EQ(Chain(r->GetChild()), k.chainAfter);
        EXPECT_FALSE(d->GetParent() || d->GetNext() || d->GetPrev());
        delete d;
        delete r;
    }
    Node* r = Make("r");
    Node* only = Make("o");
    r->AddChild(only);
    only->Detach();
    EXPECT_FALSE(r->HasChildren());
    delete only;
    delete r;
}

TEST_F(TqlNodeTree, DeletingANodeTakesItsSubtreeAndKeepsSiblingsLinked) {
    delete b;  // x and y go with it (ASan reports a leak or a double free otherwise)
    EXPECT_EQ(Chain(root->GetChild()), "ac");
    EXPECT_EQ(a->GetNext(), c);
    EXPECT_EQ(c->GetPrev(), a);
}

TEST_F(TqlNodeTree, PurgeAndDeleteMeAndMySiblings) {
    b->Purge();
    EXPECT_EQ(Chain(root->GetChild()), "b");
    EXPECT_FALSE(b->HasChildren());
    EXPECT_FALSE(b->GetNext() || b->GetPrev());
    EXPECT_EQ(root->GetChild(), b);

    Node* r = Make("r");
    r->AddChild(Make("1"));
    r->AddChild(Make("2"));
    r->AddChild(Make("3"));
    r->GetChild()->GetNext()->DeleteMeAndMySiblings();
    EXPECT_FALSE(r->HasChildren());
    delete r;
}

TEST_F(TqlNodeTree, InsertMovesAWholeChainAndReparentsIt) {
    Node* p = Make("p");
    Node* q = Make("q");
    p->InsertAfter(q);  // p, q: a chain of two without parent
    a->InsertAfter(q);  // the whole chain comes, whichever member is passed
    EXPECT_EQ(Chain(root->GetChild()), "apqbc");
    EXPECT_EQ(p->GetParent(), root);
    EXPECT_EQ(q->GetParent(), root);
    Node* s = Make("s");
    a->InsertBefore(s);
    EXPECT_EQ(Chain(root->GetChild()), "sapqbc");
    EXPECT_EQ(s->GetParent(), root);
    EXPECT_EQ(root->GetChild(), a);  // splicing never moves the parent's link
}

// Column-0 sort of a chain and of every chain below it. Equal texts come
// out in the reverse of their input order; tags tell the two "a" apart.
TEST(TqlNodeSort, SortsEveryChainAndReversesEqualTexts) {
    Node* root = Make("r");
    Node* b = Make("b");
    Node* a1 = Make("a");
    Node* c = Make("c");
    Node* a2 = Make("a");
    for (Node* n : {b, a1, c, a2}) root->AddChild(n);
    Node* z = Make("z");
    Node* m = Make("m");
    Node* B = Make("B");  // upper case sorts before lower case
    for (Node* n : {z, m, B}) c->AddChild(n);
    root->SortNodeAndSiblings(a1);  // any member of the chain will do
    EXPECT_EQ(Chain(root->GetChild()), "aabc");
    Node* head = root->GetChild()->FindHead();
    EXPECT_EQ(head, a2);
    EXPECT_EQ(head->GetNext(), a1);
    EXPECT_EQ(head->GetPrev(), nullptr);
    EXPECT_EQ(Chain(c->GetChild()), "Bmz");
    for (Node* n = head; n; n = n->GetNext()) EXPECT_EQ(n->GetParent(), root);
    UINT count = 0;
    root->CountAllNodes(count);
    EXPECT_EQ(count, 8u);

    // A null node and an already sorted chain are left alone.
    root->SortNodeAndSiblings(nullptr);
    root->SortNodeAndSiblings(head);
    EXPECT_EQ(Chain(root->GetChild()), "aabc");
    EXPECT_EQ(root->GetChild()->FindHead(), a1);  // equal texts swap again

    // A node without columns cannot be compared.
    Node* bare = new Node;
    c->AddChild(bare);
    EXPECT_THROW(root->SortNodeAndSiblings(c->GetChild()), CInvalidArgException);
    delete root;
}

TEST(TqlTreeTest, EntriesChainAndCount) {
    TqlTree<> tree;
    TqlArray<TqlRes<std::string>> row;
    row.Add(TqlRes<std::string>(std::string("top")));
    auto* top = tree.Add(nullptr, row);
    tree.Add(top, row);
    tree.Add(top, row);
    tree.Add(nullptr, row);
    EXPECT_EQ(tree.GetCount(), 4u);
    ASSERT_TRUE(tree.GetFirst()->GetNext());
    EXPECT_FALSE(tree.GetFirst()->GetNext()->GetNext());
    ASSERT_TRUE(top->GetChild());
    EXPECT_TRUE(top->GetChild()->GetNext());
}

}  // namespace
