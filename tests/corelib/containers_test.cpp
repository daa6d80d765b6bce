/*
 * Checks three containers through their public calls, with each test growing one object step by
 * step so that later expectations rest on earlier calls. Attribute maps merge on assignment, while
 * arrays and command items take on the source's size. Writing past the end grows a container, but
 * reading there throws.
 */
#include "corelib/TqlOnCmdItem.h"

#include <gtest/gtest.h>

namespace {

TEST(TqlRes, AssignmentMergesAttributes) {
    TqlRes<std::string> a;
    EXPECT_EQ(a.Attributes().size(), 1u);  // key 0 holds 0 from the start
    a.m_Value = "a";
    a.SetAttribute(1, 10);
    a.SetAttribute(2, 20);
    TqlRes<std::string> b;
    b.SetAttribute(2, 99);
    b.SetAttribute(3, 30);
    b.m_Value = "b";
    a = b;
    EXPECT_EQ(a.m_Value, "b");
    EXPECT_EQ(a.GetAttribute(1), 10u);  // kept: only the target had it
    EXPECT_EQ(a.GetAttribute(2), 99u);
    EXPECT_EQ(a.GetAttribute(3), 30u);
    DWORD v = 0;
    EXPECT_FALSE(a.LookupAttribute(7, v));
    EXPECT_EQ(a.GetAttribute(7), 0u);
    EXPECT_TRUE(a.RemoveAttribute(1));
    EXPECT_FALSE(a.RemoveAttribute(1));
}

TEST(TqlArray, BoundsAndAssignment) {
    TqlArray<int> a;
    EXPECT_EQ(a.GetUpperBound(), -1);
    a.SetSize(3);
    a[0] = 5;
    // Index 5 is past the three elements, so the size becomes 6 and the gap at 3 and 4 is filled
    // with 0.
    a.SetAtGrow(5, 7);
    EXPECT_EQ(a.GetSize(), 6);
    EXPECT_EQ(a[4], 0);
    EXPECT_THROW(a[6], CInvalidArgException);
    EXPECT_THROW(a.GetAt(-1), CInvalidArgException);
    EXPECT_EQ(a.Add(9), 6);
    // Two copies of 3 go in at index 1: {5,0,0,0,0,7,9} becomes {5,3,3,0,0,0,0,7,9}. Removing two
    // at index 1 brings back the seven elements.
    a.InsertAt(1, 3, 2);
    EXPECT_EQ(a[1], 3);
    EXPECT_EQ(a[3], 0);
    a.RemoveAt(1, 2);
    EXPECT_EQ(a[1], 0);
    // Index 6 is valid, but two elements from there would end at 8, past the size of 7.
    EXPECT_THROW(a.RemoveAt(6, 2), CInvalidArgException);
    // Appending an array to itself must copy the seven old elements only; the result is the index
    // of the first one added.
    EXPECT_EQ(a.Append(a), 7);
    EXPECT_EQ(a.GetSize(), 14);
    TqlArray<int> b;
    b.Add(1);
    a = b;
    EXPECT_EQ(a.GetSize(), 1);
    TqlArray<int>& same = a;
    a = same;
    EXPECT_EQ(a.GetSize(), 1);
}

TEST(TqlOnCmdItem, ItemsGrowAndReadBack) {
    TqlOnCmdItem t;
    EXPECT_EQ(t.SetItem(3, 100, "Four", 1, 2), 1);
    int n = 0;
    t.GetNumberOfItems(n);
    EXPECT_EQ(n, 4);
    for (int i = 0; i < 3; ++i) {
        DWORD id = 9, style = 9, act = 9;
        std::string text = "x";
        EXPECT_EQ(t.GetItem(i, id, text, style, act), 1);
        EXPECT_EQ(text, "");
        EXPECT_EQ(id + style + act, 0u);
    }
    DWORD id = 0, style = 0, act = 0;
    std::string text;
    t.GetItem(3, id, text, style, act);
    EXPECT_EQ(id, 100u);
    EXPECT_EQ(text, "Four");
    EXPECT_EQ(style, 1u);
    EXPECT_EQ(act, 2u);
    // Setting one field past the end also grows the list, leaving the item's other fields at zero.
    t.SetID(5, 200);
    t.GetStyle(5, style);
    EXPECT_EQ(style, 0u);  // never set
    t.SetTXT(5, "Six");
    t.SetStyle(5, 8);
    t.SetAct(5, 3);
    t.GetTXT(5, text);
    EXPECT_EQ(text, "Six");
    t.GetAct(5, act);
    EXPECT_EQ(act, 3u);
    EXPECT_THROW(t.GetItem(6, id, text, style, act), CInvalidArgException);
    EXPECT_THROW(t.GetID(-1, id), CInvalidArgException);
    EXPECT_THROW(t.SetID(-1, 1), CInvalidArgException);
}

TEST(TqlOnCmdItem, UpdateCommandStopsAtTheFirstMatch) {
    TqlOnCmdItem t;
    t.SetItem(0, 10, "A", 0, 0);
    t.SetItem(1, 20, "B", 0, 0);
    t.SetItem(2, 20, "C", 0, 0);
    CCmdUI hit(20);
    // Items 1 and 2 both have id 20, yet the result is 1: it tells of a match and is no count.
    EXPECT_EQ(t.OnUpdateCommand(&hit), 1);
    EXPECT_TRUE(hit.m_bEnabled);
    CCmdUI miss(30);
    EXPECT_EQ(t.OnUpdateCommand(&miss), 0);
    EXPECT_FALSE(miss.m_bEnableChanged);

    TqlOnCmdItem shorter;
    shorter.SetItem(0, 1, "only", 0, 0);
    TqlOnCmdItem& same = t;
    t = same;
    EXPECT_EQ(t.GetSize(), 3);
    t = shorter;
    EXPECT_EQ(t.GetSize(), 1);
    DWORD id = 0;
    t.GetID(0, id);
    EXPECT_EQ(id, 1u);
}

}  // namespace
