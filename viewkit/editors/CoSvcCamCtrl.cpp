/*
 * Keeps one in-memory cam table in step with a registry value, two charts and a point grid. Calls
 * reach it through an inner ICam object, and the ICam operations answer E_FAIL while the control
 * is not attached. An incoming blob is decoded into the table, and the outcome decides whether the
 * editor may write or is read-only. An edit changes the table, is encoded and stored, and is
 * rolled back when encoding fails; __UpdateAll then redraws from the table. Decimals, registry and
 * cam number belong before the blob, because loading uses the decimals and may write at once.
 */
#include "viewkit/editors/CoSvcCamCtrl.h"

#include "corelib/IRegistry.h"
#include "platform/gui/msgbox.h"
#include "platform/syncobjects.h"
#include "trace/tqlTraceDlg.h"
#include "viewkit/editors/CamCsv.h"
#include "viewkit/editors/CamIni.h"
#include "viewkit/editors/CamRegistryIds.h"
#include "viewkit/editors/CamTableArray.h"

#include <QDialog>
#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QSplitter>
#include <QStackedWidget>
#include <QTableView>

#include <cmath>
#include <cstdio>

namespace {

// The widest the plot may be stored, in pixels.
constexpr int kMostPlotWidth = 1 << 16;

// The registry's lock while its own byte array is written.
class RegistryLock {
public:
    // A null registry, a failed GetMutex or a null mutex leaves m_mutex null, so the guard holds
    // nothing and the destructor has nothing to unlock.
    explicit RegistryLock(IRegistry* registry) {
        if (registry && SUCCEEDED(registry->GetMutex(m_mutex)) && m_mutex) m_mutex->Lock();
        else m_mutex = nullptr;
    }
    ~RegistryLock() {
        if (m_mutex) m_mutex->Unlock();
    }
    // A copy would unlock the same mutex a second time.
    RegistryLock(const RegistryLock&) = delete;
    RegistryLock& operator=(const RegistryLock&) = delete;

private:
    CMutex* m_mutex = nullptr;
};

void Warn(const std::string& text) { plat::MessageBox(text, {}, MB_OK | MB_ICONWARNING); }
}  // namespace

// Gives the control an ICam face by forwarding each call to its owner. It holds only a reference,
// so it must not outlive the control that keeps it in m_xCam.
class CoSvcCamCtrl::XCamCls final : public ICam {
public:
    explicit XCamCls(CoSvcCamCtrl& owner) : m(owner) {}
    HRESULT QueryInterface(const GUID& iid, void** out) override { return m.QueryInterface(iid, out); }
    // The count is a constant because the lifetime belongs to the owner's unique_ptr. Release
    // therefore destroys nothing, and a pointer handed out is valid only as long as the control
    // exists.
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT SetCamTableArray(const std::vector<BYTE>* blob) override { return m.SetCamTableArray(blob); }
    HRESULT SetInitialFinalVelocity(double i, double f) override { return m.SetInitialFinalVelocity(i, f); }
    HRESULT LoadCsv(const std::string& path) override { return m.LoadCsv(path); }
    HRESULT SaveCsv(const std::string& path) override { return m.SaveCsv(path); }
    HRESULT SetDecimals(WORD master, WORD follower) override { return m.SetDecimals(master, follower); }
    HRESULT SetUnits(const std::string& a, const std::string& b, const std::string& c, const std::string& d) override {
        return m.SetUnits(a, b, c, d);
    }
    HRESULT SetScales(double v, double a) override { return m.SetScales(v, a); }
    HRESULT SetGridHidden(BOOL hidden) override { return m.SetGridHidden(hidden); }
    HRESULT ClearLoadFlag() override { return m.ClearLoadFlag(); }
    HRESULT GetPointCount(int* count) override { return m.GetPointCount(count); }
    HRESULT SaveSettings() override { return m.SaveSettings(); }
    HRESULT UpdateAll() override { return m.UpdateAll(); }
    HRESULT SetRegistry(IRegistry* registry) override { return m.SetRegistry(registry); }
    HRESULT SetCamNumber(WORD number) override { return m.SetCamNumber(number); }
    HRESULT CheckForErrors() override { return m.CheckForErrors(); }
    HRESULT IsInitialVelocitySetable() override { return m.IsInitialVelocitySetable(); }
    HRESULT IsFinalVelocitySetable() override { return m.IsFinalVelocitySetable(); }

private:
    CoSvcCamCtrl& m;
};

