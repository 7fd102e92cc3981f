/*
 * Checks how BackendSettings stores and reads back the login, the security token and the WireGuard
 * key, and how parseQt5BinaryJsonObject reads the older binary form of the login. Tests write
 * through BackendSettings and then look at the raw QSettings value, or plant a raw value and read
 * it through BackendSettings. The helpers at the top supply the expected cipher text and build
 * binary JSON whose recorded positions let a test damage one chosen field. All settings tests
 * share the one default QSettings store, so they rely on it being cleared before each run.
 */
#include "support/testsupport.h"

#include "buildkeys.h"
#include "config/backendsettings.h"
#include "fixtures/logcapture.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSettings>
#include <QtEndian>

#include <cstring>

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// The settings-secret cipher, built here from the build's pair on its own
// path, so the tests notice when the store uses anything else.
QByteArray crypt(const QByteArray& data)
{
    // A new cipher object per call starts the key stream from its beginning. Since the stream is
    // combined with the data by XOR, the same call enciphers and deciphers, and
    // generalWireGuardKey uses it in the second direction.
    return Salsa20(QByteArray::fromBase64(HALVOREN_SECRETS_NONCE_B64), QByteArray::fromBase64(HALVOREN_SECRETS_KEY_B64))
        .crypt(data);
}

QString storedCredentialsText(const QByteArray& plain)
{
    return QString::fromLatin1(crypt(plain).toBase64());
}

// Gives an invalid QVariant when the key is absent, which lets callers tell a removed entry from
// one that holds an empty value.
QVariant rawCredentials()
{
    return QSettings().value(QStringLiteral("login/credentials"));
}

// Qt 5 binary JSON of one object, laid out as Qt 5 wrote it: the tag and
// version, the root value at byte 8 (size, member count with the object
// bit, offset of the member table), the members one after another and the
// member table last. Offsets count from the root value.
struct BinaryMember
{
    enum Kind { Latin1Text, Utf16Text, Number };
    QString key;
    QString text;
    Kind kind = Latin1Text;
    // Independent of the kind of the value. A key with characters outside Latin-1 needs false
    // here, because toLatin1() would lose them.
    bool latin1Key = true;
};

struct BinaryJson
{
    // An 8-byte header followed by the root value, so an absolute position is the offset from the
    // root plus 8.
    QByteArray bytes;
    QList<int> members; // absolute positions of the members
    int table = 0;      // absolute position of the member table
};

void appendU16(QByteArray& out, quint16 value)
{
    char buffer[2];
    qToLittleEndian(value, buffer);
    out.append(buffer, 2);
}

void appendU32(QByteArray& out, quint32 value)
{
    char buffer[4];
    qToLittleEndian(value, buffer);
    out.append(buffer, 4);
}

// Overwrites four bytes in place without a bounds check, so position + 4 must not exceed the size.
// The non-const data() detaches first, which keeps the array that a patched copy was made from
// unchanged.
void putU32(QByteArray& out, int position, quint32 value)
{
    qToLittleEndian(value, out.data() + position);
}

// Aligns to the start of the array it is given. Aligning the root alone is enough for the whole
// document, as the header before it is 8 bytes long.
void pad4(QByteArray& out)
{
    while (out.size() % 4 != 0) {
        out.append('\0');
    }
}

// Latin-1 text gets a 16-bit count of bytes, other text a 32-bit count of UTF-16 units. A
// character outside the basic plane counts twice: "密码🔑" has the count 4 and takes 4 + 8 bytes.
void appendText(QByteArray& out, const QString& text, bool latin1)
{
    if (latin1) {
        const QByteArray bytes = text.toLatin1();
        appendU16(out, quint16(bytes.size()));
        out.append(bytes);
    } else {
        appendU32(out, quint32(text.size()));
        for (const QChar c : text) {
            appendU16(out, c.unicode());
        }
    }
}

