// A window of another program that reads the keyboard: a line edit that reports, on standard
// output, its window id once shown ("shown <id>") and again once it is the active window
// ("ready <id>"), and its text after every change ("text:<text>"). The overlay's focus test types
// into it.

#include <QApplication>
#include <QLineEdit>
#include <QTimer>
#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QLineEdit edit;
    edit.setWindowTitle(QStringLiteral("keyreader"));
    edit.resize(400, 60);
    edit.move(100, 300);
    QObject::connect(&edit, &QLineEdit::textChanged, &edit, [](const QString &text) {
        std::printf("text:%s\n", qPrintable(text));
        std::fflush(stdout);
    });
    // "--fullscreen": the window of a program the user watches full screen.
    if (app.arguments().contains(QStringLiteral("--fullscreen"))) {
        edit.showFullScreen();
    } else {
        edit.show();
    }
    std::printf("shown %llu\n", static_cast<unsigned long long>(edit.winId()));
    std::fflush(stdout);
    edit.activateWindow();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &edit, [&] {
        if (edit.isActiveWindow() && edit.hasFocus()) {
            poll.stop();
            std::printf("ready %llu\n", static_cast<unsigned long long>(edit.winId()));
            std::fflush(stdout);
        }
    });
    poll.start(50);
    return app.exec();
}
