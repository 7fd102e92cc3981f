// The classes of the helper tool on their own: hashing, the caller proof with
// a fixed clock, the path tests, the argument checks, the openvpn
// configuration check, route arguments, the readers of the command line and
// the ICMP reply decoding.

#include "support/testsupport.h"

#include "buildkeys.h"
#include "helper-tool/argumentcheck.h"
#include "helper-tool/callerfiles.h"
#include "helper-tool/commandfactory.h"
#include "helper-tool/enginepeercommand.h"
#include "helper-tool/exceptions.h"
#include "helper-tool/loopbacklisteners.h"
#include "helper-tool/macosxlatencycheckimpl.h"
#include "helper-tool/openvpnconfigcheck.h"
#include "helper-tool/pfrulescheck.h"
#include "helper-tool/prepareroutearguments.h"
#include "helper-tool/reportcommands.h"
#include "helper-tool/securitycheck.h"
#include "helper-tool/sha256.h"
#include "helper-tool/systemprograms.h"
#include "helper-tool/unnamedcopy.h"
#include "helper-tool/wireguardcommands.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QScopedPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <map>
#include <netinet/in.h>
#include <new>
#include <set>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// The clock of the caller proof in milliseconds, handed to the check as an argument. With a fixed
// value the rows can stand exactly on the edge of the 30000 ms window, however slowly the test
// runs.
constexpr qint64 Now = 1700000000000;

// Hashes the stamp's text followed by the raw bytes of the secret, and gives the digest as 64
// lower-case hex digits. It takes text and not a number so that rows can hash a stamp in a
// spelling of their own, such as one with leading zeros.
QByteArray proofDigest(const QByteArray& stampText)
{
    return QCryptographicHash::hash(stampText + QByteArray::fromHex(HALVOREN_CALLER_SECRET_HEX),
                                    QCryptographicHash::Sha256)
        .toHex();
}

// Everything a function writes to standard output or error while it runs.
QByteArray captured(int stream, const std::function<void()>& work)
{
    // Text that was buffered before the switch would otherwise be flushed into the pipe later and
    // be taken for output of the work.
    fflush(stdout);
    fflush(stderr);
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return "<no pipe>";
    const int saved = dup(stream);
    // From here the stream is a second name for the pipe's write end. The first name is closed at
    // once, so that putting the saved stream back closes the last one and the read loop meets the
    // end of the data.
    dup2(pipeFds[1], stream);
    close(pipeFds[1]);
    // The pipe is read only after the work has returned, so the work may write no more than a pipe
    // holds. Beyond that it would block here with no reader.
    work();
    // Flushed again while the stream still leads into the pipe. After the switch back the rest of
    // the text would go to the real output and be absent from the result.
    fflush(stdout);
    fflush(stderr);
    dup2(saved, stream);
    close(saved);
    QByteArray text;
    char buffer[512];
    ssize_t got;
    while ((got = read(pipeFds[0], buffer, sizeof buffer)) > 0)
        text.append(buffer, got);
    close(pipeFds[0]);
    return text;
}

// An IPv4 datagram holding an ICMP message: 20-byte header with the TTL,
// then type, code, checksum, identifier, sequence and the time-stamp.
QByteArray datagram(quint8 type, quint16 identifier, quint16 sequence, quint64 stamp, quint8 ttl)
{
    QByteArray packet(20 + sizeof(ICMPHeader), '\0');
    // The high half of 0x45 is the IP version 4, the low half the header length in words of four
    // bytes: 5 times 4 is 20, where the ICMP message starts. Byte 8 holds the TTL. The other
    // header bytes stay zero.
    packet[0] = char(0x45);
    packet[8] = char(ttl);
    ICMPHeader header = {};
    header.type = type;
    header.identifier = identifier;
    header.sequence = sequence;
    header.timestamp = stamp;
    std::memcpy(packet.data() + 20, &header, sizeof header);
    return packet;
}

CommandFactory factoryOf(const QStringList& arguments, std::vector<QByteArray>& storage,
                         std::vector<char*>& argv)
{
    // The caller owns both lists because the factory is given pointers into them. They have to be
    // declared before the factory and stay unchanged while it is read.
    storage.clear();
    argv.clear();
    // These two fill the places of the program name and the command word, so the first reader
    // called on the factory gets the first of the given arguments.
    storage.push_back("Kalvix");
    storage.push_back("Word");
    for (const QString& argument : arguments)
        storage.push_back(argument.toUtf8());
    // The pointers are taken once the list is complete. The non-const data() gives a buffer that
    // belongs to this item alone, is writable and ends with a zero, as an argv entry must.
    for (QByteArray& item : storage)
        argv.push_back(item.data());
    return CommandFactory(int(argv.size()), argv.data());
}

} // namespace

// Calls the helper tool's classes directly in the test process, without starting the tool. Most
// tests come in pairs: the method ending in _data fills a table, and its partner runs once for
// each row, so a new case is usually one new row. The class keeps no fields, and each test makes
// its own files, sockets and argument lists. Expected results are the tool's own codes and
// messages, compared exactly, so a changed wording or number shows up here. Output that a class
// prints is taken with captured(), which redirects the stream of the whole process for that time.
class TestKalvixUnits : public QObject
{
    Q_OBJECT

private slots:
    void rootOwnershipThroughout()
    {
        if (::geteuid() != 0) {
            QSKIP("Needs root: the files must be owned by root");
        }
        QTemporaryDir base;
        QVERIFY(base.isValid());
        const QByteArray dir = QFile::encodeName(base.path());
        const QByteArray file = dir + "/engine";
        QFile(QString::fromLocal8Bit(file)).open(QIODevice::WriteOnly);
        // The mode of a new file depends on the umask, and QTemporaryDir makes its directory 0700.
        // Both are set outright so that the test starts from a known state that passes.
        QCOMPARE(::chmod(file.constData(), 0755), 0);
        QCOMPARE(::chmod(dir.constData(), 0755), 0);
        QVERIFY(SecurityCheck::ownedByRootThroughout(file.toStdString()));

        // 0775 differs from 0755 by the group's write bit alone, and that is enough to refuse the
        // file.
        QCOMPARE(::chmod(file.constData(), 0775), 0);
        QVERIFY(!SecurityCheck::ownedByRootThroughout(file.toStdString()));
        QCOMPARE(::chmod(file.constData(), 01777), 0); // sticky does not excuse the file
        QVERIFY(!SecurityCheck::ownedByRootThroughout(file.toStdString()));
        QCOMPARE(::chmod(file.constData(), 0755), 0);

        // A directory writable by all passes only with its sticky bit.
        QCOMPARE(::chmod(dir.constData(), 0777), 0);
        QVERIFY(!SecurityCheck::ownedByRootThroughout(file.toStdString()));
        QCOMPARE(::chmod(dir.constData(), 01777), 0);
        QVERIFY(SecurityCheck::ownedByRootThroughout(file.toStdString()));

        // Not owned by root anywhere on the way.
        QCOMPARE(::chmod(dir.constData(), 0755), 0);
        // The modes are back at 0755, so the owner is the one thing left that can make the check
        // fail.
        QCOMPARE(::chown(file.constData(), 65534, 65534), 0);
        QVERIFY(!SecurityCheck::ownedByRootThroughout(file.toStdString()));

        // The system programs under a root prefix are held to the same test;
        // without one they are the system's own.
        QCOMPARE(::chown(file.constData(), 0, 0), 0);
        QVERIFY(SystemPrograms::trusted(file.toStdString(), base.path().toStdString()));
        QCOMPARE(::chmod(file.constData(), 0775), 0);
        QVERIFY(!SystemPrograms::trusted(file.toStdString(), base.path().toStdString()));
        // The same file, still 0775, was refused a line earlier. The empty prefix alone turns the
        // answer round.
        QVERIFY(SystemPrograms::trusted(file.toStdString(), std::string()));
    }

    // A copy is a file without a name, open across an exec, read through
    // /dev/fd/N; nothing can change it once made.
    void unnamedCopy()
    {
        // The length is given because the text holds a zero byte. The 17 bytes are nine for the
        // first line, the zero, six for "binary" and the literal's own closing zero, so a copy
        // made as a C string would come out short.
        const std::string bytes = std::string("line one\n\0binary", 17);
        UnnamedCopy copy;
        QVERIFY(UnnamedCopy::make(bytes, copy));
        QCOMPARE(copy.path(), "/dev/fd/" + std::to_string(copy.descriptor()));
        // With the close-on-exec flag clear the descriptor survives an exec, and the started
        // program can open the /dev/fd path it was given.
        QCOMPARE(::fcntl(copy.descriptor(), F_GETFD) & FD_CLOEXEC, 0);
        QFile reader(QString::fromStdString(copy.path()));
        QVERIFY(reader.open(QIODevice::ReadOnly));
        QCOMPARE(reader.readAll().toStdString(), bytes);
        // Both attempts go through the very descriptor that is handed over, and both must fail, so
        // a program that holds it can neither add to the copy nor empty it.
        QCOMPARE(::write(copy.descriptor(), "x", 1), ssize_t(-1));
        QCOMPARE(::ftruncate(copy.descriptor(), 0), -1);
        struct stat info = {};
        QCOMPARE(::fstat(copy.descriptor(), &info), 0);
        // The mask cuts the file type out of st_mode and leaves the permission bits: reading for
        // the owner and nothing else.
        QCOMPARE(int(info.st_mode & 07777), 0400);
        QCOMPARE(int(info.st_size), int(bytes.size()));

        const int descriptor = copy.descriptor();
        UnnamedCopy moved = std::move(copy);
        // A moved-from copy no longer counts itself the owner. If both objects did, the descriptor
        // would be closed twice, the second time perhaps as somebody else's file.
        QVERIFY(!copy.isValid());
        QCOMPARE(moved.descriptor(), descriptor);
        // Assigning an empty copy has to close the descriptor held so far. fcntl on a closed
        // number gives -1, which shows that it did not leak.
        moved = UnnamedCopy();
        QCOMPARE(::fcntl(descriptor, F_GETFD), -1); // closed with its owner
    }

    // A caller's file: a regular file read whole within its limit, never
    // through a symbolic link at its end, never blocking on a pipe.
    void callerFileRead()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath("file");
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write("0123456789");
        out.close();
        std::string content;
        // The limit counts as allowed: ten bytes pass with a limit of 10 and fail with 9. The
        // reason for a failure is left in errno, so it has to be looked at before another call can
        // change it.
        QVERIFY(CallerFiles::read(file.toStdString(), 10, content));
        QCOMPARE(content, std::string("0123456789"));
        QVERIFY(!CallerFiles::read(file.toStdString(), 9, content));
        QCOMPARE(errno, EFBIG);

        QVERIFY(QFile::link(file, dir.filePath("link")));
        // The limit of 100 is well above the file's ten bytes here and below, so size cannot be
        // the reason for these refusals.
        QVERIFY(!CallerFiles::read(dir.filePath("link").toStdString(), 100, content));
        QCOMPARE(errno, ELOOP);
        // A link above the last component is followed: the caller's own rights
        // decide what it reaches.
        QVERIFY(QFile::link(dir.path(), dir.filePath("dirlink")));
        QVERIFY(CallerFiles::read(dir.filePath("dirlink/file").toStdString(), 100, content));

