// The common mechanics of the fault-log and error-log pages: the log tabs,
// the log lists with their rows bound to live device values, re-reading a
// log after the device reports a new entry, the page's command buttons and
// the report button.
//
// Threads: a log watcher reports a change on the registry thread. The page
// only suspends polling and marks the log pending there (under a lock, so
// that each suspension is resumed exactly once); its one-second timer reads
// on the GUI thread and resumes polling. Command buttons write 1, and 0 two
// seconds later from a timer: the GUI thread never sleeps.
#pragma once
#include "corelib/TqlNode.h"
#include "projmodel/BaseViewManager.h"
#include "projmodel/diag/CalcLogObjects.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class ITreeList;
namespace diag {
class ReportSource;
}
class IKor3Variables;
class QObject;
class QTimer;

class vmLogPage : public BaseViewManager {
public:
    static constexpr UINT kTab = 44001;
    static constexpr UINT kResetButton = 44146;
    static constexpr UINT kReportButton = 44893;
    // The two buttons beside the reset: clear the counts, and clear (fault
    // page) or re-read (error page) the module's log.
    static constexpr UINT kClearCounts = 44549;
    static constexpr UINT kLogButton = 44550;
    // The "Assignments" tab (with the INI switch DISPLAY_ASSIGNMENTS): a
    // splitter over the page's branch of the wiring's destination and
    // source trees.
    static constexpr UINT kAssignmentsDialog = 4073;
    static constexpr UINT kDestinationPane = 4067;
    static constexpr UINT kSourcePane = 4068;
    static constexpr UINT kSplitter = 44061;
    static constexpr UINT kDestinationList = 44062;
    static constexpr UINT kSourceList = 44063;

    // One log list on a tab of its own.
    struct LogList {
        UINT dialog;
        UINT context;
        std::string caption;
        UINT maskBit;
        UINT control;
        std::string persistence;
        std::vector<std::string> headings;
        std::vector<float> widths;
        bool countList;                    // instances 0-63 of a collection, with their counts
        RegistryIdType collection;         // the log's collection id
        RegistryIdType placeholder;        // the instance placeholder (entry logs) or instance base (counts)
        RegistryIdType codeItem;           // 0: no code column help
        std::vector<RegistryIdType> bound; // items of columns 1, 2, ...
        int (*help)(int);
        const char* tag;                   // polling tag of its re-read; null: never re-read
        bool validFilter = false;          // entries with ValidEntry 0 are left out
        bool noRowsWithoutSize = false;    // a log without a readable size gets no rows
        size_t codesFrom = SIZE_MAX;       // a count list: the log whose codes it counts
        // Run-time state.
        long driveSize = -1;  // entries the drive's log holds, as last read online; -1: not read
        ITreeList* list = nullptr;
        TqlNode<>* rows = nullptr;
        bool pending = false;  // guarded by the page's flag lock
        bool again = false;    // a change came while the log was being re-read
    };

    vmLogPage(UINT dialogId, UAppNodeBase* node, CSoftView* view, HINSTANCE resources);
    ~vmLogPage() override;

    int _FirstChangeMapping(UINT controlId) override;
    int DialogLoaded(UINT dialogId) override;
    int SetSize(UINT dialogId, RECT& viewRect) override;
    int ChangeOnlineStatus(UINT online) override;
    int _CleanUpNode() override;

    // The log-changed operation of log i (any thread).
    void LogChanged(size_t i);
    // The timer's work (GUI thread); public for tests.
    void Tick();
    // Rebuilds and loads the rows of log i.
    int RebuildLog(size_t i);

