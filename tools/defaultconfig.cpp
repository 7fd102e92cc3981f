// Builds the configuration that ships with the program: the archive
// ":/config/default.zip" and its version line ":/config/default.txt".
//
// The source directory holds every member in plain form. Two members are
// enciphered here, with the same build keys the program deciphers them
// with: the "pass" values of config5.json (shadowsocks pair, each value on
// its own from the start of the key stream, then base64) and the whole of
// configs-stealth-proxies.csv (stealth-list pair). The archive then gets
// "checksums.sha256" over its members and "checksums.sha256.signature",
// the Ed25519 signature of that list made with the given seed.

#include "buildkeys.h"
#include "config/zip_archive.h"
#include "model/salsa20.h"
#include "model/savefilecommit.h"
#include "model/sodiuminit.h"
#include "tools/zipwriter.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QSaveFile>
#include <QTextStream>

#include <sodium.h>

#include <stdexcept>

namespace {

// A seed file holds 44 characters of base64 and perhaps a line end.
constexpr qint64 MAX_SEED_FILE_SIZE = 256;

const QString CONFIG_JSON = QStringLiteral("config5.json");
const QString STEALTH_LIST = QStringLiteral("configs-stealth-proxies.csv");
const QString CHECKSUMS = QStringLiteral("checksums.sha256");
const QString SIGNATURE = QStringLiteral("checksums.sha256.signature");

// Unwinds to main, which prints the message and returns 1, so nothing after a call to this runs.
// That is also why buildCipher can end in its catch block without returning a value.
[[noreturn]] void fail(const QString& message)
{
    throw std::runtime_error(message.toStdString());
}

QByteArray readFile(const QString& path, qint64 limit)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        fail(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    }
    // Asking for one byte past the limit tells an oversized file from one that just fits, without
    // loading all of it: with a limit of 256, a file of 256 bytes passes, while a longer one
    // yields 257 and fails.
    const QByteArray content = file.read(limit + 1);
    if (content.size() > limit) {
        fail(QStringLiteral("%1 is larger than %2 bytes").arg(path).arg(limit));
    }
    return content;
}

void writeFile(const QString& path, const QByteArray& content)
{
    // QSaveFile collects the data in a temporary file and replaces the target only on commit, so a
    // failed write leaves an earlier output as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !commitWhole(file, content)) {
        fail(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
    }
}

// Turns the constructor's invalid_argument into a message that says which key pair is at fault;
// "what" serves only that text.
Salsa20 buildCipher(const char* nonceBase64, const char* keyBase64, const char* what)
{
    try {
        return Salsa20(QByteArray::fromBase64(nonceBase64), QByteArray::fromBase64(keyBase64));
    } catch (const std::invalid_argument& e) {
        fail(QStringLiteral("the %1 pair: %2").arg(QLatin1String(what), QLatin1String(e.what())));
    }
}

// Walks the JSON tree depth first and returns a changed copy: arrays are rebuilt element by
// element, objects are edited in a local copy, and other values come back as they are. Given {"a":
// [{"pass": "x", "port": 1}]}, only "x" is replaced, however deep it lies.
QJsonValue encipherPasswords(const QJsonValue& value, const Salsa20& cipher)
{
    if (value.isArray()) {
        QJsonArray array;
        for (const QJsonValue& element : value.toArray()) {
            array.append(encipherPasswords(element, cipher));
        }
        return array;
    }
    if (!value.isObject()) {
        return value;
    }
    QJsonObject object = value.toObject();
    for (auto it = object.begin(); it != object.end(); ++it) {
        // A "pass" that is not a string takes the other branch, so a number stays as it is and an
        // object or array under that key is still searched. The base64 step is needed because
        // cipher output is arbitrary bytes, which a JSON string cannot carry.
        if (it.key() == QLatin1String("pass") && it.value().isString()) {
            it.value() = QString::fromLatin1(cipher.crypt(it.value().toString().toUtf8()).toBase64());
        } else {
            it.value() = encipherPasswords(it.value(), cipher);
        }
    }
    return object;
}

// Accepts only an object at the top level: "[]" is valid JSON but is refused here.
QJsonDocument parseJson(const QString& name, const QByteArray& content)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(content, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        fail(QStringLiteral("%1 is not a JSON object: %2").arg(name, error.errorString()));
    }
    return document;
}

