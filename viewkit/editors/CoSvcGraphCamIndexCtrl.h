// The timed-index chart ("SvcGraphCamIndex"): on request it reads a cam
// instance's timed-index values from the registry, solves and samples the
// profile and plots position, velocity, acceleration and jerk against time;
// it writes the reachable distance range back to the cam (cvxMaxDist,
// cvxMinDist). When the profile cannot be made the request fails and the
// reason is the control's window text.
//
// Until a cam instance is set the control reads and writes nothing.
#pragma once
#include "viewkit/editors/CamRegistryAccess.h"
#include "viewkit/editors/SvcEditorControl.h"
#include "viewkit/editors/CamTimedIndexProfile.h"
#include "viewkit/editors/CamTimedIndexSolver.h"
#include "viewkit/editors/IGraph.h"

#include <memory>
#include <string>

class IRegistry;
class SvcChart;
class TqlOnCmdItem;

class CoSvcGraphCamIndexCtrl : public SvcEditorControl {
    Q_OBJECT
public:
    static constexpr WORD kNoCam = CamRegistryAccess::kNoCam;
    static constexpr int kChartId = 1003;

    CoSvcGraphCamIndexCtrl();
    ~CoSvcGraphCamIndexCtrl() override;

    HRESULT QueryInterface(const GUID& iid, void** out) override;
    IGraphCamTimedIndex* GetGraphInterface();

    // IGraphCamTimedIndex (GetChartHandle and SetMenu: SvcEditorControl).
    HRESULT SetRegistry(IRegistry* registry);
    HRESULT SetIndexNumber(WORD number);
    HRESULT Recalculate();

    // IViewkit.
    HRESULT AttachControl(QWidget* parent, int id) override;
    HRESULT AttachControl(QDialog* parent, int id) override;
    HRESULT UnattachWindow() override;
    HRESULT SetDataSource(IDataPublisher* publisher, UINT attribute) override;
    HRESULT Update() override;
    HRESULT GetToolTipText(std::string& text) override;
    HRESULT GetWindowText(std::string& text) override;
    HRESULT SetWindowPos(const RECT& rect) override;
    HRESULT SetWindowPos(int x, int y, int cx, int cy) override;
    HRESULT SetSize(int cx, int cy) override;
    HRESULT SetSize(const SIZE& size) override;

    const CamTimedIndexSolver& Solver() const { return m_solver; }
    const CamTimedIndexProfile& Profile() const { return m_profile; }
    double VelocityDisplayScale() const { return m_velocityScale; }
    double AccelerationDisplayScale() const { return m_accelerationScale; }

private:
    class XGraphCls;
    bool _Recalculate();
    bool _Step_1_CalculatePoints();
    void _WriteDistanceLimits();
    void _Plot_SetUnits();
    void _Chart_Create();
    void _Chart_Options();
    void _Chart_PlotData();
    void _Chart_SetupAxes();
    void _Chart_Refresh();
    void _CleanUp();
    double ReadScaled(RegistryIdType parameter, RegistryIdType digitsFrom) const;
    std::string ReadName(RegistryIdType object) const;

    std::unique_ptr<XGraphCls> m_xGraph;
    std::string m_error;
    CamRegistryAccess m_cam;  // the registry and the cam number
    std::string m_masterText = "revs", m_positionText = "revs", m_velocityText = "revs/sec",
                m_accelerationText = "revs/sec/sec";
    double m_startVelocity = 0, m_endVelocity = 0;
    double m_accelerationScale = 1.0, m_velocityScale = 1.0;
    CamTimedIndexSolver m_solver;
    CamTimedIndexProfile m_profile;
    int m_plotMask = 15;
    double m_maxPos = 0, m_minPos = 0, m_maxVel = 0, m_minVel = 0, m_maxAcc = 0, m_minAcc = 0, m_maxJerk = 0,
           m_minJerk = 0;
    int m_lastPoints = 0;
};
