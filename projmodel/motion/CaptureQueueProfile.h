// The capture, queue and profile pages: each sets the number of instances of
// its object through the shared instance-count page (refused online, asked
// before a reduction with a quiet time after a Yes, a failed write told and
// nothing rebuilt), lists the instances' settings for editing and, for
// captures and queues, their live values online, and shows the object's
// part of the wiring on the "Assignments" tab. The profile page also shows
// the position and velocity commands of its first two profiles.
#pragma once
#include "projmodel/programs/userdata/vmInstanceCountPage.h"
#include "projmodel/setup/SetupNode.h"
#include "projmodel/setup/SetupPageKit.h"

#include <vector>

// What tells the three pages apart.
struct CountPageKind {
    const char* name;  // "Capture", "Queue", "Profiles"
    RegistryIdType object, placeholder;
    UINT dialog, countList, countEntry;
    int wiringGroup;
    const char* persistence;  // prefix of the splitter and wiring lists' names
};

class vmMotionCountPage : public userdata::vmInstanceCountPage {
public:
    static constexpr UINT kOnlineDialog = 4102;

    vmMotionCountPage(UINT dialogId, UAppNodeBase* node, CSoftView* view, HINSTANCE resources,
                      const CountPageKind& kind, userdata::PageLayout layout);
    ~vmMotionCountPage() override;

    int _CleanUpNode() override;
    int DialogLoaded(UINT dialogId) override;
    int SetSize(UINT dialogId, RECT& area) override;
    int ChangeOnlineStatus(UINT status) override;
    int _FirstChangeMapping(UINT controlId) override;
    void RefreshView() override;

protected:
    void CountChanged(long oldCount, long newCount) override;
    const CountPageKind& m_kind;
    setup::AssignmentsTab m_assignments;
};

class vmCapture : public vmMotionCountPage {
public:
    static const CountPageKind kKind;
    vmCapture(UINT dialogId, UAppNodeBase* node, CSoftView* view, HINSTANCE resources);
};

class vmQueue : public vmMotionCountPage {
public:
    static const CountPageKind kKind;
    vmQueue(UINT dialogId, UAppNodeBase* node, CSoftView* view, HINSTANCE resources);
};

class vmProfiles : public vmMotionCountPage {
public:
    static const CountPageKind kKind;
    vmProfiles(UINT dialogId, UAppNodeBase* node, CSoftView* view, HINSTANCE resources);
    // 4205 or 4171 for the option-module family (by revision), else 4118.
    static UINT OnlineDialogFor(int type, int rev);
    int _FirstChangeMapping(UINT controlId) override;

protected:
    // The commands of profiles 0 and 1 follow the profiles there are.
    void CountChanged(long oldCount, long newCount) override;

private:
    void BindCommand(UINT controlId);
};

// The nodes: the tree item and the instance table in print.
class UApp3MotionCountNode : public SetupNode {
public:
    void Print(PrintJob* job) override;

protected:
    UApp3MotionCountNode(CUApp* uapp, CSoftView* view, HINSTANCE resources, enumTypeID id, UINT caption, int image,
                         const CountPageKind& kind, std::vector<int> stops, std::vector<std::string> headings,
                         std::vector<RegistryIdType> items);
    const CountPageKind& m_kind;
    std::vector<int> m_stops;
    std::vector<std::string> m_headings;
    std::vector<RegistryIdType> m_items;
};

class UApp3Capture : public UApp3MotionCountNode {
public:
    UApp3Capture(CUApp* uapp, CSoftView* view, HINSTANCE resources);
};
class UApp3Queue : public UApp3MotionCountNode {
public:
    UApp3Queue(CUApp* uapp, CSoftView* view, HINSTANCE resources);
};
class UApp3Profiles : public UApp3MotionCountNode {
public:
    UApp3Profiles(CUApp* uapp, CSoftView* view, HINSTANCE resources);
};