// m_xCam is declared ahead of m_table, so the XCamCls object is built while the table does not
// exist yet. Its constructor may store the reference but must not call into the owner.
CoSvcCamCtrl::CoSvcCamCtrl() : m_xCam(std::make_unique<XCamCls>(*this)) {
    m_table.SetPointsPerSegment(camini::Get("Cam", "PointsPerSegment", CamTable::kDefaultPointsPerSegment,
                                             CamTable::kMinPointsPerSegment, CamTable::kMaxPointsPerSegment));
}

// Covers a control destroyed while still attached. After UnattachWindow the m_setUp flag is
// already false and the call returns at once.
CoSvcCamCtrl::~CoSvcCamCtrl() { __CleanUp(); }

HRESULT CoSvcCamCtrl::QueryInterface(const GUID& iid, void** out) {
    return QueryOwn(iid, out, IID_ICam, static_cast<ICam*>(m_xCam.get()));
}

ICam* CoSvcCamCtrl::GetCamInterface() { return m_xCam.get(); }

// ---- IViewkit

HRESULT CoSvcCamCtrl::AttachControl(QWidget* parent, int id) {
    if (IsAttached()) return E_FAIL;
    // The base class attaches first because the set-up builds its widgets inside Widget(). When
    // the set-up fails the base attachment is undone, so the control does not stay attached
    // without an editor.
    const HRESULT hr = SvcSoftControl::AttachControl(parent, id);
    if (FAILED(hr)) return hr;
    if (!_SetupCamControl()) {
        SvcSoftControl::UnattachWindow();
        return E_FAIL;
    }
    return S_OK;
}

HRESULT CoSvcCamCtrl::AttachControl(QDialog* parent, int id) {
    // Only takes the item over; the editor is not set up.
    return SvcSoftControl::AttachControl(static_cast<QWidget*>(parent), id);
}

HRESULT CoSvcCamCtrl::UnattachWindow() {
    if (!IsAttached()) return E_FAIL;
    const HRESULT hr = SvcSoftControl::UnattachWindow();
    // Runs whatever the base class returned. It finds the host through the splitter's parent, so
    // it does not depend on Widget() after the base class has let go.
    __CleanUp();
    return hr;
}

// The editor shows only what ICam gives it; a source is kept as the standard controls keep one.
HRESULT CoSvcCamCtrl::SetDataSource(IDataPublisher* publisher, UINT attribute) {
    if (!IsAttached()) return E_FAIL;
    return SvcSoftControl::SetDataSource(publisher, attribute);
}

// ---- ICam

HRESULT CoSvcCamCtrl::SetCamTableArray(const std::vector<BYTE>* blob) {
    // A null pointer is refused, but an empty vector is accepted and goes on to be decoded.
    if (!IsAttached() || !blob) return E_FAIL;
    m_headersPending = TRUE;
    _SetCamTableArray(*blob);
    return S_OK;
}

HRESULT CoSvcCamCtrl::SetInitialFinalVelocity(double initial, double final) {
    if (!IsAttached()) return E_FAIL;
    // One value that is infinite or not a number rejects both, so the table never takes half of
    // the pair. Nothing is redrawn or stored here; that waits for the next __UpdateAll.
    if (!std::isfinite(initial) || !std::isfinite(final)) return E_FAIL;
    m_table.SetInitialVelocity(initial);
    m_table.SetFinalVelocity(final);
    return S_OK;
}

HRESULT CoSvcCamCtrl::LoadCsv(const std::string& path) { return IsAttached() ? _Cam_LoadCsv(path) : E_FAIL; }
HRESULT CoSvcCamCtrl::SaveCsv(const std::string& path) { return IsAttached() ? _Cam_SaveCsv(path) : E_FAIL; }

HRESULT CoSvcCamCtrl::SetDecimals(WORD master, WORD follower) {
    if (!IsAttached()) return E_FAIL;
    // A count above 9 is cut down, so 12 becomes 9. The fixed-point values are int32_t, and 10 to
    // the 9th still fits one while 10 to the 10th does not. A table already loaded is not decoded
    // again, so the decimals have to be set before its blob.
    m_masterDecimals = std::min<int>(master, 9);
    m_followerDecimals = std::min<int>(follower, 9);
    return S_OK;
}

HRESULT CoSvcCamCtrl::SetUnits(const std::string& master, const std::string& follower, const std::string& velocity,
                               const std::string& acceleration) {
    if (!IsAttached()) return E_FAIL;
    m_masterUnits = master;
    m_followerUnits = follower;
    m_velocityUnits = velocity;
    m_accelerationUnits = acceleration;
    return S_OK;
}

