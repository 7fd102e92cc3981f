/*
 * Sets up real processes, files and network namespaces around a set-uid tool, then reads back what
 * happened from exit codes and small record files. FakeBundle lays out the programs in a temporary
 * directory and runs the tool through a driver. TestNamespace gives a test its own network and a
 * state directory named after the namespace's inode. Flipper and LockHolder keep a forked child
 * busy until they are destroyed, and User supplies the ids that the children take on. Changing
 * identity, owners and namespaces needs root. Constructors don't throw on failure, so check
 * isValid(), isRunning() or result() first.
 */
#include "helper-tool/kalvixfixture.h"

#include "buildconfig.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTcpServer>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/fsuid.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace KalvixFixture {

namespace {

// A backslash before t or n gives a tab or newline, and before another character gives that
// character, so two backslashes become one. A lone backslash at the end is kept, because nothing
// follows it.
QString unescaped(const QString& field)
{
    QString text;
    for (int i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 1 < field.size()) {
            const QChar next = field[++i];
            text += next == 't' ? QChar('\t') : next == 'n' ? QChar('\n') : next;
        } else {
            text += field[i];
        }
    }
    return text;
}

QStringList nulSeparated(const QByteArray& data)
{
    QStringList list;
    for (const QByteArray& entry : data.split('\0'))
        list << QString::fromUtf8(entry);
    // Each entry ends in NUL, so split() yields one empty piece after the last. Only that one is
    // dropped: "a\0\0" splits into "a", "", "" and becomes "a", "", which keeps a genuine empty
    // argument.
    if (!list.isEmpty() && list.last().isEmpty())
        list.removeLast();
    return list;
}

bool runIp(const QStringList& arguments, QByteArray* output)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start("ip", arguments);
    // This is also false when ip could not be started. In both cases `output` is left untouched,
    // whereas an ip that ran and failed still fills it, error text included.
    if (!process.waitForFinished(15000)) {
        process.kill();
        process.waitForFinished();
        return false;
    }
    if (output)
        *output = process.readAll();
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// In the system's temporary directory: root's, shared only with its sticky
// bit, as the tool's tests of program paths require, and reachable by the
// unprivileged users of the tests wherever the build tree lies.
QString bundleTemplate()
{
    return QDir::tempPath() + "/kalvix-XXXXXX";
}

// In a child just forked: become the user for good, and die with the parent.
bool becomeUser(const User& user)
{
    // The order matters: once the user id is given up, the process may no longer change its
    // groups. Setting the real, effective and saved ids together leaves no way back to root, so
    // this is called only in forked children.
    if (::setgroups(0, nullptr) != 0 || ::setresgid(user.gid, user.gid, user.gid) != 0
        || ::setresuid(user.uid, user.uid, user.uid) != 0)
        return false;
    // After the change of identity, which clears it.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    return true;
}

void stopChild(pid_t& pid)
{
    // A pid of -1 means no child was made. Passing it on would be harmful, since kill() takes -1
    // as every process it may signal and 0 as the caller's own group.
    if (pid <= 0)
        return;
    ::kill(pid, SIGKILL);
    // Waiting reaps the child, so it is certainly gone, along with its locks, when the destructor
    // that called this returns.
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    pid = -1;
}

} // namespace

bool isRoot()
{
    return ::geteuid() == 0;
}

QStringList User::driverOption() const
{
    return {"--as", QString("%1:%2").arg(uid).arg(gid)};
}

User nobody()
{
    return {65534, 65534};
}

// The search runs once per process, so every call gives the same user. The number must be free
// both as a user and as a group: if 61000 names only a group, 61001 is tried next.
User anotherUser()
{
    static const User user = [] {
        uid_t id = 61000;
        while (::getpwuid(id) != nullptr || ::getgrgid(id) != nullptr)
            ++id;
        return User{id, id};
    }();
    return user;
}

bool listenAs(QTcpServer& server, const User& owner, quint16 port)
{
    // A socket belongs to the file-system user of the thread that makes it.
    ::setfsuid(owner.uid);
    // setfsuid() affects only the calling thread, and listen() makes the socket right here,
    // between the two calls. Afterwards the id is set to 0, not to a remembered value, so the
    // caller has to be running as root.
    const bool listening = server.listen(QHostAddress::LocalHost, port);
    ::setfsuid(0);
    return listening;
}

