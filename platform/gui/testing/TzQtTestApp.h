// The one QApplication of a widget test program, on the offscreen platform,
// made on first use and kept to the end of the process.
#pragma once

#include <QApplication>
#include <QByteArray>

inline QApplication* TzTestQApp() {
    static QApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char arg0[] = "tztest";
        static char* argv[] = {arg0, nullptr};
        auto* a = new QApplication(argc, argv);
        QApplication::setApplicationName(QStringLiteral("Lantern Notebook"));
        return a;
    }();
    return app;
}
