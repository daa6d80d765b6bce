// A device identity (any field may be left open by the do-not-care value)
// with optional serial-date, revision and register tests.
#pragma once
#include "fwimage/Action.h"
#include "fwimage/FlashArray.h"
#include "fwimage/Modbus.h"
#include "fwimage/Revision.h"
#include "fwimage/Serial.h"

#include <string>

class CSignature : public CAction {
public:
    // TRUE when each of the six fields matches: equal values, or either side
    // equal to the do-not-care value (byte fields against its low byte).
    BOOL Test(WORD group, WORD subgroup, WORD productId, WORD option1, WORD option2, WORD option3) const;
    void SetSignature(WORD group, WORD subgroup, WORD productId, WORD option1, WORD option2, WORD option3);
    // The first of signatures that matches the device (the product id is
    // not compared), or null.
    static CSignature* FirstMatch(CFlashArray<CSignature>& signatures, WORD group, WORD subgroup, WORD option1,
                                  WORD option2, WORD option3);

    BYTE GetProductGroup() const { return m_productGroup; }
    BYTE GetProductSubGroup() const { return m_productSubGroup; }
    BYTE GetProductID() const { return m_productId; }
    BYTE GetOption1ID() const { return m_option1Id; }
    WORD GetOption2ID() const { return m_option2Id; }
    WORD GetOption3ID() const { return m_option3Id; }

    CFlashArray<CModbus>& GetModbusArray() { return m_modbus; }
    CFlashArray<CRevision>& GetRevisionArray() { return m_revisions; }
    CFlashArray<CSerial>& GetSerialArray() { return m_serials; }
    const CFlashArray<CModbus>& GetModbusArray() const { return m_modbus; }
    const CFlashArray<CRevision>& GetRevisionArray() const { return m_revisions; }
    const CFlashArray<CSerial>& GetSerialArray() const { return m_serials; }

    // The process-wide do-not-care value, set by the last image or
    // configuration read.
    static void SetDoNotCare(short value) { m_iDoNotCare = value; }
    static short GetDoNotCare() { return m_iDoNotCare; }
    static short m_iDoNotCare;

    // Smallest archive of a signature: ids, action part and three empty counts.
    static constexpr size_t kMinArchiveSize = 16;

    void Serialize(CArchive& ar) override;
    void Dump() override;
    void DumpFile(std::vector<std::string>& lines) override;
    void ReadIni(const std::string& iniPath, const std::string& section) override;
    void WriteIni(const std::string& iniPath, const std::string& section) override;

private:
    void AddIdLines(std::vector<std::string>& list) const;

    CFlashArray<CRevision> m_revisions;
    CFlashArray<CSerial> m_serials;
    CFlashArray<CModbus> m_modbus;
    BYTE m_productGroup = 0;
    BYTE m_productSubGroup = 0;
    BYTE m_productId = 0;
    BYTE m_option1Id = 0;
    WORD m_option2Id = 0;
    WORD m_option3Id = 0;
};
