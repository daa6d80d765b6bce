// The interfaces of the chart controls: the graph control's IGraph (its own
// interface id, so that asking it for ILed finds nothing) and the timed-index
// chart's IGraphCamTimedIndex.
#pragma once
#include "viewkit/ViewkitIds.h"
#include "viewkit/ViewkitTypes.h"

class IRegistry;
class SvcChart;
class TqlOnCmdItem;

inline constexpr GUID IID_IGraph = {0x4AA11103, 0x6BFA, 0x404D, {0x95, 0x09, 0x2B, 0xDF, 0x2E, 0xA4, 0xEA, 0x10}};
inline constexpr GUID IID_IGraphCamTimedIndex = {0x91BD5AB4, 0xDED5, 0x4B50, {0xB0, 0x52, 0x75, 0x48, 0x25, 0x64, 0x59, 0x45}};

class IGraph : public IUnknown {
public:
    // The chart the page draws into (titles, data, axes) through its operations.
    virtual HRESULT GetChartHandle(SvcChart** chart) = 0;  // 3
    virtual HRESULT SetMenu(TqlOnCmdItem* items) = 0;      // 4

protected:
    ~IGraph() = default;
};

class IGraphCamTimedIndex : public IUnknown {
public:
    virtual HRESULT GetChartHandle(SvcChart** chart) = 0;   // 3
    virtual HRESULT SetMenu(TqlOnCmdItem* items) = 0;       // 4
    virtual HRESULT SetRegistry(IRegistry* registry) = 0;   // 5
    virtual HRESULT SetIndexNumber(WORD number) = 0;        // 6
    // Solves, samples and plots the cam's timed index; E_FAIL when the
    // profile cannot be made (the reason is the control's window text).
    virtual HRESULT Recalculate() = 0;                      // 7

protected:
    ~IGraphCamTimedIndex() = default;
};
