/*
 * Hands the template id, parent and "Zentar" to QdCommonDlg.
 */
#include "zentar/ZentarMotorSelDlg.h"

ZentarMotorSelDlg::ZentarMotorSelDlg(QWidget* parent) : QdCommonDlg(IDD, parent, "Zentar") {}
