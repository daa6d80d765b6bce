// A report list view for the devices the scanner finds: a Qt tree widget
// without branches, reached by other threads through the list-view messages
// of its window handle (insert, set and get item text and data, next item,
// find, delete). Each item keeps a 32-bit data word and an image index.
#pragma once
#include "platform/winmsg.h"

#include <QTreeWidget>
#include <memory>

class MbScanListView : public QTreeWidget {

public:
    explicit MbScanListView(QWidget* parent = nullptr);
    ~MbScanListView() override;

    HWND GetSafeHwnd() const;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);

    // Direct reads for the owner thread.
    int GetItemCount() const { return topLevelItemCount(); }
    std::string GetItemText(int item, int column) const;
    DWORD GetItemData(int item) const;
    int GetItemImage(int item) const;

private:
    class Window;
    std::unique_ptr<Window> m_window;
};
