// The cam table editor ("SvcCam"): the chart area (the profile against the
// master, or as a polar plot) on the left, the point grid on the right, a
// splitter between them. The page drives it through ICam; every edit is
// written back at once into the cam's CamTableArray value in the registry
// (asked for afresh at each write, never kept), with CamTableSize,
// TableLimit and the computed start and end velocities.
//
// A blob of a kind this program does not know is shown read-only: nothing
// is written back until a table of a known kind is loaded.
#pragma once
#include "viewkit/editors/CamRegistryAccess.h"
#include "viewkit/editors/SvcEditorControl.h"
#include "viewkit/editors/CamPointModel.h"
#include "viewkit/editors/CamTable.h"
#include "viewkit/editors/ICam.h"
#include "viewkit/editors/SvcChart.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class IRegistry;
class QSplitter;
class QStackedWidget;
class QTableView;

class CoSvcCamCtrl : public SvcEditorControl {
    Q_OBJECT
public:
    using CamTable = ::CamTable;
    static constexpr WORD kNoCam = CamRegistryAccess::kNoCam;
    static constexpr size_t kAddressDepth = 5;  // ids of a registry address, the last one 0
    enum { kGridId = 1040, kMainChartId = 1001, kSecondChartId = 1002, kSplitterId = 1042 };
    // Chart focus.
    enum { kFocusGrid = 0, kFocusMain = 1, kFocusSecond = 4 };

    CoSvcCamCtrl();
    ~CoSvcCamCtrl() override;

    HRESULT QueryInterface(const GUID& iid, void** out) override;
    ICam* GetCamInterface();

    // ICam.
    HRESULT SetCamTableArray(const std::vector<BYTE>* blob);
    HRESULT SetInitialFinalVelocity(double initial, double final);
    HRESULT LoadCsv(const std::string& path);
    HRESULT SaveCsv(const std::string& path);
    HRESULT SetDecimals(WORD master, WORD follower);
    HRESULT SetUnits(const std::string& master, const std::string& follower, const std::string& velocity,
                     const std::string& acceleration);
    HRESULT SetScales(double velocity, double acceleration);
    HRESULT SetGridHidden(BOOL hidden);
    HRESULT ClearLoadFlag();
    HRESULT GetPointCount(int* count);
    HRESULT SaveSettings();
    HRESULT UpdateAll();
    HRESULT SetRegistry(IRegistry* registry);
    HRESULT SetCamNumber(WORD number);
    HRESULT CheckForErrors();
    HRESULT IsInitialVelocitySetable();
    HRESULT IsFinalVelocitySetable();

    // IViewkit: attaching sets the control up; unattaching cleans it up.
    HRESULT AttachControl(QWidget* parent, int id) override;
    HRESULT AttachControl(QDialog* parent, int id) override;
    HRESULT UnattachWindow() override;
    HRESULT SetDataSource(IDataPublisher* publisher, UINT attribute) override;

    // What tests and the page may look at.
    const CamTable& Table() const { return m_table; }
    bool IsReadOnly() const { return m_readOnly; }
    int CurrentPoint() const { return m_currentPoint; }
    int PlotCursor() const { return m_plotCursor; }
    QTableView* Grid() const { return m_grid; }
    SvcChart* MainChart() const { return m_mainChart; }
    SvcChart* SecondChart() const { return m_secondChart; }
    QWidget* Host() const { return Widget(); }
    const std::vector<BYTE>& Blob() const { return m_blob; }

    // The editing steps a user's input leads to (grid keys, chart mouse and keys).
    void _InsertDataPoint();
    void _DeleteDataPoint();
    void _AltArrowOperation(int masterDelta, int followerDelta);
    // A typed value for a cell (column 1 master, 2 follower, 3 interpolation).
    void _GridCommit(int point, int column, double value);
    void _GridSetWhereAmI();
    void OnChartNotify(SvcChart* chart, SvcChart::Notification code);
    void __UpdateAll(BOOL writeBlob);
    BOOL _CheckForErrors(BOOL showMessages);
    // Forgets what the charts hold: the next redraw draws every sample and
    // hot spot again, and all the rest of the charts (what a redraw of part
    // of them must equal).
    void _Chart_ForgetPlotted() {
        m_plotted = {};
        m_hotSpotsSet = {};
        for (SvcChart* chart : {m_mainChart, m_secondChart})
            if (chart) chart->DropLayer();
    }
    int _Chart_GetPlotPoint(int point) const;
    int _Chart_GetMaxPlotPoint() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class XCamCls;

