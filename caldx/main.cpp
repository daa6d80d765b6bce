// The program: one application object, the framework's message loop, and
// the shut-down when the loop ends.
#include "caldx/AServerApp.h"

#include <QApplication>
#include <QFont>
#include <QIcon>
#include <QPainter>
#include <QPixmap>

#include <string>
#include <vector>

namespace {

// The program's own mark in the title bars of its windows and project
// windows, which would otherwise show the toolkit's logo.
QIcon ProgramIcon() {
    QIcon icon;
    for (int size : {16, 32, 64}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x1F, 0x4E, 0x8C));
        p.drawRoundedRect(QRectF(0.5, 0.5, size - 1.0, size - 1.0), size / 6.0, size / 6.0);
        QFont font;
        font.setBold(true);
        font.setPixelSize(size * 3 / 4);
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(pixmap.rect(), Qt::AlignCenter, QStringLiteral("C"));
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication qtApp(argc, argv);
    QApplication::setWindowIcon(ProgramIcon());
    AServerApp app;
    if (!app.InitApplication()) return 0;
    std::vector<std::string> args(argv + 1, argv + argc);
    if (!app.InitInstance(args)) return app.ExitInstance();
    qtApp.exec();
    return app.ExitInstance();
}
