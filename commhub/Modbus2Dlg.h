// "Modbus Setup" (template 2003): the highest device address (1 to 99) and
// a button to the serial port setup.
#pragma once
#include "platform/gui/QdCommonDlgWithKorBaseHelp.h"

#include <cstdint>

class Modbus2Dlg : public QdCommonDlgWithKorBaseHelp {
public:
    enum { IDD = 2003, IDC_MAX_NODE = 33012, IDC_CONFIGURE_SERIAL = 33013 };
    explicit Modbus2Dlg(QWidget* parent = nullptr);

    // Validates, writes MaxNode and closes; stays open when either fails.
    void OnOK() override;
    // Runs the serial setup on a temporary serial device.
    void OnConfigureSerial();

    int32_t m_nMaxNode = 1;

protected:
    void DoDataExchange(CDataExchange* dx) override;
};
