#include "securenetworkaccessmanager.h"

#include "buildkeys.h"

#include <QDateTime>
#include <QDebug>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSet>
#include <QSslCipher>
#include <QSslSocket>

#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <memory>
#include <thread>
#include <utility>

const QByteArray SecureNetworkAccessManager::CONTENT_SIGNATURE_HEADER = QByteArrayLiteral("X-Content-Signature-2");
const QString SecureNetworkAccessManager::TRUSTED_CERTIFICATES_FILE = QStringLiteral("trusted-tls-certs.pem");
const QString SecureNetworkAccessManager::TRUSTED_CA_CERTIFICATES_FILE = QStringLiteral("trusted-ca-certs.pem");
const QString SecureNetworkAccessManager::TRUSTED_CA_NAMES_FILE = QStringLiteral("trusted-ca-certs.csv");

namespace {

const char* const AUTHENTICATION_FAILED = "Authenticating response body failed:";

struct X509Free
{
    void operator()(X509* certificate) const { X509_free(certificate); }
};
struct X509StoreFree
{
    void operator()(X509_STORE* store) const { X509_STORE_free(store); }
};
struct X509StoreCtxFree
{
    void operator()(X509_STORE_CTX* context) const { X509_STORE_CTX_free(context); }
};
struct X509StackFree
{
    void operator()(STACK_OF(X509) * stack) const { sk_X509_pop_free(stack, X509_free); }
};
using X509Ptr = std::unique_ptr<X509, X509Free>;

X509Ptr toX509(const QSslCertificate& certificate)
{
    const QByteArray der = certificate.toDer();
    const auto* data = reinterpret_cast<const unsigned char*>(der.constData());
    return X509Ptr(d2i_X509(nullptr, &data, der.size()));
}

using X509StorePtr = std::unique_ptr<X509_STORE, X509StoreFree>;

// A store of trust anchors for the chain check.
X509StorePtr pinningAnchorStoreOf(const QList<QSslCertificate>& anchors)
{
    X509StorePtr store(X509_STORE_new());
    if (!store) {
        return store;
    }
    for (const QSslCertificate& anchor : anchors) {
        const X509Ptr certificate = toX509(anchor);
        if (certificate) {
            X509_STORE_add_cert(store.get(), certificate.get());
        }
    }
    // Every certificate of the list is trusted in its own right, also an
    // intermediate, as in the TLS layer.
    X509_STORE_set_flags(store.get(), X509_V_FLAG_PARTIAL_CHAIN);
    return store;
}

// The chain from the leaf to a trust anchor of `store` as the TLS layer
// builds it: the peer's other certificates only serve as candidate
// intermediates, and every link is checked by signature. Whatever else the
// peer sent is not part of the result. Empty when no such chain exists.
QList<QSslCertificate> verifiedChain(const QList<QSslCertificate>& peerChain, X509_STORE* store)
{
    if (peerChain.isEmpty() || !store) {
        return {};
    }
    std::unique_ptr<STACK_OF(X509), X509StackFree> untrusted(sk_X509_new_null());
    std::unique_ptr<X509_STORE_CTX, X509StoreCtxFree> context(X509_STORE_CTX_new());
    const X509Ptr leaf = toX509(peerChain.first());
    if (!untrusted || !context || !leaf) {
        return {};
    }
    for (qsizetype i = 1; i < peerChain.size(); ++i) {
        X509Ptr certificate = toX509(peerChain.at(i));
        if (certificate && sk_X509_push(untrusted.get(), certificate.get()) > 0) {
            certificate.release();
        }
    }
    if (X509_STORE_CTX_init(context.get(), store, leaf.get(), untrusted.get()) != 1) {
        return {};
    }
    X509_STORE_CTX_set_purpose(context.get(), X509_PURPOSE_SSL_SERVER);
    if (X509_verify_cert(context.get()) != 1) {
        return {};
    }
    QList<QSslCertificate> result;
    STACK_OF(X509)* chain = X509_STORE_CTX_get0_chain(context.get());
    for (int i = 0; i < sk_X509_num(chain); ++i) {
        unsigned char* der = nullptr;
        const int length = i2d_X509(sk_X509_value(chain, i), &der);
        if (length <= 0) {
            return {};
        }
        result.append(QSslCertificate(QByteArray(reinterpret_cast<const char*>(der), length), QSsl::Der));
        OPENSSL_free(der);
    }
    return result;
}

QString names(const QSslCertificate& certificate)
{
    QStringList result;
    const auto alternativeNames = certificate.subjectAlternativeNames();
    for (auto it = alternativeNames.cbegin(); it != alternativeNames.cend(); ++it) {
        result.append(it.value());
    }
    return QLatin1Char('[') + result.join(QStringLiteral(", ")) + QLatin1Char(']');
}

void logTrustedCertificate(const char* label, const QSslCertificate& certificate)
{
    const bool expired = certificate.expiryDate() <= QDateTime::currentDateTime();
    const QString line = QStringLiteral("%1 %2 issued by %3 expires at %4 and is %5 (as of %6)")
                             .arg(QLatin1String(label), names(certificate), certificate.issuerDisplayName(),
                                  certificate.expiryDate().toString(Qt::ISODate),
                                  expired ? QStringLiteral("EXPIRED") : QStringLiteral("not expired"),
                                  QDateTime::currentDateTimeUtc().toString(Qt::ISODate));
    if (expired) {
        qWarning().noquote() << line;
    } else {
        qDebug().noquote() << line;
    }
}

// The read of the system's CA certificates that main starts; touched only
// by the thread that runs main, apart from the worker's own result.
std::thread* g_systemCaReader = nullptr;
QList<QSslCertificate> g_systemCaResult;
bool g_systemCaResultWaiting = false;

void joinSystemCaReader()
{
    if (g_systemCaReader) {
        g_systemCaReader->join();
        delete g_systemCaReader;
        g_systemCaReader = nullptr;
    }
}

} // namespace

