// The signed checksum list of an installed configuration. Input: a mode
// byte, then the list. The list is signed with a key of this run (or, in
// one mode, wrongly). A wrongly signed list trusts nothing; a rightly
// signed one trusts what its lines say, the last line of a name winning, and
// hands out a file only with the content its line names.

#include "config/signedchecksums.h"
#include "support/appfuzz.h"
#include "support/testsupport.h"

#include <QCryptographicHash>
#include <QFile>

namespace {

QByteArray seed()
{
    static const QByteArray bytes = [] {
        QByteArray s(32, '\0');
        for (int i = 0; i < 32; ++i)
            s[i] = char(i * 7 + 3);
        return s;
    }();
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzz::initApplication();
    static const QByteArray publicKey = TestSupport::publicKeyBase64(seed());
    Fuzz::Input input(data, size);
    const uint8_t mode = input.byte();
    QByteArray list = Fuzz::toBytes(input.rest());

    const QByteArray known("known content\n");
    const QString knownName = QStringLiteral("known.txt");
    if (mode & 2) {
        if (!list.isEmpty() && !list.endsWith('\n'))
            list.append('\n');
        list += QCryptographicHash::hash(known, QCryptographicHash::Sha256).toHex() + "  " + knownName.toUtf8() + "\n";
    }
    const bool rightlySigned = !(mode & 1);
    const QDir dir = Fuzz::freshDirectory(QStringLiteral("signed"));
    Fuzz::writeFile(dir.filePath(SignedChecksums::CHECKSUMS_FILE), list);
    Fuzz::writeFile(dir.filePath(SignedChecksums::SIGNATURE_FILE),
                    TestSupport::signBase64(rightlySigned ? list : list + "x", seed()));
    Fuzz::writeFile(dir.filePath(knownName), known);

    const SignedChecksums checksums(dir, publicKey);
    if (!rightlySigned || list.size() > SignedChecksums::CHECKSUMS_LIMIT) {
        FUZZ_CHECK(checksums.isEmpty(), "a list trusted without its signature");
        FUZZ_CHECK(checksums.loadVerified(knownName, 1024).isEmpty(), "a file handed out unsigned");
        return 0;
    }
    if (mode & 2) {
        FUZZ_CHECK(checksums.verifyChecksum(knownName, known), "the last line of a name does not hold");
        FUZZ_CHECK(checksums.loadVerified(knownName, 1024) == known, "a listed file not handed out");
        FUZZ_CHECK(!checksums.verifyChecksum(knownName, known + "x"), "changed content trusted");
    }
    FUZZ_CHECK(checksums.loadVerified(QStringLiteral("unlisted.txt"), 1024).isEmpty(), "an unlisted file handed out");
    return 0;
}
