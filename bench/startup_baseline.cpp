// The baseline of bench_startup: a bare Qt Widgets MDI program with a menu bar, a toolbar, a
// status bar and one child window, linked against Qt Widgets only. It reports once its window
// is shown and painted, then ends.

#include "StartupReport.h"

#include <QApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QMainWindow window;
    auto* area = new QMdiArea(&window);
    window.setCentralWidget(area);
    QMenu* file = window.menuBar()->addMenu(QStringLiteral("&File"));
    for (int i = 0; i < 12; ++i)
        file->addAction(QStringLiteral("Item %1").arg(i));
    QToolBar* bar = window.addToolBar(QStringLiteral("Toolbar"));
    for (int i = 0; i < 14; ++i)
        bar->addAction(QStringLiteral("B%1").arg(i));
    window.statusBar()->showMessage(QStringLiteral("Ready"));
    area->addSubWindow(new QWidget)->show();
    window.show();
    StartupReport::waitUntilExposed({&window});
    StartupReport::print();
    return 0;
}