    BOOL _SetupCamControl();
    BOOL __CleanUp();
    void _SetCamTableArray(const std::vector<BYTE>& blob);
    BOOL _UpdateRegistryCamTableArray();
    void _UpdateRegistryVariables();
    BOOL _IsValidCamTableSize(int points);
    void _CorrectInterpolation();
    int _GetValidInterpolationNumber(int number) const;
    void _GetTextCamType(std::string& shortName, std::string& longName) const;
    void _UpdateCalcVelocity();
    HRESULT _Cam_SaveCsv(const std::string& path);
    HRESULT _Cam_LoadCsv(const std::string& path);
    // Applies an edit; when the table it leaves cannot be written the edit is undone.
    bool _ApplyEdit(const std::function<void()>& edit);
    void ResetEditingState();
    void HidePlots();
    void _View_DoResizeVert(int delta);

    // Grid.
    void _Grid_Update();
    void _SelectRow(int row);
    void _SaveSettingsToIni();

    // Charts.
    void _Chart_ConfigureAll();
    void _Chart_Configure(SvcChart* chart, const std::vector<COLORREF>& colors, int subsets);
    void _Chart_Options();
    void _ChartsSetup();
    int _DefineUserPlotSelection() const;
    void _Chart_PlotData();
    void _Chart_SetYAxis(SvcChart* chart, double minimum, double maximum);
    void _Chart_SetRightYAxis(SvcChart* chart, double minimum, double maximum);
    void _UpdateHotspots();
    void _Chart_Refresh();
    void _Chart_MoveCursor(int subset, int plotIndex);
    bool _IsGraphEditEnabled(int focus) const;
    bool _Chart_IsDragValid() const;
    void _Chart_HandleDrag();
    void _Chart_HandleLButtonUp();
    void _Cam_SetSegmentAbsolute(int point, double master, double follower, int interpolation);
    void _Plot_SaveLineColorStyle(SvcChart* chart);
    void _Plot_RestoreLineColorStyle(SvcChart* chart);

    std::unique_ptr<XCamCls> m_xCam;
    CamTable m_table;
    std::string m_masterUnits = "revs", m_followerUnits = "revs", m_velocityUnits = "revs/sec",
                m_accelerationUnits = "revs/sec/sec";
    double m_velocityScale = 1.0, m_accelerationScale = 1.0;
    int m_masterDecimals = 5, m_followerDecimals = 4;
    CamRegistryAccess m_cam;  // the registry and the cam number
    std::vector<BYTE> m_blob;
    bool m_haveBlob = false;
    bool m_readOnly = false;
    bool m_setUp = false;
    BOOL m_gridHidden = FALSE;
    BOOL m_headersPending = FALSE;

    QSplitter* m_splitter = nullptr;
    QStackedWidget* m_charts = nullptr;
    SvcChart* m_mainChart = nullptr;
    SvcChart* m_secondChart = nullptr;
    QTableView* m_grid = nullptr;
    CamPointModel* m_model = nullptr;
    bool m_updating = false;

    int m_currentPoint = 0;
    int m_plotMask = 1;
    bool m_hotSpots = true;
    int m_lastPlotted = -1;
    // The table's computation whose samples the main chart holds, at the
    // scales they were drawn at (computation 0: none known).
    struct Plotted {
        unsigned long long computation = 0;
        double velocityScale = 0, accelerationScale = 0;
    } m_plotted;
    // The computation whose places the hot spots show, the point dragged
    // then (-1: none), the count and the chart they were set for.
    struct HotSpots {
        unsigned long long computation = 0;
        int dragged = -1, count = 0;
        bool polar = false, shown = false;
    } m_hotSpotsSet;
    double m_minPos = 0, m_maxPos = 0, m_minVel = 0, m_maxVel = 0, m_minAcc = 0, m_maxAcc = 0, m_minJerk = 0,
           m_maxJerk = 0;
    bool m_dragging = false;
    CamTable m_dragStart;  // the table as a drag found it, put back when the dragged table cannot be written
    int m_chartFocus = kFocusGrid;
    double m_tentativeMaster = 0, m_tentativeFollower = 0, m_committedMaster = 0, m_committedFollower = 0;
    int m_plotCursor = 0;
    bool m_cursorMoving = false;
    bool m_selectionFromGrid = false;
    int m_lastKey = 0;
};