// The seed must hold exactly crypto_sign_SEEDBYTES bytes, since libsodium reads that many without
// being told a length; run checks this first. Both results are base64 text: the signature is
// returned, and the public key goes through the pointer, which must not be null.
QByteArray sign(const QByteArray& data, const QByteArray& seed, QByteArray* publicKey)
{
    unsigned char pk[crypto_sign_PUBLICKEYBYTES];
    unsigned char sk[crypto_sign_SECRETKEYBYTES];
    crypto_sign_seed_keypair(pk, sk, reinterpret_cast<const unsigned char*>(seed.constData()));
    unsigned char signature[crypto_sign_BYTES];
    crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char*>(data.constData()),
                         static_cast<unsigned long long>(data.size()), sk);
    // Wipes the expanded secret key from the stack once the signature exists; sodium_memzero is
    // used because a plain memset of a dying buffer may be optimised away.
    sodium_memzero(sk, sizeof sk);
    *publicKey = QByteArray(reinterpret_cast<const char*>(pk), sizeof pk).toBase64();
    return QByteArray(reinterpret_cast<const char*>(signature), sizeof signature).toBase64();
}

// Gathers and transforms all members in memory, then signs, packs and finally writes. The output
// directory is not touched until the archive is complete, so an error in any earlier step leaves
// previous outputs alone.
int run(const QCoreApplication& app)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Builds the shipped default configuration."));
    parser.addHelpOption();
    const QCommandLineOption sourceOption(QStringLiteral("source"), QStringLiteral("Directory of the plain members."), QStringLiteral("dir"));
    const QCommandLineOption seedOption(QStringLiteral("seed"), QStringLiteral("File with the base64 Ed25519 seed that signs."), QStringLiteral("file"));
    const QCommandLineOption versionOption(QStringLiteral("config-version"), QStringLiteral("Version number of the line."), QStringLiteral("n"));
    const QCommandLineOption urlOption(QStringLiteral("url"), QStringLiteral("Address of the archive named by the line."), QStringLiteral("url"));
    const QCommandLineOption outputOption(QStringLiteral("output"), QStringLiteral("Directory for default.zip and default.txt."), QStringLiteral("dir"));
    const QCommandLineOption matchOption(QStringLiteral("require-key-match"), QStringLiteral("Fail unless the seed belongs to the compiled-in public key."));
    parser.addOptions({ sourceOption, seedOption, versionOption, urlOption, outputOption, matchOption });
    parser.process(app);
    // The list leaves out matchOption, the one option that is a mere switch and may be absent.
    for (const QCommandLineOption& option : { sourceOption, seedOption, versionOption, urlOption, outputOption }) {
        if (!parser.isSet(option)) {
            fail(QStringLiteral("--%1 is required").arg(option.names().constFirst()));
        }
    }
    bool versionOk = false;
    const int version = parser.value(versionOption).toInt(&versionOk);
    if (!versionOk) {
        fail(QStringLiteral("--config-version must be a whole number"));
    }

    // Has to come before sign, which calls libsodium directly.
    if (!ensureSodiumInitialised()) {
        fail(QStringLiteral("libsodium cannot be initialised"));
    }
    const QByteArray seed =
        QByteArray::fromBase64(readFile(parser.value(seedOption), MAX_SEED_FILE_SIZE).trimmed());
    // fromBase64 by default skips characters outside the alphabet instead of failing, so damaged
    // text shows up only as a wrong length here.
    if (seed.size() != crypto_sign_SEEDBYTES) {
        fail(QStringLiteral("the seed file must hold the base64 text of a 32-byte Ed25519 seed"));
    }

    const QDir source(parser.value(sourceOption));
    QMap<QString, QByteArray> members;
    // Lists plain files of this one directory; subdirectories and hidden files are not picked up.
    // The QMap keeps members sorted by name, which fixes their order in both the checksum list and
    // the archive.
    for (const QString& name : source.entryList(QDir::Files, QDir::Name)) {
        if (name == CHECKSUMS || name == SIGNATURE) {
            fail(QStringLiteral("%1 is made by this tool and must not be a source member").arg(name));
        }
        members.insert(name, readFile(source.absoluteFilePath(name), zip_archive::MAX_MEMBER_SIZE));
    }
    for (const QString& required : { CONFIG_JSON, STEALTH_LIST }) {
        if (!members.contains(required)) {
            fail(QStringLiteral("%1 is missing in %2").arg(required, source.path()));
        }
    }

    // The parsed result is dropped: this pass only makes the build fail on a broken JSON member.
    // The suffix test is case-sensitive, so "x.JSON" would not be checked.
    for (auto it = members.begin(); it != members.end(); ++it) {
        if (it.key().endsWith(QLatin1String(".json"))) {
            parseJson(it.key(), it.value());
        }
    }
    const Salsa20 shadowsocks = buildCipher(HALVOREN_SHADOWSOCKS_NONCE_B64, HALVOREN_SHADOWSOCKS_KEY_B64, "shadowsocks");
    const QJsonDocument config(
        encipherPasswords(parseJson(CONFIG_JSON, members.value(CONFIG_JSON)).object(), shadowsocks).toObject());
    // The member is written anew from the parsed tree, so key order and spacing may differ from
    // the source file even where no password changed.
    members[CONFIG_JSON] = config.toJson(QJsonDocument::Indented);

    const Salsa20 stealth = buildCipher(HALVOREN_STEALTH_NONCE_B64, HALVOREN_STEALTH_KEY_B64, "stealth-list");
    // Stored as raw cipher bytes, without the base64 step that the JSON passwords need.
    members[STEALTH_LIST] = stealth.crypt(members.value(STEALTH_LIST));

    // Must follow both replacements above, because the sums have to match the enciphered bytes
    // that enter the archive. Each line has 64 hex digits, two spaces, the name and a newline, the
    // layout sha256sum uses.
    QByteArray checksums;
    for (auto it = members.cbegin(); it != members.cend(); ++it) {
        checksums += QCryptographicHash::hash(it.value(), QCryptographicHash::Sha256).toHex() + "  "
            + it.key().toUtf8() + '\n';
    }
    QByteArray publicKey;
    // The signature covers the list byte for byte, including its last newline. The newline added
    // here belongs to the signature file and is not signed.
    const QByteArray signature = sign(checksums, seed, &publicKey) + '\n';
    // Compares the base64 texts. A mismatch stops the build only with --require-key-match;
    // otherwise it is just a warning, so a build with another seed can still finish.
    if (publicKey != QByteArray(HALVOREN_SIGNING_PUBLIC_KEY_B64)) {
        if (parser.isSet(matchOption)) {
            fail(QStringLiteral("the signing seed does not belong to the compiled-in signing key"));
        }
        QTextStream(stderr) << "warning: the shipped configuration is signed with a key other than the "
                               "compiled-in signing key and will not verify\n";
    }

    // The reader's limits, checked here so the build fails rather than ship
    // an archive the program refuses.
    if (members.size() + 2 > zip_archive::MAX_ENTRIES) {
        // The two added to the count are the checksum list and its signature, which are not in
        // members.
        fail(QStringLiteral("too many members"));
    }
    ZipWriter zip;
    zip.add(CHECKSUMS.toUtf8(), checksums);
    zip.add(SIGNATURE.toUtf8(), signature);
    for (auto it = members.cbegin(); it != members.cend(); ++it) {
        const QByteArray name = it.key().toUtf8();
        // Sizes are tested again because enciphering can enlarge config5.json past the limit
        // readFile applied: a 10-byte password becomes 16 characters of base64. The name is
        // measured in UTF-8 bytes, not characters.
        if (name.size() > zip_archive::MAX_NAME_LENGTH || it.value().size() > zip_archive::MAX_MEMBER_SIZE) {
            fail(QStringLiteral("%1: names are limited to %2 bytes and members to %3 bytes")
                     .arg(it.key())
                     .arg(zip_archive::MAX_NAME_LENGTH)
                     .arg(zip_archive::MAX_MEMBER_SIZE));
        }
        zip.add(name, it.value());
    }
    const QByteArray archive = zip.archive();
    const QByteArray md5 = QCryptographicHash::hash(archive, QCryptographicHash::Md5).toHex();

    const QDir output(parser.value(outputOption));
    if (!QDir().mkpath(output.path())) {
        fail(QStringLiteral("cannot create %1").arg(output.path()));
    }
    writeFile(output.absoluteFilePath(QStringLiteral("default.zip")), archive);
    // The line reads version*md5*url, with the MD5 taken over the finished archive. It is written
    // second, so if writing the archive fails, the old line stays.
    writeFile(output.absoluteFilePath(QStringLiteral("default.txt")),
              QByteArray::number(version) + '*' + md5 + '*' + parser.value(urlOption).toUtf8() + '\n');
    return 0;
}

} // namespace

// Errors from fail and from ZipWriter both end here, as each derives from std::exception.
int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    try {
        return run(app);
    } catch (const std::exception& e) {
        QTextStream(stderr) << "halvoren-defaultconfig: " << e.what() << '\n';
        return 1;
    }
}
