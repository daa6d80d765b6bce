// Calculation objects that keep log and collection pages current while the
// project is online: CalcOnlineInstances has the registry poll every
// existing instance of a collection, and the three log watchers tell their
// page when the newest entry of a device log or the drive's active faults
// change.
//
// A watcher's OnAttributeChange runs on the thread that changed the value
// (the registry thread for polled values): it only calls its owner's
// log-changed operation, which flags the change; the page reads on the GUI
// thread.
#pragma once
#include "corelib/KorBaseCalculationObject.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

class CUApp;

class CalcOnlineInstances : public KorBaseCalculationObject {
public:
    CalcOnlineInstances();
    ~CalcOnlineInstances() override;

    void SetUApp(CUApp* uapp) { m_pUApp = uapp; }
    void SetpMyItems(CalcPublisherItem* table, int baseIndex);
    void SetOverrideTableSize(short count) { m_nOverride = count; }
    void SetPollingEnable(BOOL enable);
    int GetLastP() const { return m_nNextP; }
    const std::vector<int>& Instances() const { return m_instances; }

    int Invoke() override;
    HRESULT OnAttributeChange(AttributeIdEnum attribute, ULONG cookie) override;
    void ReleaseRegistry() override;

    int _InitCArrayOfInstances();
    int _AquirePublishersForInstances();
    void _AquireExtraPublishers(CalcPublisherItem* table);
    void _ReleaseExtraPublishers(const CalcPublisherItem* table, int from, int to);

private:
    int Rows() const;

    CUApp* m_pUApp = nullptr;
    int m_nBaseP = -1;
    int m_nNextP = -1;
    CalcPublisherItem* m_pItems = nullptr;
    std::vector<int> m_instances;
    short m_nOverride = 0;
    bool m_acquired = false;
};

// The watchers. The owner is a function the page sets: its log-changed
// operation (any thread). Once SetOwner has returned the old owner is never
// called again, also not by a report the registry thread was delivering:
// a page that lets go of its watcher may then go.
class CalcLogUpdateBase : public KorBaseCalculationObject {
public:
    using Owner = std::function<void()>;
    void SetOwner(Owner owner) {
        std::lock_guard<std::mutex> lock(m_ownerLock);
        m_owner = std::move(owner);
    }
    int Invoke() override;
    HRESULT OnAttributeChange(AttributeIdEnum attribute, ULONG cookie) override;
    // Subscribes to the newest entry when it did not exist before (and to
    // the drive's active fault bitmaps), without telling the owner.
    void Acquire();
    // Lets go of what it follows (the page is left or goes offline); the
    // next Invoke follows the log again.
    void LetGo();

protected:
    CalcLogUpdateBase(const char* className, const CalcPublisherItem* table);

private:
    void _CallOwner();
    bool FollowsNewestEntry() const;

    const CalcPublisherItem* m_table;
    std::mutex m_ownerLock;  // held while the owner runs
    Owner m_owner;
};

class CalcDriveFaultLogUpdate : public CalcLogUpdateBase {
public:
    CalcDriveFaultLogUpdate();
};

class CalcModuleFaultLogUpdate : public CalcLogUpdateBase {
public:
    CalcModuleFaultLogUpdate();
};

class CalcVroErrorLogUpdate : public CalcLogUpdateBase {
public:
    CalcVroErrorLogUpdate();
};
