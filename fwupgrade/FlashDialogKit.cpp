#include "fwupgrade/FlashDialogKit.h"

#include "fwimage/Fwimage.h"
#include "trace/TraceFilter.h"
#include "trace/tqlTraceDlg.h"

#include <QPainter>
#include <QPixmap>

#include <exception>
#include <vector>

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
    if (!image.IsLoaded()) return false;
    std::vector<std::string> dump;
    image.DumpFile(dump);
    for (const std::string& line : dump) tqlTraceDlg::PostMsgWithFilter(TRACE_FLASH, "%s - %s", where, line.c_str());
    return true;
}
