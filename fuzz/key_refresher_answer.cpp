// The key service's answer for a dedicated IP: a key is taken only from a
// JSON object whose "ip" is the one asked for, and it is exactly the
// non-empty text of "wireguard-privatekey"; a refusal always says why. An
// answer the service writes reads back with its key.

#include "engines/wireguard/wireguardkeyrefresherapi.h"
#include "support/appfuzz.h"

#include <QJsonDocument>
#include <QJsonObject>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzz::initApplication();
    Fuzz::Input input(data, size);
    const QString ip = QString::fromUtf8(Fuzz::toBytes(input.until('\n')));
    const QByteArray body = Fuzz::toBytes(input.rest());

    const WireGuardKeyRefresherApi::Answer answer = WireGuardKeyRefresherApi::readAnswer(body, ip);
    FUZZ_CHECK(answer.key.isEmpty() != answer.error.isEmpty(), "a key or a reason");
    const QJsonObject object = QJsonDocument::fromJson(body).object();
    if (!answer.key.isEmpty()) {
        FUZZ_CHECK(object.value(QStringLiteral("ip")).toString() == ip, "the ip asked for");
        FUZZ_CHECK(object.value(QStringLiteral("wireguard-privatekey")) == QJsonValue(answer.key), "the key");
    }

    // The answer as the service writes it, the body's text as the key.
    const QString key = QString::fromUtf8(body);
    const QByteArray written =
        QJsonDocument(QJsonObject{{QStringLiteral("ip"), ip}, {QStringLiteral("wireguard-privatekey"), key}})
            .toJson(QJsonDocument::Compact);
    const WireGuardKeyRefresherApi::Answer back = WireGuardKeyRefresherApi::readAnswer(written, ip);
    FUZZ_CHECK(back.key == key && back.error.isEmpty() == !key.isEmpty(), "the written answer");
    return 0;
}
