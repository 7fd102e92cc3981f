#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <sys/types.h>

class QTcpServer;

// What the tests of the helper tool share: a fake application bundle with a
// set-uid copy of the tool and our test driver as Contents/MacOS/Farrowen,
// network namespaces with the stand-ins' state of each, and unprivileged
// users who run the tool, own files and try what an attacker would.
namespace KalvixFixture {

bool isRoot();
QString builtBundle();
QString systemRoot();

// A file of the test with the content and mode; failing fails the test.
void writeFile(const QString& path, const QByteArray& content, int mode = 0644);

// A local user without rights: nobody, or a user id that no account uses.
struct User
{
    uid_t uid;
    gid_t gid;

    // The driver's option that runs the tool as this user.
    QStringList driverOption() const;
};

User nobody();
User anotherUser();

// Listens on 127.0.0.1 with a socket of the user's, as the user's own
// program would: the tool starts an engine only for its caller's listener.
bool listenAs(QTcpServer& server, const User& owner, quint16 port = 0);

// Sends a signal as the user; 0 or the errno of kill().
int killAs(const User& user, pid_t pid, int signal);

// Runs Debian's wg directly (not through the tool) with `input` on its
// standard input; its trimmed standard output.
QString wg(const QStringList& arguments, const QByteArray& input = QByteArray());

// A directory of the user's own, reachable by that user only.
class UserDirectory
{
public:
    explicit UserDirectory(const User& user);

    bool isValid() const;
    QString path() const { return m_dir.path(); }
    QString filePath(const QString& name) const { return m_dir.filePath(name); }
    // A file of the user's with the content and mode.
    void write(const QString& name, const QByteArray& content, int mode = 0600) const;
    // A symbolic link of the user's at `name`, to `target`.
    void link(const QString& target, const QString& name) const;

private:
    User m_user;
    QTemporaryDir m_dir;
};

// A process of the user's that swaps `target` between two versions as fast
// as it can, each time by an atomic rename, until it is destroyed: a
// version is a hard link to a file or a symbolic link to a path.
class Flipper
{
public:
    struct Version
    {
        QString path;
        bool symbolicLink = false;
    };

    Flipper(const User& user, const QString& target, const Version& first, const Version& second);
    ~Flipper();
    Flipper(const Flipper&) = delete;
    Flipper& operator=(const Flipper&) = delete;

    bool isRunning() const { return m_pid > 0; }

private:
    pid_t m_pid = -1;
};

// A process of the user's that opens `path` and takes an exclusive lock on
// it, holding it until destroyed. result() is 0 when it holds the lock,
// else the errno of the step that failed.
class LockHolder
{
public:
    LockHolder(const User& user, const QString& path);
    ~LockHolder();
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;

    int result() const { return m_result; }

private:
    pid_t m_pid = -1;
    int m_result = -1;
};

struct ToolRun
{
    bool finished = false;
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
    int unread = -1; // bytes of the proof left on the tool's standard input
};

class FakeBundle
{
public:
    enum Engines { Recorders, RealEngines };

    explicit FakeBundle(Engines engines = Recorders);

    bool isValid() const { return m_error.isEmpty(); }
    QString error() const { return m_error; }

    QString root() const { return m_dir.path(); }
    QString path() const { return m_dir.path() + "/Fake.app"; }
    QString helpers() const { return path() + "/Contents/Helpers/"; }
    QString tool() const { return helpers() + "Kalvix"; }
    QString farrowen() const { return path() + "/Contents/MacOS/Farrowen"; }
    QString script() const { return path() + "/Contents/Resources/app/bin/vpnc-script"; }

    // Another copy of the driver at root()/relative, for parents that do not
    // belong to the bundle.
    QString driverAt(const QString& relative);
    // A copy of the tool at root()/relative.
    QString toolAt(const QString& relative);
    // Puts a copy of `source` into Helpers under `name`.
    bool installHelper(const QString& source, const QString& name);
    // Puts a copy of `source` in the application's place,
    // Contents/MacOS/Brellwick, where the tool admits it as its caller.
    bool installApplication(const QString& source);
    QString application() const { return path() + "/Contents/MacOS/Brellwick"; }

    // Runs the tool through the driver (Farrowen unless `driver` is given).
    ToolRun run(const QStringList& arguments, const QStringList& driverOptions = {},
                const QByteArray& rawStdin = QByteArray(), const QString& driver = QString(),
                int timeoutMs = 30000) const;

    // Starts the tool through the driver and returns at once; the caller
    // owns the process.
    QProcess* start(const QStringList& arguments, const QStringList& driverOptions = {}) const;

    QStringList recordedArguments(const QString& engine) const;
    QStringList recordedEnvironment(const QString& engine) const;
    QMap<QString, QString> recordedInfo(const QString& engine) const;
    void clearRecords() const;

private:
    bool place(const QString& source, const QString& target, bool setUid);

    QTemporaryDir m_dir;
    QString m_error;
};

class TestNamespace
{
public:
    // `applyChanges`: route and ifconfig also change the namespace itself.
    TestNamespace(const QString& tag, bool applyChanges);
    ~TestNamespace();
    TestNamespace(const TestNamespace&) = delete;
    TestNamespace& operator=(const TestNamespace&) = delete;

    bool isValid() const { return m_error.isEmpty(); }
    QString error() const { return m_error; }
    QString name() const { return m_name; }
    QString stateDirectory() const { return m_stateDirectory; }
    // Where the tool records who made each WireGuard interface here.
    QString wireGuardRecords() const { return m_wireGuardRecords; }

    // ip -n <name> <arguments>; false when ip fails.
    bool ip(const QStringList& arguments, QByteArray* output = nullptr) const;
    // Runs a program inside the namespace (ip netns exec).
    int exec(const QString& program, const QStringList& arguments, QByteArray* output = nullptr) const;

    // A veth pair between this namespace and `peer`, with an address on each
    // side (a.b.c.d/prefix), both up.
    bool linkTo(const TestNamespace& peer, const QString& localAddress, const QString& peerAddress);

    // Listens on 127.0.0.1 (or `address`) inside the namespace: the socket
    // stays there while the test's other sockets stay where they are. With
    // `owner` the listening socket is that user's, as if the user's program
    // had made it.
    bool listenInside(QTcpServer& server, quint16 port = 0, const User* owner = nullptr,
                      const QHostAddress& address = QHostAddress(QHostAddress::LocalHost)) const;

    // The stand-ins' state: the calls made (status, environment size, then
    // the argument vector) and their tables. clearState() also forgets the
    // tool's WireGuard records.
    QList<QStringList> calls() const;
    QList<QStringList> table(const QString& file) const;
    QByteArray stateFile(const QString& file) const;
    void clearState() const;

private:
    QString m_name;
    QString m_stateDirectory;
    QString m_wireGuardRecords;
    QString m_error;
    bool m_created = false;
};

} // namespace KalvixFixture
