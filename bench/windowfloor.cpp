// The floor of bench_window: the least a Qt Widgets program does to show a
// main window with a line of text. It reports "mapped" through the same seam
// as captiondesk (CAPTIONDESK_REPORT_MAPPED, app/common/mappedreport.h) and
// stays open until it is ended.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>

#include "app/common/mappedreport.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("floor"));
    window.setCentralWidget(new QLabel(QStringLiteral("字幕发布")));
    window.resize(640, 513);
    MappedReport::installIfAsked(&window);
    window.show();
    return app.exec();
}
