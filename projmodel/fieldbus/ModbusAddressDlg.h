// The dialog in which the user picks or confirms the Modbus address of one
// variable or of a list of variables (consecutive blocks from the address):
// the range and the size as information, the address edit limited to the
// range, and Suggest. OK closes only on an address the map accepts.
#pragma once
#include "platform/gui/QdCommonDlg.h"
#include "projmodel/fieldbus/ZentarModBus.h"

#include <string>
#include <vector>

class IRegistry;

class ModbusAddressDlg : public QdCommonDlg {
public:
    static constexpr UINT kTemplate = 4078;
    static constexpr int kInfo = 44144;
    static constexpr int kSuggest = 44146;
    static constexpr int kAddress = 44147;

    ModbusAddressDlg(ZentarModBus* map, int handle, IRegistry* registry, QWidget* parent);
    // A list of (handle, size) records; the list must not be empty.
    ModbusAddressDlg(ZentarModBus* map, const std::vector<ZentarModBus::ModbusAddress>& list, IRegistry* registry,
                     QWidget* parent);

    uint32_t GetAddress() const { return m_nAddress; }
    void SetAddress(uint32_t address) { m_nAddress = address; }
    uint32_t GetTotal() const { return m_nTotal; }
    int GetVariable() const { return m_nHandle; }
    const std::string& GetInfo() const { return m_strInfo; }
    uint32_t GetLow() const { return m_nLow; }
    uint32_t GetHigh() const { return m_nHigh; }
    // What OK does with an address: true when the map accepts it.
    bool Accepts(uint32_t address) const;

    void OnInitDialog() override;
    void OnOK() override;
    LRESULT FindHelp(WPARAM helpId, LPARAM) override;

protected:
    void DoDataExchange(CDataExchange* dx) override;

private:
    void Setup(uint32_t size);

    ZentarModBus* m_pMap;
    IRegistry* m_pRegistry;
    int m_nHandle = 0;
    uint32_t m_nTotal = 0;  // bytes of the whole list; 0 for one variable
    uint32_t m_nAddress = 0;
    uint32_t m_nLow = 0;
    uint32_t m_nHigh = 0;
    std::string m_strInfo;
};
