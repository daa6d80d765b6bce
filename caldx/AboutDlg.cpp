/*
 * Fills an About box: the constructor reads entries of the program's version block into string
 * members, and the data exchange then ties each string to its control.
 */
#include "caldx/AboutDlg.h"

#include "trace/Utils.h"

#include <QDialog>

namespace {
// The program file whose version block the box shows.
constexpr const char* kProgramFile = "caldx.exe";
}

AboutDlg::AboutDlg(QWidget* parent) : QdCommonDlgWithKorBaseHelp(2801, parent, "Caldx") {
    std::string v;
    GetInfo(kProgramFile, "FileVersion", v);
    // The prefix is joined to the value here, so a FileVersion of 1.2 shows as "Version 1.2".
    m_strVersion = "Version " + v;
    GetInfo(kProgramFile, "ProductName", m_strProduct);
    GetInfo(kProgramFile, "LegalCopyright", m_strCopyright);
}

void AboutDlg::OnInitDialog() {
    if (Window()) Window()->setWindowTitle(QStringLiteral("About Caldris Pro"));
    QdCommonDlgWithKorBaseHelp::OnInitDialog();
}

void AboutDlg::DoDataExchange(CDataExchange* dx) {
    plat::DDX_Text(dx, 37003, m_strVersion);
    plat::DDX_Text(dx, 37002, m_strProduct);
    plat::DDX_Text(dx, 37001, m_strCopyright);
    plat::DDX_Text(dx, 37000, m_strExtra);
}