HRESULT CoSvcCamCtrl::SetScales(double velocity, double acceleration) {
    if (!IsAttached()) return E_FAIL;
    m_velocityScale = velocity;
    m_accelerationScale = acceleration;
    return S_OK;
}

HRESULT CoSvcCamCtrl::SetGridHidden(BOOL hidden) {
    if (!IsAttached()) return E_FAIL;
    m_gridHidden = hidden;
    // TRUE also sends the table through the blob write before the redraw. That write returns early
    // while no blob has been given or the table is read-only.
    __UpdateAll(TRUE);
    return S_OK;
}

HRESULT CoSvcCamCtrl::ClearLoadFlag() {
    if (!IsAttached()) return E_FAIL;
    m_headersPending = FALSE;
    return S_OK;
}

HRESULT CoSvcCamCtrl::GetPointCount(int* count) {
    if (!IsAttached() || !count) return E_FAIL;
    *count = m_table.Count();
    return S_OK;
}

HRESULT CoSvcCamCtrl::SaveSettings() {
    if (!IsAttached()) return E_FAIL;
    _SaveSettingsToIni();
    return S_OK;
}

HRESULT CoSvcCamCtrl::UpdateAll() {
    if (!IsAttached()) return E_FAIL;
    // FALSE keeps the blob out of this refresh, but __UpdateAll still ends by sending the computed
    // start and end velocities.
    __UpdateAll(FALSE);
    return S_OK;
}

HRESULT CoSvcCamCtrl::SetRegistry(IRegistry* registry) {
    if (!IsAttached()) return E_FAIL;
    // Only remembered here. The registry and the cam number take effect when the next address is
    // built through m_cam, and the table on show is not reloaded.
    m_cam.registry = registry;
    return S_OK;
}

HRESULT CoSvcCamCtrl::SetCamNumber(WORD number) {
    if (!IsAttached()) return E_FAIL;
    m_cam.cam = number;
    return S_OK;
}

HRESULT CoSvcCamCtrl::CheckForErrors() {
    if (!IsAttached()) return E_FAIL;
    return _CheckForErrors(TRUE) ? S_OK : E_FAIL;
}

HRESULT CoSvcCamCtrl::IsInitialVelocitySetable() {
    if (!IsAttached()) return E_FAIL;
    // The answer hangs on one point's interpolation being nonzero: point 1 for kMFIAbs and
    // kSpline, point 0 for kMFIInc. A spline whose point 1 has interpolation 5 gives S_OK, and one
    // with 0 there gives E_FAIL. E_FAIL also means not attached, so callers cannot tell the two
    // apart.
    switch (m_table.GetType()) {
        case CamTable::kMFIAbs:
        case CamTable::kSpline: return m_table.GetInterpolation(1) != 0 ? S_OK : E_FAIL;
        case CamTable::kMFIInc: return m_table.GetInterpolation(0) != 0 ? S_OK : E_FAIL;
        case CamTable::kTimedIndex: return S_OK;
        default: return E_FAIL;
    }
}

HRESULT CoSvcCamCtrl::IsFinalVelocitySetable() {
    if (!IsAttached()) return E_FAIL;
    switch (m_table.GetType()) {
        case CamTable::kSpline:
            // The count is tested first because an empty table would otherwise ask for point -1.
            // With 4 points, point 3 decides.
            return m_table.Count() > 0 && m_table.GetInterpolation(m_table.Count() - 1) != 0 ? S_OK : E_FAIL;
        case CamTable::kTimedIndex: return S_OK;
        default: return E_FAIL;
    }
}

// ---- set-up and clean-up