// Builds the root first and puts the header in front at the end. The members stay in the order
// given and are neither sorted nor merged, so a caller can produce duplicate keys.
BinaryJson qt5BinaryJson(const QList<BinaryMember>& members)
{
    BinaryJson result;
    // Room for the size, the count and the table offset, which are filled in after the members are
    // written because they are not known before. The first member therefore starts at offset 12,
    // absolute position 20.
    QByteArray root(12, '\0');
    QList<quint32> offsets;
    for (const BinaryMember& member : members) {
        pad4(root);
        offsets.append(quint32(root.size()));
        result.members.append(8 + int(root.size()));
        // The member's leading word holds the offset of its value, which depends on the padded
        // length of the key. A zero keeps the place until that is known.
        const int word = int(root.size());
        appendU32(root, 0);
        appendText(root, member.key, member.latin1Key);
        pad4(root);
        const quint32 valueOffset = quint32(root.size());
        quint32 type = 3;
        bool latin1Value = false;
        switch (member.kind) {
        case BinaryMember::Latin1Text:
            latin1Value = true;
            appendText(root, member.text, true);
            break;
        case BinaryMember::Utf16Text: appendText(root, member.text, false); break;
        case BinaryMember::Number: {
            type = 2;
            char buffer[8];
            qToLittleEndian(member.text.toDouble(), buffer);
            root.append(buffer, 8);
            break;
        }
        }
        // The type sits in the low three bits, the Latin-1 flags for value and key in bits 3 and
        // 4, and the value offset from bit 5 up. For "username" in credentialsBinary() the member
        // starts at 12, the key ends at 26 and is padded to 28, so the word is 3 + 8 + 16 + (28 <<
        // 5) = 923.
        putU32(root, word,
               type | (latin1Value ? 0x8u : 0u) | (member.latin1Key ? 0x10u : 0u) | (valueOffset << 5));
    }
    pad4(root);
    const quint32 table = quint32(root.size());
    for (const quint32 offset : offsets) {
        appendU32(root, offset);
    }
    // The size covers the root with its table but not the 8 header bytes.
    putU32(root, 0, quint32(root.size()));
    // The lowest bit marks an object and the count sits above it, so two members give 5.
    putU32(root, 4, (quint32(members.size()) << 1) | 1u);
    putU32(root, 8, table);

    result.bytes = QByteArrayLiteral("qbjs");
    appendU32(result.bytes, 1);
    result.bytes.append(root);
    result.table = 8 + int(table);
    return result;
}

// One Latin-1 and one UTF-16 value, so both text forms are read. The members start at 20 and 44,
// the table at 80, and the whole is 88 bytes long; the patches in binaryJson_data() work on this
// layout.
BinaryJson credentialsBinary()
{
    return qt5BinaryJson({{QStringLiteral("username"), QStringLiteral("olga")},
                          {QStringLiteral("password"), QStringLiteral("Zürich-7"), BinaryMember::Utf16Text}});
}

QList<BinaryMember> numberedMembers(int count)
{
    QList<BinaryMember> members;
    for (int i = 0; i < count; ++i) {
        members.append({QStringLiteral("k%1").arg(i), QStringLiteral("v%1").arg(i)});
    }
    return members;
}

// Pages on both sides of a buffer that no one may touch: a read outside
// the data ends the test with a fault instead of passing by chance.
class GuardedBuffer
{
public:
    // Maps three pages and closes the outer two, leaving the middle one for data. A failed mapping
    // leaves m_base null, so isValid() must be checked before atStart() or atEnd() is used.
    GuardedBuffer()
        : m_page(::sysconf(_SC_PAGESIZE))
    {
        void* memory = ::mmap(nullptr, 3 * m_page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        m_base = memory == MAP_FAILED ? nullptr : static_cast<char*>(memory);
        if (m_base) {
            ::mprotect(m_base, m_page, PROT_NONE);
            ::mprotect(m_base + 2 * m_page, m_page, PROT_NONE);
        }
    }
    ~GuardedBuffer()
    {
        if (m_base) {
            ::munmap(m_base, 3 * m_page);
        }
    }
    bool isValid() const { return m_base != nullptr; }
    // The data right after the first guard page, or right before the last.
    QByteArray atStart(const QByteArray& data) const { return place(m_base + m_page, data); }
    // The last byte of the data lies directly before the closed page, so reading a single byte too
    // many faults.
    QByteArray atEnd(const QByteArray& data) const { return place(m_base + 2 * m_page - data.size(), data); }

private:
    // The data must fit in one page. fromRawData() does not copy, so the parser reads the guarded
    // memory itself; the result holds only until the next call overwrites the page, and not beyond
    // the life of the buffer.
    static QByteArray place(char* where, const QByteArray& data)
    {
        memcpy(where, data.constData(), size_t(data.size()));
        return QByteArray::fromRawData(where, data.size());
    }
    long m_page;
    char* m_base = nullptr;
};
} // namespace