QString wg(const QStringList& arguments, const QByteArray& input)
{
    QProcess process;
    process.start("wg", arguments);
    process.write(input);
    // Closing the channel gives wg the end of its input; a command that reads to the end would
    // otherwise wait until the timeout. The exit code is not reported, so a failure shows only in
    // the text returned.
    process.closeWriteChannel();
    process.waitForFinished(5000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// Works in a child because becomeUser() can't be undone. The child's exit status carries the
// answer: 0 for a signal sent, otherwise the errno, such as 1 for EPERM. 255 means that the child
// could not become the user or did not exit normally. If fork() fails, its own errno is returned.
int killAs(const User& user, pid_t pid, int signal)
{
    const pid_t child = ::fork();
    if (child < 0)
        return errno;
    if (child == 0) {
        if (!becomeUser(user))
            ::_exit(255);
        ::_exit(::kill(pid, signal) == 0 ? 0 : errno);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 255;
}

UserDirectory::UserDirectory(const User& user)
    : m_user(user)
{
    if (m_dir.isValid()
        && ::chown(QFile::encodeName(m_dir.path()).constData(), user.uid, user.gid) != 0)
        m_dir.remove();
}

bool UserDirectory::isValid() const
{
    // The owner is compared as well because the constructor reports a failed chown() only by
    // removing the directory; the path then no longer belongs to the user.
    return m_dir.isValid() && QFileInfo(m_dir.path()).ownerId() == m_user.uid;
}

void UserDirectory::write(const QString& name, const QByteArray& content, int mode) const
{
    const QString path = filePath(name);
    writeFile(path, content, mode);
    QCOMPARE(::chown(QFile::encodeName(path).constData(), m_user.uid, m_user.gid), 0);
}

void UserDirectory::link(const QString& target, const QString& name) const
{
    // An entry already at `name` is unlinked first, since symlink() refuses an existing path. The
    // target is stored as given and need not exist.
    const QByteArray path = QFile::encodeName(filePath(name));
    ::unlink(path.constData());
    QCOMPARE(::symlink(QFile::encodeName(target).constData(), path.constData()), 0);
    // lchown() changes the link itself; chown() would follow it and give away the target.
    QCOMPARE(::lchown(path.constData(), m_user.uid, m_user.gid), 0);
}

Flipper::Flipper(const User& user, const QString& target, const Version& first,
                 const Version& second)
{
    // Everything the child needs is ready before the fork.
    const QByteArray targetPath = QFile::encodeName(target);
    // The temporary name lies beside the target, hence on the same file system, which rename()
    // needs to replace the target in one step.
    const QByteArray temporary = targetPath + ".flip";
    const QByteArray paths[2] = {QFile::encodeName(first.path), QFile::encodeName(second.path)};
    const bool symbolic[2] = {first.symbolicLink, second.symbolicLink};
    m_pid = ::fork();
    // Returns in the parent, and also after a failed fork, which leaves m_pid at -1 and
    // isRunning() false. The child never gets out of the loop below; it ends only when it is
    // killed.
    if (m_pid != 0)
        return;
    if (!becomeUser(user))
        ::_exit(255);
    for (unsigned round = 0;; ++round) {
        // Even rounds put the first version in place and odd rounds the second: 0, 1, 2 give
        // first, second, first.
        const int which = int(round & 1);
        ::unlink(temporary.constData());
        const int made = symbolic[which] ? ::symlink(paths[which].constData(), temporary.constData())
                                         : ::link(paths[which].constData(), temporary.constData());
        // If the link could not be made, the round is skipped and the target keeps its last
        // version, so the path is not left empty.
        if (made == 0)
            ::rename(temporary.constData(), targetPath.constData());
        ::sched_yield();
    }
}

Flipper::~Flipper()
{
    stopChild(m_pid);
}

// Waits for the child's report through a pipe, so when the constructor returns the lock is either
// held or known to have failed. If the pipe or the fork fails, the result stays -1.
LockHolder::LockHolder(const User& user, const QString& path)
{
    const QByteArray file = QFile::encodeName(path);
    int report[2];
    if (::pipe(report) != 0)
        return;
    m_pid = ::fork();
    if (m_pid == 0) {
        ::close(report[0]);
        int result = 0;
        if (!becomeUser(user)) {
            result = EPERM;
        } else {
            // Read-only is enough for flock(): any descriptor of the file.
            const int fd = ::open(file.constData(), O_RDONLY | O_CLOEXEC);
            // LOCK_NB makes a lock held elsewhere come back at once as EWOULDBLOCK; without it the
            // child would block and the parent would wait with it.
            if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0)
                result = errno;
        }
        const ssize_t written = ::write(report[1], &result, sizeof result);
        (void)written;
        // The lock lasts as long as the descriptor is open, so the child sleeps here until
        // stopChild() kills it.
        while (true)
            ::pause();
    }
    ::close(report[1]);
    // The parent has closed its own writing end by now. A child that dies without reporting
    // therefore gives end of file, and -1, instead of a read that never returns.
    if (m_pid > 0 && ::read(report[0], &m_result, sizeof m_result) != sizeof m_result)
        m_result = -1;
    ::close(report[0]);
}

LockHolder::~LockHolder()
{
    stopChild(m_pid);
}

QString builtBundle()
{
    return TestSupport::bundleDir();
}

QString systemRoot()
{
    return QStringLiteral(HALVOREN_SYSTEM_ROOT);
}

void writeFile(const QString& path, const QByteArray& content, int mode)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(content), content.size());
    file.close();
    // The mode is set explicitly because the one given at creation is cut down by the umask.
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(mode)), 0);
}

