/*
 * Serves the upgrade dialogs with state icons, the loading of an image file and the choice of that
 * file. The folder and name of the last choice live in the FLASH section of the flash INI file:
 * RememberFlashImageFile writes them and ChooseFlashImageFile reads them as its starting point.
 * Loading reports through the flash trace and a plain result, so callers need not handle
 * exceptions from the image reader.
 */
#include "fwupgrade/FlashDialogKit.h"
#include "platform/eventloop.h"

#include "fwimage/Fwimage.h"
#include "trace/TraceFilter.h"
#include "trace/Utils.h"
#include "trace/tqlTraceDlg.h"

#include "platform/gui/qtext.h"
#include "platform/profile.h"

#include <QFileDialog>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

#include <exception>
#include <vector>

// A state outside 1 to 3 keeps the grey disc and dash set up first.
QIcon FlashStateIcon(int state) {
    QColor colour(140, 140, 140);
    QString sign = QStringLiteral("-");
    switch (state) {
    case 3: colour = QColor(0, 150, 0), sign = QStringLiteral("\u2713"); break;
    case 2: colour = QColor(0, 90, 200), sign = QStringLiteral("i"); break;
    case 1: colour = QColor(200, 0, 0), sign = QStringLiteral("\u2715"); break;
    default: break;
    }
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(colour);
    p.setPen(Qt::NoPen);
    p.drawEllipse(1, 1, 14, 14);
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setBold(true);
    f.setPixelSize(11);
    p.setFont(f);
    p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, sign);
    // Painting has to end before the pixmap is copied into the icon.
    p.end();
    return QIcon(pm);
}

bool LoadFlashImage(CFwimage& image, const std::string& path, const char* where) {
    try {
        image.LoadFshFile(path);
    } catch (const std::exception& e) {
        tqlTraceDlg::PostMsgWithFilter(TRACE_FLASH, "%s - %s", where, e.what());
    } catch (...) {
        tqlTraceDlg::PostMsgWithFilter(TRACE_FLASH, "%s - the file could not be read", where);
    }
    // An exception is merely traced above; IsLoaded decides the result, and the contents are
    // dumped just for a loaded image.
    if (!image.IsLoaded()) return false;
    std::vector<std::string> dump;
    image.DumpFile(dump);
    for (const std::string& line : dump) tqlTraceDlg::PostMsgWithFilter(TRACE_FLASH, "%s - %s", where, line.c_str());
    return true;
}

std::string ChooseFlashImageFile(QWidget* window) {
    const std::string ini = CFwimage::GetFlashIniFileName();
    char folder[300] = {0}, file[300] = {0};
    GetPrivateProfileString("FLASH", "path", ".", folder, sizeof folder, ini.c_str());
    GetPrivateProfileString("FLASH", "file", "flash.fsh", file, sizeof file, ini.c_str());
    // A folder without its own root (the first run's ".") lies in the user's
    // folder, as the program's other files do, not wherever it was started.
    std::string start = folder;
    // A stored "." or an empty value gives the user's folder, "images" is appended to that folder,
    // and "/data" is kept and becomes "/data/" below.
    if (start.empty() || start.front() != '/') {
        std::string home;
        GetUserHomeDir_DefaultToExe(home);
        start = start.empty() || start == "." || start == "./" ? home : home + start;
    }
    if (!start.empty() && start.back() != '/') start += '/';
    if (window) window->setEnabled(false);
    plat::EnteringEventLoop("a dialog");
    // Paths stay as the file system names them (the local 8-bit encoding):
    // a file whose name holds letters beyond ASCII is opened by that name.
    const QString chosen = QFileDialog::getOpenFileName(window, "Select the Input File",
                                                        QString::fromLocal8Bit((start + file).c_str()),
                                                        "Flash Input File (*.fsh);;Header Files (*.h);;All (*.*)");
    if (window) window->setEnabled(true);
    return chosen.toLocal8Bit().toStdString();
}

void RememberFlashImageFile(const std::string& path) {
    // For "/fw/a.fsh" slash is 3, giving the folder "/fw/" and the file "a.fsh". A bare "a.fsh" is
    // stored with "./", which the next choice takes as the user's folder.
    const size_t slash = path.find_last_of('/');
    const std::string ini = CFwimage::GetFlashIniFileName();
    WritePrivateProfileString("FLASH", "path", slash == std::string::npos ? "./" : path.substr(0, slash + 1).c_str(),
                              ini.c_str());
    WritePrivateProfileString("FLASH", "file", path.substr(slash == std::string::npos ? 0 : slash + 1).c_str(), ini.c_str());
}
