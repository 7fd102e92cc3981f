// "trusted-ca-certs.csv" (names of trusted issuers) and the PEM files of
// trusted certificates. Input: the list, a NUL, then PEM text. Every name
// is the first field of a line that is not blank; every certificate read
// writes back to PEM that reads as the same certificate.

#include "support/appfuzz.h"
#include "web/securenetworkaccessmanager.h"

#include <QSslCertificate>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzz::initApplication();
    Fuzz::Input input(data, size);
    const QByteArray csv = Fuzz::toBytes(input.until('\0'));
    const QByteArray pem = Fuzz::toBytes(input.rest());

    const QStringList names = SecureNetworkAccessManager::parseTrustedCAs(csv);
    qsizetype lines = 0;
    for (QByteArray line : csv.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (!line.trimmed().isEmpty())
            ++lines;
    }
    FUZZ_CHECK(names.size() == lines, "names for " + std::to_string(lines) + " lines: " + std::to_string(names.size()));
    for (const QString& name : names)
        FUZZ_CHECK(!name.contains(QLatin1Char('|')) && !name.contains(QLatin1Char('\n')), "name " + name.toStdString());

    const QList<QSslCertificate> certificates = QSslCertificate::fromData(pem, QSsl::Pem);
    FUZZ_CHECK(certificates.size() <= pem.count("-----BEGIN CERTIFICATE-----"), "more certificates than blocks");
    for (const QSslCertificate& certificate : certificates) {
        const QList<QSslCertificate> again = QSslCertificate::fromData(certificate.toPem(), QSsl::Pem);
        FUZZ_CHECK(again.size() == 1 && again[0] == certificate, "a certificate reads back differently");
    }
    return 0;
}
