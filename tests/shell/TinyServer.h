#pragma once
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

namespace bk {

// A one-page HTTP server on 127.0.0.1 that answers every request with `status` and
// `body`, or never answers when `silent`, or sends the body one byte every `trickleMs`.
class TinyServer {
 public:
  TinyServer(int status, QByteArray body, bool silent = false, int trickleMs = 0) {
    server_.listen(QHostAddress::LocalHost);
    QObject::connect(&server_, &QTcpServer::newConnection, [=, this] {
      QTcpSocket* socket = server_.nextPendingConnection();
      QObject::connect(socket, &QTcpSocket::readyRead, socket, [=] {
        socket->readAll();
        if (silent) return;
        socket->write("HTTP/1.1 " + QByteArray::number(status) +
                      " X\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n");
        if (trickleMs <= 0) {
          socket->write(body);
          socket->disconnectFromHost();
          return;
        }
        auto* drip = new QTimer(socket);
        QObject::connect(drip, &QTimer::timeout, socket, [=, sent = qsizetype(0)]() mutable {
          if (sent < body.size()) socket->write(body.mid(sent++, 1));
        });
        drip->start(trickleMs);
      });
    });
  }
  QUrl url() const { return QUrl(QString("http://127.0.0.1:%1/version.json").arg(server_.serverPort())); }

 private:
  QTcpServer server_;
};

}  // namespace bk
