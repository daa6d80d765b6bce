// The floating watch window: a small always-on-top tool window titled
// "Watch Window" that shows the live device values of the variables chosen
// in the watch selection dialog, one line each, below the device's axis name
// and axis address. A value that changed is drawn in red for four seconds.
//
// Values arrive through the registry's change notification: each line
// subscribes the window's handle to its variable's device value, and the
// registry's polling thread posts "CoRegistry::AttributeChanged" to the
// window; the message is delivered on the GUI thread, where the line reads
// its text again and is marked. A 250 ms timer turns marks into at most one
// repaint per tick, and closes the window once the document is offline.
//
// Messages: "Qd_CLEAR" empties the list, "Qd_LOAD" (lParam: variable
// handle) adds a line, "Qd_CHILD_UPDATE" repaints, WM_CLOSE closes (the
// document forgets the window; the object is deleted afterwards).
#pragma once
#include "platform/gui/ItsyWnd.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

class DisplayObject;
class IKor3Variables;
class IRegistry;
class QTimer;
class ZentarBaseDoc;
class CSelectWatchQdDlg;

class CWatch : public ItsyWnd {
public:
    static constexpr int kTimerMs = 250;
    static constexpr std::chrono::milliseconds kRepaintAll{4000};
    // Where a new window appears.
    static constexpr int kLeft = 25;
    static constexpr int kTop = 50;

    // Shows the window; document (may be null) is asked whether it is still
    // connected and told when the window closes.
    CWatch(IRegistry* registry, QWidget* parent, ZentarBaseDoc* document);
    ~CWatch() override;

    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

    // What a line shows, for the selection dialog and the tests.
    struct Line {
        std::string label;
        std::string text;
        bool highlighted;
    };
    // The fixed lines that exist, then the watch lines in order.
    std::vector<Line> Lines() const;
    size_t WatchLineCount() const { return m_lines.size(); }
    // The variable handles of the watch lines, in order.
    std::vector<int> Handles() const;
    // The client size the lines need.
    QSize ClientSizeNeeded() const;

    // Closes at once every open window of the document, also one whose close
    // was posted and has not arrived: no window may outlive its document.
    static void CloseWindowsOf(ZentarBaseDoc* document);

    void SetSelectDialog(CSelectWatchQdDlg* dialog) { m_dialog = dialog; }
    CSelectWatchQdDlg* GetSelectDialog() const { return m_dialog; }

    // One timer step, as the timer runs it.
    void OnTimerStep();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void Clear();
    void Load(int handle);
    void TakeChange(ULONG cookie);
    void Close();
    void Paint();
    void Measure();
    void Resize();
    void AddFixed(const char* label, const char* name);

    IRegistry* m_registry;
    ZentarBaseDoc* m_document;
    IKor3Variables* m_variables = nullptr;
    std::vector<std::unique_ptr<DisplayObject>> m_lines;
    std::unique_ptr<DisplayObject> m_axisName;
    std::unique_ptr<DisplayObject> m_axisAddress;
    CSelectWatchQdDlg* m_dialog = nullptr;
    QTimer* m_timer = nullptr;
    int m_widestLabel = 0;
    int m_widestValue = 0;
    int m_tallest = 0;
    bool m_repaintAll = false;
    bool m_inHandler = false;
    bool m_closed = false;
    std::chrono::steady_clock::time_point m_refresh;
};
