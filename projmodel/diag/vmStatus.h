// The status page: an online tab with the axis's live state and an
// information tab with its identity, chosen by device family; the page
// binds its own few controls and enables the live ones while online.
#pragma once
#include "projmodel/BaseViewManager.h"

#include <map>
#include <memory>
#include <vector>
#include "projmodel/diag/CalcUserMetricsGraph.h"
#include "projmodel/diag/RevisionSource.h"

class PollSubscriber;
class IDataPublisher;

class vmStatus : public BaseViewManager {
public:
    static constexpr UINT kDialog = 4188;
    static constexpr UINT kTab = 44001;
    static constexpr UINT kChart = 44241;
    static constexpr UINT kResetLimit = 44256;
    static constexpr UINT kDriveRev = 44821;
    static constexpr UINT kModuleRev = 44822;

    vmStatus(UINT dialogId, UAppNodeBase* node, CSoftView* view, HINSTANCE resources);
    ~vmStatus() override;

    int _CleanUpNode() override;
    int DialogLoaded(UINT dialog) override;
    int SetSize(UINT dialogId, RECT& area) override;
    int ChangeOnlineStatus(UINT online) override;
    int GetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) override;
    int SetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) override;
    int _FirstChangeMapping(UINT controlId) override;
    int _UpdateControls() override;

    // The tab templates of a registry type: {online, information}, 0 when none.
    static std::pair<UINT, UINT> Templates(int registryType, int moduleRev, bool userMetrics);
    // The live controls enabled while online (the encoder group by revision).
    static std::vector<UINT> LiveControls(int moduleRev);

    // TRUE binds the control-loop chart of control 44241 (when the page has
    // it) and starts it; FALSE stops and releases it. 0 when the control
    // offers no chart.
    int _ConnectUserMetricsGraph(BOOL connect);
    const CalcUserMetricsGraph& UserMetrics() const { return m_userMetrics; }

private:
    // While the page is shown online its live values are polled: the
    // description data mark none of them as live.
    void PollLiveValues(bool poll);
    // Binds a firmware revision's value control to its item, the value read
    // as the revision's characters where the drive gives them so; false
    // where the item holds a plain number.
    bool BindRevision(IViewkit* control, UINT controlId);

    int RegistryType() const;
    int ModuleRev() const;
    bool SupportsUserMetrics() const;
    int Online() const;

    CalcUserMetricsGraph m_userMetrics;
    PollSubscriber* m_pPoll = nullptr;  // counted: the registry holds it while it calls it
    std::vector<IDataPublisher*> m_polled;
    // The revision controls' sources: the controls hold them uncounted, so
    // they live as long as the page.
    diag::RevisionSources m_revisions;
};
