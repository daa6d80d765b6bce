/*
 * Each run reads the module types of three slots, takes the simulation source of the first
 * simulated slot and writes it to the encoder-module slots whose output is set to simulation.
 * Nothing is held between runs, so the source is worked out afresh each time.
 */
#include "registry/calc/CalcXol4EncOutSource.h"

#include "registry/calc/CalcMaker.h"
#include "registry/RegistryTypes.h"
#include "registry/VariantInt.h"

CALDX_IMPLEMENT_SERIAL(CalcXol4EncOutSource, KorBaseCalculationObject, 0xFFFF)

namespace {
namespace calc_xol4_enc_out_source {
const bool kRegistered = RegisterCalcClass<CalcXol4EncOutSource>(69);

constexpr RegistryIdType kHardware = 0x5042, kDoneSwapping = 0x2400, kSlotTypes[3] = {0x2216, 0x2217, 0x2218};
constexpr RegistryIdType kSlots[3] = {0x5064, 0x5065, 0x5066}, kOutputSource = 0x2050, kSimulationSource = 0x2265;
// Only row 0 is subscribed, so kDoneSwapping prompts a run, while the slot types in rows 1 to 3
// are just read during it.
const CalcPublisherItem kTable[] = {
    {0, 1, 0, 33, 32000, 0x4, {kHardware, kDoneSwapping, 0, 0, 0}},
    {1, 0, 0, 33, 32000, 0x4, {kHardware, kSlotTypes[0], 0, 0, 0}},
    {2, 0, 0, 33, 32000, 0x4, {kHardware, kSlotTypes[1], 0, 0, 0}},
    {3, 0, 0, 33, 32000, 0x4, {kHardware, kSlotTypes[2], 0, 0, 0}},
    {-1, 0, 0, 0, 0, 0, {}},
};
constexpr int kSimulated = 2, kEncoderModule = 4, kSimulationOutput = 7;
// The drive parameter of the simulated slot, as the drive numbers them.
constexpr int kSimulationSources[3] = {1549, 1649, 1749};
}  // namespace calc_xol4_enc_out_source
}  // namespace

CalcXol4EncOutSource::CalcXol4EncOutSource() { m_strClassName = "CalcXol4EncOutSource"; }

HRESULT CalcXol4EncOutSource::OnAttributeChange(AttributeIdEnum, ULONG) {
    Invoke();
    return S_OK;
}

int CalcXol4EncOutSource::Invoke() {
    using namespace calc_xol4_enc_out_source;
    RegTypeEnum type = static_cast<RegTypeEnum>(0);
    RevEnum rev = static_cast<RevEnum>(0);
    unsigned short baseRev = 0;
    if (!m_pIRegistry) return 1;
    m_pIRegistry->GetCurrentRegistryType(type);
    m_pIRegistry->GetInterfaceRev(rev, baseRev);
    // Revision 33 is the lowest that the rows of kTable name. These early returns stand before
    // _EnterInvoke, so they owe no _ExitInvoke.
    if ((type != REG_XOL4 && type != REG_XOL4_PELLOR_B && type != REG_XOL4_PELLOR_VRZ) || rev <= 32) return 1;
    if (_EnterInvoke()) return 0;
    if (m_apDataPublishers.empty()) _AquirePublishers(kTable);
    int slotType[3] = {0, 0, 0};
    for (int n = 0; n < 3; ++n) _Read(static_cast<unsigned>(1 + n), slotType[n], ATTR_cvxValue);
    int source = 0;
    // The lowest simulated slot wins: slot types {4, 2, 2} give 1649, and without a simulated slot
    // the source stays 0.
    for (int n = 0; n < 3 && source == 0; ++n)
        if (slotType[n] == kSimulated) source = kSimulationSources[n];
    for (int n = 0; n < 3; ++n) {
        if (slotType[n] != kEncoderModule) continue;  // a simulated slot is never its own output
        RegistryIdType output[5] = {kSlots[n], kOutputSource, 0, 0, 0};
        TqlVariant value;
        int64_t outputSource = 0;
        // The output source has no publisher row, so it is read straight from the registry; a
        // failed read or a value that is no integer skips this slot alone.
        if (FAILED(m_pIRegistry->GetAttribute(output, ATTR_cvxValue, value)) || !VariantToInt64(value, outputSource) ||
            outputSource != kSimulationOutput)
            continue;
        RegistryIdType simulation[5] = {kSlots[n], kSimulationSource, 0, 0, 0};
        // A source of 0 is written too, which replaces an earlier one once no slot is simulated.
        TqlVariant written(source);
        m_pIRegistry->SetAttribute(simulation, ATTR_cvxValue, written);
    }
    _ExitInvoke();
    return 1;
}