void SystemCaCertificates::startReading()
{
    if (g_systemCaReader || g_systemCaResultWaiting) {
        return;
    }
    // The TLS layer is chosen and loaded here, on the calling thread, so
    // that the worker never loads plugins while this thread loads others
    // (the platform's, the image formats'). The worker only reads and parses.
    QSslSocket::supportsSsl();
    g_systemCaResultWaiting = true;
    g_systemCaReader = new std::thread([] {
        g_systemCaResult = withoutDuplicates(QSslConfiguration::systemCaCertificates());
#ifdef __GLIBC__
        // The duplicates were parsed on this thread and freed here: their
        // pages go back to the system rather than stay with this thread's
        // allocation arena, which nothing else uses.
        malloc_trim(0);
#endif
    });
}

bool SystemCaCertificates::isPending()
{
    return g_systemCaResultWaiting;
}

void SystemCaCertificates::finishReading()
{
    joinSystemCaReader();
    g_systemCaResultWaiting = false;
    g_systemCaResult.clear();
}

QList<QSslCertificate> SystemCaCertificates::take()
{
    joinSystemCaReader();
    if (g_systemCaResultWaiting) {
        g_systemCaResultWaiting = false;
        return std::exchange(g_systemCaResult, {});
    }
    return withoutDuplicates(QSslConfiguration::systemCaCertificates());
}

QList<QSslCertificate> SystemCaCertificates::withoutDuplicates(const QList<QSslCertificate>& certificates)
{
    QList<QSslCertificate> result;
    result.reserve(certificates.size());
    QSet<QSslCertificate> seen;
    seen.reserve(certificates.size());
    for (const QSslCertificate& certificate : certificates) {
        if (!seen.contains(certificate)) {
            seen.insert(certificate);
            result.append(certificate);
        }
    }
    return result;
}

struct SecureNetworkAccessManager::AnchorStore
{
    QList<QSslCertificate> anchors;
    // A plain deleter: this type has linkage, the file's own deleters none.
    std::unique_ptr<X509_STORE, void (*)(X509_STORE*)> store;
};