BOOL CoSvcCamCtrl::_SetupCamControl() {
    QWidget* host = Widget();
    if (!host) return FALSE;
    // The host's width feeds the default split: 800 pixels give the plot 800 / 2 - 8 = 392 when no
    // width is stored.
    const int width = host->width();
    // The plot keeps at least 100 pixels; a hand-edited width cannot overflow the sums below.
    const int plotWidth = camini::Get("Cam", "PlotWidth", width / 2 - 8, 100, kMostPlotWidth);
    auto* layout = new QHBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    m_splitter = new QSplitter(Qt::Horizontal, host);
    m_splitter->setObjectName("camSplitter");
    m_splitter->setProperty("ctrlId", static_cast<int>(kSplitterId));
    m_splitter->setHandleWidth(5);
    m_splitter->setChildrenCollapsible(false);
    layout->addWidget(m_splitter);
    m_charts = new QStackedWidget(m_splitter);
    m_charts->setMinimumWidth(100);
    m_mainChart = new SvcChart(SvcChart::LineGraph, m_charts, kMainChartId);
    m_secondChart = new SvcChart(SvcChart::PolarPlot, m_charts, kSecondChartId);
    m_charts->addWidget(m_mainChart);
    m_charts->addWidget(m_secondChart);
    // Both charts report to the same handler, which tells them apart by the pointer captured here.
    // Both exist from set-up on, and HidePlots picks which one is on top.
    for (SvcChart* chart : {m_mainChart, m_secondChart}) {
        chart->SetNotify([this, chart](SvcChart::Notification n) { OnChartNotify(chart, n); });
        chart->installEventFilter(this);
    }
    m_grid = new QTableView(m_splitter);
    m_grid->setProperty("ctrlId", static_cast<int>(kGridId));
    m_grid->setMinimumWidth(100);
    // The model hands a typed value to _GridCommit through this callback.
    m_model = new CamPointModel(
        m_table, [this](int point, int column, double value) { _GridCommit(point, column, value); }, m_grid);
    m_grid->setModel(m_model);
    m_grid->verticalHeader()->hide();
    m_grid->setWordWrap(false);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::AnyKeyPressed |
                            QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    m_grid->setStyleSheet("QTableView { selection-background-color: #00FFFF; selection-color: black; }");
    m_grid->installEventFilter(this);
    // Connected after setModel, because setting a model gives the view a new selection model and
    // an earlier connection would stay on the old one. Row changes that happen while m_updating is
    // set are not taken as the user's choice.
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this]() {
        if (!m_updating) _GridSetWhereAmI();
    });
    m_splitter->addWidget(m_charts);
    m_splitter->addWidget(m_grid);
    // The 5 is the handle width set above. A host of 800 with a plot of 392 leaves 403 for the
    // grid. A stored plot wider than the host would make the remainder negative, so each side is
    // asked for at least 100.
    m_splitter->setSizes({std::max(plotWidth, 100), std::max(width - plotWidth - 5, 100)});
    // Stores the width under the same key the set-up reads, so the next editor opens with the
    // split the user left.
    connect(m_splitter, &QSplitter::splitterMoved, this, [](int pos, int) {
        camini::Put("Cam", "PlotWidth", pos);
    });
    // The start table of an editor that has been given no blob yet.
    for (int i = 0; i < 4; ++i) m_table.AppendPoint(i, 10 * i, 0);
    _Chart_ConfigureAll();
    // Set last, because both __UpdateAll and __CleanUp do nothing until it is true.
    m_setUp = true;
    return TRUE;
}

BOOL CoSvcCamCtrl::__CleanUp() {
    if (!m_setUp) return FALSE;
    // Has to come before the splitter is deleted, since it takes the main chart, which dies with
    // the splitter.
    _Plot_SaveLineColorStyle(m_mainChart);
    m_table.RemoveAll();
    // The host outlives the editor, and a widget accepts no second layout, so this one must go
    // before another attach can install its own. Deleting a layout leaves its widgets alive, which
    // is why the splitter is deleted separately.
    if (QWidget* host = m_splitter ? m_splitter->parentWidget() : nullptr) delete host->layout();
    delete m_splitter;  // the charts and the grid go with it
    m_splitter = nullptr;
    m_charts = nullptr;
    m_mainChart = m_secondChart = nullptr;
    m_grid = nullptr;
    m_model = nullptr;
    m_setUp = false;
    return TRUE;
}

void CoSvcCamCtrl::HidePlots() {
    if (!m_charts) return;
    // A timed index table is shown on the main chart even when the polar setting is on.
    const bool polar = camini::Flag("Cam", "PlotPolar", 0) != 0 && m_table.GetType() != CamTable::kTimedIndex;
    m_charts->setCurrentWidget(polar ? static_cast<QWidget*>(m_secondChart) : m_mainChart);
}

