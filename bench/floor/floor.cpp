// The floor of the toolkit for the idle benchmark: the least a Qt Widgets program with a tray icon
// and a loopback listener costs, to measure Brisklet against. It answers every connection with
// one fixed plain-text HTTP answer, as Brisklet answers its health check.
//
// Usage: brisklet_floor PORT

#include <QApplication>
#include <QIcon>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QTcpServer>
#include <QTcpSocket>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    const QStringList arguments = QCoreApplication::arguments();
    const quint16 port = arguments.size() > 1 ? quint16(arguments.at(1).toUInt()) : 0;

    QPixmap pixmap(22, 22);
    pixmap.fill(QColor(250, 92, 79));
    QSystemTrayIcon tray{QIcon(pixmap)};
    tray.show();

    QTcpServer server;
    QObject::connect(&server, &QTcpServer::newConnection, &server, [&server] {
        while (QTcpSocket *socket = server.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                socket->readAll();
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=utf-8\r\n"
                              "Content-Length: 2\r\nConnection: close\r\n\r\nok");
                socket->disconnectFromHost();
            });
        }
    });
    if (!server.listen(QHostAddress::LocalHost, port)) {
        return 1;
    }
    return app.exec();
}
