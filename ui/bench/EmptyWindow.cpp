// The baseline of the start bench (StartBench.cpp): a program that shows an
// empty Qt main window of the program's first size and nothing else. When
// the window is shown and its first events are handled it writes one byte
// to file descriptor 3 (when open) and ends at once.
#include <QApplication>
#include <QMainWindow>

#include <unistd.h>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.resize(652, 572);
    window.show();
    QCoreApplication::processEvents();
    const char shown = 1;
    [[maybe_unused]] const ssize_t written = ::write(3, &shown, 1);
    ::_exit(0);
}
