// The PC's network configuration as the device scan sees it: each adapter
// with its IPv4 addresses. The adapters themselves are set up with the
// desktop's own tools; this dialog only shows them.
#pragma once
#include <QDialog>

class QTableWidget;

class CNetCfgDlg : public QDialog {
public:
    explicit CNetCfgDlg(QWidget* parent = nullptr);
    // Shows the dialog modally.
    static void DisplayDlg(QWidget* parent);
    // Lists the adapters again.
    void Refresh();
    QTableWidget* Table() const { return m_table; }

private:
    QTableWidget* m_table;
};