const SecureNetworkAccessManager::AnchorStore&
SecureNetworkAccessManager::anchorStore(const QList<QSslCertificate>& anchors) const
{
    // A list taken from the same configuration shares its data and
    // compares at once; another one compares certificate by certificate,
    // still far cheaper than a new store.
    if (!m_anchorStore || m_anchorStore->anchors != anchors) {
        m_anchorStore = std::make_shared<const AnchorStore>(
            AnchorStore{anchors, {pinningAnchorStoreOf(anchors).release(), X509_STORE_free}});
    }
    return *m_anchorStore;
}

SecureNetworkAccessManager::SecureNetworkAccessManager(QObject* parent)
    : QNetworkAccessManager(parent)
    , m_contentSignatureKey(QByteArrayLiteral(HALVOREN_SIGNING_PUBLIC_KEY_B64))
{
    connect(this, &QNetworkAccessManager::sslErrors, this, &SecureNetworkAccessManager::onSslErrors);
    connect(this, &QNetworkAccessManager::encrypted, this, &SecureNetworkAccessManager::onEncrypted);

    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    qWarning() << "MacOS SecureTransport does not support TLS 1.3, falling back to 'TLS v1.2 or later'";
    configuration.setProtocol(QSsl::TlsV1_2OrLater);
    QSslConfiguration::setDefaultConfiguration(configuration);

    loadTrustedServerCertificates();
}

SecureNetworkAccessManager::~SecureNetworkAccessManager()
{
    disconnect(this, &QNetworkAccessManager::encrypted, this, &SecureNetworkAccessManager::onEncrypted);
}

void SecureNetworkAccessManager::disableTrustedServerCertificateCheck(QNetworkRequest& request)
{
    request.setAttribute(QNetworkRequest::User, true);
}

bool SecureNetworkAccessManager::isTrustedServerCertificateCheckDisabled(const QNetworkRequest& request)
{
    const QVariant flag = request.attribute(QNetworkRequest::User);
    return flag.canConvert<bool>() && flag.toBool();
}

QNetworkReply* SecureNetworkAccessManager::createRequest(Operation op, const QNetworkRequest& request,
                                                         QIODevice* outgoingData)
{
    // The request takes the process's TLS configuration as it is now.
    applyPendingCaCertificates();
    if (isTrustedServerCertificateCheckDisabled(request) || !request.peerVerifyName().isEmpty()) {
        return QNetworkAccessManager::createRequest(op, request, outgoingData);
    }
    // Qt hands an open connection to the next request for the same host
    // without a new handshake, so onEncrypted never sees that request. A
    // request that relies on the pinning must therefore only ride on
    // connections that were pinned themselves: naming the peer explicitly
    // (by the very name it is checked against anyway) keeps the pinned
    // requests' connections in a pool of their own, which a request that
    // skips the check never joins. Requests that skip it are left untouched,
    // so the configuration download may still be redirected to another host.
    QNetworkRequest pinned(request);
    pinned.setPeerVerifyName(request.url().host());
    return QNetworkAccessManager::createRequest(op, pinned, outgoingData);
}

void SecureNetworkAccessManager::refreshTrustedServerCertificates()
{
    if (m_signedChecksums.refresh()) {
        loadTrustedServerCertificates();
    }
}

void SecureNetworkAccessManager::loadTrustedServerCertificates()
{
    qDebug() << "Reloading trusted server certificates from secure file:";
    m_trustedServerCertificates = QSslCertificate::fromData(
        m_signedChecksums.loadVerified(TRUSTED_CERTIFICATES_FILE, TRUST_FILE_LIMIT), QSsl::Pem);
    for (const QSslCertificate& certificate : std::as_const(m_trustedServerCertificates)) {
        logTrustedCertificate("Trusted Certificate for", certificate);
    }

    qDebug() << "Reloading trusted CA certificates from secure file:";
    const QList<QSslCertificate> extraCas = QSslCertificate::fromData(
        m_signedChecksums.loadVerified(TRUSTED_CA_CERTIFICATES_FILE, TRUST_FILE_LIMIT), QSsl::Pem);
    for (const QSslCertificate& certificate : extraCas) {
        logTrustedCertificate("Trusted CA for", certificate);
    }
    m_pendingExtraCas = extraCas;
    if (!SystemCaCertificates::isPending()) {
        applyPendingCaCertificates();
    }

    qDebug() << "Reloading trusted CAs from secure file:";
    m_trustedCAs = parseTrustedCAs(m_signedChecksums.loadVerified(TRUSTED_CA_NAMES_FILE, TRUST_FILE_LIMIT));
    for (const QString& name : std::as_const(m_trustedCAs)) {
        qDebug().noquote() << "Trusted CA " << name;
    }
}