FakeBundle::FakeBundle(Engines engines)
    : m_dir(bundleTemplate())
{
    // Open to all for reading, so that the nobody user reaches the tool.
    if (!m_dir.isValid() || ::chmod(QFile::encodeName(m_dir.path()).constData(), 0755) != 0) {
        m_error = "no directory for the bundle";
        return;
    }
    for (const char* directory : {"/Contents/MacOS", "/Contents/Helpers",
                                     "/Contents/Resources/app/bin", "/records"})
        QDir().mkpath(path() + QLatin1String(directory));

    const QString built = builtBundle() + "/Contents/Helpers/";
    // The chain stops at the first copy that fails, so m_error names that one. Only the tool gets
    // the set-uid bit, and /bin/true takes the script's place, succeeding without doing anything.
    bool ok = place(KALVIX_TEST_DRIVER, farrowen(), false)
        && place(built + "Kalvix", tool(), true) && place("/bin/true", script(), false);
    const QStringList engines_ = {"openvpn", "openconnect", "wg", "wireguard-go"};
    for (const QString& engine : engines_) {
        ok = ok
            && place(engines == Recorders ? QString(KALVIX_TEST_RECORDER) : built + engine,
                     helpers() + engine, false);
    }
    if (ok && engines == RealEngines)
        ok = place(built + "openvpn-engine", helpers() + "openvpn-engine", false);
    if (!ok && m_error.isEmpty())
        m_error = "the bundle could not be laid out";
}

bool FakeBundle::place(const QString& source, const QString& target, bool setUid)
{
    // QFile::copy() does not overwrite, so an earlier file is removed first; this lets the install
    // methods replace a program already laid out. A failure here also makes isValid() false from
    // then on.
    QFile::remove(target);
    if (!QFile::copy(source, target)) {
        m_error = "cannot copy " + source;
        return false;
    }
    const QByteArray path = QFile::encodeName(target);
    // The owner comes before the mode, since a change of owner can clear the set-uid bit. 04555
    // lets everyone run the file with its owner's rights, here root's.
    if (::chown(path.constData(), 0, 0) != 0
        || ::chmod(path.constData(), setUid ? 04555 : 0755) != 0) {
        m_error = "cannot set the owner and mode of " + target;
        return false;
    }
    return true;
}

QString FakeBundle::driverAt(const QString& relative)
{
    const QString target = root() + "/" + relative;
    QDir().mkpath(QFileInfo(target).path());
    return place(KALVIX_TEST_DRIVER, target, false) ? target : QString();
}

QString FakeBundle::toolAt(const QString& relative)
{
    const QString target = root() + "/" + relative;
    QDir().mkpath(QFileInfo(target).path());
    return place(tool(), target, true) ? target : QString();
}

bool FakeBundle::installHelper(const QString& source, const QString& name)
{
    return place(source, helpers() + name, false);
}

bool FakeBundle::installApplication(const QString& source)
{
    return place(source, application(), false);
}

// Builds the command line as driver options, --report with a file, "--", then the tool's
// arguments. If the driver doesn't start or runs out of time, the untouched defaults come back:
// finished false, exit code -1 and unread -1.
ToolRun FakeBundle::run(const QStringList& arguments, const QStringList& driverOptions,
                        const QByteArray& rawStdin, const QString& driver, int timeoutMs) const
{
    ToolRun result;
    const QString report = root() + QString("/report-%1").arg(::getpid());
    // A report left by an earlier run would otherwise be read as this run's if the driver wrote
    // none.
    QFile::remove(report);
    QProcess process;
    process.start(driver.isEmpty() ? farrowen() : driver,
                  QStringList(driverOptions) << "--report" << report << "--" << arguments);
    if (!process.waitForStarted(10000))
        return result;
    if (!rawStdin.isEmpty())
        process.write(rawStdin);
    process.closeWriteChannel();
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        return result;
    }
    result.finished = process.exitStatus() == QProcess::NormalExit;
    result.exitCode = process.exitCode();
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    QFile file(report);
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray line = file.readAll().trimmed();
        // "unread=" has seven characters, so "unread=12" gives 12. Without such a report the value
        // stays -1, which is distinct from 0, nothing left unread.
        if (line.startsWith("unread="))
            result.unread = line.mid(7).toInt();
    }
    return result;
}

