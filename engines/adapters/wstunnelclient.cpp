// The bundle's websocket tunnel client ("wstunnel-7_9_2"): a local TCP
// forwarder whose connections each travel as one TLS websocket connection
// to the VPN server, which hands the bytes to its own OpenVPN port.
//
//   wstunnel-7_9_2 client -L tcp://<local port>:<target host>:<target port> wss://<server>:<port>
//
// It listens on 127.0.0.1:<local port> and prints
//   Starting TCP server listening cnx on 127.0.0.1:<local port>
// once it does. The server's certificate is checked against the system's
// certificate authorities and its name against the address in the URL;
// HALVOREN_WSTUNNEL_CA_FILE may name a PEM file of further authorities to
// trust (the checks stay on). Log lines go to standard error.

#include <QCoreApplication>
#include <QFile>
#include <QHostAddress>
#include <QNetworkRequest>
#include <QPointer>
#include <QRegularExpression>
#include <QSslConfiguration>
#include <QSslError>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <QWebSocket>

#include <cstdio>

namespace {

// What a connection may hold for its peer before it is given up: bytes
// read before the websocket is open, and bytes not yet written locally.
constexpr qint64 MAX_PENDING = 4 * 1024 * 1024;
constexpr qint64 MAX_UNWRITTEN = 16 * 1024 * 1024;
constexpr qint64 MAX_CA_FILE = 1024 * 1024;

void say(FILE* stream, const QString& line)
{
    std::fputs(qPrintable(line + QLatin1Char('\n')), stream);
    std::fflush(stream);
}

struct Options
{
    quint16 localPort = 0;
    QString targetHost;
    quint16 targetPort = 0;
    QUrl server;
};

bool parsePort(const QString& text, quint16* port)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,5}$"));
    if (!digits.match(text).hasMatch()) {
        return false;
    }
    const int value = text.toInt();
    if (value < 1 || value > 65535) {
        return false;
    }
    *port = quint16(value);
    return true;
}

// Empty on success, else why the command line is refused.
QString parse(const QStringList& arguments, Options* options)
{
    if (arguments.size() != 4 || arguments.at(0) != QLatin1String("client") || arguments.at(1) != QLatin1String("-L")) {
        return QStringLiteral("usage: wstunnel client -L tcp://<local port>:<host>:<port> wss://<server>:<port>");
    }
    static const QRegularExpression local(QStringLiteral("^([a-z]+)://([0-9]+):([A-Za-z0-9.-]+):([0-9]+)$"));
    const QRegularExpressionMatch match = local.match(arguments.at(2));
    if (!match.hasMatch()) {
        return QStringLiteral("invalid local forward: ") + arguments.at(2);
    }
    if (match.captured(1) != QLatin1String("tcp")) {
        return QStringLiteral("only tcp forwarding is supported, not ") + match.captured(1);
    }
    if (!parsePort(match.captured(2), &options->localPort) || !parsePort(match.captured(4), &options->targetPort)) {
        return QStringLiteral("invalid port in local forward: ") + arguments.at(2);
    }
    options->targetHost = match.captured(3);

    const QUrl server(arguments.at(3), QUrl::StrictMode);
    if (!server.isValid() || server.scheme() != QLatin1String("wss") || server.host().isEmpty() || server.port() < 1
        || !server.userInfo().isEmpty() || !(server.path().isEmpty() || server.path() == QLatin1String("/"))
        || server.hasQuery() || server.hasFragment()) {
        return QStringLiteral("invalid server: ") + arguments.at(3);
    }
    options->server = server;
    // The server side decides where the bytes go; the path names the
    // target the client was given, for servers that route by it.
    options->server.setPath(QStringLiteral("/tcp/%1/%2").arg(options->targetHost).arg(options->targetPort));
    return QString();
}