void CoSvcCamCtrl::_View_DoResizeVert(int delta) {
    if (!m_splitter) return;
    QList<int> sizes = m_splitter->sizes();
    if (sizes.size() != 2) return;
    // What one side gains the other loses, so the total stays the same: 300 and 500 with a delta
    // of 20 become 320 and 480.
    sizes[0] += delta;
    sizes[1] -= delta;
    m_splitter->setSizes(sizes);
    // setSizes does not emit splitterMoved, so the width is stored here as well. It is read back
    // from the splitter because the minimum widths may have changed what was asked for.
    camini::Put("Cam", "PlotWidth", m_splitter->sizes()[0]);
}

// Called around a change of the whole table, before the redraw. A point index from the old table
// could lie past the end of the new one, and a drag flag left on would make __UpdateAll skip the
// chart options.
void CoSvcCamCtrl::ResetEditingState() {
    m_dragging = false;
    if (m_mainChart) m_mainChart->SetLayered(false);
    m_chartFocus = kFocusGrid;
    m_currentPoint = 0;
    m_plotCursor = 0;
}

// ---- the table and its blob

void CoSvcCamCtrl::_GetTextCamType(std::string& shortName, std::string& longName) const {
    shortName = CamTable::ShortName(m_table.GetType());
    longName = CamTable::LongName(m_table.GetType());
}

// Returns the number itself when the table's type allows it, otherwise 0. A 3 is kept for kMFIAbs
// but becomes 0 for kSpline, while a 5 is kept for kSpline and becomes 0 for kMFIAbs.
int CoSvcCamCtrl::_GetValidInterpolationNumber(int number) const {
    switch (m_table.GetType()) {
        case CamTable::kMFIAbs:
        case CamTable::kMFIInc: return number >= 0 && number <= 4 ? number : 0;
        case CamTable::kSpline: return number == 0 || number == 5 ? number : 0;
        default: return 0;
    }
}

void CoSvcCamCtrl::_CorrectInterpolation() {
    const int kind = m_table.GetType();
    // Types outside this range keep their numbers as they are. Without the early return the
    // helper's default case would set every one of them to 0.
    if (kind < CamTable::kMFIAbs || kind > CamTable::kSpline) return;
    // Every redraw of a drag comes here: the points are read in place.
    for (int i = 0; i < m_table.Count(); ++i) {
        const int now = m_table.Points()[static_cast<size_t>(i)].interpolation;
        const int valid = _GetValidInterpolationNumber(now);
        if (valid != now) m_table.SetInterpolation(i, valid);
    }
}

BOOL CoSvcCamCtrl::_IsValidCamTableSize(int points) {
    if (m_table.GetType() == CamTable::kTimedIndex || CamTableArray::IsValidSize(m_table.GetType(), points))
        return TRUE;
    // The message is shown here, so a caller only has to act on FALSE.
    Warn(CamTableArray::SizeErrorText(m_table.GetType()));
    return FALSE;
}

// Encodes the table, keeps the result in m_blob and stores it in the registry. FALSE means there
// was no blob yet, the table is read-only, or its size or values could not be encoded; _ApplyEdit
// undoes the edit on that answer. When no address can be built the registry step is skipped and
// the result is still TRUE.
BOOL CoSvcCamCtrl::_UpdateRegistryCamTableArray() {
    if (!m_haveBlob || m_readOnly) return FALSE;
    if (!_IsValidCamTableSize(m_table.Count())) return FALSE;
    std::vector<BYTE> blob;
    std::string error;
    if (!CamTableArray::Encode(m_table, m_masterDecimals, m_followerDecimals, blob, error)) {
        Warn(error);
        return FALSE;
    }
    m_blob = blob;
    // The table takes each value as the blob stores it, so that the grid and
    // the chart show what the drive gets, not a digit the fixed point dropped.
    if (m_table.GetType() != CamTable::kTimedIndex)
        for (int i = 0; i < m_table.Count(); ++i) {
            int32_t m = 0, f = 0;
            if (CamTableArray::ToFixed(m_table.GetMaster(i), m_masterDecimals, m))
                m_table.SetMaster(i, CamTableArray::FromFixed(m, m_masterDecimals));
            if (CamTableArray::ToFixed(m_table.GetFollower(i), m_followerDecimals, f))
                m_table.SetFollower(i, CamTableArray::FromFixed(f, m_followerDecimals));
        }
    RegistryIdType address[kAddressDepth] = {};
    if (m_cam.CamAddress(camrid::CamTableArray, address)) {
        // The registry's own array, asked for now and let go of at once.
        {
            // Held over both the read and the write, so the array cannot be changed in between by
            // anyone who takes the same mutex. The inner block releases it before the calls
            // further down.
            RegistryLock lock(m_cam.registry);
            TqlVariant value;
            if (SUCCEEDED(m_cam.registry->GetAttribute(address, ATTR_cvxValue, value)) && value.vt == VT_TQLBYTEARRAY &&
                value.pTqlBytes) {
                *value.pTqlBytes = blob;
                TqlVariant stored;
                stored = value.pTqlBytes;
                m_cam.registry->SetAttribute(address, ATTR_cvxValue, stored);
            } else {
                // Reached when the value cannot be read, is not a byte array or has no array
                // behind it. A variant made from the blob is then stored instead of filling the
                // existing array.
                TqlVariant copy;
                copy = blob;
                m_cam.registry->SetAttribute(address, ATTR_cvxValue, copy);
            }
        }
        if (m_table.GetType() != CamTable::kTimedIndex) {
            RegistryIdType writeable[kAddressDepth] = {};
            // Starts at 0, so a flag that is not read counts as not writeable and SetUpdateToRam
            // gets 1. A nonzero flag gives 0.
            double w = 0;
            if (m_cam.CamAddress(camrid::CamTableWriteable, writeable)) m_cam.ReadNumber(writeable, ATTR_cvxValue, w);
            m_cam.registry->SetUpdateToRam(address, w == 0 ? 1 : 0);
        }
    }
    _UpdateRegistryVariables();
    return TRUE;
}

