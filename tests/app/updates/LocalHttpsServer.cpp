#include "LocalHttpsServer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>

bool LocalHttpsServer::start(const QString& folder)
{
    const QString certPath = QDir(folder).filePath("cert.pem");
    const QString keyPath = QDir(folder).filePath("key.pem");
    QProcess openssl;
    // -nodes leaves the key unencrypted so QSslKey can read it without a passphrase. The
    // subjectAltName IP entry lets clients that verify the host name accept 127.0.0.1.
    openssl.start("openssl", {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                              "-keyout", keyPath, "-out", certPath, "-days", "1", "-subj", "/CN=127.0.0.1",
                              "-addext", "subjectAltName=IP:127.0.0.1"});
    // Waits up to 30 seconds. A missing tool, a timeout or a non-zero exit all make start return
    // false.
    if (!openssl.waitForFinished(30'000) || openssl.exitCode() != 0)
        return false;

    QFile certFile(certPath);
    QFile keyFile(keyPath);
    if (!certFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly))
        return false;
    certificate_ = QSslCertificate(&certFile, QSsl::Pem);
    // Read as an EC key to match the -newkey ec request above.
    const QSslKey key(&keyFile, QSsl::Ec, QSsl::Pem);
    if (certificate_.isNull() || key.isNull())
        return false;

    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(certificate_);
    configuration.setPrivateKey(key);
    // The server asks no certificate of its clients.
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    server_.setSslConfiguration(configuration);
    // Connected before listen so no early connection is missed. The loop drains every pending
    // connection on each signal.
    connect(&server_, &QTcpServer::pendingConnectionAvailable, this, [this] {
        while (auto* socket = qobject_cast<QSslSocket*>(server_.nextPendingConnection()))
            serve(socket);
    });
    // port_ is 0 on the first start, which lets the system choose a free port; the chosen port is
    // read back afterwards.
    if (!server_.listen(QHostAddress::LocalHost, port_))
        return false;
    port_ = server_.serverPort();
    return true;
}

void LocalHttpsServer::stop()
{
    // Only stops listening: sockets already accepted carry on, and port_ keeps its value, so url()
    // still names the closed port.
    server_.close();
}

QString LocalHttpsServer::url(const QString& path) const
{
    return QStringLiteral("https://127.0.0.1:%1%2").arg(port_).arg(path);
}

void LocalHttpsServer::setResponse(const QString& path, const QByteArray& body, int status)
{
    // A later call for the same path replaces the earlier response.
    responses_.insert(path, {status, body});
}

void LocalHttpsServer::serve(QSslSocket* socket)
{
    // The buffer is on the heap because the readyRead lambda outlives this call. It is deleted
    // when the socket is destroyed, which the disconnected signal brings about through
    // deleteLater.
    auto* request = new QByteArray;
    connect(socket, &QObject::destroyed, socket, [request] { delete request; });
    connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QSslSocket::readyRead, socket, [this, socket, request] {
        request->append(socket->readAll());
        // Waits for the blank line that ends the headers; any request body is not read.
        if (!request->contains("\r\n\r\n"))
            return;
        // From "GET /feed.json HTTP/1.1" the second word, /feed.json, becomes the path, and a
        // query string stays part of it.
        const QList<QByteArray> requestLine = request->left(request->indexOf("\r\n")).split(' ');
        const QString path = requestLine.size() >= 2 ? QString::fromLatin1(requestLine[1]) : QString();
        requests_[path] += 1;
        // Unknown paths get 404 with the body "not found", and every status but 200 gets the
        // reason "Error".
        const auto response = responses_.value(path, {404, QByteArray("not found")});
        QByteArray head = "HTTP/1.1 " + QByteArray::number(response.first) + (response.first == 200 ? " OK" : " Error")
            + "\r\nContent-Length: " + QByteArray::number(response.second.size())
            + "\r\nContent-Type: application/octet-stream\r\nConnection: close\r\n\r\n";
        socket->write(head + response.second);
        // "Connection: close" and the disconnect end the exchange after one response, so each
        // socket serves exactly one request and then deletes itself.
        socket->disconnectFromHost();
    });
}