void SecureNetworkAccessManager::applyPendingCaCertificates() const
{
    if (!m_pendingExtraCas) {
        return;
    }
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setCaCertificates(SystemCaCertificates::take() + *m_pendingExtraCas);
    QSslConfiguration::setDefaultConfiguration(configuration);
    m_pendingExtraCas.reset();
}

QStringList SecureNetworkAccessManager::parseTrustedCAs(const QByteArray& csv)
{
    if (csv.isEmpty()) {
        qDebug() << "No trusted CA found";
        return {};
    }
    QStringList result;
    const QList<QByteArray> lines = csv.split('\n');
    for (QByteArray line : lines) {
        if (line.endsWith('\r')) {
            line.chop(1);
        }
        if (line.trimmed().isEmpty()) {
            continue;
        }
        const QString text = QString::fromUtf8(line);
        result.append(text.section(QLatin1Char('|'), 0, 0));
    }
    return result;
}

QString SecureNetworkAccessManager::protocolName(QSsl::SslProtocol protocol)
{
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    switch (protocol) {
    case QSsl::TlsV1_0:
        return QStringLiteral("QSsl::TlsV1_0");
    case QSsl::TlsV1_2:
        return QStringLiteral("QSsl::TlsV1_2");
    case QSsl::TlsV1_0OrLater:
        return QStringLiteral("QSsl::TlsV1_0OrLater");
    case QSsl::TlsV1_2OrLater:
        return QStringLiteral("QSsl::TlsV1_2OrLater");
    case QSsl::TlsV1_3:
        return QStringLiteral("QSsl::TlsV1_3");
    case QSsl::TlsV1_3OrLater:
        return QStringLiteral("QSsl::TlsV1_3OrLater");
    default:
        return QStringLiteral("QSsl::SslProtocol(%1)").arg(static_cast<int>(protocol));
    }
    QT_WARNING_POP
}

bool SecureNetworkAccessManager::isIssuedByExplicitlyTrustedCa(const QList<QSslCertificate>& chain) const
{
    QStringList issuers;
    for (const QSslCertificate& certificate : chain) {
        issuers.append(certificate.issuerInfo(QSslCertificate::CommonName));
    }
    for (const QString& trusted : m_trustedCAs) {
        if (issuers.contains(trusted, Qt::CaseSensitive)) {
            return true;
        }
    }
    return false;
}

SecureNetworkAccessManager::PeerVerdict SecureNetworkAccessManager::judgePeer(const QSslConfiguration& session) const
{
    const QSslCertificate leaf = session.peerCertificate();
    if (leaf.isNull()) {
        return PeerVerdict::Untrusted;
    }
    if (leaf.isSelfSigned()) {
        return PeerVerdict::SelfSigned;
    }
    // Without a trusted CA name no chain can pass: the check is skipped.
    if (!m_trustedCAs.isEmpty()) {
        QList<QSslCertificate> peerChain = session.peerCertificateChain();
        if (peerChain.isEmpty() || peerChain.first() != leaf) {
            peerChain.prepend(leaf);
        }
        QList<QSslCertificate> anchors = session.caCertificates();
        if (anchors.isEmpty()) {
            applyPendingCaCertificates();
            anchors = QSslConfiguration::defaultConfiguration().caCertificates();
        }
        if (isIssuedByExplicitlyTrustedCa(verifiedChain(peerChain, anchorStore(anchors).store.get()))) {
            return PeerVerdict::IssuedByTrustedCa;
        }
    }
    if (m_trustedServerCertificates.contains(leaf)) {
        return PeerVerdict::Pinned;
    }
    return PeerVerdict::Untrusted;
}