    bool IsPending(size_t i);
    bool IsTimerRunning() const;
    int IsOnline() const;
    // 1 when the page shows the "Assignments" tab.
    int ShowsAssignments() const;
    ITreeList* DestinationList() const { return m_destinations; }
    ITreeList* SourceList() const { return m_sources; }
    const std::vector<LogList>& Logs() const { return m_logs; }
    size_t RowCount(size_t i) const;
    // The help id of column c of row r of log i (-1 when none).
    long RowHelp(size_t i, size_t r, size_t c) const;
    std::string RowText(size_t i, size_t r, size_t c) const;

protected:
    // The project's registry (a seam for tests).
    virtual IRegistry* Registry() const { return _GetRegistryInterface(); }
    // Page values.
    virtual void _EnableOnlineControls(BOOL online) = 0;
    const std::vector<CalcOnlineInstances*>& Pollers() const { return m_pollers; }
    const std::vector<CalcLogUpdateBase*>& Watchers() const { return m_watchers; }
    virtual void SetExtraPolling(BOOL) {}
    // Writes the page's report to a file the user picks: 1 when written or
    // cancelled, 0 when the file cannot be written.
    virtual int _CreateReport();
    // The logical pages of the log tabs that follow the online state.
    virtual size_t OnlineTabs() const { return m_logs.size(); }

    // The reset button: one write of 1, failures reported.
    int ResetPressed(const RegistryIdType* address);
    // A command button: 1 now, 0 after two seconds, then the given log is
    // rebuilt (SIZE_MAX: none). Failures are reported.
    int PulsePressed(UINT button, const RegistryIdType* address, size_t refreshLog);
    int ReportPressed();
    int ButtonAttribute(AttributeIdEnum attribute, const char* help, long helpId, TqlVariant& value);
    // The answers of the report button.
    int ReportAttribute(AttributeIdEnum attribute, TqlVariant& value);
    void StartTimer();
    void StopTimer();
    int RegistryType() const;
    // Gives each instance poller the registry, the container, its table,
    // its first publisher index and its override table size.
    struct PollerSetup {
        CalcOnlineInstances* poller;
        CalcPublisherItem* table;
        int base;
        short tableSize;
    };
    void SetUpPollers(std::initializer_list<PollerSetup> pollers);
    int WriteValue(const RegistryIdType* address, long value);
    void ReportWriteFailure(const char* what);

    // The page's names of its "Assignments" controls ("Faults": the splitter
    // "Faults_Assignments_Splitter" ...) and its branch of the wiring trees.
    void SetAssignments(const char* prefix, int wiringBranch) {
        m_assignPrefix = prefix;
        m_wiringBranch = wiringBranch;
    }

    std::vector<LogList> m_logs;
    // The page's instance pollers and log watchers, and its report.
    std::vector<CalcOnlineInstances*> m_pollers;
    std::vector<CalcLogUpdateBase*> m_watchers;
    std::string (*m_buildReport)(diag::ReportSource&) = nullptr;
    UINT m_mask = 0;
    UINT m_fullMask = 0;
    std::mutex m_flagLock;
    bool m_loaded = false;  // guarded by m_flagLock
    bool m_ticking = false;
    IKor3Variables* m_vars = nullptr;
    std::unique_ptr<QTimer> m_timer;
    std::unique_ptr<QObject> m_pulseContext;  // pending button pulses die with it

private:
    TqlNode<>* BuildRows(LogList& log);
    // Online, reads how many entries the drive's log holds and makes the
    // project hold as many (a project that did not come from this drive
    // holds none of them); true when an entry was added.
    bool HoldDriveEntries(LogList& log);
    // The same for a count list: online, the project holds the count of
    // each code the drive's log (codesFrom) holds.
    bool HoldDriveCounts(LogList& log);
    // After entries were added: the pollers and watchers take them in.
    void TakeInNewEntries();
    void ReleaseLists();
    int SetUpWiringList(IViewkit* control, UINT controlId);
    int LayOutOwnDialog(RECT& area);
    // The logical page of the first log tab.
    WORD FirstLogTab() const { return ShowsAssignments() ? 1 : 0; }

    std::string m_assignPrefix;
    int m_wiringBranch = 0;
    ITreeList* m_destinations = nullptr;
    ITreeList* m_sources = nullptr;
};
