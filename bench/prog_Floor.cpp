// SPDX-License-Identifier: GPL-3.0-or-later
// The least a program of this kind costs: a window of the main window's size with a list,
// a notification-area icon and a one-second timer (none with --no-timer). bench/whole_program.sh
// measures the real program against it.
#include <QApplication>
#include <QIcon>
#include <QListWidget>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>

int main(int argc, char **argv)
{
    QApplication App(argc, argv);

    QWidget Window;
    Window.setWindowTitle(QStringLiteral("Floor"));
    Window.setFixedSize(308, 132);

    auto *List = new QListWidget(&Window);
    List->setGeometry(8, 16, 77, 105);
    List->addItem(QStringLiteral("07:15:00"));

    QPixmap Picture(32, 32);
    Picture.fill(Qt::darkCyan);
    QSystemTrayIcon Tray{QIcon(Picture)};
    Tray.setToolTip(QStringLiteral("Floor"));
    Tray.show();

    int Ticks = 0;
    QTimer Timer;
    Timer.setInterval(1000);
    QObject::connect(&Timer, &QTimer::timeout, &Window, [&Ticks] { ++Ticks; });
    if (!App.arguments().contains(QStringLiteral("--no-timer")))
        Timer.start();

    Window.show();
    return App.exec();
}