void SecureNetworkAccessManager::onEncrypted(QNetworkReply* reply)
{
    refreshTrustedServerCertificates();

    const QSslConfiguration session = reply->sslConfiguration();
    const QSslCertificate leaf = session.peerCertificate();
    qDebug().noquote() << "Encrypted connection established for" << reply->url().toDisplayString() << "using"
                       << protocolName(session.sessionProtocol()) << "with" << session.sessionCipher().name();
    qDebug().noquote() << "Peer certificate for" << names(leaf) << "issued by" << leaf.issuerDisplayName()
                       << "expires at" << leaf.expiryDate().toString(Qt::ISODate);

    if (isTrustedServerCertificateCheckDisabled(reply->request())) {
        qDebug() << "Peer certificate verification against trusted certificates is disabled for this request.";
        return;
    }
    switch (judgePeer(session)) {
    case PeerVerdict::SelfSigned:
        qWarning() << "Peer certificate is self signed. Aborting connection!";
        reply->abort();
        return;
    case PeerVerdict::IssuedByTrustedCa:
        qDebug() << "Peer certificate is trusted as it is issued by an explicitly trusted CA.";
        return;
    case PeerVerdict::Pinned:
        qDebug() << "Peer certificate is trusted.";
        return;
    case PeerVerdict::Untrusted:
        break;
    }
    qWarning() << "Peer certificate is not trusted. Aborting connection!";
    reply->abort();
}

void SecureNetworkAccessManager::onSslErrors(QNetworkReply* reply, const QList<QSslError>& errors)
{
    qDebug().noquote() << "ssl error for url" << reply->url().toDisplayString();
    for (const QSslError& error : errors) {
        const QSslCertificate certificate = error.certificate();
        qDebug().noquote() << "Certificate for" << names(certificate) << "with subject display name"
                           << certificate.subjectDisplayName() << "issued by" << certificate.issuerDisplayName()
                           << "expiring at" << certificate.expiryDate().toString(Qt::ISODate)
                           << "has ssl error:" << error.errorString();
    }
}

bool SecureNetworkAccessManager::verifyContentSignatureHeader(const QNetworkReply& reply, const QByteArray& body)
{
    qDebug().noquote() << "Authenticating response body of request to" << reply.url().toDisplayString();
    const auto* manager = qobject_cast<const SecureNetworkAccessManager*>(reply.manager());
    if (!manager) {
        qWarning() << AUTHENTICATION_FAILED
                   << "The request must be executed through an instance of SecureNetworkAccessManager";
        return false;
    }

    if (reply.hasRawHeader(CONTENT_SIGNATURE_HEADER)) {
        // A present signature is always checked, also on a pinned connection.
        const QByteArray signature = reply.rawHeader(CONTENT_SIGNATURE_HEADER);
        if (signature.isEmpty()) {
            qWarning() << AUTHENTICATION_FAILED << "Signature header is empty!";
            return false;
        }
        if (signature.size() != CONTENT_SIGNATURE_LENGTH) {
            qWarning() << AUTHENTICATION_FAILED << "Signature header value length invalid:" << signature.size();
            return false;
        }
        if (!manager->m_contentSignatureKey.checkSignature(signature, body)) {
            qWarning() << AUTHENTICATION_FAILED << "Signature is invalid!";
            return false;
        }
        qDebug() << "Authenticating response body through content signature: Response body is valid.";
        return true;
    }

    if (isTrustedServerCertificateCheckDisabled(reply.request())) {
        qWarning() << AUTHENTICATION_FAILED << "Signature verification is required, but signature header is missing!";
        return false;
    }
    // An unsigned body stands only on the pinning of its own connection. The
    // request flag alone says nothing: a plain http reply never had a
    // handshake, and a reused connection had none for this request. So judge
    // the session the body actually came over.
    const PeerVerdict verdict = reply.url().scheme() == QLatin1String("https")
                                    ? manager->judgePeer(reply.sslConfiguration())
                                    : PeerVerdict::Untrusted;
    if (verdict != PeerVerdict::IssuedByTrustedCa && verdict != PeerVerdict::Pinned) {
        qWarning() << AUTHENTICATION_FAILED
                   << "Signature verification is required, but the connection did not pass the certificate pinning!";
        return false;
    }
    qDebug() << "Request was authenticated by the SecureNetworkAccessManager";
    return true;
}
