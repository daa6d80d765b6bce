// The motion-module family's online calculation: beside the online state it
// watches drive enable, feedhold, the fault and error reports, the axis
// metrics and the state of every program task and motion profiler, and
// hands them to the family container's status operations.
#pragma once
#include "projmodel/calcOnline.h"

#include <mutex>
#include <vector>

class CUAppKor3;

class calcOnlineKor3 : public calcOnline {
public:
    static constexpr int kFixedRows = 16;
    static constexpr UINT kCmdFaultReport = 19255;

    calcOnlineKor3();
    ~calcOnlineKor3() override;
    void SetFamily(CUAppKor3* family) { m_pFamily = family; }

    int Invoke() override;
    std::string GetPosString() override { return _ValueText(3, 4); }
    std::string GetVelString() override { return _ValueText(5, 6); }
    void ResetLimit() { m_nMarginLimit = 9999999; }
    int GetMarginLimit() const { return m_nMarginLimit.load(); }
    void ReleaseRegistry() override;
    // Whether the registry describes a program task whose state word the
    // calculation reads: an instance below the task count that the task
    // state's address accepts (the rule its task rows follow). Without one
    // the status line names no running program and the global where-am-I
    // has nothing to follow.
    static bool DescribesProgramTaskState(IRegistry* registry);
    // Program.AnyActive as the poll last read it (-1 before a reading), and
    // how often the readings changed it: a program page follows its run by
    // it without asking the drive at every tick.
    int ProgramsActive(unsigned* changes) const {
        if (changes) *changes = m_nProgramsActiveChanges.load();
        return m_nProgramsActive.load();
    }

protected:
    virtual void _ReleaseAdditional();
    virtual void _FirstTimeInit();
    virtual void _InvokeSpecial();

private:
    std::string _ValueText(unsigned valueRow, unsigned digitsRow);
    // Instances n below the count at countAddress that the template accepts.
    std::vector<int> _Instances(const RegistryIdType* countAddress, const RegistryIdType* templ);
    void _AquireInstanceRows(const CalcPublisherItem& templ, const std::vector<int>& instances, int firstRow);
    // Instances n (0 to 254) the project holds at the template.
    std::vector<int> _HeldInstances(const RegistryIdType* templ);
    // The state word of the motion the drive runs, made from its motion
    // objects' in-progress flags, for a project that holds no profiler.
    UINT _MotionOfTheObjects();
    // Rows for the indexes the project has come to hold since the last look
    // (their table size changed).
    void _FollowTheIndexes();

    CUAppKor3* m_pFamily = nullptr;
    std::vector<int> m_aTasks;
    std::vector<int> m_aProfilers;
    int m_nFirstTaskRow = kFixedRows;
    int m_nFirstProfilerRow = kFixedRows;
    // The jogs whose in-progress flags stand for the profiler, read from the
    // first motion row on (-1: the project holds a profiler), and the
    // indexes' table size when their rows were last looked for.
    std::vector<int> m_aJogs;
    int m_nFirstMotionRow = -1;
    int64_t m_nIndexTableSize = -1;
    std::atomic<int> m_nMarginLimit{9999999};
    std::atomic<int> m_nProgramsActive{-1};
    std::atomic<unsigned> m_nProgramsActiveChanges{0};
};