// The system's authorities, and those of HALVOREN_WSTUNNEL_CA_FILE.
bool tlsConfiguration(QSslConfiguration* configuration, QString* error)
{
    *configuration = QSslConfiguration::defaultConfiguration();
    configuration->setPeerVerifyMode(QSslSocket::VerifyPeer);
    const QString extra = qEnvironmentVariable("HALVOREN_WSTUNNEL_CA_FILE");
    if (extra.isEmpty()) {
        return true;
    }
    QFile file(extra);
    if (!file.open(QIODevice::ReadOnly) || file.size() > MAX_CA_FILE) {
        *error = QStringLiteral("cannot read the certificate authorities in ") + extra;
        return false;
    }
    const QList<QSslCertificate> authorities = QSslCertificate::fromData(file.read(MAX_CA_FILE), QSsl::Pem);
    if (authorities.isEmpty()) {
        *error = QStringLiteral("no certificate authority in ") + extra;
        return false;
    }
    QList<QSslCertificate> all = configuration->caCertificates();
    all.append(authorities);
    configuration->setCaCertificates(all);
    return true;
}

// One local connection and its websocket.
class Session : public QObject
{
public:
    Session(QTcpSocket* local, const QUrl& server, const QSslConfiguration& tls, int number)
        : m_local(local)
        , m_number(number)
    {
        m_local->setParent(this);
        m_socket.setParent(this);
        m_socket.setSslConfiguration(tls);
        connect(m_local, &QTcpSocket::readyRead, this, &Session::readLocal);
        connect(m_local, &QTcpSocket::disconnected, this, [this] { finish(QStringLiteral("local side closed")); });
        connect(&m_socket, &QWebSocket::connected, this, &Session::opened);
        connect(&m_socket, &QWebSocket::binaryMessageReceived, this, &Session::fromServer);
        connect(&m_socket, &QWebSocket::disconnected, this, [this] { finish(QStringLiteral("server side closed")); });
        connect(&m_socket, &QWebSocket::sslErrors, this, [this](const QList<QSslError>& errors) {
            for (const QSslError& error : errors) {
                log(QStringLiteral("TLS error: ") + error.errorString());
            }
        });
        connect(&m_socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this, [this](QAbstractSocket::SocketError) {
            finish(QStringLiteral("error: ") + m_socket.errorString());
        });
        log(QStringLiteral("opening ") + server.toString());
        m_socket.open(QNetworkRequest(server));
    }

private:
    void log(const QString& text) { say(stderr, QStringLiteral("[cnx %1] %2").arg(m_number).arg(text)); }

    void readLocal()
    {
        const QByteArray data = m_local->readAll();
        if (m_open) {
            m_socket.sendBinaryMessage(data);
            return;
        }
        m_pending += data;
        if (m_pending.size() > MAX_PENDING) {
            finish(QStringLiteral("too much data before the server answered"));
        }
    }

    void opened()
    {
        log(QStringLiteral("connected"));
        m_open = true;
        if (!m_pending.isEmpty()) {
            m_socket.sendBinaryMessage(m_pending);
            m_pending.clear();
        }
    }

    void fromServer(const QByteArray& data)
    {
        m_local->write(data);
        if (m_local->bytesToWrite() > MAX_UNWRITTEN) {
            finish(QStringLiteral("local side does not read"));
        }
    }

    void finish(const QString& why)
    {
        if (m_finished) {
            return;
        }
        m_finished = true;
        log(QStringLiteral("closing: ") + why);
        m_local->disconnectFromHost();
        m_socket.close();
        deleteLater();
    }

    QTcpSocket* m_local;
    QWebSocket m_socket;
    QByteArray m_pending;
    int m_number;
    bool m_open = false;
    bool m_finished = false;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QStringList arguments = application.arguments();
    arguments.removeFirst();

    Options options;
    const QString refused = parse(arguments, &options);
    if (!refused.isEmpty()) {
        say(stderr, refused);
        return 2;
    }
    QSslConfiguration tls;
    QString error;
    if (!tlsConfiguration(&tls, &error)) {
        say(stderr, error);
        return 2;
    }

    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, options.localPort)) {
        say(stderr, QStringLiteral("cannot listen on 127.0.0.1:%1: %2").arg(options.localPort).arg(server.errorString()));
        return 1;
    }
    int sessions = 0;
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        while (QTcpSocket* local = server.nextPendingConnection()) {
            new Session(local, options.server, tls, ++sessions);
        }
    });
    say(stdout, QStringLiteral("Starting TCP server listening cnx on 127.0.0.1:%1 for %2:%3 through %4")
                    .arg(options.localPort)
                    .arg(options.targetHost)
                    .arg(options.targetPort)
                    .arg(options.server.toString()));
    return application.exec();
}
