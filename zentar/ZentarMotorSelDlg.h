// The documents' motor-selection dialog on its own template. It binds no
// control and handles nothing beyond OK and Cancel: a caller that shows it
// fills and reads the motor list itself.
#pragma once
#include "platform/gui/QdCommonDlg.h"

class ZentarMotorSelDlg : public QdCommonDlg {
public:
    static constexpr UINT IDD = 1583;
    static constexpr int IDC_MOTOR_LIST = 1000;

    explicit ZentarMotorSelDlg(QWidget* parent = nullptr);
};
