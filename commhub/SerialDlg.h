// "Communications Setup" (template 2002): serial port and baud rate as two
// radio groups; the indexes map to port and baud in SerialDevice::Configure.
#pragma once
#include "platform/gui/QdCommonDlgWithKorBaseHelp.h"

class SerialDlg : public QdCommonDlgWithKorBaseHelp {
public:
    enum { IDD = 2002 };
    explicit SerialDlg(QWidget* parent = nullptr);

    int m_nBaud = -1;  // baud index 0 to 4
    int m_nPort = -1;  // port index 0 to 7

    static constexpr int kPortIds[8] = {33002, 33003, 33004, 33005, 33014, 33016, 33015, 33017};
    static constexpr int kBaudIds[5] = {33001, 33000, 33007, 33009, 33011};

protected:
    void DoDataExchange(CDataExchange* dx) override;
};
