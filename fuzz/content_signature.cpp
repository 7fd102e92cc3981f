// The check of a signed service body: the "X-Content-Signature-2" value,
// 88 characters of base64, against the body. Input: a mode byte, the header
// value up to a NUL, then the body. In one mode the value is replaced by a
// right signature of the body, made with a key of this run. Only a right
// signature of exactly this body passes.

#include "model/ed25519.h"
#include "support/appfuzz.h"
#include "support/testsupport.h"
#include "web/securenetworkaccessmanager.h"

namespace {

QByteArray seed()
{
    return QByteArray(32, '\x5a');
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzz::initApplication();
    static const ED25519 key(TestSupport::publicKeyBase64(seed()));
    Fuzz::Input input(data, size);
    const uint8_t mode = input.byte();
    QByteArray header = Fuzz::toBytes(input.until('\0'));
    const QByteArray body = Fuzz::toBytes(input.rest());
    const QByteArray right = TestSupport::signBase64(body, seed());
    FUZZ_CHECK(right.size() == SecureNetworkAccessManager::CONTENT_SIGNATURE_LENGTH, "signature length");
    if (mode & 1)
        header = right;
    const bool passes = key.checkSignature(header, body);
    if (mode & 1) {
        FUZZ_CHECK(passes, "a right signature refused");
        FUZZ_CHECK(!key.checkSignature(header, body + QByteArray(1, char(mode))), "a longer body passes");
        if (!body.isEmpty()) {
            QByteArray changed = body;
            changed[0] = char(changed[0] ^ (mode | 1));
            FUZZ_CHECK(!key.checkSignature(header, changed), "a changed body passes");
        }
    } else if (passes) {
        // Base64 may spell a signature more than one way; the bytes must be
        // the right ones.
        FUZZ_CHECK(QByteArray::fromBase64(header) == QByteArray::fromBase64(right), "a wrong signature passes");
    }
    return 0;
}
