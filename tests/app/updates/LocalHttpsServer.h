#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QSslCertificate>
#include <QSslServer>
#include <QString>

// A small HTTPS server on the loopback interface for the updater's tests: GET only, fixed
// responses per path, a certificate made for the test run.
class LocalHttpsServer : public QObject {
    Q_OBJECT

public:
    // Makes a self-signed certificate for 127.0.0.1 in `folder` (with the openssl tool) and
    // listens on a free port. False when that fails.
    bool start(const QString& folder);
    void stop();

    quint16 port() const { return port_; }
    QString url(const QString& path) const;
    QSslCertificate certificate() const { return certificate_; }

    void setResponse(const QString& path, const QByteArray& body, int status = 200);
    int requests(const QString& path) const { return requests_.value(path); }

private:
    void serve(QSslSocket* socket);

    QSslServer server_;
    QSslCertificate certificate_;
    quint16 port_ = 0;
    QHash<QString, QPair<int, QByteArray>> responses_;
    QHash<QString, int> requests_;
};