QProcess* FakeBundle::start(const QStringList& arguments, const QStringList& driverOptions) const
{
    auto* process = new QProcess;
    // Passes no --report, so there is no unread count for such a run. It doesn't wait for the
    // start either; a caller that depends on it must do so.
    process->start(farrowen(), QStringList(driverOptions) << "--" << arguments);
    process->closeWriteChannel();
    return process;
}

QStringList FakeBundle::recordedArguments(const QString& engine) const
{
    QFile file(path() + "/records/" + engine + ".argv");
    return file.open(QIODevice::ReadOnly) ? nulSeparated(file.readAll()) : QStringList();
}

QStringList FakeBundle::recordedEnvironment(const QString& engine) const
{
    QFile file(path() + "/records/" + engine + ".env");
    // The marker tells an engine with no record from one that was started with an empty
    // environment. recordedArguments() makes no such distinction.
    return file.open(QIODevice::ReadOnly) ? nulSeparated(file.readAll()) : QStringList{"<none>"};
}

QMap<QString, QString> FakeBundle::recordedInfo(const QString& engine) const
{
    QMap<QString, QString> info;
    QFile file(path() + "/records/" + engine + ".info");
    if (file.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : file.readAll().split('\n')) {
            // Lines starting with "Sig" are split at the colon, others at the first equals sign:
            // "SigX:\t0" gives SigX and 0, "a=b=c" gives a and "b=c". Lines with no separator or
            // no key are dropped.
            const int separator = line.indexOf(line.startsWith("Sig") ? ':' : '=');
            if (separator > 0)
                info.insert(QString::fromUtf8(line.left(separator)),
                            QString::fromUtf8(line.mid(separator + 1)).trimmed());
        }
    }
    return info;
}

void FakeBundle::clearRecords() const
{
    QDir records(path() + "/records");
    for (const QString& file : records.entryList(QDir::Files))
        records.remove(file);
}

TestNamespace::TestNamespace(const QString& tag, bool applyChanges)
    : m_name(QString("kx%1%2").arg(tag).arg(::getpid()))
{
    if (!runIp({"netns", "add", m_name}, nullptr)) {
        m_error = "cannot make the namespace " + m_name;
        return;
    }
    // Set only once the namespace exists, so the destructor never deletes one that this object did
    // not make.
    m_created = true;
    ip({"link", "set", "lo", "up"});
    struct stat info = {};
    if (::stat(QFile::encodeName("/run/netns/" + m_name).constData(), &info) != 0) {
        m_error = "the namespace " + m_name + " has no inode";
        return;
    }
    // Both directories carry the inode number in their names: inode 4026532000 gives
    // net-4026532000. They stay empty strings if stat() fails, which the destructor checks.
    m_stateDirectory =
        systemRoot() + QString("/var/standin/net-%1").arg(static_cast<qulonglong>(info.st_ino));
    m_wireGuardRecords =
        systemRoot() + QString("/var/run/kalvix/wireguard/net-%1").arg(static_cast<qulonglong>(info.st_ino));
    // The kernel reuses inode numbers: never inherit an old namespace's state.
    QDir(m_stateDirectory).removeRecursively();
    QDir(m_wireGuardRecords).removeRecursively();
    QDir().mkpath(m_stateDirectory);
    if (applyChanges) {
        // The file's presence alone is the switch; it has no content. clearState() spares it so
        // that the choice outlasts a reset.
        QFile marker(m_stateDirectory + "/apply-in-namespace");
        if (!marker.open(QIODevice::WriteOnly))
            m_error = "cannot mark the namespace";
    }
}

