#pragma once
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

namespace bk {

// A one-page HTTP server on 127.0.0.1 that answers every request with `status` and
// `body`, or never answers when `silent`.
class TinyServer {
 public:
  TinyServer(int status, QByteArray body, bool silent = false) {
    server_.listen(QHostAddress::LocalHost);
    QObject::connect(&server_, &QTcpServer::newConnection, [=, this] {
      QTcpSocket* socket = server_.nextPendingConnection();
      QObject::connect(socket, &QTcpSocket::readyRead, socket, [=] {
        socket->readAll();
        if (silent) return;
        socket->write("HTTP/1.1 " + QByteArray::number(status) + " X\r\nContent-Length: " +
                      QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
        socket->disconnectFromHost();
      });
    });
  }
  QUrl url() const { return QUrl(QString("http://127.0.0.1:%1/version.json").arg(server_.serverPort())); }

 private:
  QTcpServer server_;
};

}  // namespace bk
