// The header of a tree list: the column titles, and a sort mark per column
// that a click on a title flips between 0 and 1 (the rows are never
// re-sorted; the marks are kept, not drawn).
#pragma once
#include <map>

class CTreeHeaderCtrl {
public:
    // -1 clears the mark.
    void SetSortImage(int column, int image);
    int GetSortImage(int column) const;
    // A click on a title: every mark is cleared, the clicked column gets 1
    // when it had 0 before, else 0.
    void OnItemClick(int column);

private:
    std::map<int, int> m_marks;
};
