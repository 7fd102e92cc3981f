#pragma once

#include "config/signedchecksums.h"
#include "model/ed25519.h"

#include <QByteArray>
#include <QList>
#include <QNetworkAccessManager>
#include <QSsl>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslError>
#include <QStringList>

#include <memory>
#include <optional>

class QNetworkReply;

// The system's CA certificates, each certificate once (a distribution may
// list every one twice, through two folders that link to each other).
// Reading them costs a noticeable part of the start-up, so main starts the
// read on a short worker thread once the application object exists, and the
// first request through the secure network access takes its result.
class SystemCaCertificates
{
public:
    // Starts the read on a worker thread, unless one was started already.
    static void startReading();
    // Waits for a read under way and drops an unused result; called before
    // the application object goes, which the read may use.
    static void finishReading();
    // Whether a read was started and its result not taken yet.
    static bool isPending();
    // The certificates: the result of the read under way or done, or,
    // when none was started or it was taken already, read now.
    static QList<QSslCertificate> take();
    // Keeps the first of equal certificates, in order.
    static QList<QSslCertificate> withoutDuplicates(const QList<QSslCertificate>& certificates);
};

// The network access manager of every request to the service. It raises the
// process's TLS floor to 1.2, pins server certificates to the trust files of
// the signed configuration and decides whether a response body may be used:
// with a valid Ed25519 content signature, or unsigned over a connection that
// passed the pinning.
class SecureNetworkAccessManager : public QNetworkAccessManager
{
    Q_OBJECT

public:
    static const QByteArray CONTENT_SIGNATURE_HEADER;
    static constexpr int CONTENT_SIGNATURE_LENGTH = 88;
    static constexpr qint64 TRUST_FILE_LIMIT = 256000;
    static const QString TRUSTED_CERTIFICATES_FILE;
    static const QString TRUSTED_CA_CERTIFICATES_FILE;
    static const QString TRUSTED_CA_NAMES_FILE;

    explicit SecureNetworkAccessManager(QObject* parent = nullptr);
    ~SecureNetworkAccessManager() override;

    // Marks a request whose server is judged by the ordinary TLS validation
    // only; its response body then counts only with a valid signature.
    static void disableTrustedServerCertificateCheck(QNetworkRequest& request);
    static bool isTrustedServerCertificateCheckDisabled(const QNetworkRequest& request);

    // Whether the complete body of a finished reply may be used.
    static bool verifyContentSignatureHeader(const QNetworkReply& reply, const QByteArray& body);

    // Reloads the trust files when the signed checksum list changed on disk.
    void refreshTrustedServerCertificates();
    // Reads the trust files. The system's CA certificates join the extra
    // ones in the process's TLS configuration at once, or, while main's read
    // of them is still under way, before the next request is made: the
    // start-up then does not wait for the read.
    void loadTrustedServerCertificates();

    // True when a trusted CA name is the issuer of a certificate of the
    // chain. Give it a chain the TLS layer verified, never the peer's own.
    bool isIssuedByExplicitlyTrustedCa(const QList<QSslCertificate>& chain) const;

    static QStringList parseTrustedCAs(const QByteArray& csv);
    static QString protocolName(QSsl::SslProtocol protocol);

protected:
    QNetworkReply* createRequest(Operation op, const QNetworkRequest& request, QIODevice* outgoingData) override;

private slots:
    void onSslErrors(QNetworkReply* reply, const QList<QSslError>& errors);
    void onEncrypted(QNetworkReply* reply);

private:
    enum class PeerVerdict { SelfSigned, IssuedByTrustedCa, Pinned, Untrusted };

    // The pinning decision over one TLS session; logs nothing.
    PeerVerdict judgePeer(const QSslConfiguration& session) const;

    // Puts the CA certificates into the process's TLS configuration when
    // they wait for main's read of the system's ones.
    void applyPendingCaCertificates() const;

    // The trust anchors as the chain check needs them, built once per list
    // of CA certificates and reused for every handshake.
    struct AnchorStore;
    const AnchorStore& anchorStore(const QList<QSslCertificate>& anchors) const;

    ED25519 m_contentSignatureKey;
    SignedChecksums m_signedChecksums;
    QList<QSslCertificate> m_trustedServerCertificates;
    QStringList m_trustedCAs;
    // The extra CA certificates of the trust files while the system's ones
    // are still being read.
    mutable std::optional<QList<QSslCertificate>> m_pendingExtraCas;
    mutable std::shared_ptr<const AnchorStore> m_anchorStore;
};