void CoSvcCamCtrl::_UpdateRegistryVariables() {
    // Both parameters receive the same point count, so a table of 4 points sets each to 4.
    for (RegistryIdType parameter : {camrid::CamTableSize, camrid::TableLimit}) {
        RegistryIdType address[kAddressDepth] = {};
        if (!m_cam.CamAddress(parameter, address)) return;
        TqlVariant count(static_cast<int>(m_table.Count()));
        m_cam.registry->SetAttribute(address, ATTR_cvxValue, count);
    }
}

void CoSvcCamCtrl::_SetCamTableArray(const std::vector<BYTE>& blob) {
    // Set before decoding because the last branch below writes a default table, and
    // _UpdateRegistryCamTableArray refuses to write while this is false.
    m_haveBlob = true;
    int unknown = 0, stored = 0;
    const auto result = CamTableArray::Decode(blob, m_masterDecimals, m_followerDecimals, m_table, &unknown, &stored);
    if (result == CamTableArray::DecodeResult::TooLarge) {
        // More points than a blob can take back: shown as far as it can be, read-only, never written.
        m_readOnly = true;
        m_blob = blob;
        char text[240];
        std::snprintf(text, sizeof text,
                      "Error: Cam Table holds %d points, more than the %d it can write back.\nThe first %d points "
                      "are shown read-only and the Cam Table is not changed.",
                      stored, CamTableArray::MaxPoints(m_table.GetType()), m_table.Count());
        Warn(text);
        ResetEditingState();
        _ChartsSetup();
        m_headersPending = TRUE;
        __UpdateAll(FALSE);
        return;
    }
    if (result == CamTableArray::DecodeResult::UnknownKind) {
        // Not read as another kind and never written back: shown read-only, empty.
        m_readOnly = true;
        m_blob = blob;
        m_table.RemoveAll();
        char text[200];
        std::snprintf(text, sizeof text,
                      "Error: Cam Table type %d is not known.\nThe Cam Table is shown read-only and is not changed.",
                      unknown);
        Warn(text);
        ResetEditingState();
        __UpdateAll(FALSE);
        return;
    }
    // Lifts the lock an earlier unknown or oversized blob may have left. It must happen before the
    // write in the last branch, which a read-only table refuses.
    m_readOnly = false;
    if (result == CamTableArray::DecodeResult::Loaded) {
        m_blob = blob;
        // The blob came from the caller and is not written back, but the two count parameters are
        // brought into line with it.
        _UpdateRegistryVariables();
        _ChartsSetup();
        m_headersPending = TRUE;
        ResetEditingState();
        __UpdateAll(FALSE);
        return;
    }
    // A kind word alone (now the kind's default table) or nothing: written at once.
    ResetEditingState();
    // Cleared first so that m_blob stays empty, rather than keeping the previous table's bytes, if
    // the default table cannot be encoded.
    m_blob.clear();
    _UpdateRegistryCamTableArray();
    _ChartsSetup();
    m_headersPending = TRUE;
    __UpdateAll(FALSE);
}

