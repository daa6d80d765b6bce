/*
 * Each run compares the reported table sizes with those of the last run, settles the wanted number
 * of registers in row 1 and lets CalcInstanceSteps bring first the registers and then the bits to
 * it. The two members hold the sizes last seen, which is how a change made elsewhere is told from
 * one made by the user.
 */
#include "registry/calc/CalcBitRegister.h"

#include "registry/calc/CalcInstanceSteps.h"
#include "registry/calc/CalcMaker.h"
#include "registry/calc/CalcRids.h"

CALDX_IMPLEMENT_SERIAL(CalcBitRegister, KorBaseCalculationObject, 0xFFFF)

namespace {
namespace calc_bit_register {
const bool kRegistered = RegisterCalcClass<CalcBitRegister>(35);

using namespace calc_rid;
const CalcPublisherItem kTable[] = {
    {0, 0, 0, 0, 32000, 0x3FF, {UserVariables, 0, 0, 0, 0}},
    {1, 1, 0, 0, 32000, 0x3FF, {BitRegister, cvxTableSize, 0, 0, 0}},
    {2, 0, 0, 0, 32000, 0x3FF, {BitRegister, TableSize, 0, 0, 0}},
    {3, 0, 0, 0, 32000, 0x3FF, {Bit, TableSize, 0, 0, 0}},
    {-1, 0, 0, 0, 0, 0, {}},
};
const RegistryIdType kRegisters[5] = {BitRegister, 0, 0, 0, 0};
const RegistryIdType kBits[5] = {Bit, 0, 0, 0, 0};
constexpr unsigned kBitsPerRegister = 32;
}  // namespace calc_bit_register
}  // namespace

CalcBitRegister::CalcBitRegister() { m_strClassName = "CalcBitRegister"; }

HRESULT CalcBitRegister::OnAttributeChange(AttributeIdEnum, ULONG) {
    Invoke();
    return S_OK;
}

int CalcBitRegister::Invoke() {
    using namespace calc_bit_register;
    if (_EnterInvoke()) return 0;
    if (m_apDataPublishers.empty()) _AquirePublishers(kTable);
    unsigned short registers = 0, bits = 0;
    _Read(2, registers, ATTR_cvxValue);
    _Read(3, bits, ATTR_cvxValue);
    if (bits != m_nBits) m_nBits = bits;
    // Only a changed report overwrites the user's count. If the report goes from 2 to 3, row 1
    // becomes 3; if it stays at 2 while the user enters 4, the 4 survives and becomes the target.
    if (registers != m_nRegisters) {
        m_nRegisters = registers;
        _Write(1, registers, ATTR_cvxValue);
    }
    // Read after the write above, so that a count just adopted is also the target.
    unsigned short target = 0;
    _Read(1, target, ATTR_cvxValue);
    if (m_pIRegistry) {
        CalcInstanceSteps::BringTo(*m_pIRegistry, kRegisters, BitRegisterInstance, m_nRegisters, target);
        // A target of 3 registers asks for 96 bits.
        CalcInstanceSteps::BringTo(*m_pIRegistry, kBits, BitInstance, m_nBits, kBitsPerRegister * target);
    }
    _ExitInvoke();
    return 1;
}
