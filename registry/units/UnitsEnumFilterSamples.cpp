/*
 * Builds the filter-samples list and moves an old bandwidth setting over to the samples and enable
 * settings. Invoke fills the value map first, then converts where the bandwidth row exists, and
 * refreshes the controls in either case.
 */
#include "registry/units/UnitsEnumFilterSamples.h"

#include "registry/units/UnitsRows.h"

const CRuntimeClass UnitsEnumFilterSamples::classUnitsEnumFilterSamples = {"UnitsEnumFilterSamples", 0xFFFF, nullptr,
                                                                           &UnitsEnum::classUnitsEnum};
namespace {
namespace units_enum_filter_samples {
const bool g_registered = (CRuntimeClass::Register(RUNTIME_CLASS(UnitsEnumFilterSamples)), true);

using namespace units_rows;
const CalcPublisherItem kTable[] = {
    Row(0, false, 0x501B, 0x21EB, kAll, 13),   // MasterAxis.FilterSamples
    Row(1, true, 0x501B, 0x2191, kModule, 6),  // MasterAxis.VelocityFilterBandwidth
    Row(2, false, 0x501B, 0x21EA, kAll, 13),   // MasterAxis.EnableFilter
    End(),
};
}  // namespace units_enum_filter_samples
}  // namespace

UnitsEnumFilterSamples::UnitsEnumFilterSamples(CoRegistry& registry) : UnitsEnum(registry) {
    m_strClassName = "UnitsEnumFilterSamples";
}

HRESULT UnitsEnumFilterSamples::OnAttributeChange(AttributeIdEnum, ULONG) {
    Invoke();
    return S_OK;
}

int UnitsEnumFilterSamples::Invoke() {
    using namespace units_enum_filter_samples;
    const int result = UnitsEnum::Invoke();
    if (_EnterInvoke()) return 0;
    if (!m_pPublisherTable) _AquirePublishers(kTable);
    // Row 1 carries the module mask and a minimum revision, so elsewhere there is nothing to
    // convert.
    if (_HasRow(1)) {
        unsigned short bandwidth = 0;
        _Read(1, bandwidth, ATTR_cvxValue);
        // A bandwidth of 2 marks a project already converted.
        if (bandwidth != 2) {
            // Bandwidth 100 turns the filter off with 16 samples; 60 gives 4 samples, 30 gives 8
            // and 10 gives 16, all with the filter on.
            int samples = 16, enable = 1;
            if (bandwidth > 75) enable = 0;
            else if (bandwidth >= 50) samples = 4;
            else if (bandwidth >= 25) samples = 8;
            // Sets the converted mark. Without it each later run would overwrite samples and
            // enable with values from the old bandwidth.
            _Write(1, 2, ATTR_cvxValue);
            _Write(0, samples, ATTR_cvxValue);
            _Write(2, enable, ATTR_cvxValue);
        }
    }
    _RefreshControls(ATTR_UnitString);
    _ExitInvoke();
    return result;
}
