/*
 * Shows a read-only table of adapters and addresses, filled by the constructor through Refresh,
 * which asks for the needed buffer size first and for the data second.
 */
#include "platform/gui/CNetCfgDlg.h"

#include "platform/eventloop.h"
#include "platform/netadapters.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

#include <vector>

CNetCfgDlg::CNetCfgDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("PC Network Configuration"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Network adapters of this PC and their IP addresses:"), this));
    m_table = new QTableWidget(0, 2, this);
    m_table->setHorizontalHeaderLabels({QStringLiteral("Adapter"), QStringLiteral("IP Address")});
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->verticalHeader()->hide();
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    layout->addWidget(m_table);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // The Close button has the reject role, so its click arrives as rejected.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(420, 240);
    Refresh();
}

void CNetCfgDlg::Refresh() {
    // Cleared before the queries, so a failed one leaves an empty table and not old rows.
    m_table->setRowCount(0);
    DWORD needed = 0;
    // Without a buffer the expected answer is the insufficient-buffer code, with the size in bytes
    // in needed.
    if (EnumNetworkAdapters(nullptr, 0, &needed) != ERROR_INSUFFICIENT_BUFFER_ADAPTERS || needed == 0) return;
    std::vector<CNetworkAdapter> adapters(needed / sizeof(CNetworkAdapter));
    if (EnumNetworkAdapters(adapters.data(), needed, &needed) != 0) return;
    // One row per address: an adapter with two addresses gets two rows with its name in both, and
    // one without addresses gets none.
    for (const CNetworkAdapter& a : adapters)
        for (int i = 0; i < a.GetIpCount(); ++i) {
            const int row = m_table->rowCount();
            m_table->insertRow(row);
            m_table->setItem(row, 0, new QTableWidgetItem(QString::fromLocal8Bit(a.GetAdapterName().c_str())));
            m_table->setItem(row, 1, new QTableWidgetItem(QString::fromLatin1(a.GetIpAddr(i).c_str())));
        }
    // Done after the rows are in, since the width follows their text.
    m_table->resizeColumnToContents(0);
}

void CNetCfgDlg::DisplayDlg(QWidget* parent) {
    CNetCfgDlg dlg(parent);
    plat::EnteringEventLoop("a dialog");
    dlg.exec();
}