bool CoSvcCamCtrl::_ApplyEdit(const std::function<void()>& edit) {
    if (m_readOnly) {
        QApplication::beep();
        return false;
    }
    // A full copy, because the edit may change any number of points. Once a blob has been given,
    // the edit stands only if the table could be encoded. Before that, edits live in the table
    // alone and are not written.
    const CamTable before = m_table;
    edit();
    // Runs before the write, so the stored blob never carries an interpolation number the type
    // does not allow.
    _CorrectInterpolation();
    if (m_haveBlob && !_UpdateRegistryCamTableArray()) {
        m_table = before;  // the blob could not take it: nothing changes
        __UpdateAll(FALSE);
        return false;
    }
    __UpdateAll(FALSE);
    return true;
}

BOOL CoSvcCamCtrl::_CheckForErrors(BOOL showMessages) {
    BOOL ok = TRUE;
    const int kind = m_table.GetType();
    if (kind == CamTable::kMFIInc) {
        for (int i = 0; i < m_table.Count(); ++i) {
            // Masters in this type are steps rather than positions, so each must be above zero by
            // itself and is not compared with its neighbour.
            if (m_table.GetMaster(i) > 0) continue;
            ok = FALSE;
            _SelectRow(i);
            if (plat::MessageBox("Cam Table Point's Master is out of sequence.\nDo you wish to continue?\n", {},
                                 MB_YESNO | MB_ICONQUESTION) == IDNO)
                break;
        }
    } else if (kind != CamTable::kTimedIndex) {
        // Masters must rise strictly, so an equal neighbour is an error too: 0, 10, 10, 20 reports
        // point 2. The scan starts at 1 because point 0 has nothing before it. Answering No ends
        // the scan, and the result stays FALSE.
        for (int i = 1; i < m_table.Count(); ++i) {
            const auto at = static_cast<size_t>(i);
            if (m_table.Points()[at - 1].master < m_table.Points()[at].master) continue;
            ok = FALSE;
            if (!showMessages) continue;
            _SelectRow(i);
            char text[200];
            std::snprintf(text, sizeof text,
                          "Cam Table Point's Master is out of sequence\n(This master= %f, Previous master = %f)\nDo you "
                          "wish to continue?\n",
                          m_table.GetMaster(i), m_table.GetMaster(i - 1));
            if (plat::MessageBox(text, {}, MB_YESNO | MB_ICONQUESTION) == IDNO) break;
        }
    }
    if (showMessages) plat::MessageBox("Cam Table Error Check Complete.", {}, MB_OK | MB_ICONINFORMATION);
    return ok;
}

void CoSvcCamCtrl::_UpdateCalcVelocity() {
    if (!m_cam.HasCam()) return;
    double vi = m_table.ComputedStartVelocity(), vf = m_table.ComputedEndVelocity();
    RegistryIdType initial[kAddressDepth] = {}, finalAddr[kAddressDepth] = {}, timeBase[kAddressDepth] = {};
    if (!m_cam.CamAddress(camrid::cvxCalcInitialVelocity, initial) || !m_cam.CamAddress(camrid::cvxCalcFinalVelocity, finalAddr)) return;
    double digits = 0;
    m_cam.ReadNumber(initial, ATTR_LSBDigits, digits);
    // Shifts the decimal point by the attribute's digits: with 4 digits, 2.5 becomes 25000. Digits
    // start at 0, which leaves the value unchanged.
    vi *= std::pow(10.0, digits);
    vf *= std::pow(10.0, digits);
    double s = 1.0, enable = 0, base = 0;
    const RegistryIdType enableAddr[kAddressDepth] = {camrid::VelocityUnits, camrid::EnableScaling, 0, 0, 0};
    const RegistryIdType scaleAddr[kAddressDepth] = {camrid::VelocityUnits, camrid::DistanceVelocityScale, 0, 0, 0};
    const RegistryIdType timeScaleAddr[kAddressDepth] = {camrid::VelocityUnits, camrid::TimeScale, 0, 0, 0};
    // The scale is read only while scaling is enabled; otherwise s stays 1.0 and the division
    // below changes nothing.
    if (m_cam.ReadNumber(enableAddr, ATTR_cvxValue, enable) && enable != 0) m_cam.ReadNumber(scaleAddr, ATTR_cvxValue, s);
    if (m_cam.CamAddress(camrid::TimeBase, timeBase) && m_cam.ReadNumber(timeBase, ATTR_cvxValue, base) && base == 2) {
        double timeScale = 0;
        m_cam.ReadNumber(timeScaleAddr, ATTR_cvxValue, timeScale);
        // Only a time base of 2 gets this conversion. With a time scale of 3 and s of 2, a value
        // of 25000 becomes 25000 * 60 / 2 = 750000. An s of 0 gives infinity or not a number,
        // which the check below stops for both velocities together.
        const double factor = timeScale == 1 ? 1.0 / 1000 : timeScale == 3 ? 60.0 : 1.0;
        vi = vi * factor / s;
        vf = vf * factor / s;
    }
    // Nothing that is not a number goes to the device.
    if (!std::isfinite(vi) || !std::isfinite(vf)) return;
    TqlVariant a(vi), b(vf);
    m_cam.registry->SetAttribute(initial, ATTR_cvxValue, a);
    m_cam.registry->SetAttribute(finalAddr, ATTR_cvxValue, b);
}