TestNamespace::~TestNamespace()
{
    if (m_created) {
        // Whatever still runs in the namespace was started by this test.
        QByteArray pids;
        // Processes are killed before the deletion because "ip netns del" removes only the name;
        // the namespace itself lives on while a process is in it.
        runIp({"netns", "pids", m_name}, &pids);
        for (const QByteArray& pid : pids.split('\n')) {
            bool ok = false;
            const int number = pid.trimmed().toInt(&ok);
            // Blank lines and error text fail to parse and are skipped. The lower bound keeps out
            // 0, which would signal the test's own process group, and 1, the init process.
            if (ok && number > 1)
                ::kill(number, SIGKILL);
        }
        runIp({"netns", "del", m_name}, nullptr);
    }
    // The check is essential: QDir takes an empty path as the current directory, which would then
    // be deleted with everything in it.
    if (!m_stateDirectory.isEmpty())
        QDir(m_stateDirectory).removeRecursively();
    if (!m_wireGuardRecords.isEmpty())
        QDir(m_wireGuardRecords).removeRecursively();
}

bool TestNamespace::ip(const QStringList& arguments, QByteArray* output) const
{
    return runIp(QStringList{"-n", m_name} + arguments, output);
}

// Gives the exit code, or -1 if the run timed out, did not start or crashed. Unlike ip(), it
// returns standard output alone, without error text mixed in.
int TestNamespace::exec(const QString& program, const QStringList& arguments,
                        QByteArray* output) const
{
    QProcess process;
    process.start("ip", QStringList{"netns", "exec", m_name, program} + arguments);
    if (!process.waitForFinished(15000)) {
        process.kill();
        process.waitForFinished();
        return -1;
    }
    if (output)
        *output = process.readAllStandardOutput();
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// The interface names are fixed, kxa here and kxb in the peer, so a namespace can be the local
// side of only one link at a time. The first failing step ends the chain and leaves the earlier
// ones in place.
bool TestNamespace::linkTo(const TestNamespace& peer, const QString& localAddress,
                           const QString& peerAddress)
{
    return ip({"link", "add", "name", "kxa", "type", "veth", "peer", "name", "kxb", "netns",
               peer.name()})
        && ip({"addr", "add", localAddress, "dev", "kxa"}) && ip({"link", "set", "kxa", "up"})
        && peer.ip({"addr", "add", peerAddress, "dev", "kxb"})
        && peer.ip({"link", "set", "kxb", "up"});
}

bool TestNamespace::listenInside(QTcpServer& server, quint16 port, const User* owner,
                                 const QHostAddress& address) const
{
    // setns() moves only the calling thread, so the way back is this thread's namespace, taken
    // from thread-self. It is opened before the move, because it could not be found by name
    // afterwards.
    const int here = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    const int there = ::open(QFile::encodeName("/run/netns/" + m_name).constData(), O_RDONLY | O_CLOEXEC);
    bool listening = false;
    if (here >= 0 && there >= 0 && ::setns(there, CLONE_NEWNET) == 0) {
        // A socket belongs to the file-system user of the thread that makes it.
        if (owner)
            ::setfsuid(owner->uid);
        listening = server.listen(address, port);
        if (owner)
            ::setfsuid(0);
        // A thread stuck in the other namespace would make every later socket there and mislead
        // the following tests, so the whole process is stopped.
        if (::setns(here, CLONE_NEWNET) != 0)
            qFatal("cannot return to the test's own network namespace");
    }
    if (here >= 0)
        ::close(here);
    if (there >= 0)
        ::close(there);
    return listening;
}

QList<QStringList> TestNamespace::calls() const
{
    QList<QStringList> list;
    for (const QByteArray& line : stateFile("calls").split('\n')) {
        if (line.isEmpty())
            continue;
        QStringList fields;
        // Splitting comes before unescaping, so a tab inside an argument, written as a backslash
        // and t, does not break its field in two.
        for (const QByteArray& field : line.split('\t'))
            fields << unescaped(QString::fromUtf8(field));
        list << fields;
    }
    return list;
}

// Fields are returned as they stand in the file, without the unescaping that calls() does. A
// missing file gives no rows, the same as an empty one.
QList<QStringList> TestNamespace::table(const QString& file) const
{
    QList<QStringList> rows;
    for (const QByteArray& line : stateFile(file).split('\n')) {
        if (!line.isEmpty())
            rows << QString::fromUtf8(line).split('\t');
    }
    return rows;
}

QByteArray TestNamespace::stateFile(const QString& file) const
{
    QFile state(m_stateDirectory + "/" + file);
    return state.open(QIODevice::ReadOnly) ? state.readAll() : QByteArray();
}

void TestNamespace::clearState() const
{
    QDir(m_wireGuardRecords).removeRecursively();
    QDir directory(m_stateDirectory);
    for (const QString& file : directory.entryList(QDir::Files)) {
        if (file != "apply-in-namespace")
            directory.remove(file);
    }
}

} // namespace KalvixFixture
