// The baselines of the start bench (StartBench.cpp): a program that shows an
// empty Qt main window of the program's first size and nothing else, or,
// with --text, the same window with the least text a program window shows,
// a menu bar with one menu and a label (measuring and drawing text makes the
// window system read the system's font configuration first, which the empty
// window never does). When the window is shown and its first events are
// handled it writes one byte to file descriptor 3 (when open) and ends at
// once.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>

#include <unistd.h>

#include <cstring>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    if (argc > 1 && std::strcmp(argv[1], "--text") == 0) {
        window.menuBar()->addMenu(QStringLiteral("&File"));
        window.setCentralWidget(new QLabel(QStringLiteral("Text")));
    }
    window.resize(652, 572);
    window.show();
    QCoreApplication::processEvents();
    const char shown = 1;
    [[maybe_unused]] const ssize_t written = ::write(3, &shown, 1);
    ::_exit(0);
}