void CoSvcCamCtrl::__UpdateAll(BOOL writeBlob) {
    if (!m_setUp) return;
    // Comes first so that the write and the redraw both see corrected numbers. The write's result
    // is not looked at here, which is why _ApplyEdit writes the blob itself and then calls this
    // with FALSE.
    _CorrectInterpolation();
    if (writeBlob) _UpdateRegistryCamTableArray();
    // The chart options (read from the settings file) cannot change while a
    // point is dragged: the redraws of a drag leave them as they stand.
    if (!m_dragging) _Chart_Options();
    _Chart_PlotData();
    _UpdateHotspots();
    _Grid_Update();
    _Chart_Refresh();
    _UpdateCalcVelocity();
}

// ---- CSV files

HRESULT CoSvcCamCtrl::_Cam_SaveCsv(const std::string& path) {
    QFileInfo info(QString::fromLocal8Bit(path.c_str()));
    // An existing file has to be a visible, regular, owner-writable one, and the user must agree
    // to replace it. Each refusal returns before the file or the cursor is touched.
    if (info.exists()) {
        if (!info.isFile() || info.isHidden()) {
            plat::MessageBox("File not accessible!", {}, MB_OK | MB_ICONERROR);
            return E_FAIL;
        }
        // The owner's write permission, as a read-only attribute (whoever runs the program).
        if (!(info.permissions() & QFileDevice::WriteOwner)) {
            plat::MessageBox("File is read only!", {}, MB_OK | MB_ICONERROR);
            return E_FAIL;
        }
        if (plat::MessageBox("File already exists, do you want to over write it?", {}, MB_YESNO | MB_ICONQUESTION) !=
            IDYES)
            return E_FAIL;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    tqlTraceDlg::PostMsg("Cam CSV Export to file: %s", path.c_str());
    std::string error;
    const bool ok = CamCsv::Write(m_table, path, error);
    // Override cursors stack, so each one set needs one restore. It is done before the result is
    // examined, so the error box does not appear under a wait cursor.
    QApplication::restoreOverrideCursor();
    if (!ok) {
        plat::MessageBox(error, {}, MB_OK);
        return E_FAIL;
    }
    tqlTraceDlg::PostMsg("Cam CSV Export Complete");
    return S_OK;
}

HRESULT CoSvcCamCtrl::_Cam_LoadCsv(const std::string& path) {
    if (m_readOnly) {
        Warn("The Cam Table is read-only.");
        return E_FAIL;
    }
    tqlTraceDlg::PostMsg("Cam CSV Import %s", path.c_str());
    QApplication::setOverrideCursor(Qt::WaitCursor);
    std::vector<tagSegment> points;
    std::string error;
    // The file is read as points of the table's current type and goes into a local list first.
    const bool ok = CamCsv::Read(path, m_table.GetType(), points, error);
    QApplication::restoreOverrideCursor();
    if (!ok) {
        // Nothing of the file is taken; the table and its blob stay as they were.
        plat::MessageBox(error, {}, MB_OK | MB_ICONWARNING);
        return E_FAIL;
    }
    // The selected point and plot cursor go back to 0 before the redraw inside _ApplyEdit, since
    // the new table may be shorter. They stay reset even when the import is undone.
    ResetEditingState();
    // Replacing all points counts as one edit, so if the new table cannot be encoded, the copy
    // kept by _ApplyEdit brings every old point back and the caller gets E_FAIL.
    const bool applied = _ApplyEdit([&]() {
        m_table.RemoveAll();
        for (const tagSegment& p : points) m_table.AppendPoint(p.master, p.follower, p.interpolation);
    });
    return applied ? S_OK : E_FAIL;
}
