// Worker that shows what the scanners find: it walks their device records,
// keeps one list-view item per shown device, copies each scanner's progress
// message into the message list box, applies the show and hide filters, and
// ends serial scanners whose port open hangs. It reaches the two windows only
// through window messages, which their owner thread handles.
#pragma once
#include "netbus/MasterLock.h"
#include "netbus/MbDevInfo.h"
#include "netbus/MbThinThread.h"
#include "platform/winmsg.h"

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

class MbScannerBase;

struct tagSignature {
    int productGroup = 0;
    int productSubGroup = 0;
    int productId = 0;
    int option1Id = 0;
    int option2Id = 0;
    int option3Id = 0;
    bool operator==(const tagSignature&) const = default;
};

// Texts of one list row, columns 2 to 8, and the short device text.
struct MbScanDisplay {
    std::string columns[9];
    bool written[9] = {};
    std::string shortText;
    DWORD itemData = 0;
};

class MbScannerUserInterfaceUpdateThread : public MbThinThread {
public:
    MbScannerUserInterfaceUpdateThread();
    ~MbScannerUserInterfaceUpdateThread() override;

    void SetWindowHandles(HWND listView, HWND msgListBox);
    HWND GetListView() const { return m_listView.load(); }
    HWND GetMsgListBox() const { return m_msgListBox.load(); }
    void EnableScanner(BOOL enable);
    BOOL IsEnabled() const { return m_enabled.load(); }
    void AddScanner(MbScannerBase* scanner);
    void RemoveAllScanners();
    std::vector<MbScannerBase*> GetScanners() const;
    void AddFilter(int group, int subgroup, int productId, int option1, int option2, int option3);
    void IgnoreFilter(int group, int subgroup, int productId, int option1, int option2, int option3);
    void ClearAllFilters();
    void SetSupported(int first, int second);
    void Stop();
    // Walks over every scanner's records that ran to their end.
    int GetCompletedWalks() const { return m_walks.load(); }

    // The row texts of one record (pure; used by _Display).
    static MbScanDisplay ComposeDisplay(const tagDevInfo& info);
    BOOL _FilterDevice(int group, int subgroup, int productId, int option1, int option2, int option3) const;
    static void _GetSupported(int subgroup, int option1, int& first, int& second);
    static int _GetIcon(int group, int subgroup, int option1);

protected:
    void StartWork() override;
    void DoWork() override;
    void EndWork() override;

    int _InsertItem(int position, const std::string& text, int image);
    void _SetItemText(int item, int column, const std::string& text);
    void _SetItemData(int item, DWORD data);
    DWORD _GetItemData(int item);
    std::string _GetItemText(int item, int column);
    int _GetNextItem(int item, UINT flags);
    void _DeleteItem(int item);
    int _FindItem(DWORD data, const std::string& path, int id);
    void _Msg(const char* format, ...) __attribute__((format(printf, 2, 3)));
    std::string _Display(int item, const tagDevInfo& info);

private:
    HWND _ListViewOrStop();
    void _CheckScanner(MbScannerBase* scanner);
    void _Pause(DWORD ms);

    MasterLock m_masterLock;
    std::atomic<WORD> m_nextItem{0};
    std::atomic<int> m_walks{0};
    std::atomic<HWND> m_listView{nullptr};
    std::atomic<HWND> m_msgListBox{nullptr};
    mutable std::mutex m_lock;  // scanners and filters
    std::vector<MbScannerBase*> m_scanners;
    std::atomic<int> m_first{1};
    std::atomic<int> m_second{1};
    std::vector<tagSignature> m_showFilters;
    std::vector<tagSignature> m_hideFilters;
    std::atomic<BOOL> m_enabled{FALSE};
    std::atomic<bool> m_stopRequested{false};
};