        QCOMPARE(::mkfifo(QFile::encodeName(dir.filePath("fifo")).constData(), 0600), 0);
        // The pipe has no writer, so an ordinary blocking open for reading would wait for ever.
        // That EINVAL comes back at all shows that the open does not wait and the file type is
        // checked afterwards. The directory gets the same answer.
        QVERIFY(!CallerFiles::read(dir.filePath("fifo").toStdString(), 100, content));
        QCOMPARE(errno, EINVAL);
        QVERIFY(!CallerFiles::read(dir.path().toStdString(), 100, content));
        QCOMPARE(errno, EINVAL);
        QVERIFY(!CallerFiles::read(dir.filePath("none").toStdString(), 100, content));
        QCOMPARE(errno, ENOENT);
    }

    void sha256Vectors_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("digest");
        // The inputs differ in how they fill the 64-byte blocks. An empty input is padding alone.
        // The 56 bytes of "two blocks" leave no room for the nine bytes that padding needs at
        // least, so a second block follows. A million bytes are exactly 15625 blocks, and the
        // padding gets one of its own.
        QTest::newRow("empty") << QByteArray()
                               << QByteArray("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
        QTest::newRow("abc") << QByteArray("abc")
                             << QByteArray("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
        QTest::newRow("two blocks") << QByteArray("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq")
                                    << QByteArray("248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
        QTest::newRow("million a") << QByteArray(1000000, 'a')
                                   << QByteArray("cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
    }

    void sha256Vectors()
    {
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, digest);
        const std::vector<unsigned char> bytes(input.begin(), input.end());
        QCOMPARE(QByteArray::fromStdString(sha256(bytes)), digest);

        // Streamed in uneven chunks it is the same.
        SHA256 hash;
        for (qsizetype at = 0; at < input.size();) {
            // The chunk sizes start 1, 2, 4, 8, 16, 32, 64, 31, since position 127 leaves 30 when
            // divided by 97. The chunk of 64 begins at position 63 and so crosses a block edge,
            // where buffering goes wrong most easily. qMin cuts the last chunk to what is left.
            const qsizetype chunk = qMin<qsizetype>(at % 97 + 1, input.size() - at);
            hash.update(reinterpret_cast<const unsigned char*>(input.constData() + at), size_t(chunk));
            at += chunk;
        }
        unsigned char out[SHA256::DigestSize];
        hash.final(out);
        QCOMPARE(QByteArray(reinterpret_cast<char*>(out), sizeof out).toHex(), digest);
    }

    // The hash of the caller proof sees the secret: what it buffered of its
    // input is gone once it is destroyed.
    void sha256WipesItsInput()
    {
        // The object is built in a buffer that outlives it, so its bytes can still be looked at
        // after the destructor has run. alignas is needed because a plain byte array promises no
        // alignment for the class.
        alignas(SHA256) unsigned char storage[sizeof(SHA256)];
        auto* hash = new (storage) SHA256;
        const QByteArray secret(40, char(0xA5)); // less than a block: it stays buffered
        hash->update(reinterpret_cast<const unsigned char*>(secret.constData()), size_t(secret.size()));
        // First it is shown that the secret can be found in the object. Without this the search
        // after destruction would also succeed for a class that keeps its input elsewhere.
        QVERIFY(QByteArray(reinterpret_cast<const char*>(storage), sizeof storage).contains(secret));
        hash->~SHA256();
        // Eight bytes are searched for and not the whole forty, so that a wipe which leaves part
        // of the secret behind is noticed too.
        QVERIFY(!QByteArray(reinterpret_cast<const char*>(storage), sizeof storage).contains(secret.left(8)));
    }

    void challenge_data()
    {
        // The first line is the stamp, the second the digest. The codes are 0 for accepted, 14 for
        // a stamp without a number, 15 for a number beyond 64 bits, 301 for a time outside the
        // window and 302 for a wrong digest.
        QTest::addColumn<QByteArray>("line1");
        QTest::addColumn<QByteArray>("line2");
        QTest::addColumn<int>("code");
        const QByteArray now = QByteArray::number(Now);
        const auto stamp = [](qint64 offset) { return QByteArray::number(Now + offset); };

        QTest::newRow("fresh") << now << proofDigest(now) << 0;
        // The window is closed at both ends. A stamp 30000 ms away from the clock passes and one
        // at 30001 does not, in the past as in the future. Each of these rows carries the right
        // digest, so the time alone decides.
        QTest::newRow("30000 ms old") << stamp(-30000) << proofDigest(stamp(-30000)) << 0;
        QTest::newRow("30001 ms old") << stamp(-30001) << proofDigest(stamp(-30001)) << 301;
        QTest::newRow("30000 ms ahead") << stamp(30000) << proofDigest(stamp(30000)) << 0;
        QTest::newRow("30001 ms ahead") << stamp(30001) << proofDigest(stamp(30001)) << 301;
        QTest::newRow("empty input") << QByteArray() << QByteArray() << 14;
        // The digest given here would be right for the current time, so code 14 can come from the
        // first line alone.
        QTest::newRow("letters") << QByteArray("abc") << proofDigest(now) << 14;
        QTest::newRow("sign alone") << QByteArray("-") << proofDigest(now) << 14;
        QTest::newRow("twenty digits") << QByteArray("12345678901234567890") << QByteArray() << 15;
        // This is 2 to the power of 63, one more than the largest signed 64-bit number. The second
        // line is empty, so the range must be judged before the digest is compared.
        QTest::newRow("above the range") << QByteArray("9223372036854775808") << QByteArray() << 15;
        // Ends of the 64-bit range must not wrap around into the window.
        QTest::newRow("lowest value") << QByteArray("-9223372036854775808")
                                      << proofDigest("-9223372036854775808") << 301;
        QTest::newRow("highest value") << QByteArray("9223372036854775807")
                                       << proofDigest("9223372036854775807") << 301;
        // The digest is made over the number that was read, written out again, and not over the
        // text as it arrived. So "000" before the stamp does no harm with the digest of the plain
        // number, and the digest of the longer text is wrong.
        QTest::newRow("leading zeros, digest of the number") << "000" + now << proofDigest(now) << 0;
        QTest::newRow("leading zeros, digest of the text") << "000" + now << proofDigest("000" + now) << 302;
        // The stamp is read as the C library reads numbers: blanks and a plus sign before it are
        // skipped, and reading stops at the first letter.
        QTest::newRow("trailing letters ignored") << now + "abc" << proofDigest(now) << 0;
        QTest::newRow("space and plus") << " +" + now << proofDigest(now) << 0;
        // The digest gets no such leniency. Another letter case, a carriage return or a blank at
        // the end each make it wrong, so whoever reads the lines has to hand the second one over
        // exactly.
        QTest::newRow("upper-case digest") << now << proofDigest(now).toUpper() << 302;
        QTest::newRow("carriage return") << now << proofDigest(now) + "\r" << 302;
        QTest::newRow("trailing space") << now << proofDigest(now) + " " << 302;
        QTest::newRow("other stamp's digest") << now << proofDigest(stamp(1)) << 302;
    }

    void challenge()
    {
        QFETCH(QByteArray, line1);
        QFETCH(QByteArray, line2);
        QFETCH(int, code);
        // Both lines and the clock are arguments, so the test needs neither standard input nor the
        // system time.
        QCOMPARE(SecurityCheck().challengeResult(line1.toStdString(), line2.toStdString(), Now), code);
    }

    void callerPaths_data()
    {
        // Two questions about one pair of paths. 401 means that the tool's own path lacks the
        // expected ending, 402 that the parent's path ends in no known program, and 403 that the
        // parent is a known program but from another bundle.
        QTest::addColumn<QString>("myPath");
        QTest::addColumn<QString>("parentPath");
        QTest::addColumn<int>("ownCode");
        QTest::addColumn<int>("parentCode");
        const QString tool = "/Applications/X.app/Contents/Helpers/Kalvix";
        QTest::newRow("application") << tool << "/Applications/X.app/Contents/MacOS/Brellwick" << 0 << 0;
        // A second program of the bundle is accepted as parent as well as the application itself.
        QTest::newRow("sibling") << tool << "/Applications/X.app/Contents/MacOS/Farrowen" << 0 << 0;
        QTest::newRow("other bundle") << tool << "/Applications/Y.app/Contents/MacOS/Brellwick" << 0 << 403;
        QTest::newRow("login") << tool << "/usr/bin/login" << 0 << 402;
        // Cut by the suffix it ends with: the length of the longer suffix
        // would let a bundle one letter longer pass as this one.
        QTest::newRow("bundle one letter longer") << tool << "/Applications/X.appQ/Contents/MacOS/Farrowen" << 0 << 403;
        // The parent ends like the application and so gets past 402. Its bundle still cannot
        // match, because the tool in /tmp lies in none, hence 403.
        QTest::newRow("copy in tmp") << "/tmp/Kalvix" << "/Applications/X.app/Contents/MacOS/Brellwick" << 401 << 403;
        // The compared ending has to include the slash before the name. Without it "NotKalvix"
        // would pass as "Kalvix".
        QTest::newRow("tool named alike") << "/Applications/X.app/Contents/Helpers/NotKalvix"
                                          << "/Applications/X.app/Contents/MacOS/Brellwick" << 401 << 403;
    }

    void callerPaths()
    {
        QFETCH(QString, myPath);
        QFETCH(QString, parentPath);
        QFETCH(int, ownCode);
        QFETCH(int, parentCode);
        const SecurityCheck check;
        // The results are asked for separately, so a row can state what the parent check says even
        // where the tool's own path has already failed.
        QCOMPARE(check.ownPathResult(myPath.toStdString()), ownCode);
        QCOMPARE(check.parentPathResult(myPath.toStdString(), parentPath.toStdString()), parentCode);
    }

    void programPaths_data()
    {
        // Each path meets three checks: anywhere below Helpers (404 if not), anywhere below
        // Resources/app/bin (405 if not), and the single program that the OpenVPN command may
        // start (404 if it is another).
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("helpersCode");
        QTest::addColumn<int>("scriptCode");
        QTest::addColumn<int>("openvpnCode"); // the OpenVPN command's own program
        QTest::newRow("engine") << "/Applications/X.app/Contents/Helpers/openvpn" << 0 << 405 << 0;
        QTest::newRow("another program") << "/Applications/X.app/Contents/Helpers/stunnel_5_57" << 0 << 405 << 404;
        QTest::newRow("the tool") << "/Applications/X.app/Contents/Helpers/Kalvix" << 0 << 405 << 404;
        QTest::newRow("longer name") << "/Applications/X.app/Contents/Helpers/openvpn-engine" << 0 << 405 << 404;
        // A deeper folder is fine for the general check, while the program's own check wants the
        // file directly in Helpers.
        QTest::newRow("a level below") << "/Applications/X.app/Contents/Helpers/x/openvpn" << 0 << 405 << 404;
        // "HelpersX" begins with the same letters as "Helpers", so the comparison has to include
        // the slash after the folder.
        QTest::newRow("neighbouring folder") << "/Applications/X.app/Contents/HelpersX/openvpn" << 404 << 405 << 404;
        // The text begins with the right folder, yet the path leads to /bin/sh. Comparing the
        // beginning is not enough, and a component ".." is refused.
        QTest::newRow("climbing out") << "/Applications/X.app/Contents/Helpers/../../../../bin/sh" << 404 << 405 << 404;
        QTest::newRow("relative") << "openvpn" << 404 << 405 << 404;
        QTest::newRow("script") << "/Applications/X.app/Contents/Resources/app/bin/vpnc-script" << 404 << 0 << 404;
        QTest::newRow("script climbing out") << "/Applications/X.app/Contents/Resources/app/bin/../../../x" << 404 << 405 << 404;
        // Two dots at the start of a name are no step upward. The check has to look at whole
        // components, or it would refuse this file.
        QTest::newRow("dots in a name") << "/Applications/X.app/Contents/Helpers/..wg" << 0 << 405 << 404;
    }

    void programPaths()
    {
        QFETCH(QString, path);
        QFETCH(int, helpersCode);
        QFETCH(int, scriptCode);
        QFETCH(int, openvpnCode);
        const SecurityCheck check;
        const std::string tool = "/Applications/X.app/Contents/Helpers/Kalvix";
        QCOMPARE(check.helpersPathResult(tool, path.toStdString()), helpersCode);
        QCOMPARE(check.resourcesAppBinPathResult(tool, path.toStdString()), scriptCode);
        QCOMPARE(check.helperProgramResult(tool, path.toStdString(), "openvpn"), openvpnCode);
    }

    // The listeners that a connection to 127.0.0.1 on the port reaches, with
    // their users. A row: "address state uid" (0A listening, 01
    // established), on port 7500 unless a fourth field names another.
    void loopbackListeners_data()
    {
        // The first two columns stand for the kernel's IPv4 and IPv6 tables, the third for the
        // users expected, one for each listener that counts.
        QTest::addColumn<QStringList>("tcp");
        QTest::addColumn<QStringList>("tcp6");
        QTest::addColumn<QList<uint>>("owners");
        QTest::newRow("loopback") << QStringList{"127.0.0.1 0A 1000"} << QStringList{} << QList<uint>{1000};
        QTest::newRow("wildcard") << QStringList{"0.0.0.0 0A 1001"} << QStringList{} << QList<uint>{1001};
        QTest::newRow("not listening") << QStringList{"127.0.0.1 01 1000"} << QStringList{} << QList<uint>{};
        QTest::newRow("another port") << QStringList{"127.0.0.1 0A 1000 7501"} << QStringList{} << QList<uint>{};
        QTest::newRow("another loopback address") << QStringList{"127.0.0.2 0A 1000", "127.0.0.1 0A 7"}
                                                  << QStringList{} << QList<uint>{7};
        QTest::newRow("IPv6 wildcard alone") << QStringList{} << QStringList{":: 0A 1002"} << QList<uint>{1002};
        // The IPv6 table is left aside as soon as an IPv4 listener was found, so user 1002 does
        // not appear beside user 1000.
        QTest::newRow("IPv6 wildcard beside IPv4") << QStringList{"127.0.0.1 0A 1000"} << QStringList{":: 0A 1002"}
                                                   << QList<uint>{1000};
        QTest::newRow("IPv4-mapped loopback") << QStringList{} << QStringList{"::ffff:127.0.0.1 0A 1003"}
                                              << QList<uint>{1003};
        // ::1 is loopback too, but an IPv4 connection does not arrive there. The mapped form in
        // the row above does receive it.
        QTest::newRow("IPv6 loopback") << QStringList{} << QStringList{"::1 0A 1004"} << QList<uint>{};
    }

    void loopbackListeners()
    {
        QFETCH(QStringList, tcp);
        QFETCH(QStringList, tcp6);
        QFETCH(QList<uint>, owners);
        const auto rows = [](const QStringList& specs, bool ipv6) {
            std::vector<TcpTable::Row> list;
            for (const QString& spec : specs) {
                const QStringList fields = spec.split(' ');
                TcpTable::Row row;
                // On failure QCOMPARE executes a plain return, which may not stand in a lambda
                // that returns a list. The inner lambda returns nothing and gives the macro a
                // place.
                [&] { QCOMPARE(::inet_pton(ipv6 ? AF_INET6 : AF_INET, qPrintable(fields[0]), row.local), 1); }();
                // The state is hexadecimal as in the kernel's table, so "0A" becomes 10, the
                // number for a listening socket.
                row.state = fields[1].toInt(nullptr, 16);
                row.uid = fields[2].toUInt();
                row.localPort = fields.size() > 3 ? fields[3].toInt() : 7500;
                list.push_back(row);
            }
            return list;
        };
        // As the tool asks: the IPv6 listeners when there are no IPv4 ones.
        std::vector<uid_t> found = LoopbackListeners::ownersAmong(rows(tcp, false), false, 7500);
        // An empty first answer is the condition for asking again, so the order of the two calls
        // is part of what is tested.
        if (found.empty())
            found = LoopbackListeners::ownersAmong(rows(tcp6, true), true, 7500);
        QCOMPARE(QList<uint>(found.begin(), found.end()), owners);
    }

    // The kernel's own answer, by the port and the addresses that reach
    // 127.0.0.1: the listeners there are found whatever else the machine
    // holds (a connection on the port, thousands of listeners on it at
    // other loopback addresses, which the kernel leaves out before anything
    // is counted), and are gone once closed. A row: the addresses listened
    // at on one port ("::" IPv6 alone), the listeners at 127.0.1.0 upward on
    // it, and how many listeners reach 127.0.0.1.
    void loopbackListenersOfTheKernel_data()
    {
        QTest::addColumn<QStringList>("addresses");
        QTest::addColumn<int>("crowd");
        QTest::addColumn<int>("reaching");
        QTest::newRow("loopback") << QStringList{"127.0.0.1"} << 0 << 1;
        QTest::newRow("wildcard") << QStringList{"0.0.0.0"} << 0 << 1;
        QTest::newRow("loopback among 5,000 at other loopback addresses") << QStringList{"127.0.0.1"} << 5000 << 1;
        // No address is listened at besides the crowd, so thousands of sockets hold the port and
        // the answer must still be zero.
        QTest::newRow("5,000 at other loopback addresses alone") << QStringList{} << 5000 << 0;
        QTest::newRow("IPv6 wildcard beside 5,000 IPv4 elsewhere") << QStringList{"::"} << 5000 << 1;
        QTest::newRow("IPv6 loopback beside 5,000 IPv4 elsewhere") << QStringList{"::1"} << 5000 << 0;
        QTest::newRow("IPv4-mapped loopback") << QStringList{"::ffff:127.0.0.1"} << 0 << 1;
        QTest::newRow("IPv4-mapped wildcard") << QStringList{"::ffff:0.0.0.0"} << 0 << 1;
        QTest::newRow("IPv4-mapped other loopback address") << QStringList{"::ffff:127.0.0.2"} << 0 << 0;
    }

    void loopbackListenersOfTheKernel()
    {
        QFETCH(QStringList, addresses);
        QFETCH(int, crowd);
        QFETCH(int, reaching);
        rlimit files = {};
        QCOMPARE(::getrlimit(RLIMIT_NOFILE, &files), 0);
        // The soft limit is raised to the hard one, since the crowd alone takes 5000 descriptors
        // and the common soft limit is far lower. The 256 on top leave room for the test's other
        // files. Where the hard limit is too low the row is skipped.
        files.rlim_cur = files.rlim_max;
        if (::setrlimit(RLIMIT_NOFILE, &files) != 0 || files.rlim_cur < rlim_t(crowd + 256))
            QSKIP("not enough descriptors for the listeners");
        std::vector<int> sockets;
        // QVERIFY and QCOMPARE leave the method at once when they fail, so the closing is tied to
        // the scope. The list is captured by reference, because the sockets are added later.
        const auto closeAll = qScopeGuard([&sockets] {
            for (int fd : sockets)
                ::close(fd);
        });
        // The first picks the port, the others take it.
        int port = 0;
        // Opens a listener at the address and notes its port. While port is 0 the kernel picks a
        // free one, which getsockname reads back, so the next call binds the same number.
        const auto listenAt = [&](const QString& text) {
            const bool ipv6 = text.contains(':');
            sockaddr_storage address = {};
            auto* v4 = reinterpret_cast<sockaddr_in*>(&address);
            auto* v6 = reinterpret_cast<sockaddr_in6*>(&address);
            // The family has the same place in the IPv4 and the IPv6 structure, so it can be set
            // through either pointer.
            v4->sin_family = ipv6 ? AF_INET6 : AF_INET;
            const bool valid = ipv6 ? ::inet_pton(AF_INET6, qPrintable(text), &v6->sin6_addr) == 1
                                    : ::inet_pton(AF_INET, qPrintable(text), &v4->sin_addr) == 1;
            (ipv6 ? v6->sin6_port : v4->sin_port) = htons(uint16_t(port));
            const int fd = ::socket(v4->sin_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
            const int on = 1;
            socklen_t size = ipv6 ? sizeof *v6 : sizeof *v4;
            // Noted before anything else can fail, so that a socket which could not be bound is
            // closed with the rest.
            if (fd >= 0)
                sockets.push_back(fd);
            // "::" alone takes IPv6 only.
            const bool listening = valid && fd >= 0
                && (text != "::" || ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on) == 0)
                && ::bind(fd, reinterpret_cast<sockaddr*>(&address), size) == 0 && ::listen(fd, 16) == 0
                && ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0;
            port = ntohs(ipv6 ? v6->sin6_port : v4->sin_port);
            return listening;
        };
        // The machine's other programs may hold the port at one of the
        // addresses: then all of it again on another port.
        bool listening = false;
        for (int attempt = 0; attempt < 20 && !listening; ++attempt) {
            // exchange takes the sockets out of the list while they are closed. If they stayed in
            // it, the scope guard would close the same numbers a second time.
            for (int fd : std::exchange(sockets, {}))
                ::close(fd);
            port = 0;
            // all_of stops at the first address that fails and is true for an empty list. In a row
            // without addresses the first socket of the crowd therefore picks the port.
            listening = std::all_of(addresses.begin(), addresses.end(), listenAt);
            for (int i = 0; listening && i < crowd; ++i)
                listening = listenAt(QHostAddress((127U << 24 | 1U << 8) + quint32(i)).toString());
        }
        QVERIFY(listening);
        // A connection on the port is no listener.
        QTcpSocket client;
        // A row without addresses connects to the first socket of the crowd instead. Either way
        // the port then also has an established connection, which must not be counted.
        client.connectToHost(addresses.isEmpty() ? QHostAddress("127.0.1.0") : QHostAddress(addresses.first()),
                             quint16(port));
        QVERIFY(client.waitForConnected(10000));

        QElapsedTimer clock;
        clock.start();
        std::vector<uid_t> users;
        QVERIFY(LoopbackListeners::owners(port, users));
        const qint64 nanoseconds = clock.nsecsElapsed();
        QCOMPARE(int(users.size()), reaching);
        // With no listener at all the answer must be no. "All of none" would be true in logic, but
        // a caller would take it for a listener of its own.
        QCOMPARE(LoopbackListeners::allBelongTo(port, ::getuid()), reaching > 0);
        QVERIFY(!LoopbackListeners::allBelongTo(port, ::getuid() + 1));
        // The time is printed for the reader of the log and not tested, since it depends on the
        // machine.
        qInfo("asked in %lld us", nanoseconds / 1000);
        // The kernel itself named no more than these.
        TcpTable::Kernel kernel;
        std::vector<TcpTable::Row> rows;
        TcpTable::Address loopback;
        // The address bytes stand in network order: 127 first, 1 last. A default Address beside it
        // stands for the wildcard 0.0.0.0.
        loopback.bytes[0] = 127;
        loopback.bytes[3] = 1;
        QVERIFY(kernel.listeners(false, port, {loopback, TcpTable::Address()}, rows));
        // The kernel is asked for IPv4 listeners at the two addresses alone. In the row with 5,000
        // others it has to return a single row, which shows that the crowd is filtered out before
        // the tool sees it.
        QCOMPARE(int(rows.size()), int(addresses.count("127.0.0.1") + addresses.count("0.0.0.0")));

        client.abort();
        for (int fd : std::exchange(sockets, {}))
            ::close(fd);
        // The question itself succeeds although nobody is found. Success and an empty list are
        // separate results, and a caller has to look at both.
        QVERIFY(LoopbackListeners::owners(port, users));
        QVERIFY(users.empty());
        QVERIFY(!LoopbackListeners::allBelongTo(port, ::getuid()));
    }

    // What the engine-peer question reads: whose a process is (its real or
    // saved user), and which sockets its descriptors name.
    void enginePeerReaders()
    {
        // A Uid line holds the real, effective, saved and file system user in this order. Here the
        // caller is the real user and the engine works as root.
        const std::string status = "Name:\topenvpn\nUmask:\t0022\nUid:\t1000\t0\t0\t0\nGid:\t1000\t0\t0\t0\n";
        QVERIFY(CheckEnginePeerCommand::belongsTo(status, 1000));
        QVERIFY(!CheckEnginePeerCommand::belongsTo(status, 1001));
        // Real root, the caller kept as saved user (as the OpenConnect
        // engine settles itself).
        QVERIFY(CheckEnginePeerCommand::belongsTo("Uid:\t0\t0\t1000\t0\n", 1000));
        // User 1000 stands in the effective and file system places, which do not count.
        QVERIFY(!CheckEnginePeerCommand::belongsTo("Uid:\t0\t1000\t0\t1000\n", 1000));
        // A line with three numbers is not what the kernel writes, so it names nobody, although
        // its first number would fit.
        QVERIFY(!CheckEnginePeerCommand::belongsTo("Uid:\t1000\t0\t0\n", 1000));
        // The number does not fit a 32-bit user id and must be refused instead of being cut down
        // to some other user.
        QVERIFY(!CheckEnginePeerCommand::belongsTo("Uid:\t99999999999\t0\t0\t0\n", 1000));
        // "Uid:" counts at the start of a line alone. A process chooses its own name, and this one
        // tries to pass it off as the user line.
        QVERIFY(!CheckEnginePeerCommand::belongsTo("Name:\tUid:\t1000\t0\t0\t0\n", 1000));
        // A missing line must not read as user 0, the value that an unset number would have.
        QVERIFY(!CheckEnginePeerCommand::belongsTo("", 0));

        QCOMPARE(CheckEnginePeerCommand::socketInode("socket:[777]"), 777ULL);
        // The largest 64-bit number still counts as an inode. One more, in the list below,
        // overflows and gives 0, the answer for anything that is no socket.
        QCOMPARE(CheckEnginePeerCommand::socketInode("socket:[18446744073709551615]"), 18446744073709551615ULL);
        // Among these are a socket without a number, one with a letter in it and one without the
        // closing bracket. The whole text has to fit the form, so a good beginning does not help.
        for (const char* other : {"pipe:[777]", "socket:[]", "socket:[77a]", "socket:[777", "socket:[18446744073709551616]",
                                  "/dev/null", ""})
            QCOMPARE(CheckEnginePeerCommand::socketInode(other), 0ULL);
    }

    // The question's command line: the pid, then the four ends of each
    // connection, at most as many as the tool answers for at once.
    void enginePeerCommandLines_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("error"); // empty: the command is built
        // The ends come as engine address, engine port, application address, application port. The
        // error texts below use these names.
        const QStringList one{"127.0.0.1", "40000", "127.0.0.1", "5000"};
        QStringList most{"42"};
        // Built from the class's own limit, so the two rows at the edge stay right when that limit
        // changes.
        for (size_t i = 0; i < CheckEnginePeerCommand::MaxConnections; ++i)
            most << one;
        QTest::newRow("one connection") << (QStringList{"42"} + one) << "";
        QTest::newRow("two connections") << (QStringList{"42"} + one + QStringList{"::1", "1", "::1", "2"}) << "";
        QTest::newRow("as many as it answers for") << most << "";
        // The first argument beyond the limit is refused by name and value. The surplus is not
        // silently left out, which would give the caller fewer answers than it asked for.
        QTest::newRow("one more") << (most + one) << "IllegalArgumentException: engine_address=127.0.0.1";
        // The second connection ends after its engine address and port, so the third of its four
        // parts is reported as missing.
        QTest::newRow("a second one cut short") << (QStringList{"42"} + one + one.mid(0, 2))
                                                << "Missing argument: application_address";
        // Addresses have to be numeric. A host name is refused and not looked up.
        QTest::newRow("a name for an address") << QStringList{"42", "localhost", "40000", "127.0.0.1", "5000"}
                                               << "IllegalArgumentException: engine_address=localhost";
        QTest::newRow("port 0") << QStringList{"42", "127.0.0.1", "0", "127.0.0.1", "5000"}
                                << "IllegalArgumentException: engine_port=0";
        QTest::newRow("no connection") << QStringList{"42"} << "Missing argument: engine_address";
    }

    void enginePeerCommandLines()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, error);
        std::vector<QByteArray> storage = {"Kalvix", "CheckEnginePeer"};
        for (const QString& argument : arguments)
            storage.push_back(argument.toUtf8());
        std::vector<char*> argv;
        for (QByteArray& argument : storage)
            argv.push_back(argument.data());
        CommandFactory factory(int(argv.size()), argv.data());
        const std::unique_ptr<Command> command = factory.createCommand();
        if (error.isEmpty()) {
            // The command is built but not executed, since pid 42 could be any process of the
            // machine.
            QVERIFY(dynamic_cast<CheckEnginePeerCommand*>(command.get()));
            return;
        }
        QVERIFY(dynamic_cast<ExceptionCommand*>(command.get()));
        // A command line that cannot be used still gives a command, one that prints the error when
        // it is executed. That is why the text is caught here and not while the command is
        // created.
        const QByteArray err = captured(STDERR_FILENO, [&] { command->execute(); });
        QVERIFY2(err.contains(", error message: " + error.toUtf8()), err.right(200).constData());
    }

    // The question asked of real sockets: held by the process that connected,
    // by no other, and answered for the caller's own processes only; several
    // connections are answered together, a line each.
    void enginePeerAnswers()
    {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        const QString target = QStringLiteral("TCP:127.0.0.1:%1").arg(server.serverPort());
        // Seen from the accepted socket, the peer is the end that connected, which is the
        // engine's. The server's own address is the application's end.
        const auto connection = [&server](const QTcpSocket& accepted) {
            return CheckEnginePeerCommand::Connection{
                CheckEnginePeerCommand::end(accepted.peerAddress().toString().toStdString(), accepted.peerPort()),
                CheckEnginePeerCommand::end("127.0.0.1", server.serverPort())};
        };
        // Returns the printed lines followed by the exit code, so that one comparison covers both.
        // "held\n0" is a yes. The code is 0 when at least one connection is held and 1 when none
        // is.
        const auto ask = [](qint64 pid, const std::vector<CheckEnginePeerCommand::Connection>& connections) {
            CheckEnginePeerCommand command(int(pid), connections);
            int status = -1;
            const QByteArray out = captured(STDOUT_FILENO, [&] { status = command.execute(); });
            return out + QByteArray::number(status);
        };

        QProcess own;
        // socat is a process of its own with a socket of its own. It stays connected until its
        // input is closed, which the end of the test does.
        own.start("socat", {"STDIO", target});
        QVERIFY(own.waitForStarted());
        QVERIFY(server.waitForNewConnection(10000));
        QScopedPointer<QTcpSocket> ownConnection(server.nextPendingConnection());
        QTcpSocket here;
        here.connectToHost(QHostAddress::LocalHost, server.serverPort());
        QVERIFY(server.waitForNewConnection(10000));
        QScopedPointer<QTcpSocket> hereConnection(server.nextPendingConnection());
        QCOMPARE(ask(own.processId(), {connection(*ownConnection)}), QByteArray("held\n0"));
        // The test process has the accepted socket of this connection but not the connecting one.
        // Having the other end does not make it the engine.
        QCOMPARE(ask(::getpid(), {connection(*ownConnection)}), QByteArray("not held\n1"));
        // The number is above the largest pid Linux gives out, so the process cannot exist. That
        // is an ordinary no and not an error.
        QCOMPARE(ask(999999999, {connection(*ownConnection)}), QByteArray("not held\n1"));
        // The lines come in the order of the question, so the caller can match them to its
        // connections. One yes is enough for exit code 0.
        QCOMPARE(ask(own.processId(), {connection(*hereConnection), connection(*ownConnection)}),
                 QByteArray("not held\nheld\n0"));
        QCOMPARE(ask(::getpid(), {connection(*hereConnection), connection(*ownConnection)}),
                 QByteArray("held\nnot held\n0"));
        // The ends the other way round name the application's socket.
        const CheckEnginePeerCommand::Connection swapped{connection(*hereConnection).application,
                                                         connection(*hereConnection).engine};
        // The accepted socket belongs to the test process as well, so for the swapped pair the
        // answer is yes.
        QCOMPARE(ask(::getpid(), {swapped}), QByteArray("held\n0"));
        CheckEnginePeerCommand::Connection mixed = connection(*hereConnection);
        // One end is IPv4 and the other IPv6, which no real connection can be. The question is
        // answered with no instead of failing.
        mixed.application = CheckEnginePeerCommand::end("::1", server.serverPort());
        QCOMPARE(ask(::getpid(), {mixed}), QByteArray("not held\n1"));

        if (::getuid() == 0) {
            // Another user's process holds its socket, but is not the
            // caller's to ask about.
            QProcess other;
            // The row needs root because setpriv changes to user 65534. The process really holds
            // the socket, so the owner of the process alone accounts for the no.
            other.start("setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups", "socat", "STDIO", target});
            QVERIFY(other.waitForStarted());
            QVERIFY(server.waitForNewConnection(10000));
            QScopedPointer<QTcpSocket> otherConnection(server.nextPendingConnection());
            QCOMPARE(ask(other.processId(), {connection(*otherConnection)}), QByteArray("not held\n1"));
            other.closeWriteChannel();
            QVERIFY(other.waitForFinished(10000));
        }
        own.closeWriteChannel();
        QVERIFY(own.waitForFinished(10000));
        // The process has gone, and with it its socket.
        QTRY_COMPARE(ownConnection->state(), QAbstractSocket::UnconnectedState);
    }

    // The dump's first field, the private key, never passes, however wg's
    // output is cut into pieces.
    void dumpWithoutPrivateKey_data()
    {
        QTest::addColumn<QList<QByteArray>>("pieces");
        const QByteArray dump = "yAnz5TF+lXXJte14tji3zlMNq+hd2rYUIgJBgB3fBmk=\tPUB\t51820\toff\nPEER\t(none)\t(none)\t(none)\t0\t0\t0\toff\n";
        QTest::newRow("whole") << QList<QByteArray>{dump};
        // The key field is 44 characters long. The cuts at 10 and 44 split the key itself and
        // leave the tab that ends it to the third piece.
        QTest::newRow("key cut") << QList<QByteArray>{dump.left(10), dump.mid(10, 34), dump.mid(44)};
        // The lambda runs at once and gives the dump as single bytes, the finest way it can be
        // cut.
        QTest::newRow("byte by byte") << [&dump] {
            QList<QByteArray> bytes;
            for (char c : dump)
                bytes << QByteArray(1, c);
            return bytes;
        }();
    }

    void dumpWithoutPrivateKey()
    {
        QFETCH(QList<QByteArray>, pieces);
        std::string out;
        // Carries over from piece to piece whether the key field is behind. It has to start false
        // for each dump and be passed on unchanged, or the rest of a key cut in two would be
        // printed.
        bool seen = false;
        for (const QByteArray& piece : pieces)
            out += GetWireGuardInterfaceInfo::withoutPrivateKey(piece.toStdString(), seen);
        QCOMPARE(QByteArray::fromStdString(out),
                 QByteArray("(hidden)\tPUB\t51820\toff\nPEER\t(none)\t(none)\t(none)\t0\t0\t0\toff\n"));
        seen = false;
        // Without a tab the first field has no end in sight, so the whole line is hidden. An
        // unexpected message is lost that way, but a key in an unknown form is not shown.
        QCOMPARE(GetWireGuardInterfaceInfo::withoutPrivateKey("unexpected\n", seen), std::string("(hidden)\n"));
    }

    void argumentKinds_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("interface") << "interface" << "utun705" << true;
        QTest::newRow("interface with dot") << "interface" << "en0.5" << true;
        QTest::newRow("interface 15 letters") << "interface" << "abcdefghijklmno" << true;
        // Fifteen characters are the longest name, since the kernel keeps an interface name in 16
        // bytes with its closing zero.
        QTest::newRow("interface 16 letters") << "interface" << "abcdefghijklmnop" << false;
        QTest::newRow("interface digit first") << "interface" << "0tun" << false;
        QTest::newRow("interface with slash") << "interface" << "a/b" << false;
        // A value that begins with a dash would be taken for an option by the program it is passed
        // to. The other kinds have rows for the same reason.
        QTest::newRow("interface option") << "interface" << "-interface" << false;
        QTest::newRow("interface empty") << "interface" << "" << false;
        QTest::newRow("service with space") << "service" << "Thunderbolt Bridge" << true;
        QTest::newRow("service option") << "service" << "-listallnetworkservices" << false;
        // A line break inside the value is refused, though a blank is allowed in this kind.
        QTest::newRow("service newline") << "service" << "Wi\nFi" << false;
        QTest::newRow("ipv4") << "ipv4" << "10.8.0.2" << true;
        QTest::newRow("ipv4 short") << "ipv4" << "10.8.0" << false;
        QTest::newRow("ipv4 given v6") << "ipv4" << "fd00::1" << false;
        QTest::newRow("ipv6") << "ipv6" << "fd00::1" << true;
        QTest::newRow("host name") << "host" << "vpn-1.example" << true;
        QTest::newRow("host option") << "host" << "-oProxyCommand" << false;
        QTest::newRow("host space") << "host" << "a b" << false;
        QTest::newRow("token cipher") << "token" << "AES-256-GCM" << true;
        QTest::newRow("token option") << "token" << "--plugin" << false;
        QTest::newRow("token space") << "token" << "AES 256" << false;
        QTest::newRow("key") << "key" << "hFrg0jyjbMGn37CQBXC6jvsB2E7iCvhWjAn8xD21SGo=" << true;
        // A key is 32 bytes, or 256 bits, while 43 base64 characters carry 258. The two spare bits
        // must be zero: the final "o" stands for 40, which ends in zeros, and "p" for 41, which
        // does not. Otherwise two texts could name the same key.
        QTest::newRow("key low bits set") << "key" << "hFrg0jyjbMGn37CQBXC6jvsB2E7iCvhWjAn8xD21SGp=" << false;
        QTest::newRow("key too short") << "key" << "hFrg0jyjbMGn37CQ=" << false;
        QTest::newRow("allowed ips") << "allowed" << "10.0.0.0/8,192.168.1.0/24,::/0" << true;
        // An empty list is valid, as a peer may have no addresses. A list with an empty item, as
        // after the trailing comma below, is not.
        QTest::newRow("allowed ips empty") << "allowed" << "" << true;
        QTest::newRow("allowed ips prefix 33") << "allowed" << "10.0.0.0/33" << false;
        QTest::newRow("allowed ips no prefix") << "allowed" << "10.0.0.0" << false;
        QTest::newRow("allowed ips trailing comma") << "allowed" << "10.0.0.0/8," << false;
        QTest::newRow("server") << "server" << "https://vpn.example:443/" << true;
        QTest::newRow("server without port") << "server" << "https://198.51.100.7/" << true;
        QTest::newRow("server v6") << "server" << "https://[2001:db8::1]:8443/" << true;
        // The form is narrow: https, a host or bracketed IPv6 address, a port other than 0 if one
        // is given, and a single closing slash. The rows below leave it at one point each.
        QTest::newRow("server http") << "server" << "http://vpn.example/" << false;
        QTest::newRow("server path") << "server" << "https://vpn.example/x/" << false;
        QTest::newRow("server port 0") << "server" << "https://vpn.example:0/" << false;
        QTest::newRow("server no slash") << "server" << "https://vpn.example:443" << false;
        QTest::newRow("anchor") << "anchor" << "halvoren" << true;
        QTest::newRow("anchor climbing") << "anchor" << "../x" << false;
        QTest::newRow("text option") << "text" << "-x" << false;
        // Free text may be empty, unlike an interface name, but the row above shows that it may
        // not look like an option either.
        QTest::newRow("text empty") << "text" << "" << true;
    }

    void argumentKinds()
    {
        QFETCH(QString, kind);
        QFETCH(QString, value);
        QFETCH(bool, accepted);
        namespace AC = ArgumentCheck;
        // The checks share one signature, the argument's name and its value, so one test can drive
        // them all by a word. at() throws for a word that is not in the map, so a misspelt kind
        // cannot pass unnoticed.
        const std::map<QString, std::function<std::string(const std::string&, const std::string&)>> checks = {
            {"interface", AC::interfaceName}, {"service", AC::serviceName}, {"ipv4", AC::ipv4},
            {"ipv6", AC::ipv6}, {"host", AC::host}, {"token", AC::token}, {"key", AC::wireGuardKey},
            {"allowed", AC::allowedIps}, {"server", AC::httpsServer}, {"anchor", AC::anchorName},
            {"text", AC::plainText}};
        bool passed = true;
        try {
            // An accepted value comes back unchanged, so a caller can use the result in place of
            // what it passed in.
            QCOMPARE(QString::fromStdString(checks.at(kind)("name", value.toStdString())), value);
        } catch (const IllegalArgumentException& e) {
            passed = false;
            // The message names the argument and repeats the value. The name is the one the caller
            // gave, here simply "name".
            QCOMPARE(QString::fromStdString(e.toString()), "IllegalArgumentException: name=" + value);
        }
        QCOMPARE(passed, accepted);
    }

    // The copy openvpn gets: every accepted directive in a form openvpn
    // reads back word for word, files replaced by their handed-over copies;
    // an empty copy means the configuration is refused. Files the caller
    // can read here: readable.crt, read able.crt, auth.txt and creds.txt.
    void openVpnConfiguration_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("copy");
        // The two comment lines are gone from the copy, and the certificate's name has become
        // /dev/fd/10, the first number the test gives out.
        QTest::newRow("client") << QByteArray("# a client\nclient\ndev tun\nproto udp\nremote vpn.example 1194\n"
                                              "remote-cert-tls server\nca readable.crt\n; plugin x\n")
                                << QByteArray("client\ndev tun\nproto udp\nremote vpn.example 1194\n"
                                              "remote-cert-tls server\nca /dev/fd/10\n");
        // Lines inside a block are kept as they are. "#key" looks like a comment, but within the
        // block it is content and must survive.
        QTest::newRow("inline blocks kept") << QByteArray("<ca>\n-----BEGIN CERTIFICATE-----\nMIIB\n</ca>\nkey-direction 1\n"
                                                          "<tls-auth>\n#key\n</tls-auth>\n")
                                            << QByteArray("<ca>\n-----BEGIN CERTIFICATE-----\nMIIB\n</ca>\nkey-direction 1\n"
                                                          "<tls-auth>\n#key\n</tls-auth>\n");
        // Read as openvpn reads: quotes, backslashes, comments after words, ...
        QTest::newRow("quoted names") << QByteArray("ca 'read able.crt'\ncert read\\ able.crt\nkey \"readable.crt\" # k\n")
                                      << QByteArray("ca /dev/fd/10\ncert /dev/fd/11\nkey /dev/fd/12\n");
        // Quotes are written where a word needs them and left off where not. A blank needs them,
        // and a backslash inside them is doubled. A quote in the middle of a bare word is an
        // ordinary character and stays.
        QTest::newRow("words needing quotes") << QByteArray("verify-x509-name \"CN=a b\" subject\n"
                                                            "verify-x509-name \"a\\\\b\" name\nverify-x509-name a\"b name\n")
                                              << QByteArray("verify-x509-name \"CN=a b\" subject\n"
                                                            "verify-x509-name \"a\\\\b\" name\nverify-x509-name a\"b name\n");
        // The byte order mark, the two dashes, the carriage returns and the blank line are dropped
        // in reading, so the copy has the plain form.
        QTest::newRow("dashes, blanks, line ends") << QByteArray("\xEF\xBB\xBF--client\r\n   \n\tdev tun\r\n")
                                                   << QByteArray("client\ndev tun\n");
        // ... a quoted tag alone is a block, and a block ends at the first
        // line that begins with its closing tag, the rest of which is lost.
        QTest::newRow("quoted tag") << QByteArray("\"<ca>\"\nx\n  </ca> plugin /tmp/x.so\n") << QByteArray("<ca>\nx\n</ca>\n");
        // The directive after "setenv opt" is checked as if it stood alone, and its file is
        // replaced too. An ordinary variable passes untouched.
        QTest::newRow("setenv") << QByteArray("setenv FOO bar\nsetenv opt block-outside-dns\nsetenv opt ca readable.crt\n")
                                << QByteArray("setenv FOO bar\nsetenv opt block-outside-dns\nsetenv opt ca /dev/fd/10\n");
        // Directives inside a connection block get the same treatment, here with the credentials
        // file of the proxy as fourth word.
        QTest::newRow("connection block") << QByteArray("<connection>\nremote a 1194\nhttp-proxy p 8080 creds.txt\n</connection>\n")
                                          << QByteArray("<connection>\nremote a 1194\nhttp-proxy p 8080 /dev/fd/10\n</connection>\n");
        // "auto-nct" stands where a file name could, but is a keyword. Taking it for a file would
        // refuse a valid line, as no such file can be read.
        QTest::newRow("proxy without file") << QByteArray("http-proxy p 8080 auto-nct\nsocks-proxy s 1080\n")
                                            << QByteArray("http-proxy p 8080 auto-nct\nsocks-proxy s 1080\n");
        QTest::newRow("credentials file") << QByteArray("auth-user-pass auth.txt\nauth-user-pass\n")
                                          << QByteArray("auth-user-pass /dev/fd/10\nauth-user-pass\n");
        // The "#" and 253 letters make 254 characters, the longest line that is accepted. The
        // limit holds for comments too, because openvpn has to read the line before it can skip
        // it.
        QTest::newRow("line of 254") << QByteArray("#" + QByteArray(253, 'x') + "\nclient\n") << QByteArray("client\n");
        // The mark's three bytes and 251 characters make 254 together, so this line is just short
        // enough.
        QTest::newRow("line of 251 after a byte order mark")
            << QByteArray("\xEF\xBB\xBF#" + QByteArray(250, 'x') + "\nclient\n") << QByteArray("client\n");

        // Lines that openvpn reads as something else than a block, with an
        // unknown directive forgiven before them and code inside.
        QTest::newRow("<x y>") << QByteArray("client\nignore-unknown-option <x\n<x y>\nplugin /tmp/x.so\n</x y>\n") << QByteArray();
        QTest::newRow("<x y> alone") << QByteArray("<x y>\nplugin /tmp/x.so\n</x y>\n") << QByteArray();
        QTest::newRow("< x >") << QByteArray("< x >\nup /bin/sh\n</ x >\n") << QByteArray();
        // The directive would make openvpn pass over names it does not know, and with that over a
        // difference between its reading and the check's. So it is refused although it runs
        // nothing.
        QTest::newRow("unknown forgiven") << QByteArray("ignore-unknown-option frobnicate\n") << QByteArray();
        QTest::newRow("forward compatible") << QByteArray("setenv FORWARD_COMPATIBLE 1\n") << QByteArray();
        // Directives that run code, write files or are simply not a
        // client's, also behind "setenv opt" and as blocks.
        QTest::newRow("up") << QByteArray("up /bin/sh\n") << QByteArray();
        QTest::newRow("plugin") << QByteArray("--plugin /tmp/x.so\n") << QByteArray();
        QTest::newRow("log") << QByteArray("  \tlog /etc/x\r\n") << QByteArray();
        // A vertical tab counts as a blank before the first word, so the directive is still "log".
        QTest::newRow("log after a vertical tab") << QByteArray("\vlog /etc/x\n") << QByteArray();
        QTest::newRow("script security") << QByteArray("\"script-security\" 2\n") << QByteArray();
        QTest::newRow("management") << QByteArray("management-client-user root\n") << QByteArray();
        QTest::newRow("nested config") << QByteArray("config /etc/other\n") << QByteArray();
        QTest::newRow("key written") << QByteArray("genkey secret /etc/x\n") << QByteArray();
        QTest::newRow("daemon") << QByteArray("daemon\n") << QByteArray();
        QTest::newRow("device node") << QByteArray("dev-node /dev/sda\n") << QByteArray();
        QTest::newRow("unknown") << QByteArray("frobnicate\n") << QByteArray();
        QTest::newRow("plugin behind setenv opt") << QByteArray("setenv opt plugin /tmp/x.so\n") << QByteArray();
        // Two dashes before the inner name do not hide it: they are taken off there as well.
        QTest::newRow("log behind setenv opt, dashed") << QByteArray("setenv opt --log /etc/x\n") << QByteArray();
        QTest::newRow("setenv opt twice") << QByteArray("setenv opt setenv opt log /etc/x\n") << QByteArray();
        QTest::newRow("setenv opt alone") << QByteArray("setenv opt\n") << QByteArray();
        // The name of a block is held to the same list as a directive, whatever the block
        // contains.
        QTest::newRow("plugin block") << QByteArray("<plugin>\n/tmp/x.so\n</plugin>\n") << QByteArray();
        QTest::newRow("connection in a connection") << QByteArray("<connection>\n<connection>\nremote a\n</connection>\n") << QByteArray();
        QTest::newRow("up in a connection") << QByteArray("<connection>\nremote a\nup /bin/sh\n</connection>\n") << QByteArray();
        // What openvpn would read otherwise, or not at all.
        QTest::newRow("block closed early") << QByteArray("<ca>\n</ca>x\nlog /etc/x\n<key>\n</ca>\n\v</key>\n") << QByteArray();
        // The end of the file inside a block gets the whole text refused. There is no guess at
        // where the block should have ended.
        QTest::newRow("unterminated block") << QByteArray("<ca>\nx\n") << QByteArray();
        // openvpn's line buffer holds the byte order mark too.
        QTest::newRow("line of 253 after a byte order mark")
            << QByteArray("\xEF\xBB\xBFverify-x509-name '" + QByteArray(228, 'x') + "' name\n") << QByteArray();
        // 250 letters and the five characters of "</ca>" make 255, one too many. openvpn would
        // read the line in two parts, and the second part would close the block.
        QTest::newRow("line of 255") << QByteArray("<ca>\n" + QByteArray(250, 'A') + "</ca>\n</ca>\n") << QByteArray();
        QTest::newRow("bad backslash") << QByteArray("ca read\\xable.crt\n") << QByteArray();
        QTest::newRow("open quote") << QByteArray("ca \"readable.crt\n") << QByteArray();
        // "remote" and the fifteen letters are 16 words, which is refused and not cut short.
        QTest::newRow("16 words") << QByteArray("remote a b c d e f g h i j k l m n o\n") << QByteArray();
        QTest::newRow("tab inside quotes") << QByteArray("verify-x509-name \"a\tb\" name\n") << QByteArray();
        // The length is given because the zero byte would end the text after "client" and leave a
        // harmless line to test.
        QTest::newRow("binary") << QByteArray("client\0up x\n", 12) << QByteArray();
        // Files that cannot be handed over.
        QTest::newRow("missing file") << QByteArray("ca missing.crt\n") << QByteArray();
        // The quotes stand inside a bare word and so belong to the name. No readable file is
        // called that, and the name without quotes must not be tried instead.
        QTest::newRow("quote inside a file name") << QByteArray("ca read\"able.crt\"\n") << QByteArray();
        QTest::newRow("file behind setenv opt") << QByteArray("setenv opt ca missing.crt\n") << QByteArray();
        QTest::newRow("socks credentials") << QByteArray("socks-proxy 127.0.0.1 1080 missing.txt\n") << QByteArray();
        // The file is among the readable ones, so the word "dir" is what gets this refused: a
        // directory cannot be handed over as one copy.
        QTest::newRow("CRL directory") << QByteArray("crl-verify readable.crt dir\n") << QByteArray();
    }

    void openVpnConfiguration()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, copy);
        const std::set<std::string> readable = {"readable.crt", "read able.crt", "auth.txt", "creds.txt"};
        // The counter goes up with each file handed over, so the numbers in an expected copy also
        // show in which order the files were asked for.
        int next = 10;
        const auto handOver = [&](const std::string& name, std::string& path) {
            // Returning false stands for a file that the caller cannot read, and the check has to
            // refuse the whole configuration on it.
            if (readable.count(name) == 0)
                return false;
            path = "/dev/fd/" + std::to_string(next++);
            return true;
        };
        std::string written;
        std::string reason;
        const bool accepted = OpenVpnConfigCheck::checkedCopy(text.toStdString(), handOver, written, reason);
        // An empty expected copy can stand for "refused" because no accepted row has an empty
        // result.
        QVERIFY2(accepted == !copy.isEmpty(), reason.c_str());
        if (accepted)
            QCOMPARE(QByteArray::fromStdString(written), copy);
        else
            QVERIFY(!reason.empty());
    }

    // Whatever parses, accepted or not, is written in a form that parses
    // back to the same directives.
    void openVpnWriterRoundTrip_data()
    {
        QTest::addColumn<QByteArray>("text");
        // Reading takes one pair of dashes off, which leaves "--BEGIN" as the name. Written down
        // bare it would lose two more dashes the next time, so the writer has to protect it.
        QTest::newRow("name with four dashes") << QByteArray("----BEGIN CERTIFICATE-----\n");
        QTest::newRow("name of two dashes") << QByteArray("---- x\n");
        QTest::newRow("dashes inside a connection") << QByteArray("<connection>\n----x y\n</connection>\n");
        QTest::newRow("quoted name with dashes") << QByteArray("\"----x y\" z\n");
        QTest::newRow("a name of a byte order mark") << QByteArray("\xEF\xBB\xBF\"\xEF\xBB\xBF\" x\n");
        // Written first, such a name still may not grow past the line length.
        QTest::newRow("a byte order mark's bytes on a full line after an empty one")
            << QByteArray("\n\xEF\xBB\xBFx " + QByteArray(249, 'a') + "\n");
        // A tag is a word like any other, and a line inside a block may not
        // read as its closing tag.
        QTest::newRow("a quoted tag with a blank") << QByteArray("\"<a b>\"\nx\n</a b>\n");
        QTest::newRow("a quoted tag with a backslash") << QByteArray("\"<a\\\\b>\"\nx\n</a\\b>\n");
        QTest::newRow("a name beginning with the closing tag")
            << QByteArray("<connection>\n\"</connection>x\" y\n--</connection>" + QByteArray(239, 'a') + "\n</connection>\n");
        QTest::newRow("empty and quoted words") << QByteArray("\"\" '#x' \"a b\" ;\n");
        // Lines near openvpn's length whose words double quotes would make
        // longer than it reads.
        QTest::newRow("backslashes in single quotes")
            << QByteArray("verify-x509-name '" + QByteArray("a\\").repeated(110) + "' name\n");
        // Thirteen empty words follow one another without blanks. With a blank before each the
        // line would be 217 plus 39, or 256 characters, which is over the limit. The writer has to
        // notice that closing quotes already part the words.
        QTest::newRow("quoted words without blanks") << QByteArray("x " + QByteArray(215, 'a') + " " + QByteArray("\"\"").repeated(13) + "\n");
        // In double quotes the 120 quotes would each need a backslash, making 360 characters of
        // this part alone. The word has to be written another way to fit.
        QTest::newRow("a name after dashes") << QByteArray("--#x\\ " + QByteArray("a\"").repeated(120) + "\n");
        QTest::newRow("a last word of a blank") << QByteArray("x \" \"\n");
        QTest::newRow("words beginning with blanks") << QByteArray("x \" a\" \"  b\\\\\" c\n");
        QTest::newRow("escaped blank, quotes") << QByteArray("pull-filter ignore x'\\ " + QByteArray("a\"").repeated(110) + "\n");
    }

    void openVpnWriterRoundTrip()
    {
        QFETCH(QByteArray, text);
        std::vector<OpenVpnConfigCheck::Directive> directives;
        std::string reason;
        // Here the text is parsed without being judged, so the rows may hold directives that the
        // check would refuse. A row that does not parse is a mistake in the row.
        QVERIFY2(OpenVpnConfigCheck::parse(text.toStdString(), directives, reason), reason.c_str());
        std::vector<OpenVpnConfigCheck::Directive> again;
        QVERIFY2(OpenVpnConfigCheck::parse(OpenVpnConfigCheck::write(directives), again, reason), reason.c_str());
        // The directives are compared and not the texts, since the writer may choose another
        // spelling for the same words.
        QVERIFY(again == directives);
        // The written text has to keep to the same 254 characters a line that reading allows, or
        // openvpn would split a line that the check had seen whole.
        for (const QByteArray& line : QByteArray::fromStdString(OpenVpnConfigCheck::write(directives)).split('\n'))
            QVERIFY2(line.size() <= 254, line.constData());
    }

    // The configurations the application ships are accepted whole.
    void shippedConfigurations()
    {
        QDir resources(TestSupport::sourceDir() + "/resources/config");
        const QStringList files = resources.entryList({"*.ovpn", "*.conf"}, QDir::Files);
        // Without a file the loop below would not run and the test would pass having looked at
        // nothing.
        QVERIFY(!files.isEmpty());
        for (const QString& name : files) {
            QFile file(resources.filePath(name));
            QVERIFY(file.open(QIODevice::ReadOnly));
            QStringList handed;
            // Accepts whatever name it is given and notes it, so the test learns which files a
            // configuration asks for without needing them.
            const auto handOver = [&](const std::string& file, std::string& path) {
                handed << QString::fromStdString(file);
                path = "/dev/fd/9";
                return true;
            };
            std::string copy;
            std::string reason;
            QVERIFY2(OpenVpnConfigCheck::checkedCopy(file.readAll().toStdString(), handOver, copy, reason),
                     qPrintable(name + ": " + QString::fromStdString(reason)));
            // Each shipped configuration refers to exactly one file. A second reference, or
            // another name, has to be a deliberate change here as well.
            QCOMPARE(handed, QStringList{"ca.crt"});
        }
    }

    // The main ruleset pfctl gets; an empty copy means it is refused.
    // Anchor files: /rules (the application's rules), /other (include),
    // /table (a table file); any other path cannot be read.
    void pfRules_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("copy");
        // Ends inside an opened quote, so that each row can add a path of its own and close the
        // quote, or leave it open.
        const QByteArray loader = "include \"/etc/pf.conf\"\nanchor \"halvoren\"\nload anchor \"halvoren\" from \"";
        QTest::newRow("the application's") << loader + "/rules\"\n" << loader + "/dev/fd/10\"\n";
        // The copy is written anew from what was understood: comments vanish, and tabs and
        // repeated blanks become single ones. What pfctl reads is therefore not the caller's own
        // text.
        QTest::newRow("rules and comments") << QByteArray("# x\n\tblock   out on en0\npass out from any to fd00::/8\n")
                                            << QByteArray("block out on en0\npass out from any to fd00::/8\n");
        QTest::newRow("blank in a path") << loader + "/my rules\"\n" << loader + "/dev/fd/10\"\n";
        QTest::newRow("quote left open") << loader + "/rules\n" << QByteArray();
        // The include of /etc/pf.conf is accepted in the ruleset above, so the path decides here
        // and not the word.
        QTest::newRow("another include") << QByteArray("include \"/etc/shadow\"\n") << QByteArray();
        QTest::newRow("table from a file") << QByteArray("table <t> persist file \"/etc/shadow\"\n") << QByteArray();
        // The path is missing from the test's files, which stands for a file the caller may not
        // read.
        QTest::newRow("unreadable anchor file") << loader + "/root-only\"\n" << QByteArray();
        // The anchor file can be read, but its content is checked too. An include that is allowed
        // in the main ruleset is not allowed in there.
        QTest::newRow("include in the anchor file") << loader + "/other\"\n" << QByteArray();
        QTest::newRow("table in the anchor file") << loader + "/table\"\n" << QByteArray();
        QTest::newRow("relative anchor file") << loader + "rules\"\n" << QByteArray();
        // The reader knows no macros, and what "$ext" would become cannot be checked, so the text
        // is refused at the definition.
        QTest::newRow("macro") << QByteArray("ext = \"en0\"\nblock out on $ext\n") << QByteArray();
        // A backslash at the end of a line joins it to the next for pfctl. A check that goes line
        // by line would see other rules than pfctl does.
        QTest::newRow("continued line") << QByteArray("block out \\\non en0\n") << QByteArray();
        // A valid rule for pf, but not one of the forms that are let through. What is not known is
        // refused.
        QTest::newRow("other rule") << QByteArray("pass in all\n") << QByteArray();
        QTest::newRow("comment after a rule") << QByteArray("block out on en0 # x\n") << QByteArray();
        QTest::newRow("prefix too long") << QByteArray("pass out from any to 10.0.0.0/33\n") << QByteArray();
    }

    void pfRules()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, copy);
        // These stand in for the disk, so the test needs neither root nor files at fixed places.
        const std::map<std::string, std::string> files = {
            {"/rules", "block out on en0\npass out from any to 192.168.1.0/24\npass out from any to 127.0.0.1/8\n"},
            {"/my rules", "block out on en0\n"},
            {"/other", "include \"/etc/pf.conf\"\n"},
            {"/table", "table <t> file \"/etc/shadow\"\n"}};
        const auto read = [&](const std::string& path, std::string& content) {
            const auto found = files.find(path);
            if (found == files.end())
                return false;
            content = found->second;
            return true;
        };
        QStringList handed;
        // Unlike the function of the OpenVPN check this one is given the content and not a name.
        // What was checked is thus what is handed over, even if the file changes in between.
        const auto handOver = [&](const std::string& content, std::string& path) {
            handed << QString::fromStdString(content);
            path = "/dev/fd/10";
            return true;
        };
        std::string written;
        std::string reason;
        const bool accepted = PfRulesCheck::checkedCopy(text.toStdString(), read, handOver, written, reason);
        QVERIFY2(accepted == !copy.isEmpty(), reason.c_str());
        if (accepted) {
            QCOMPARE(QByteArray::fromStdString(written), copy);
            // An anchor file is handed over as it was read.
            if (text.contains("/rules"))
                QCOMPARE(handed, QStringList{QString::fromStdString(files.at("/rules"))});
        }
    }

    void routeArguments_data()
    {
        // Operation, context and kind are plain numbers so that rows can hold values outside the
        // enumerations, such as 7 or 9.
        QTest::addColumn<int>("operation");
        QTest::addColumn<int>("context");
        QTest::addColumn<QString>("gateway");
        QTest::addColumn<QString>("interfaceName");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("warnings");
        using P = PrepareRouteArguments;
        // With both a gateway and an interface given, the gateway is used and the interface does
        // not appear. The prefix length 2 is joined to the address as "/2".
        QTest::newRow("gateway wins") << int(P::Add) << int(P::IPv4) << "10.0.0.1" << "utun3" << int(P::Default)
                                      << QStringList{"add", "128.0.0.0/2", "10.0.0.1"} << QByteArray();
        // For IPv6 the "-inet6" comes before the destination, and an interface is announced by
        // "-interface".
        QTest::newRow("interface") << int(P::Add) << int(P::IPv6) << "" << "utun3" << int(P::Default)
                                   << QStringList{"add", "-inet6", "128.0.0.0/2", "-interface", "utun3"} << QByteArray();
        QTest::newRow("neither") << int(P::Delete) << int(P::IPv4) << "" << "" << int(P::BlackholeRoute)
                                 << QStringList{"delete", "128.0.0.0/2", "-blackhole"} << QByteArray();
        // An unknown operation falls back to deleting, with a warning on standard output. The list
        // is complete all the same, so a caller can tell the fallback by the output alone.
        QTest::newRow("unknown operation") << 7 << int(P::IPv4) << "" << "" << int(P::Unreachable)
                                           << QStringList{"delete", "128.0.0.0/2", "-reject"}
                                           << QByteArray("Warning: unknown switch case while preparing arguments for "
                                                         "Route command (add/delete).\nUse default value: delete\n");
        QTest::newRow("unknown context and kind")
            << int(P::Add) << 5 << "" << "" << 9 << QStringList{"add", "128.0.0.0/2"}
            << QByteArray("Warning: unknown switch case while preparing arguments for Route command (IPv4/IPv6).\n"
                          "Use default value: IPv4\n"
                          "Warning: unknown switch case while preparing arguments for Route command "
                          "(blackhole/unreachable/default).\nUse default value: default\n");
    }

    void routeArguments()
    {
        QFETCH(int, operation);
        QFETCH(int, context);
        QFETCH(QString, gateway);
        QFETCH(QString, interfaceName);
        QFETCH(int, kind);
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, warnings);
        const PrepareRouteArguments route(PrepareRouteArguments::Operation(operation),
                                          PrepareRouteArguments::IPContext(context), "128.0.0.0", 2,
                                          gateway.toStdString(), interfaceName.toStdString(),
                                          PrepareRouteArguments::Blackhole(kind));
        std::vector<std::string> list;
        // The list is filled inside the capture and carried out by reference. Rows without a
        // warning compare with an empty text, so stray output fails them.
        QCOMPARE(captured(STDOUT_FILENO, [&] { list = route.getArgumentsList(); }), warnings);
        QStringList got;
        for (const std::string& item : list)
            got << QString::fromStdString(item);
        QCOMPARE(got, arguments);
    }

    void integerReader_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("legal");
        QTest::addColumn<int>("value");
        QTest::newRow("leading space") << " 42" << true << 42;
        QTest::newRow("trailing letters") << "42abc" << true << 42;
        QTest::newRow("negative") << "-5" << true << -5;
        QTest::newRow("plus") << "+7" << true << 7;
        // The lowest int is written as a negated long long, because 2147483648 by itself does not
        // fit an int.
        QTest::newRow("lowest") << "-2147483648" << true << int(-2147483648LL);
        QTest::newRow("letters") << "abc" << false << 0;
        QTest::newRow("empty") << "" << false << 0;
        // One above the largest int has to be refused and not wrap round to a negative number. The
        // next row is too large even for 64 bits.
        QTest::newRow("too large") << "2147483648" << false << 0;
        QTest::newRow("far too large") << "99999999999999999999" << false << 0;
    }

    void integerReader()
    {
        QFETCH(QString, text);
        QFETCH(bool, legal);
        QFETCH(int, value);
        std::vector<QByteArray> storage;
        std::vector<char*> argv;
        CommandFactory factory = factoryOf({text}, storage, argv);
        try {
            QCOMPARE(factory.requireIntArg("mtu"), value);
            // Reached when the reader returned a value. For a text that should have been refused
            // the value 0 might agree by chance, and this line then fails the row.
            QVERIFY(legal);
        } catch (const IllegalArgumentException& e) {
            QVERIFY(!legal);
            QCOMPARE(QString::fromStdString(e.toString()), "IllegalArgumentException: mtu=" + text);
        }
    }

    void otherReaders()
    {
        std::vector<QByteArray> storage;
        std::vector<char*> argv;
        {
            // "true" counts in any mixture of letter cases. Whatever else is given, including "1",
            // "yes" and an empty text, means false and is no error.
            CommandFactory factory = factoryOf({"TrUe", "1", "yes", ""}, storage, argv);
            QVERIFY(factory.requireBoolArg("a"));
            QVERIFY(!factory.requireBoolArg("b"));
            QVERIFY(!factory.requireBoolArg("c"));
            QVERIFY(!factory.requireBoolArg("d"));
        }
        {
            // The first argument is a count and that many items follow. The next reader has to
            // find "1.2", which shows that exactly three arguments were used up.
            CommandFactory factory = factoryOf({"2", "a", "b", "1.2"}, storage, argv);
            QCOMPARE(factory.requireSizeListArg("remote"), (std::vector<std::string>{"a", "b"}));
            QCOMPARE(factory.requireArg("next"), std::string("1.2"));
        }
        {
            // A count of zero or less reads nothing more.
            CommandFactory factory = factoryOf({"-1", "1.2"}, storage, argv);
            QVERIFY(factory.requireSizeListArg("remote").empty());
            QCOMPARE(factory.requireArg("tlsMinimumVersion"), std::string("1.2"));
        }
        {
            CommandFactory factory = factoryOf({"2", "a"}, storage, argv);
            try {
                // The count promises two items and one is there. The error carries the list's
                // name, since the items have none of their own.
                factory.requireSizeListArg("remote");
                QFAIL("a missing item was read");
            } catch (const MissingArgumentException& e) {
                QCOMPARE(e.getName(), std::string("remote"));
            }
        }
        {
            CommandFactory factory = factoryOf({"x"}, storage, argv);
            try {
                factory.requireSizeListArg("remote");
                QFAIL("a count that is no number was read");
            } catch (const IllegalArgumentException& e) {
                // A bad count is reported under the name of the list with ".size" added, so it can
                // be told from a bad item.
                QCOMPARE(e.toString(), std::string("IllegalArgumentException: remote.size=x"));
            }
        }
        {
            CommandFactory factory = factoryOf({"svc", "1.1.1.1", "", "x y"}, storage, argv);
            QCOMPARE(factory.requireArg("s"), std::string("svc"));
            // This list has no count and takes everything that is left, empty texts included. A
            // second call then finds nothing, and an empty rest is an error, not an empty list.
            QCOMPARE(factory.requireListArg("l"), (std::vector<std::string>{"1.1.1.1", "", "x y"}));
            try {
                factory.requireListArg("l");
                QFAIL("an empty rest was read");
            } catch (const MissingArgumentException& e) {
                QCOMPARE(e.getName(), std::string("l"));
            }
        }
    }

    // The 42 words of the command line, each with the first argument it
    // reads: given alone, the tool names that argument as missing, or builds
    // the command when it takes none. Words it does not know are reported.
    void commandWords_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("firstArgument");
        const QList<QPair<const char*, const char*>> words = {
            {"Interface", "InterfaceName"}, {"CheckInterfaceState", "InterfaceName"}, {"CheckDefaultRoute", ""},
            {"OpenVPN", "PathToOpenVPN"}, {"SetNameServers", "NetworkService"}, {"ProtectHost", "IPAddress"},
            {"ReleaseHost", "IPAddress"}, {"ProtectHostIPv6", "IPAddress"}, {"ReleaseHostIPv6", "IPAddress"},
            {"OpenConnect", "PathToOpenConnect"}, {"SetInterfaceUp", "interface_name"},
            {"SetIPv4Address", "interface_name"}, {"DeleteIPv4Address", "interface_name"},
            {"SetIPv6Address", "interface_name"}, {"DeleteIPv6Address", "interface_name"},
            {"Add4SplittedRouteToGateway", "gateway"}, {"Add4SplittedRouteToInterface", "interface_name"},
            {"Remove4SplittedRoute", "index_of_splitted_route"},
            {"AddSimpleSplittedRouteToBlackhole", "index_of_splitted_route"},
            {"RemoveSimpleSplittedRouteToBlackhole", "index_of_splitted_route"},
            {"AddSimpleSplittedIPV6RouteToUnreachable", "index_of_splitted_route"},
            {"RemoveSimpleSplittedIPV6RouteToUnreachable", "index_of_splitted_route"},
            {"Add4SplittedIPv6RouteToGateway", "gateway"}, {"Add4SplittedIPv6RouteToInterface", "interface_name"},
            {"Remove4SplittedIPv6Route", "index_of_splitted_route"}, {"AddWireGuardInterface", "PathToWireGuardGo"},
            {"RemoveWireGuardInterface", "interface_name"}, {"SetWireGuardConfFile", "PathToWg"},
            {"SetWireGuardPrivateKey", "PathToWg"}, {"SetWireGuardPeer", "PathToWg"},
            {"GetWireGuardInterfaceInfo", "PathToWg"}, {"GetWireGuardTransferInfo", "PathToWg"},
            {"GetWireGuardHandShakeInfo", "PathToWg"}, {"RemoveWireGuardPeer", "PathToWg"},
            {"GetFirewallInfo", ""}, {"EnableFireWall", ""}, {"DisableFireWall", ""},
            {"ResetFireWallRules", "pf_anchor"}, {"ApplyFireWallRules", "pf_anchor"},
            {"setInterfaceMtu", "interface_name"}, {"LatencyCheck", "host"}, {"CheckEnginePeer", "pid"}};
        for (const auto& [word, first] : words)
            QTest::newRow(word) << word << first;
        // Words are matched exactly: "SetInterfaceMtu" is unknown because the known word begins
        // with a small letter, and a blank or one more letter at the end is enough to miss. The
        // "?" marks these rows for the test below.
        for (const char* unknown : {"openvpn", "OPENVPN", "SetInterfaceMtu", "Interface ", "LatencyCheckX", ""})
            QTest::newRow(qPrintable("unknown '" + QString(unknown) + "'")) << unknown << "?";
    }

    void commandWords()
    {
        QFETCH(QString, word);
        QFETCH(QString, firstArgument);
        std::vector<QByteArray> storage = {"Kalvix", word.toUtf8()};
        // Two entries, the program and the word, so the first reader a command uses finds nothing
        // and gives its argument's name away.
        std::vector<char*> argv = {storage[0].data(), storage[1].data()};
        CommandFactory factory(int(argv.size()), argv.data());
        const std::unique_ptr<Command> command = factory.createCommand();
        // Trouble comes back as a command object of one of two classes and not as an exception or
        // a null pointer, so the caller can execute the result either way.
        const bool report = dynamic_cast<ExceptionCommand*>(command.get()) || dynamic_cast<UnknownCommand*>(command.get());
        if (firstArgument.isEmpty()) {
            QVERIFY(!report); // built; running it would start the program
            return;
        }
        QVERIFY(report);
        int status = 0;
        const QByteArray err = captured(STDERR_FILENO, [&] { status = command->execute(); });
        QCOMPARE(status, -1);
        // The whole text is compared. The report of an unknown word ends in a colon without a line
        // break, while the one of a missing argument ends with a line break.
        if (firstArgument == "?")
            QCOMPARE(err, "Unknown command '" + word.toUtf8() + "' with arguments:");
        else
            QCOMPARE(err, "Failure creating command '" + word.toUtf8() + "', error message: Missing argument: "
                              + firstArgument.toUtf8() + "\n");
    }

    void echoReply_data()
    {
        QTest::addColumn<QByteArray>("packet");
        QTest::addColumn<int>("received");
        QTest::addColumn<double>("now");
        // A result of zero or more is the time in milliseconds. -2 says that the reply belongs to
        // another process, -10 that the TTL ran out, and -1 covers the other failures. The log
        // holds the line for the user.
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("log");
        const quint16 own = MacosxLatencyCheckImpl::ownIdentifier();
        const QByteArray reply = datagram(0, own, 0, 1000, 64);
        // The request left at 1000 and the reply came at 1012.4, so 12.4 ms are rounded to 12. The
        // next row has 12.6 ms and is rounded up to 13.
        QTest::newRow("12.4 ms") << reply << int(reply.size()) << 1012.4 << 12
                                 << "36 bytes from 10.66.0.2, icmp_seq 0, 1 hop, time: 12 ms.";
        QTest::newRow("12.6 ms") << reply << int(reply.size()) << 1012.6 << 13
                                 << "36 bytes from 10.66.0.2, icmp_seq 0, 1 hop, time: 13 ms.";
        QTest::newRow("below half a millisecond") << reply << int(reply.size()) << 1000.4 << 0
                                                  << "36 bytes from 10.66.0.2, icmp_seq 0, 1 hop, time: 0 ms.";
        QTest::newRow("ttl 128") << datagram(0, own, 3, 1000, 128) << 36 << 1005.0 << 5
                                 << "36 bytes from 10.66.0.2, icmp_seq 3, 0 hops, time: 5 ms.";
        // The hops are counted from 256, so a TTL of 50 gives 206. The TTLs 64 and 128 in the rows
        // above are treated apart and give 1 and 0.
        QTest::newRow("ttl 50") << datagram(0, own, 0, 1000, 50) << 36 << 1005.0 << 5
                                << "36 bytes from 10.66.0.2, icmp_seq 0, 206 hops, time: 5 ms.";
        // Turning all bits of the identifier round makes one that differs for certain. The log
        // stays empty, since replies to other programs are normal and not worth a line.
        QTest::newRow("another process") << datagram(0, quint16(own ^ 0xffff), 0, 1000, 64) << 36 << 1005.0 << -2
                                         << "";
        QTest::newRow("unreachable") << datagram(3, own, 0, 0, 64) << 36 << 0.0 << -1 << "Destination unreachable";
        // The identifier is 0 and still the result is -10 and not -2: the message type is judged
        // before the identifier.
        QTest::newRow("ttl expired") << datagram(11, 0, 0, 0, 64) << 36 << 0.0 << -10
                                     << "36 bytes from 10.66.0.2, icmp_seq 0, TTL expired.";
        // On the loopback a program can receive its own request. It has to be told from a reply by
        // its type, for the identifier is the right one.
        QTest::newRow("own request") << datagram(8, own, 0, 0, 64) << 36 << 0.0 << -1
                                     << "Unknown ICMP packet type 8 received";
        // Judged by what arrived, not by the size of the request.
        QTest::newRow("ten bytes") << reply << 10 << 1005.0 << -1 << "too few bytes from 10.66.0.2";
        QTest::newRow("header only") << reply << 20 << 1005.0 << -1 << "too few bytes from 10.66.0.2";
        // 28 bytes are the IP header and the first eight of the ICMP message. All of the plain
        // header is there, but not the time-stamp, and no time may be worked out from what
        // follows.
        QTest::newRow("no time-stamp") << reply << 28 << 1005.0 << -1 << "too few bytes from 10.66.0.2";
        QByteArray longHeader = reply;
        // The low half of 0x4f is 15, and 15 times 4 gives a header of 60 bytes. Followed blindly,
        // that would place the ICMP message beyond the 36 bytes that arrived.
        longHeader[0] = char(0x4f); // 60-byte header, 36 bytes received
        QTest::newRow("header longer than the datagram") << longHeader << 36 << 1005.0 << -1
                                                         << "too few bytes from 10.66.0.2";
    }

    void echoReply()
    {
        QFETCH(QByteArray, packet);
        QFETCH(int, received);
        QFETCH(double, now);
        QFETCH(int, result);
        QFETCH(QString, log);
        sockaddr_in source = {};
        source.sin_family = AF_INET;
        inet_pton(AF_INET, "10.66.0.2", &source.sin_addr);
        // Only `received` bytes are valid: the rest must never be looked at.
        QByteArray buffer = packet.left(received);
        buffer.resize(MacosxLatencyCheckImpl::ReceiveBufferSize, char(0xAA));
        std::string text;
        MacosxLatencyCheckImpl probe;
        QCOMPARE(probe.decode_reply_and_take_time(reinterpret_cast<const unsigned char*>(buffer.constData()),
                                                  received, source, now, text),
                 result);
        QCOMPARE(QString::fromStdString(text), log);
    }

    void checksum()
    {
        unsigned char request[MacosxLatencyCheckImpl::RequestSize];
        MacosxLatencyCheckImpl probe;
        probe.init_ping_packet(request, sizeof request, 0);
        QCOMPARE(int(request[0]), 8);
        // The sum is taken while the checksum field is still zero. With another value in the
        // field, the check for zero below would not come out.
        const quint16 sum = MacosxLatencyCheckImpl::ip_checksum(reinterpret_cast<const uint16_t*>(request),
                                                                sizeof request);
        // Copied into bytes 2 and 3 just as it was computed, with no change of byte order: the sum
        // is formed over words in the machine's order and so is already right in memory.
        std::memcpy(request + 2, &sum, 2);
        // A message with its checksum in place sums to zero.
        QCOMPARE(int(MacosxLatencyCheckImpl::ip_checksum(reinterpret_cast<const uint16_t*>(request),
                                                         sizeof request)),
                 0);
        // The pattern of eight bytes starts right behind the 16-byte header and is repeated, so it
        // has to be found at 16 and again at 24.
        const unsigned char filler[8] = {0xEF, 0xBE, 0xAD, 0xDE, 0, 0, 0, 0};
        QCOMPARE(std::memcmp(request + 16, filler, 8), 0);
        QCOMPARE(std::memcmp(request + 24, filler, 8), 0);
    }
};

HALVOREN_TEST_MAIN(TestKalvixUnits)
#include "tst_kalvixunits.moc"
