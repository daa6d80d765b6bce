/*
 * Default desktop services for the main frame: it asks for a script file, opens help pages and
 * asks for a printer. The methods are independent and keep no state; the two that show a dialog
 * first announce the event loop it will run.
 */
#include "appframe/FrameHooks.h"

#include "platform/eventloop.h"
#include "platform/gui/msgbox.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QPrintDialog>
#include <QPrinter>
#include <QFileDialog>
#include <QUrl>

bool FrameHooks::AskBatchScript(QWidget* parent, const std::string& title, std::string& path) {
    plat::EnteringEventLoop("a dialog");
    const QString file = QFileDialog::getOpenFileName(parent, QString::fromLatin1(title.c_str()), QStringLiteral("*.tst"),
                                                      QStringLiteral("*.tst"), nullptr, QFileDialog::ReadOnly);
    if (file.isEmpty()) return false;
    // Set only after a choice, so a cancelled dialog leaves the caller's path unchanged.
    path = file.toLocal8Bit().toStdString();
    return true;
}

void FrameHooks::HtmlHelp(QWidget*, const std::string& path, UINT command, DWORD data) {
    // "a.htm>main" gives "a.htm"; without a ">" the whole path is kept, and ">main" gives nothing
    // to open.
    std::string file = path.substr(0, path.find('>'));
    if (file.empty()) return;
    if (!QFileInfo::exists(QString::fromLocal8Bit(file.c_str()))) {
        plat::MessageBox("No help file is installed: " + file + " was not found.", {}, MB_OK | MB_ICONINFORMATION);
        return;
    }
    QUrl url = QUrl::fromLocalFile(QString::fromLocal8Bit(file.c_str()));
    // Topics of a help file are anchors named by their context id.
    if (command == HH_HELP_CONTEXT) url.setFragment(QString::number(data));
    QDesktopServices::openUrl(url);
}

bool FrameHooks::AskPrinter(QWidget* parent, QPrinter& printer) {
    // The dialog works on the caller's printer object, so accepted settings stay in it for the
    // report.
    QPrintDialog dlg(&printer, parent);
    dlg.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintShowPageSize);
    plat::EnteringEventLoop("a dialog");
    return dlg.exec() == QDialog::Accepted;
}