class TestAccountSecrets : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this before each test function and again for each data row, so no row sees what
    // an earlier one stored.
    void init() { TestSupport::clearSettings(); }

    void noCredentialsOnEmptyStore()
    {
        BackendSettings settings;
        QVERIFY(settings.getCredentials().isEmpty());
        QVERIFY(settings.getUsername().isEmpty());
        QVERIFY(settings.getPassword().isEmpty());
        QVERIFY(!settings.isLoggedIn());
        QVERIFY(!settings.remembersCredentials());
        QVERIFY(!settings.hasSecurityToken());
        QVERIFY(settings.getSecurityToken().isEmpty());
        // Asking for values that are absent must not write defaults into the store.
        QVERIFY(QSettings().allKeys().isEmpty());
    }

    void credentialsRoundTrip_data()
    {
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("password");
        QTest::newRow("plain") << "olga@example.net" << "correct horse";
        QTest::newRow("non-ASCII password") << "jürgen" << "pässwörd €🔑 日本";
        QTest::newRow("JSON specials") << "a\"b" << "back\\slash\nnew line \"quoted\"";
    }

    void credentialsRoundTrip()
    {
        QFETCH(QString, username);
        QFETCH(QString, password);
        {
            // This object is gone before the checks, so the values read further down have to come
            // from the store and not from its memory.
            BackendSettings settings;
            settings.rememberCredentials(username, password);
        }
        // Stored as base64 text of the enciphered compact JSON.
        const QVariant stored = rawCredentials();
        QCOMPARE(stored.typeId(), QMetaType::QString);
        const QJsonObject expected{{QStringLiteral("username"), username}, {QStringLiteral("password"), password}};
        // The comparison is byte for byte. It does not depend on the order in the initializer,
        // because QJsonObject keeps its keys sorted and writes "password" before "username".
        QCOMPARE(stored.toString(), storedCredentialsText(QJsonDocument(expected).toJson(QJsonDocument::Compact)));

        BackendSettings settings;
        QCOMPARE(settings.getCredentials(), expected);
        QCOMPARE(settings.getUsername(), username);
        QCOMPARE(settings.getPassword(), password);
        QVERIFY(settings.isLoggedIn());
        QVERIFY(settings.remembersCredentials());

        // Nothing of them in the clear on disk, and the file is the owner's.
        QFile file(settings.fileName());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray onDisk = file.readAll();
        QVERIFY(!onDisk.contains(password.toUtf8()));
        QVERIFY(!onDisk.contains(QJsonDocument(expected).toJson(QJsonDocument::Compact)));
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(settings.fileName()).constData(), &st), 0);
        // The mask drops the file type bits that st_mode also carries.
        QCOMPARE(st.st_mode & 0777, mode_t(0600));
    }

    void rememberReplacesAndForgetRemoves()
    {
        BackendSettings settings;
        settings.rememberCredentials(QStringLiteral("first"), QStringLiteral("one"));
        settings.rememberCredentials(QStringLiteral("second"), QStringLiteral("two"));
        settings.setSecurityToken(QStringLiteral("token"));
        QCOMPARE(settings.getUsername(), QStringLiteral("second"));
        QCOMPARE(settings.getPassword(), QStringLiteral("two"));
        settings.forgetCredentials();
        QVERIFY(!settings.isLoggedIn());
        // The entry itself must be gone, not just emptied.
        QVERIFY(!rawCredentials().isValid());
        // Only the credentials go.
        QVERIFY(settings.hasSecurityToken());
    }

    // A member of the wrong type reads as empty text without spoiling the others: the password is
    // still returned, and the user counts as logged in although the username is empty.
    void membersThatAreNotText()
    {
        QSettings().setValue(QStringLiteral("login/credentials"),
                             storedCredentialsText(R"({"username":5,"password":"pw","extra":true})"));
        BackendSettings settings;
        QVERIFY(settings.getUsername().isEmpty());
        QCOMPARE(settings.getPassword(), QStringLiteral("pw"));
        QVERIFY(settings.isLoggedIn());
    }

    // Reading the older form once is enough to replace it with enciphered compact JSON. The second
    // part checks that reading the new form leaves the stored value as it is.
    void olderFormIsReadAndRewritten()
    {
        QSettings().setValue(QStringLiteral("login/credentials"),
                             QString::fromLatin1(crypt(credentialsBinary().bytes).toBase64()));
        const QJsonObject expected{{QStringLiteral("username"), QStringLiteral("olga")},
                                   {QStringLiteral("password"), QStringLiteral("Zürich-7")}};
        {
            BackendSettings settings;
            QCOMPARE(settings.getCredentials(), expected);
        }
        QCOMPARE(rawCredentials().toString(),
                 storedCredentialsText(QJsonDocument(expected).toJson(QJsonDocument::Compact)));
        const QVariant rewritten = rawCredentials();
        BackendSettings settings;
        QCOMPARE(settings.getUsername(), QStringLiteral("olga"));
        QCOMPARE(settings.getPassword(), QStringLiteral("Zürich-7"));
        QCOMPARE(rawCredentials(), rewritten);
    }

    void unreadableCredentials_data()
    {
        QTest::addColumn<QString>("stored");
        QByteArray wrongVersion = credentialsBinary().bytes;
        // Bytes 4 to 7 hold the version, which the builder sets to 1.
        putU32(wrongVersion, 4, 2);
        QTest::newRow("no base64") << "%%%% not base64 ****";
        QTest::newRow("random bytes") << QString::fromLatin1(QByteArray(48, 'x').toBase64());
        QTest::newRow("older form, version 2") << QString::fromLatin1(crypt(wrongVersion).toBase64());
        QTest::newRow("older form, 65 members")
            << QString::fromLatin1(crypt(qt5BinaryJson(numberedMembers(65)).bytes).toBase64());
        // One byte less than the 8-byte header and the 12 bytes at the head of the root.
        QTest::newRow("older form, 19 bytes")
            << QString::fromLatin1(crypt(credentialsBinary().bytes.left(19)).toBase64());
        // The document is well formed, but numbers are dropped on reading, so nothing remains and
        // it counts as no credentials.
        QTest::newRow("older form, numbers only")
            << QString::fromLatin1(
                   crypt(qt5BinaryJson({{QStringLiteral("n"), QStringLiteral("4"), BinaryMember::Number}}).bytes)
                       .toBase64());
        QTest::newRow("JSON array") << storedCredentialsText(R"(["olga","pw"])");
        QTest::newRow("empty JSON object") << storedCredentialsText("{}");
        // Valid base64 around valid JSON. Deciphering garbles it, so this row fails if the reader
        // ever accepts text that was not enciphered.
        QTest::newRow("plain JSON, not enciphered")
            << QString::fromLatin1(QByteArrayLiteral(R"({"username":"u","password":"p"})").toBase64());
    }

    void unreadableCredentials()
    {
        QFETCH(QString, stored);
        QSettings().setValue(QStringLiteral("login/credentials"), stored);
        // Capturing starts before the settings object exists, so messages from its construction
        // would count too.
        LogCapture capture;
        BackendSettings settings;
        QVERIFY(settings.getCredentials().isEmpty());
        QVERIFY(!settings.isLoggedIn());
        QVERIFY(!settings.remembersCredentials());
        QVERIFY(settings.getUsername().isEmpty());
        // A value that cannot be read is left as it was, neither erased nor rewritten.
        QCOMPARE(rawCredentials().toString(), stored);
        QCOMPARE(capture.messages(), QStringList());
    }

    void binaryJson_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QJsonObject>("expected");

        const QJsonObject both{{QStringLiteral("username"), QStringLiteral("olga")},
                               {QStringLiteral("password"), QStringLiteral("Zürich-7")}};
        // Expected wherever only the second member is damaged: that member is skipped and the
        // first is kept.
        const QJsonObject first{{QStringLiteral("username"), QStringLiteral("olga")}};
        const BinaryJson valid = credentialsBinary();
        QTest::newRow("two members") << valid.bytes << both;

        QTest::newRow("UTF-16 key and value")
            << qt5BinaryJson({{QStringLiteral("ключ"), QStringLiteral("密码🔑"), BinaryMember::Utf16Text, false}}).bytes
            << QJsonObject{{QStringLiteral("ключ"), QStringLiteral("密码🔑")}};
        QTest::newRow("number among strings")
            << qt5BinaryJson({{QStringLiteral("username"), QStringLiteral("olga")},
                              {QStringLiteral("id"), QStringLiteral("42"), BinaryMember::Number},
                              {QStringLiteral("password"), QStringLiteral("pw")}})
                   .bytes
            << QJsonObject{{QStringLiteral("username"), QStringLiteral("olga")},
                           {QStringLiteral("password"), QStringLiteral("pw")}};
        QTest::newRow("later duplicate wins")
            << qt5BinaryJson({{QStringLiteral("k"), QStringLiteral("one")}, {QStringLiteral("k"), QStringLiteral("two")}})
                   .bytes
            << QJsonObject{{QStringLiteral("k"), QStringLiteral("two")}};

        QJsonObject sixtyFour;
        for (int i = 0; i < 64; ++i) {
            sixtyFour.insert(QStringLiteral("k%1").arg(i), QStringLiteral("v%1").arg(i));
        }
        QTest::newRow("64 members") << qt5BinaryJson(numberedMembers(64)).bytes << sixtyFour;
        // One member above the limit refuses the whole object; it is not cut down to 64.
        QTest::newRow("65 members") << qt5BinaryJson(numberedMembers(65)).bytes << QJsonObject();

        // Each patch below starts again from the valid bytes, so a row carries one fault only.
        QByteArray patched = valid.bytes;
        patched[0] = 'Q';
        QTest::newRow("wrong tag") << patched << QJsonObject();
        patched = valid.bytes;
        putU32(patched, 4, 2);
        QTest::newRow("version 2") << patched << QJsonObject();
        QTest::newRow("19 bytes") << valid.bytes.left(19) << QJsonObject();
        patched = valid.bytes;
        // Position 12 holds the count word. With the object bit clear, 2 << 1 declares an array of
        // two elements.
        putU32(patched, 12, 2u << 1);
        QTest::newRow("root is an array") << patched << QJsonObject();
        patched = valid.bytes;
        putU32(patched, 12, 1u);
        QTest::newRow("no members") << patched << QJsonObject();

        patched = valid.bytes;
        // Position 16 holds the table offset. Adding the 8 header bytes and the 8 bytes of the two
        // entries gives 0x80000000, just above the largest signed 32-bit value, so a careless sum
        // would wrap.
        putU32(patched, 16, 0x7ffffff0u);
        QTest::newRow("table past the end") << patched << QJsonObject();
        patched = valid.bytes;
        putU32(patched, 16, quint32(-100));
        QTest::newRow("table before the start") << patched << QJsonObject();
        patched = valid.bytes;
        // Claims three members where the table has two entries. The table ends the data, so the
        // third entry would lie outside; the two real ones are still read.
        putU32(patched, 12, (3u << 1) | 1u);
        QTest::newRow("count beyond the table") << patched << both;
        patched = valid.bytes;
        // The second table entry is set to 88, the full length. Counted from the root this is
        // position 96, beyond the end.
        putU32(patched, valid.table + 4, quint32(patched.size()));
        QTest::newRow("second member past the end") << patched << first;
        patched = valid.bytes;
        // With the 8 header bytes added, -9 leads to position -1, one byte before the data.
        putU32(patched, valid.table + 4, quint32(-9));
        QTest::newRow("second member before the start") << patched << first;
        patched = valid.bytes;
        // The key's 16-bit length follows the member's 4-byte word, hence the 4.
        qToLittleEndian(quint16(0xffff), patched.data() + valid.members[1] + 4);
        QTest::newRow("second key too long") << patched << first;
        patched = valid.bytes;
        // Keeps the type and both Latin-1 flags and sets the largest offset that the 27 upper bits
        // can hold, so only the place of the value is wrong.
        putU32(patched, valid.members[0], 3u | 0x8u | 0x10u | (0x7ffffffu << 5));
        QTest::newRow("first value past the end")
            << patched << QJsonObject{{QStringLiteral("password"), QStringLiteral("Zürich-7")}};
        patched = valid.bytes;
        // Shifting out the five low bits leaves the value offset, here 52, which is position 60.
        // The 32-bit length stored there is then raised from 8 to 1000 units.
        const quint32 secondValue = 8 + (qFromLittleEndian<quint32>(patched.constData() + valid.members[1]) >> 5);
        putU32(patched, int(secondValue), 1000);
        QTest::newRow("second value too long") << patched << first;
    }

    void binaryJson()
    {
        QFETCH(QByteArray, data);
        QFETCH(QJsonObject, expected);
        QCOMPARE(parseQt5BinaryJsonObject(data), expected);
    }

    // Whatever the deciphered bytes hold, the reader stays inside them.
    void binaryJsonStaysInBounds()
    {
        GuardedBuffer buffer;
        QVERIFY(buffer.isValid());
        const QByteArray valid = qt5BinaryJson({{QStringLiteral("username"), QStringLiteral("olga")},
                                                {QStringLiteral("pässword"), QStringLiteral("pw"),
                                                 BinaryMember::Utf16Text, false},
                                                {QStringLiteral("n"), QStringLiteral("1"), BinaryMember::Number}})
                                     .bytes;
        // Cuts the document at every length, zero and full included. The results are not compared,
        // since the check is that no guard page is touched.
        for (int length = 0; length <= valid.size(); ++length) {
            const QByteArray prefix = valid.left(length);
            parseQt5BinaryJsonObject(buffer.atStart(prefix));
            parseQt5BinaryJsonObject(buffer.atEnd(prefix));
        }
        // Starts behind the tag. The values try all bits set, the sign bit alone, the largest
        // positive byte and a small number in each remaining position.
        for (int position = 4; position < valid.size(); ++position) {
            for (const char value : {'\xff', '\x80', '\x7f', '\x01'}) {
                QByteArray changed = valid;
                changed[position] = value;
                const QJsonObject atStart = parseQt5BinaryJsonObject(buffer.atStart(changed));
                // The same bytes must give the same object wherever they lie; a difference would
                // mean that something around them had been read.
                QCOMPARE(parseQt5BinaryJsonObject(buffer.atEnd(changed)), atStart);
                QVERIFY(atStart.size() <= 3);
            }
        }
    }

    void securityToken_data()
    {
        QTest::addColumn<QString>("token");
        QTest::newRow("ASCII") << "f0e1d2c3b4a59687";
        QTest::newRow("non-ASCII") << "tökén✓";
        QTest::newRow("empty") << "";
    }

    void securityToken()
    {
        QFETCH(QString, token);
        {
            BackendSettings settings;
            settings.setSecurityToken(token);
        }
        const QVariant stored = QSettings().value(QStringLiteral("login/security-token"));
        // Unlike the credentials, the token is stored as raw cipher bytes and not as base64 text.
        QCOMPARE(stored.typeId(), QMetaType::QByteArray);
        QCOMPARE(stored.toByteArray(), crypt(token.toUtf8()));
        BackendSettings settings;
        QCOMPARE(settings.getSecurityToken(), token);
        // An empty token can be stored and read back but does not count as having one.
        QCOMPARE(settings.hasSecurityToken(), !token.isEmpty());
    }

    void generalWireGuardKey()
    {
        const QString key = QStringLiteral("yAnz5TF+lXXJte14tji3zlMNq+hd2rYUIgJBgB3fBmk=");
        BackendSettings().setWireGuardPrivateKey(key);
        const QVariant stored = QSettings().value(QStringLiteral("preferences/wireGuard-encrypted-priKey"));
        QCOMPARE(stored.typeId(), QMetaType::QString);
        QVERIFY(stored.toString() != key);
        // What was enciphered is the key's base64 text, not the bytes it stands for.
        QCOMPARE(crypt(QByteArray::fromBase64(stored.toString().toLatin1())), key.toUtf8());
    }

    void newCryptUsesTheBuildPair()
    {
        // At 82 bytes it goes past the first 64-byte block of Salsa20, so the step to the next
        // block is compared as well.
        const QByteArray data("a secret of some length, longer than one block of the key stream: 0123456789abcdef");
        QCOMPARE(BackendSettings::newCrypt().crypt(data), crypt(data));
        QCOMPARE(BackendSettings::newCrypt().crypt(BackendSettings::newCrypt().crypt(data)), data);
    }

    void logoutKeepsOnlyWhatOutlivesTheAccount()
    {
        const QString wireGuardKey = QStringLiteral("cGVyc29uYWwga2V5IG9mIHRoZSB1c2VyIDEyMzQ1Njc=");
        {
            QSettings raw;
            for (const char* array : {"server-sites/dedicated-ip", "server-sites/wireguardcustomconfig"}) {
                raw.beginWriteArray(QLatin1String(array));
                for (int i = 0; i < 2; ++i) {
                    raw.setArrayIndex(i);
                    raw.setValue(QStringLiteral("country-code"), QStringLiteral("NLD"));
                    raw.setValue(QStringLiteral("comment"), QStringLiteral("site %1").arg(i));
                }
                raw.endArray();
            }
            raw.setValue(QStringLiteral("connection-pref/serverSiteid"), QStringLiteral("NLD-Amsterdam"));
        }
        // Set up before the secrets are first handed over, so the check at the end covers the
        // setters as well as logout().
        LogCapture capture;
        {
            BackendSettings settings;
            settings.rememberCredentials(QStringLiteral("olga"), QStringLiteral("s3cr3t-pw"));
            settings.setSecurityToken(QStringLiteral("tok-9f8e7d"));
            settings.setWireGuardPrivateKey(wireGuardKey);
            settings.setConfigDownloadDate(QDateTime::currentDateTimeUtc());
            settings.setNextDueDate(QDate(2030, 1, 31));
            settings.setFirewallBlocking(false);
            settings.setRefreshWireGuardPriKeyBeforeConnecting(false);
        }
        // Taken in its stored form before logout(), to show afterwards that the entry was not even
        // rewritten.
        const QVariant storedKey = QSettings().value(QStringLiteral("preferences/wireGuard-encrypted-priKey"));

        BackendSettings settings;
        settings.logout();

        QVERIFY(!settings.isLoggedIn());
        QVERIFY(!rawCredentials().isValid());
        QVERIFY(!settings.hasSecurityToken());
        QSettings raw;
        // Logging out empties the token but keeps its entry, whereas the credentials entry is
        // removed.
        QVERIFY(raw.contains(QStringLiteral("login/security-token")));
        QCOMPARE(raw.value(QStringLiteral("login/security-token")).toByteArray(), QByteArray());
        for (const char* array : {"server-sites/dedicated-ip", "server-sites/wireguardcustomconfig"}) {
            QCOMPARE(raw.beginReadArray(QLatin1String(array)), 0);
            raw.endArray();
            // A size of 0 alone would hide leftover elements from beginReadArray(). Listing the
            // keys of the group shows that the old sites are really deleted.
            raw.beginGroup(QLatin1String(array));
            QCOMPARE(raw.allKeys(), QStringList{QStringLiteral("size")});
            raw.endGroup();
        }
        // The start of the epoch is what is returned when no download date is stored.
        QCOMPARE(settings.lastDateConfigWasDownloaded(), QDateTime::fromMSecsSinceEpoch(0));
        QVERIFY(!settings.getNextDueDate().isValid());
        QVERIFY(!raw.contains(QStringLiteral("preferences/config-download-date")));
        QVERIFY(!raw.contains(QStringLiteral("preferences/next-due-date")));

        // Everything else stays.
        QCOMPARE(raw.value(QStringLiteral("preferences/wireGuard-encrypted-priKey")), storedKey);
        QVERIFY(!settings.isFirewallBlocking());
        QVERIFY(!settings.getRefreshWireGuardPriKeyBeforeConnecting());
        QCOMPARE(settings.defaultServerSite(), QStringLiteral("NLD-Amsterdam"));

        // None of it reached the log.
        for (const QString& message : capture.messages()) {
            for (const QString& secret : {QStringLiteral("s3cr3t-pw"), QStringLiteral("tok-9f8e7d"), wireGuardKey}) {
                QVERIFY2(!message.contains(secret), qPrintable(message));
            }
        }
    }
};

HALVOREN_TEST_MAIN(TestAccountSecrets)
#include "tst_accountsecrets.moc"
