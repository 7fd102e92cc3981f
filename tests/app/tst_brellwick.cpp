// The built program, run as a user runs it: every mode of the command line
// with its exit code and output, one instance per user, the log files, the
// fatal-error box and the helper tool's check before the command line.
// Each run happens in this test's private home, and (as root) inside a
// network namespace of its own, so the clean-up's system programs keep
// their state apart from every other test.

#include "support/testsupport.h"

#include "app/filemessagehandler.h"
#include "config/backendsettings.h"
#include "fixtures/nobodyhome.h"
#include "fixtures/privatetmpfs.h"
#include "fixtures/privatewireguardrun.h"
#include "fixtures/standinnamespace.h"
#include "messaging/vpnbackendabstractserver.h"
#include "messaging/websocketaccesstoken.h"
#include "model/dnslistentry.h"
#include "model/dnspreferenceaction.h"
#include "model/guisettings.h"
#include "model/loghandleroption.h"
#include "platform/macos/systemchangerecord.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>

#include <csignal>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>

namespace {
const int RUN_LIMIT = 60000;

QString brellwick()
{
    return TestSupport::bundleDir() + QStringLiteral("/Contents/MacOS/Brellwick");
}

struct Result {
    int code = -1;
    bool normalExit = false;
    QString out;
    QString err;
};

// One run of the program, to its end.
Result run(const QStringList& arguments, const QString& program = brellwick(),
           const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    Result result;
    if (!process.waitForFinished(RUN_LIMIT)) {
        process.kill();
        process.waitForFinished();
    }
    result.normalExit = process.exitStatus() == QProcess::NormalExit;
    result.code = process.exitCode();
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

// A whole-application run in the background: it runs until told to stop.
class Instance
{
public:
    explicit Instance(const QStringList& arguments = {}, const QString& program = brellwick(),
                      const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
    {
        QObject::connect(&m_process, &QProcess::readyReadStandardError,
                         [this]() { m_err += QString::fromUtf8(m_process.readAllStandardError()); });
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput,
                         [this]() { m_out += QString::fromUtf8(m_process.readAllStandardOutput()); });
        m_process.setProcessEnvironment(environment);
        m_process.start(program, arguments);
    }
    ~Instance()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

    // Until the error output holds `text`, or the program ends.
    bool waitFor(const QString& text, int limitMs = RUN_LIMIT)
    {
        QElapsedTimer elapsed;
        elapsed.start();
        while (!m_err.contains(text)) {
            if (m_process.state() == QProcess::NotRunning || elapsed.elapsed() > limitMs) {
                return false;
            }
            m_process.waitForReadyRead(200);
        }
        return true;
    }
    bool waitUntilRunning() { return waitFor(QStringLiteral("Message from server: >FIRST_INSTANCE")); }

    // SIGTERM: the signal handler replaces the process by its clean-up run.
    int terminate()
    {
        ::kill(pid_t(m_process.processId()), SIGTERM);
        if (!m_process.waitForFinished(RUN_LIMIT)) {
            return -1;
        }
        m_err += QString::fromUtf8(m_process.readAllStandardError());
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    }

    // SIGKILL: nothing of the program's own clean-up runs.
    bool killHard()
    {
        m_process.kill();
        return m_process.waitForFinished(RUN_LIMIT) && m_process.exitStatus() == QProcess::CrashExit;
    }

    QString err() const { return m_err; }
    qint64 pid() const { return m_process.processId(); }

    // The port the WebSocket back end reports it listens on; empty before
    // it has.
    QString webSocketPort() const
    {
        return QRegularExpression(QStringLiteral("MessagePassingServer Listening - Address: 127\\.0\\.0\\.1 ,  Port: (\\d+)"))
            .match(m_err)
            .captured(1);
    }

private:
    QProcess m_process;
    QString m_err;
    QString m_out;
};

QString logDirectory()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QStringLiteral("/logs");
}

QString logFile(const QString& name)
{
    return logDirectory() + QLatin1Char('/') + name;
}

bool writeSized(const QString& path, qint64 size, char fill)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return false;
    }
    const QByteArray block(1024 * 1024, fill);
    for (qint64 left = size; left > 0; left -= block.size()) {
        if (file.write(block.constData(), qMin<qint64>(left, block.size())) < 0) {
            return false;
        }
    }
    return true;
}

char firstByte(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return 0;
    }
    char c = 0;
    file.getChar(&c);
    return c;
}

QString readText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// A socket file that nobody listens on any more, as a killed instance leaves
// it.
bool makeStaleSocket(const QString& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0) {
        return false;
    }
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    if (name.size() >= qsizetype(sizeof address.sun_path)) {
        ::close(fd);
        return false;
    }
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return bound;
}

// A uid no account of the machine has, for a user of the test's own.
uid_t unnamedUid()
{
    uid_t uid = 61000;
    while (::getpwuid(uid) != nullptr || ::getgrgid(uid) != nullptr) {
        ++uid;
    }
    return uid;
}

// The machine's network services before any run: one with static servers,
// one taking them from DHCP, one switched off.
const QByteArray ORIGINAL_SERVICES
    = "Ethernet\tEnabled\t192.0.2.53\nWi-Fi\tEnabled\t\nThunderbolt Bridge\tDisabled\t\n";
const QByteArray ORIGINAL_ROUTES = "inet\t0.0.0.0/0\t192.168.1.1\ten0\tunicast\n"
                                   "inet\t192.168.1.0/24\t\ten0\tunicast\n";
const QString WIREGUARD_INTERFACE = QStringLiteral("utun705");

// One run of the program as nobody, in its home.
Result runAsNobody(const NobodyHome& home, const QStringList& arguments)
{
    return run(NobodyHome::asNobody(brellwick(), arguments), QStringLiteral("setpriv"), home.environment());
}

// Nobody's settings file, and the folder it lives in.
QString storeOf(const NobodyHome& home)
{
    return home.filePath(QStringLiteral("config/OstrevaleInc/Halvoren.conf"));
}

bool giveTo(const QString& path, uid_t owner, mode_t mode)
{
    const QByteArray name = QFile::encodeName(path);
    return ::lchown(name.constData(), owner, owner) == 0 && ::chmod(name.constData(), mode) == 0;
}

// Nobody's settings store with `content`, in a folder where a save cannot
// land: "folder" is root's (nobody may write the file, not the folder),
// "full" a tmpfs with no byte left, "read-only" a read-only tmpfs, "foreign"
// a file of root's that nobody may only read. The tmpfs lives in `disk`.
bool prepareUnsaveableStore(const NobodyHome& home, const QString& form, const QByteArray& content,
                            std::optional<PrivateTmpfs>& disk, QString& error)
{
    const QString store = storeOf(home);
    const QString folder = QFileInfo(store).path();
    if (form == QStringLiteral("full") || form == QStringLiteral("read-only")) {
        disk.emplace(folder, 64 * 1024, NobodyHome::UID, NobodyHome::UID);
        if (!disk->isValid()) {
            error = disk->error();
            return false;
        }
    }
    if (!TestSupport::writeFile(store, content)) {
        error = QStringLiteral("cannot write ") + store;
        return false;
    }
    const bool ownFile = form != QStringLiteral("foreign");
    if (!giveTo(store, ownFile ? NobodyHome::UID : 0, ownFile ? 0600 : 0644)) {
        error = QStringLiteral("cannot give away ") + store;
        return false;
    }
    bool made = true;
    if (form == QStringLiteral("folder")) {
        made = giveTo(folder, 0, 0755);
    } else if (form == QStringLiteral("full")) {
        made = disk->fill();
    } else if (form == QStringLiteral("read-only")) {
        made = disk->makeReadOnly();
    }
    if (!made) {
        error = QStringLiteral("cannot make the store unsaveable: ") + form;
    }
    return made;
}

QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The descriptors a process holds open.
int openDescriptors(qint64 pid)
{
    return int(QDir(QStringLiteral("/proc/%1/fd").arg(pid)).entryList(QDir::NoDotAndDotDot | QDir::System).size());
}

quint16 freePort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}
} // namespace

class TestBrellwick : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<StandinNamespace> m_space;
    // The far end of the latency check; made before m_space, so the test
    // (and the programs it starts) stays in m_space.
    std::unique_ptr<StandinNamespace> m_peer;

    bool inNamespace() const { return m_space && m_space->isValid(); }
    void setLogOption(const LogHandlerOption& option) { GuiSettings().setLogHandlerOption(option); }

private slots:
    void initTestCase()
    {
        QVERIFY2(QFileInfo(brellwick()).isExecutable(), qPrintable(brellwick()));
        if (::geteuid() == 0) {
            m_space = std::make_unique<StandinNamespace>(QStringLiteral("bwk"), false);
        }
    }

    void init()
    {
        TestSupport::clearSettings();
        QDir(logDirectory()).removeRecursively();
        // A first start logs nothing at all ("None"): the tests choose the
        // error output to see what the program says.
        setLogOption(*LogHandlerOption::StdErrHandler());
    }

    void cleanupTestCase()
    {
        m_space.reset();
        m_peer.reset();
    }

    void firstStartLogsNothing()
    {
        TestSupport::clearSettings();
        const Result result = run({QStringLiteral("--library-test")});
        QCOMPARE(result.code, 0);
        QVERIFY2(!result.err.contains(QStringLiteral("Try to run")), qPrintable(result.err));
        QVERIFY(!result.err.contains(QStringLiteral("Working directory set to")));
    }

    // Every mode that ends by itself, with the status and what it says.
    void modes_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");

        QTest::newRow("help") << QStringList{"--help"} << 0 << "Halvoren command line." << "";
        QTest::newRow("help lists every option")
            << QStringList{"--help"} << 0
            << "--settings <rewrite|reset>" << "";
        QTest::newRow("unknown option") << QStringList{"--no-such-thing"} << 1 << ""
                                        << "Unknown option 'no-such-thing'.";
        QTest::newRow("missing value") << QStringList{"--ping"} << 1 << "" << "Missing value after '--ping'.";
        QTest::newRow("library test") << QStringList{"--library-test"} << 0 << "" << "Try to run Halvoren";
        QTest::newRow("settings rewrite") << QStringList{"--settings=rewrite"} << 0 << ""
                                          << "Settings file recovered.";
        QTest::newRow("settings reset") << QStringList{"--settings=reset"} << 0 << "" << "Settings resetted.";
        QTest::newRow("settings other word")
            << QStringList{"--settings=Rewrite"} << 0 << ""
            << "Settings utility unknown option. Valid options are: rewrite|reset";
        QTest::newRow("gui settings help")
            << QStringList{"--guiSettingsUtility=help"} << 0
            << "Options are: \n\tdisableOpenGL: disable OpenGL\n\tenableOpenGL: enable OpenGL\n" << "";
        QTest::newRow("gui settings unknown word")
            << QStringList{"--guiSettingsUtility=EnableOpenGL"} << 0 << "\tdisableHighDpi: Disable high DPI\n\t\n"
            << "Settings utility unknown option EnableOpenGL";
        QTest::newRow("gui settings word") << QStringList{"--guiSettingsUtility", "enableHighDpi"} << 0 << ""
                                           << "Enabling HighDpi";
        const QString both = QStringLiteral("Invalid argument. Both options, --service-address and --service-port, "
                                            "are required for connecting to the backend.");
        QTest::newRow("service address alone") << QStringList{"--service-address=127.0.0.1"} << 1 << "" << both;
        QTest::newRow("service port alone") << QStringList{"--service-port=5000"} << 1 << "" << both;
        for (const char* port : {"-1", "65536", "http"}) {
            QTest::addRow("service port %s", port)
                << QStringList{"--service-address=127.0.0.1", QStringLiteral("--service-port=%1").arg(port)} << 1
                << "" << QStringLiteral("Invalid argument. The specified port is invalid: %1").arg(port);
            QTest::addRow("websocket port %s", port)
                << QStringList{QStringLiteral("--enable-websocket=%1").arg(port)} << 1 << ""
                << QStringLiteral("Invalid argument. The specified port is invalid: %1").arg(port);
        }
    }
    void modes()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, code);
        QFETCH(QString, out);
        QFETCH(QString, err);
        const Result result = run(arguments);
        QVERIFY(result.normalExit);
        QCOMPARE(result.code, code);
        QVERIFY2(result.out.contains(out), qPrintable(result.out));
        QVERIFY2(result.err.contains(err), qPrintable(result.err));
    }

    void guiSettingsUtilityWritesOneSetting()
    {
        QCOMPARE(run({QStringLiteral("--guiSettingsUtility=disableAccessibility")}).code, 0);
        QVERIFY(!GuiSettings().isAccessibility());
        QCOMPARE(run({QStringLiteral("--guiSettingsUtility=enableAccessibility")}).code, 0);
        QVERIFY(GuiSettings().isAccessibility());
        QVERIFY(!GuiSettings().getPixelRatioToggle());
    }

    // A settings file its user may not write (left by root, say): the
    // reset refuses and changes nothing; the repair gives the file back to
    // its user, and the reset then works.
    void settingsOnAFileOfAnotherUser()
    {
        if (::geteuid() != 0) {
            QSKIP("needs root to leave a settings file the running user cannot write");
        }
        const uid_t nobody = NobodyHome::UID;
        NobodyHome home;
        QVERIFY(home.prepare());
        const QString store = home.filePath(QStringLiteral("config/OstrevaleInc/Halvoren.conf"));
        QVERIFY(TestSupport::writeFile(store, "[preferences]\nlogHandlerOption=StdErr\nmarker=kept\n"));
        QVERIFY(QFile::setPermissions(store, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                 | QFileDevice::ReadGroup | QFileDevice::ReadOther));
        const auto asNobody = [&](const QString& option) { return runAsNobody(home, {option}); };

        const Result refused = asNobody(QStringLiteral("--settings=reset"));
        QCOMPARE(refused.code, 1);
        QVERIFY2(refused.err.contains(QStringLiteral("Settings file is not writable. Please try the following "
                                                     "option: rewrite")),
                 qPrintable(refused.err));
        QVERIFY(readText(store).contains(QStringLiteral("marker=kept")));

        const Result repaired = asNobody(QStringLiteral("--settings=rewrite"));
        QCOMPARE(repaired.code, 0);
        QVERIFY2(repaired.err.contains(QStringLiteral("Settings file recovered.")), qPrintable(repaired.err));
        QCOMPARE(QFileInfo(store).ownerId(), nobody);
        QVERIFY(readText(store).contains(QStringLiteral("marker=kept")));

        const Result reset = asNobody(QStringLiteral("--settings=reset"));
        QCOMPARE(reset.code, 0);
        QVERIFY(!readText(store).contains(QStringLiteral("marker=kept")));
    }

    // A change of a settings utility that cannot land: one line on the
    // error output naming the file, whatever the log handler, status 1, and
    // the file as it was.
    void settingsChangeThatCannotLand_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("logOption");
        const QString stdErr = LogHandlerOption::StdErrHandler()->getName();
        const QString file = LogHandlerOption::FileHandler()->getName();
        const QString none = LogHandlerOption::NullHandler()->getName();
        QTest::newRow("gui switch, folder not writable")
            << "--guiSettingsUtility=enableAccessibility" << "folder" << stdErr;
        QTest::newRow("gui switch, full disk") << "--guiSettingsUtility=disableHighDpi" << "full" << file;
        QTest::newRow("gui switch, read-only disk") << "--guiSettingsUtility=enableOpenGL" << "read-only" << none;
        QTest::newRow("gui switch, file of another user") << "--guiSettingsUtility=enableHighDpi" << "foreign" << none;
        QTest::newRow("reset, folder not writable") << "--settings=reset" << "folder" << none;
        QTest::newRow("reset, full disk") << "--settings=reset" << "full" << stdErr;
    }
    void settingsChangeThatCannotLand()
    {
        if (::geteuid() != 0) {
            QSKIP("needs root: runs the program as another user in a home whose store cannot be saved");
        }
        QFETCH(QString, argument);
        QFETCH(QString, form);
        QFETCH(QString, logOption);
        NobodyHome home;
        QVERIFY(home.prepare());
        std::optional<PrivateTmpfs> disk;
        QString error;
        const QByteArray content = "[preferences]\nlogHandlerOption=" + logOption.toUtf8() + "\nmarker=kept\n";
        if (!prepareUnsaveableStore(home, form, content, disk, error)) {
            QSKIP(qPrintable(error));
        }
        const QString store = storeOf(home);
        const Result result = runAsNobody(home, {argument});
        QVERIFY(result.normalExit);
        QCOMPARE(result.code, 1);
        const QStringList said = result.err.split(QLatin1Char('\n'))
                                     .filter(QStringLiteral("Halvoren could not write its settings file ") + store
                                             + QStringLiteral(": nothing was changed."));
        QVERIFY2(said.size() == 1, qPrintable(result.err));
        QCOMPARE(contentOf(store), content);
    }

    // A start of the whole application asks about a store whose save
    // cannot land before it goes on (the box waits for the user; the test
    // sees the line logged before it), and a store that takes saves starts
    // without the question.
    void startUpAsksAboutAStoreThatCannotBeSaved_data()
    {
        QTest::addColumn<QString>("form");
        QTest::newRow("folder not writable") << "folder";
        QTest::newRow("full disk") << "full";
        QTest::newRow("read-only disk") << "read-only";
        QTest::newRow("file of another user") << "foreign";
        QTest::newRow("store takes saves") << "";
    }
    void startUpAsksAboutAStoreThatCannotBeSaved()
    {
        if (!inNamespace()) {
            QSKIP("needs root: runs the whole program as another user in a namespace of the test's own");
        }
        QFETCH(QString, form);
        NobodyHome home;
        QVERIFY(home.prepare());
        std::optional<PrivateTmpfs> disk;
        QString error;
        const QByteArray content = "[preferences]\nlogHandlerOption=StdErr\nmarker=kept\n";
        if (form.isEmpty()) {
            QVERIFY(home.chooseErrorOutputLog());
        } else if (!prepareUnsaveableStore(home, form, content, disk, error)) {
            QSKIP(qPrintable(error));
        }
        const QString asked = QStringLiteral("The config file is not writable!");
        Instance instance(NobodyHome::asNobody(brellwick(), {}), QStringLiteral("setpriv"), home.environment());
        if (form.isEmpty()) {
            QVERIFY2(instance.waitUntilRunning(), qPrintable(instance.err()));
            QVERIFY(!instance.err().contains(asked));
            QCOMPARE(instance.terminate(), 0);
            return;
        }
        QVERIFY2(instance.waitFor(asked), qPrintable(instance.err()));
        QVERIFY(instance.err().contains(QStringLiteral("Configfile stored in: ") + storeOf(home)));
        // The box holds the start until it is answered.
        QVERIFY(!instance.waitFor(QStringLiteral("Message from server: >FIRST_INSTANCE"), 1500));
        QVERIFY(instance.killHard());
        QCOMPARE(contentOf(storeOf(home)), content);
    }

    void cleanUp()
    {
        if (!inNamespace()) {
            QSKIP("needs root: the clean-up runs the helper tool in a namespace of the test's own");
        }
        // Twice in a row, both times to the end.
        for (int pass = 0; pass < 2; ++pass) {
            const Result result = run({QStringLiteral("--cleanup"), QStringLiteral("--ping=192.0.2.1")});
            QCOMPARE(result.code, 0);
            QVERIFY2(result.err.contains(QStringLiteral("VpnBackend Command Line: execute option --cleanup")),
                     qPrintable(result.err));
            QVERIFY(!result.out.contains(QStringLiteral("Ping time:")));
        }
    }

    // A crash record the clean-up refuses: nothing is put back, one line on
    // the error output names the record, why and what to do, whatever the
    // log handler; status 1, and the record as it was.
    void cleanUpRefusesARecord_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("logOption");
        const QByteArray whole = R"({"black-holes": ["ipv4", "ipv6"], "host-routes": ["203.0.113.7"]})";
        const QString stdErr = LogHandlerOption::StdErrHandler()->getName();
        const QString file = LogHandlerOption::FileHandler()->getName();
        const QString none = LogHandlerOption::NullHandler()->getName();
        QTest::newRow("truncated") << "file" << whole.left(30) << "not JSON (" << stdErr;
        QTest::newRow("empty") << "file" << QByteArray() << "empty" << file;
        QTest::newRow("not JSON") << "file" << QByteArray("black-holes: ipv4\n") << "not JSON (" << none;
        QTest::newRow("a field out of form") << "file" << QByteArray(R"({"black-holes": ["ipv4", "all"]})")
                                             << "the field \"black-holes\" is out of form" << stdErr;
        QTest::newRow("over its size cap")
            << "file" << QByteArray(whole).replace("{", "{" + QByteArray(SystemChangeRecord::MAX_FILE_SIZE, ' '))
            << "larger than a record can be" << file;
        QTest::newRow("a directory") << "directory" << QByteArray() << "not a regular file" << none;
        QTest::newRow("a symbolic link") << "link" << whole << "a symbolic link" << stdErr;
        QTest::newRow("mode 000") << "mode 000" << whole << "cannot be read (Permission denied)" << file;
        QTest::newRow("another owner") << "root's" << whole << "owned by another user" << none;
        QTest::newRow("writable by others") << "group-writable" << whole << "writable by others" << stdErr;
    }
    void cleanUpRefusesARecord()
    {
        if (::geteuid() != 0) {
            QSKIP("needs root: runs the clean-up as another user, beside a record of root's");
        }
        QFETCH(QString, form);
        QFETCH(QByteArray, content);
        QFETCH(QString, reason);
        QFETCH(QString, logOption);
        NobodyHome home;
        QVERIFY(home.prepare());
        const QString store = storeOf(home);
        QVERIFY(TestSupport::writeFile(store, "[preferences]\nlogHandlerOption=" + logOption.toUtf8() + "\n"));
        QVERIFY(giveTo(store, NobodyHome::UID, 0600));
        const QString folder = home.filePath(QStringLiteral("data/OstrevaleInc/Halvoren"));
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(giveTo(home.filePath(QStringLiteral("data/OstrevaleInc")), NobodyHome::UID, 0700));
        QVERIFY(giveTo(folder, NobodyHome::UID, 0700));
        const QString record = folder + QStringLiteral("/system-changes.json");
        if (form == QStringLiteral("directory")) {
            QVERIFY(QDir().mkdir(record));
            QVERIFY(giveTo(record, NobodyHome::UID, 0700));
        } else if (form == QStringLiteral("link")) {
            const QString target = home.filePath(QStringLiteral("home/record.json"));
            QVERIFY(TestSupport::writeFile(target, content));
            QVERIFY(giveTo(target, NobodyHome::UID, 0600));
            QVERIFY(QFile::link(target, record));
            QCOMPARE(::lchown(QFile::encodeName(record).constData(), NobodyHome::UID, NobodyHome::UID), 0);
        } else {
            QVERIFY(TestSupport::writeFile(record, content));
            const mode_t mode = form == QStringLiteral("mode 000")         ? 0
                                : form == QStringLiteral("group-writable") ? 0620
                                                                           : 0600;
            QVERIFY(giveTo(record, form == QStringLiteral("root's") ? 0 : NobodyHome::UID, mode));
        }
        struct stat before = {};
        QCOMPARE(::lstat(QFile::encodeName(record).constData(), &before), 0);

        const Result result = runAsNobody(home, {QStringLiteral("--cleanup")});
        QVERIFY(result.normalExit);
        QCOMPARE(result.code, 1);
        const QStringList said = result.err.split(QLatin1Char('\n')).filter(QStringLiteral("Clean-up not done"));
        QVERIFY2(said.size() == 1, qPrintable(result.err));
        QVERIFY2(said.first().startsWith(QStringLiteral("Clean-up not done: the system change record ") + record
                                         + QStringLiteral(" was refused (") + reason),
                 qPrintable(said.first()));
        QVERIFY2(said.first().endsWith(QStringLiteral("). Remove it, or run the clean-up as its owner.")),
                 qPrintable(said.first()));
        QVERIFY(!result.err.contains(QStringLiteral("VpnBackend Command Line: execute option --cleanup")));

        struct stat after = {};
        QCOMPARE(::lstat(QFile::encodeName(record).constData(), &after), 0);
        QCOMPARE(after.st_ino, before.st_ino);
        QCOMPARE(after.st_mode, before.st_mode);
        QCOMPARE(after.st_uid, before.st_uid);
        QCOMPARE(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
        if (S_ISREG(after.st_mode)) {
            QCOMPARE(contentOf(record), content);
        }
    }

    // The clean-up run started by another user while this user's instance
    // runs, its kill switch on while no tunnel is up: it ends normally, and
    // this user's instance, its single-instance socket, its settings and
    // the network state, the kill switch's routes with it, are as they were.
    void cleanUpByAnotherUser()
    {
        if (!inNamespace()) {
            QSKIP("needs root: the clean-up runs the helper tool in a namespace of the test's own");
        }
        QVERIFY(m_space->writeStateFile(QStringLiteral("services"), ORIGINAL_SERVICES));
        QVERIFY(m_space->writeStateFile(QStringLiteral("routes"), ORIGINAL_ROUTES));
        // The running instance may write its settings at any time: what
        // must stay is a value of this user's and the file's owner and mode.
        {
            QSettings settings;
            settings.setValue(QStringLiteral("audit/marker"), QStringLiteral("kept"));
        }
        BackendSettings().setBlockInternetWhenNotConnected(true);
        Instance instance;
        QVERIFY2(instance.waitUntilRunning(), qPrintable(instance.err()));
        QVERIFY(m_space->stateFile(QStringLiteral("routes")).contains("blackhole"));
        const QString store = QSettings().fileName();
        const QFileInfo before(store);
        QVERIFY(before.exists());
        const QByteArray services = m_space->stateFile(QStringLiteral("services"));
        const QByteArray routes = m_space->stateFile(QStringLiteral("routes"));

        NobodyHome home;
        QVERIFY(home.prepare());
        QVERIFY(home.chooseErrorOutputLog());
        const Result result = runAsNobody(home, {QStringLiteral("--cleanup")});
        QCOMPARE(result.code, 0);
        QVERIFY2(result.err.contains(QStringLiteral("VpnBackend Command Line: execute option --cleanup")),
                 qPrintable(result.err));

        QVERIFY(QFileInfo::exists(VpnBackendAbstractServer::instanceServerName()));
        const QFileInfo after(store);
        QCOMPARE(after.ownerId(), before.ownerId());
        QCOMPARE(after.permissions(), before.permissions());
        QVERIFY(readText(store).contains(QStringLiteral("marker=kept")));
        QCOMPARE(m_space->stateFile(QStringLiteral("services")), services);
        QCOMPARE(m_space->stateFile(QStringLiteral("routes")), routes);
        // This user's instance still answers a second start.
        const Result second = run({});
        QCOMPARE(second.code, 0);
        QVERIFY2(second.err.contains(QStringLiteral("Another instance was found.")), qPrintable(second.err));
        QCOMPARE(instance.terminate(), 0);
    }

    // What a connection the program no longer cleans up leaves behind (a
    // run killed with SIGKILL, its kill switch on, a start DNS chosen, and
    // the WireGuard interface of its tunnel): the clean-up run removes the
    // interface, pops the stored DNS stages and removes the black-hole
    // routes, in this order, and the namespace is as it was before.
    void cleanUpAfterKilledRun()
    {
        if (!inNamespace()) {
            QSKIP("needs root: the clean-up runs the helper tool in a namespace of the test's own");
        }
        PrivateWireGuardRun wireGuardRun;
        QVERIFY2(wireGuardRun.error().isEmpty(), qPrintable(wireGuardRun.error()));
        QVERIFY(m_space->writeStateFile(QStringLiteral("services"), ORIGINAL_SERVICES));
        QVERIFY(m_space->writeStateFile(QStringLiteral("routes"), ORIGINAL_ROUTES));
        const auto links = [this]() {
            QByteArray output;
            m_space->ip({QStringLiteral("-o"), QStringLiteral("link"), QStringLiteral("show")}, &output);
            QStringList names;
            for (const QByteArray& line : output.split('\n')) {
                const QList<QByteArray> fields = line.split(':');
                if (fields.size() > 1) {
                    names << QString::fromUtf8(fields[1].trimmed());
                }
            }
            return names;
        };
        const auto snapshot = [&]() {
            QSettings().sync();
            return QStringList{QString::fromUtf8(m_space->stateFile(QStringLiteral("services"))),
                               QString::fromUtf8(m_space->stateFile(QStringLiteral("routes")).trimmed()),
                               links().join(QLatin1Char(',')),
                               BackendSettings().getDnsStackNames().join(QLatin1Char(','))};
        };
        const QStringList before = snapshot();

        {
            BackendSettings settings;
            settings.setBlockInternetWhenNotConnected(true);
            settings.setDnsPreferenceActionOnStart(DnsPreferenceAction::getDnsPreferenceActionCustom(
                DnsListEntry(QStringLiteral("Start"), QHostAddress(QStringLiteral("192.0.2.11")), QHostAddress(),
                             true)));
        }
        QSettings().sync();
        // As the WireGuard utility records the interface when it makes it.
        SystemChangeRecord::noteInterface(WIREGUARD_INTERFACE);

        QProcess wireGuard;
        wireGuard.start(TestSupport::bundleDir() + QStringLiteral("/Contents/Helpers/wireguard-go"),
                        {QStringLiteral("-f"), WIREGUARD_INTERFACE});
        QVERIFY(wireGuard.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(links().contains(WIREGUARD_INTERFACE), 20000);

        {
            Instance instance;
            QVERIFY2(instance.waitUntilRunning(), qPrintable(instance.err()));
            QVERIFY(m_space->stateFile(QStringLiteral("services")).contains("192.0.2.11"));
            QVERIFY(m_space->stateFile(QStringLiteral("routes")).contains("blackhole"));
            QVERIFY(instance.killHard());
        }
        QSettings().sync();
        QCOMPARE(BackendSettings().getDnsStackNames(), QStringList{QStringLiteral("start")});
        QVERIFY(QFileInfo::exists(VpnBackendAbstractServer::instanceServerName()));

        m_space->clearCalls();
        const Result result = run({QStringLiteral("--cleanup")});
        QCOMPARE(result.code, 0);
        QVERIFY2(result.err.contains(QStringLiteral("Recover DNS state.")), qPrintable(result.err));
        QVERIFY(wireGuard.waitForFinished(20000));
        QTRY_VERIFY_WITH_TIMEOUT(!links().contains(WIREGUARD_INTERFACE), 20000);
        QVERIFY(!QFileInfo::exists(VpnBackendAbstractServer::instanceServerName()));
        // Everything it listed is put back: the record is gone.
        QVERIFY(!QFileInfo::exists(SystemChangeRecord::filePath()));
        const QStringList after = snapshot();
        for (int i = 0; i < before.size(); ++i) {
            QCOMPARE(after[i], before[i]);
        }

        // The helper tool's commands, in the order the run gave them.
        const qsizetype interface = result.err.indexOf(QStringLiteral("Kalvix RemoveWireGuardInterface utun705"));
        const qsizetype dns = result.err.indexOf(QStringLiteral("Kalvix SetNameServers Ethernet 192.0.2.53"));
        const qsizetype routes = result.err.indexOf(QStringLiteral("Kalvix RemoveSimpleSplittedRouteToBlackhole"));
        QVERIFY2(interface >= 0 && interface < dns && dns < routes, qPrintable(result.err));
    }

    // The whole application, in each of the ways to start it; it runs until
    // a fatal signal replaces it by its clean-up run.
    void wholeApplication_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("no option") << QStringList{};
        QTest::newRow("test environment") << QStringList{"--environment=test"};
        QTest::newRow("multi windows") << QStringList{"--beta-multi-windows"};
        QTest::newRow("websocket on a given port")
            << QStringList{QStringLiteral("--enable-websocket=%1").arg(freePort())};
    }
    void wholeApplication()
    {
        if (!inNamespace()) {
            QSKIP("needs root: the clean-up runs the helper tool in a namespace of the test's own");
        }
        QFETCH(QStringList, arguments);
        Instance instance(arguments);
        QVERIFY2(instance.waitUntilRunning(), qPrintable(instance.err()));
        QCOMPARE(instance.terminate(), 0);
        QVERIFY2(instance.err().contains(QStringLiteral(" --cleanup")), qPrintable(instance.err()));
        QVERIFY(instance.err().contains(QStringLiteral("VpnBackend Command Line: execute option --cleanup")));
        // The clean-up removed the name the killed instance left.
        QVERIFY(!QFileInfo::exists(VpnBackendAbstractServer::instanceServerName()));
    }

    // Port 0 lets the server take a free port; the front end goes to that
    // port, not to 0.
    void webSocketOnAnyPort()
    {
        if (!inNamespace()) {
            QSKIP("needs root: the clean-up runs the helper tool in a namespace of the test's own");
        }
        Instance instance({QStringLiteral("--enable-websocket=0")});
        QVERIFY2(instance.waitUntilRunning(), qPrintable(instance.err()));
        const QString port = instance.webSocketPort();
        QVERIFY2(!port.isEmpty(), qPrintable(instance.err()));
        QVERIFY(port.toInt() > 0);
        QVERIFY2(instance.err().contains(QStringLiteral("Try connecting to ws:// 127.0.0.1 : ") + port),
                 qPrintable(instance.err()));
        QCOMPARE(instance.terminate(), 0);
        QVERIFY(!instance.err().contains(QStringLiteral("WebSocket error received")));
    }

    // The WebSocket back end of a root run, reached by another user of the
    // machine: the run's access token is out of that user's reach, and
    // that user's connection is closed before the handshake, unanswered,
    // so no replayed state leaves the back end.
    void webSocketRefusesAnotherUser()
    {
        if (!inNamespace()) {
            QSKIP("needs root: the back end runs as root, its client as another user");
        }
        Instance instance({QStringLiteral("--enable-websocket=0")});
        QVERIFY2(instance.waitUntilRunning(), qPrintable(instance.err()));
        const QString port = instance.webSocketPort();
        QVERIFY2(!port.isEmpty(), qPrintable(instance.err()));
        const QStringList asNobody{QStringLiteral("--reuid=%1").arg(NobodyHome::UID),
                                   QStringLiteral("--regid=%1").arg(NobodyHome::UID), QStringLiteral("--clear-groups")};

        const QString token = WebSocketAccessToken::filePath(quint16(port.toUInt()));
        QCOMPARE(QFileInfo(token).ownerId(), 0u);
        const Result peek = run(asNobody + QStringList{QStringLiteral("cat"), token}, QStringLiteral("setpriv"));
        QVERIFY(peek.code != 0);
        QVERIFY(peek.out.isEmpty());

        QProcess stranger;
        stranger.start(QStringLiteral("setpriv"),
                       asNobody + QStringList{QStringLiteral("socat"), QStringLiteral("-"),
                                              QStringLiteral("TCP:127.0.0.1:") + port});
        QVERIFY(stranger.waitForStarted());
        stranger.write("GET / HTTP/1.1\r\nHost: 127.0.0.1:" + port.toLatin1()
                       + "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                         "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n");
        QVERIFY(stranger.waitForBytesWritten(RUN_LIMIT));
        QVERIFY2(instance.waitFor(QStringLiteral("WebSocket connection refused from 127.0.0.1 - the peer belongs to user %1")
                                      .arg(NobodyHome::UID)),
                 qPrintable(instance.err() + QString::fromLatin1(stranger.readAllStandardError())));
        QVERIFY(stranger.waitForFinished(RUN_LIMIT));
        const QByteArray answer = stranger.readAllStandardOutput();
        QVERIFY2(answer.isEmpty(), answer.constData());
        QCOMPARE(instance.terminate(), 0);
    }

    // Another user opens connections to the back end's port as fast as it
    // can and never says a word, far more than a process of this user may
    // hold descriptors (the back end runs with 1024): each is closed as it
    // comes, so the descriptors stay few, the refusal is logged once, and
    // this user's client with the token is let in while it lasts.
    void webSocketKeepsItsUserThroughAFlood()
    {
        if (!inNamespace()) {
            QSKIP("needs root: runs the program and another user's flood as two users in a namespace of its own");
        }
        NobodyHome home(unnamedUid());
        QVERIFY(home.prepare());
        QVERIFY(home.chooseErrorOutputLog());
        const quint16 port = freePort();
        Instance backEnd(QStringList{QStringLiteral("--nofile=1024"), QStringLiteral("setpriv")}
                             + home.asOwner(brellwick(), {QStringLiteral("--enable-websocket=%1").arg(port)}),
                         QStringLiteral("prlimit"), home.environment());
        QVERIFY2(backEnd.waitFor(QStringLiteral("DaemonFrontendCloser::newConfigDownloaded")),
                 qPrintable(backEnd.err().right(3000)));
        const int before = openDescriptors(backEnd.pid());
        QVERIFY(before > 0);

        // 1500 in flight at any time, each opened again as soon as it is
        // closed, for 8 s; the own client comes once the crowd has piled up.
        QProcess flood;
        flood.start(QStringLiteral("setpriv"),
                    NobodyHome::asNobody(QStringLiteral(CONNECTION_FLOOD), {"0", "keep", "1500", "8"}));
        auto stopFlood = qScopeGuard([&flood] {
            flood.kill();
            flood.waitForFinished();
        });
        QVERIFY(flood.waitForReadyRead(RUN_LIMIT));
        QCOMPARE(flood.readLine().trimmed(), QByteArray("ready"));
        flood.write("go " + QByteArray::number(port) + "\n");
        int most = 0;
        const auto sample = [&] { most = qMax(most, openDescriptors(backEnd.pid())); };
        QTimer sampler;
        QObject::connect(&sampler, &QTimer::timeout, sample);
        sampler.start(20);
        QTest::qWait(3000);

        QProcess own;
        own.setProcessEnvironment(home.environment());
        QElapsedTimer admitted;
        admitted.start();
        own.start(QStringLiteral("setpriv"),
                  home.asOwner(QStringLiteral(MESSAGING_TEST_CLIENT), {QString::number(port), "first-message"}));
        QTRY_VERIFY_WITH_TIMEOUT(own.state() == QProcess::NotRunning, RUN_LIMIT);
        const qint64 took = admitted.elapsed();
        // Let in while the crowd is still at it; how soon is a figure, not
        // a limit, as the machine's load decides it.
        QVERIFY2(flood.state() == QProcess::Running, "the flood ended before the own client was let in");
        const QString out = QString::fromLatin1(own.readAllStandardOutput());
        QVERIFY2(out.contains(QStringLiteral("got-bytes")), qPrintable(out + backEnd.err().right(3000)));
        qInfo("own client admitted in %lld ms during the flood", took);

        QTRY_VERIFY_WITH_TIMEOUT(flood.state() == QProcess::NotRunning, RUN_LIMIT);
        stopFlood.dismiss();
        sampler.stop();
        sample();
        const QByteArray done = flood.readAllStandardOutput().trimmed();
        QVERIFY2(done.startsWith("done "), done.constData());
        const long opened = done.mid(5).toLong();
        qInfo("flood opened %ld connections; back end's descriptors %d before, at most %d during", opened, before,
              most);
        // A batch of 64 taken in at a time, and a little slack.
        QVERIFY2(most < before + 2 * 64 + 16, qPrintable(QString::number(most)));
        QVERIFY2(opened > 4 * 1024, done.constData());
        const QString refused
            = QStringLiteral("WebSocket connection refused from 127.0.0.1 - the peer belongs to user %1")
                  .arg(NobodyHome::UID);
        QCOMPARE(backEnd.err().count(refused), 1);
        QCOMPARE(backEnd.terminate(), 0);
    }

    // Another user binds the back end's port first without listening, holds
    // every ephemeral port but one and connects from the back end's port to
    // that one over and over: the front end's connection meets its socket in
    // a TCP simultaneous open instead of the listener. Whether that socket
    // answers the handshake or not, the front end (the application's own
    // client, or the front end alone) refuses it, says so, and the token
    // never reaches it. The back end itself refuses that user even with the
    // victim's real token, and admits the victim with it; once
    // the other user's sockets are gone, the front end alone reaches its
    // back end. The victim is a user without a name, the other one nobody.
    void webSocketTokenStaysWithItsUser_data()
    {
        QTest::addColumn<bool>("alone");
        QTest::addColumn<QString>("answer");
        QTest::newRow("the application's own client, handshake answered") << false << "answer";
        QTest::newRow("the application's own client, never answered") << false << "silent";
        QTest::newRow("the front end alone, handshake answered") << true << "answer";
        QTest::newRow("the front end alone, never answered") << true << "silent";
    }

    void webSocketTokenStaysWithItsUser()
    {
        QFETCH(bool, alone);
        QFETCH(QString, answer);
        if (!inNamespace()) {
            QSKIP("needs root: runs the program and another user's sockets as two users in a namespace of its own");
        }
        NobodyHome home(unnamedUid());
        QVERIFY(home.prepare());
        QVERIFY(home.chooseErrorOutputLog());
        const QProcessEnvironment environment = home.environment();
        const quint16 port = freePort();
        // A short ephemeral range in the test's namespace, for the other
        // user to hold all but one of it; put back after.
        const QString rangeFile = QStringLiteral("/proc/sys/net/ipv4/ip_local_port_range");
        const auto setRange = [&rangeFile](const QByteArray& text) {
            QFile file(rangeFile);
            return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
        };
        const QByteArray range = readText(rangeFile).toLatin1();
        const auto restoreRange = qScopeGuard([&] { setRange(range); });
        const int low = port < 40000 ? 41000 : 31000;
        QVERIFY(setRange(QByteArray::number(low) + ' ' + QByteArray::number(low + 15)));

        QProcess attacker;
        QByteArray said;
        const auto waitForLine = [&](const QByteArray& start) {
            QElapsedTimer elapsed;
            elapsed.start();
            while (elapsed.elapsed() < RUN_LIMIT && attacker.state() == QProcess::Running) {
                const QList<QByteArray> lines = said.split('\n');
                for (const QByteArray& line : lines) {
                    if (line.startsWith(start)) {
                        return line;
                    }
                }
                attacker.waitForReadyRead(200);
                said += attacker.readAllStandardOutput();
            }
            return QByteArray();
        };
        attacker.start(QStringLiteral("setpriv"),
                       NobodyHome::asNobody(QStringLiteral(SIMULTANEOUS_OPEN), {QString::number(port), "4", answer}));
        auto stopAttacker = qScopeGuard([&attacker] {
            attacker.closeWriteChannel();
            if (!attacker.waitForFinished(RUN_LIMIT)) {
                attacker.kill();
                attacker.waitForFinished();
            }
        });
        QVERIFY2(attacker.waitForStarted(RUN_LIMIT), qPrintable(attacker.errorString()));
        QVERIFY2(waitForLine("held") == "held", said.constData());

        const QStringList backEndArguments{QStringLiteral("--enable-websocket=%1").arg(port)};
        std::unique_ptr<Instance> backEnd;
        if (alone) {
            // Up before the other user's loop: its own client reaches it.
            backEnd = std::make_unique<Instance>(home.asOwner(brellwick(), backEndArguments), QStringLiteral("setpriv"),
                                                 environment);
            QVERIFY2(backEnd->waitFor(QStringLiteral("DaemonFrontendCloser::newConfigDownloaded")),
                     qPrintable(backEnd->err().right(3000)));
        }
        attacker.write("go\n");
        const QByteArray free = waitForLine("free ");
        QVERIFY2(!free.isEmpty(), said.constData());
        // The other user's loop wins the race most of the time by itself;
        // with the kernel's refusals of its attempts dropped in the test's
        // namespace it wins every time.
        const auto nft = [](const QByteArray& script) {
            QProcess process;
            process.start(QStringLiteral("nft"), {QStringLiteral("-f"), QStringLiteral("-")});
            process.write(script);
            process.closeWriteChannel();
            return process.waitForFinished(RUN_LIMIT) && process.exitStatus() == QProcess::NormalExit
                && process.exitCode() == 0;
        };
        QVERIFY(nft("add table inet halvoren_race\n"
                    "add chain inet halvoren_race out { type filter hook output priority 0; }\n"
                    "add rule inet halvoren_race out tcp sport "
                    + free.mid(5) + " tcp dport " + QByteArray::number(port) + " tcp flags & rst == rst drop\n"));
        auto removeRule = qScopeGuard([&nft] { nft("delete table inet halvoren_race\n"); });
        std::unique_ptr<Instance> frontEnd;
        if (alone) {
            frontEnd = std::make_unique<Instance>(
                home.asOwner(brellwick(), {QStringLiteral("--service-address=127.0.0.1"),
                                           QStringLiteral("--service-port=%1").arg(port)}),
                QStringLiteral("setpriv"), environment);
        } else {
            backEnd = std::make_unique<Instance>(home.asOwner(brellwick(), backEndArguments), QStringLiteral("setpriv"),
                                                 environment);
        }
        QVERIFY2(backEnd->waitFor(QStringLiteral("MessagePassingServer Listening")),
                 qPrintable(backEnd->err().right(3000)));
        // Read as root, as the other user cannot.
        QFile tokenFile(home.filePath(QStringLiteral("runtime/halvoren-websocket-%1.token").arg(port)));
        QVERIFY(tokenFile.open(QIODevice::ReadOnly));
        const QByteArray token = tokenFile.readAll();
        QCOMPARE(token.size(), qsizetype(WebSocketAccessToken::TEXT_LENGTH));
        // The other user's socket met the connection and heard the opening
        // request, and nothing with the token.
        QVERIFY2(waitForLine("ended") == "ended",
                 qPrintable(QString::fromLatin1(said) + "\nfront end:\n"
                            + (alone ? frontEnd : backEnd)->err().right(3000)));
        QVERIFY2(said.contains("\nrequest GET / HTTP/1.1"), said.constData());
        QVERIFY2(!said.contains(token), said.constData());
        Instance& refusing = alone ? *frontEnd : *backEnd;
        const QString refusal = QStringLiteral("Refusing the back end on 127.0.0.1 port %1 - ").arg(port);
        QVERIFY2(refusing.waitFor(refusal),
                 qPrintable(refusing.err().right(3000) + "\nother user:\n" + QString::fromLatin1(said)));
        const QRegularExpression byTheOtherUser(QRegularExpression::escape(refusal)
                                                + QStringLiteral(".*user %1\\b").arg(NobodyHome::UID));
        const QRegularExpressionMatch told = byTheOtherUser.match(refusing.err());
        QVERIFY2(told.hasMatch(), qPrintable(refusing.err().right(3000)));
        qInfo().noquote() << told.captured(0);

        // The other user's sockets gone.
        stopAttacker.dismiss();
        attacker.closeWriteChannel();
        QVERIFY(attacker.waitForFinished(RUN_LIMIT));
        removeRule.dismiss();
        QVERIFY(nft("delete table inet halvoren_race\n"));

        // The real token in the other user's hands: refused all the same,
        // before the handshake.
        NobodyHome stranger;
        QVERIFY(stranger.prepare());
        const QString copy = stranger.filePath(QStringLiteral("runtime/halvoren-websocket-%1.token").arg(port));
        QVERIFY(TestSupport::writeFile(copy, token));
        QCOMPARE(::chown(QFile::encodeName(copy).constData(), NobodyHome::UID, NobodyHome::UID), 0);
        QVERIFY(QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        // Many at once beside the victim's own client, which is kept and
        // told the back end's state; the other user is logged once.
        const QStringList clientArguments{QString::number(port), QStringLiteral("first-message")};
        std::vector<std::unique_ptr<QProcess>> stolen;
        for (int i = 0; i < 20; ++i) {
            stolen.push_back(std::make_unique<QProcess>());
            stolen.back()->setProcessEnvironment(stranger.environment());
            stolen.back()->start(QStringLiteral("setpriv"),
                                 NobodyHome::asNobody(QStringLiteral(MESSAGING_TEST_CLIENT), clientArguments));
        }
        const Result own = run(home.asOwner(QStringLiteral(MESSAGING_TEST_CLIENT), clientArguments),
                               QStringLiteral("setpriv"), environment);
        QCOMPARE(own.code, 0);
        QVERIFY2(own.out.contains(QStringLiteral("got-bytes")), qPrintable(own.out + own.err));
        for (const auto& process : stolen) {
            QVERIFY(process->waitForFinished(RUN_LIMIT));
            const QString out = QString::fromLatin1(process->readAllStandardOutput());
            QVERIFY2(out.startsWith(QStringLiteral("closed ")), qPrintable(out));
            QVERIFY2(!out.contains(QStringLiteral("got-bytes")), qPrintable(out));
        }
        const QString refusedStranger
            = QStringLiteral("WebSocket connection refused from 127.0.0.1 - the peer belongs to user %1")
                  .arg(NobodyHome::UID);
        QVERIFY2(backEnd->waitFor(refusedStranger), qPrintable(backEnd->err().right(3000)));
        QCOMPARE(backEnd->err().count(refusedStranger), 1);

        // Nobody in the way: the front end alone reaches its back end.
        frontEnd.reset();
        Instance reaching(home.asOwner(brellwick(), {QStringLiteral("--service-address=127.0.0.1"),
                                                     QStringLiteral("--service-port=%1").arg(port)}),
                          QStringLiteral("setpriv"), environment);
        QVERIFY2(reaching.waitFor(QStringLiteral("DaemonFrontendCloser::newConfigDownloaded")),
                 qPrintable(reaching.err().right(3000)));
        QVERIFY(!reaching.err().contains(QStringLiteral("Refusing the back end")));
        QCOMPARE(backEnd->terminate(), 0);
    }

    // A port another program holds: the transport cannot be made, and the
    // run ends in the critical box, then status 1.
    void webSocketPortInUse()
    {
        QTcpServer holder;
        QVERIFY(holder.listen(QHostAddress::LocalHost, 0));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HALVOREN_TEST_ANSWER_FATAL_BOX"), QStringLiteral("1"));
        const Result result = run({QStringLiteral("--enable-websocket=%1").arg(holder.serverPort())}, brellwick(),
                                  environment);
        QVERIFY(result.normalExit);
        QCOMPARE(result.code, 1);
        QVERIFY2(result.err.contains(QStringLiteral("Caught unexpected exception of type ServerException with "
                                                    "message: Error: server cannot be started.")),
                 qPrintable(result.err));
        QVERIFY(result.err.contains(QStringLiteral("Fatal error box: Error: server cannot be started.")));
    }

    // Two starts of one user: the second finds the first, ends with 0 and
    // no box; the first hears of it.
    void singleInstance()
    {
        if (!inNamespace()) {
            QSKIP("needs root: the clean-up runs the helper tool in a namespace of the test's own");
        }
        Instance first;
        QVERIFY2(first.waitUntilRunning(), qPrintable(first.err()));
        const QString socketPath = VpnBackendAbstractServer::instanceServerName();
        QVERIFY(socketPath.startsWith(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + "/"));
        struct stat status = {};
        QCOMPARE(::lstat(QFile::encodeName(socketPath).constData(), &status), 0);
        QVERIFY(S_ISSOCK(status.st_mode));
        QCOMPARE(status.st_mode & 0077, 0u);

        QElapsedTimer elapsed;
        elapsed.start();
        const Result second = run({});
        QCOMPARE(second.code, 0);
        QVERIFY(elapsed.elapsed() < 30000);
        QVERIFY2(second.err.contains(QStringLiteral("Another instance was found.")), qPrintable(second.err));
        QVERIFY(second.err.contains(QStringLiteral("Quitting application with exit code: 0")));
        QVERIFY(!second.err.contains(QStringLiteral("Caught unexpected exception")));
        QVERIFY(first.waitFor(QStringLiteral("ConnectionAccepted: multiple instances detected")));
        QVERIFY(first.waitFor(QStringLiteral("Message from server: >GET_VISIBILITY")));

        // What a later connection reads, byte for byte.
        QProcess socat;
        socat.start(QStringLiteral("socat"), {QStringLiteral("-u"), QStringLiteral("UNIX-CONNECT:") + socketPath,
                                              QStringLiteral("STDOUT")});
        QVERIFY(socat.waitForFinished(RUN_LIMIT));
        QCOMPARE(socat.readAllStandardOutput(), QByteArray(">HELLO FROM SERVER\n>SHUTDOWN_MULTIPLE_INSTANCES\n>BYE\n"));

        QCOMPARE(first.terminate(), 0);
    }

    // A session without a runtime folder, and another user who made the two
    // shared names first: Qt's fallback runtime folder in the temporary
    // folder, and the single-instance name with this user's id listened on.
    // The program uses its own folder under its data location instead, so
    // it starts, and its WebSocket back end writes its token there.
    void sharedNamesOfAnotherUser()
    {
        if (!inNamespace()) {
            QSKIP("needs root: runs the program and a squatter as two other users");
        }
        uid_t squatter = 61000;
        while (::getpwuid(squatter) != nullptr || ::getgrgid(squatter) != nullptr) {
            ++squatter;
        }
        const QString runtime = QStringLiteral("/tmp/runtime-nobody");
        const QString instanceName = QStringLiteral("/tmp/Halvoren-Service-%1").arg(NobodyHome::UID);
        const auto removeShared = [&] {
            QDir(runtime).removeRecursively();
            QFile::remove(instanceName);
        };
        removeShared();
        const auto cleanUp = qScopeGuard(removeShared);
        QVERIFY(QDir().mkdir(runtime));
        QCOMPARE(::chown(QFile::encodeName(runtime).constData(), squatter, squatter), 0);
        QCOMPARE(::chmod(QFile::encodeName(runtime).constData(), 0700), 0);
        QProcess listener;
        listener.start(QStringLiteral("setpriv"),
                       {QStringLiteral("--reuid=%1").arg(squatter), QStringLiteral("--regid=%1").arg(squatter),
                        QStringLiteral("--clear-groups"), QStringLiteral("socat"),
                        QStringLiteral("UNIX-LISTEN:%1,fork,mode=0777").arg(instanceName),
                        QStringLiteral("SYSTEM:echo '>HELLO FROM SERVER'; echo '>SHUTDOWN_MULTIPLE_INSTANCES'")});
        const auto stopListener = qScopeGuard([&listener] {
            listener.kill();
            listener.waitForFinished();
        });
        QVERIFY(QTest::qWaitFor([&] { return QFileInfo::exists(instanceName); }, RUN_LIMIT));

        NobodyHome home;
        QVERIFY(home.prepare());
        QVERIFY(home.chooseErrorOutputLog());
        QProcessEnvironment environment = home.environment();
        environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        environment.remove(QStringLiteral("TMPDIR"));

        Instance instance(NobodyHome::asNobody(brellwick(), {QStringLiteral("--enable-websocket=0")}),
                          QStringLiteral("setpriv"), environment);
        QVERIFY2(instance.waitUntilRunning(), qPrintable(instance.err()));
        QVERIFY(!instance.err().contains(QStringLiteral("Another instance was found.")));
        const QString port = instance.webSocketPort();
        QVERIFY2(!port.isEmpty(), qPrintable(instance.err()));

        const QString own = home.filePath(QStringLiteral("data/OstrevaleInc/Halvoren/runtime"));
        struct stat status = {};
        QCOMPARE(::lstat(QFile::encodeName(own).constData(), &status), 0);
        QVERIFY(S_ISDIR(status.st_mode));
        QCOMPARE(status.st_uid, NobodyHome::UID);
        QCOMPARE(status.st_mode & 0777, 0700u);
        const QString token = own + QStringLiteral("/halvoren-websocket-%1.token").arg(port);
        QCOMPARE(::lstat(QFile::encodeName(token).constData(), &status), 0);
        QCOMPARE(status.st_uid, NobodyHome::UID);
        QCOMPARE(status.st_mode & 0777, 0600u);
        QCOMPARE(::lstat(QFile::encodeName(own + QStringLiteral("/Halvoren-Service")).constData(), &status), 0);
        QVERIFY(S_ISSOCK(status.st_mode));
        // The squatter's names are as it left them.
        QCOMPARE(QFileInfo(runtime).ownerId(), squatter);
        QVERIFY(QDir(runtime).isEmpty());
        QCOMPARE(instance.terminate(), 0);
    }

    // A socket file a killed instance left: removed, and the start goes on.
    void staleSocketIsCleanedUp()
    {
        if (!inNamespace()) {
            QSKIP("needs root: the clean-up runs the helper tool in a namespace of the test's own");
        }
        const QString socketPath = VpnBackendAbstractServer::instanceServerName();
        QFile::remove(socketPath);
        QVERIFY(makeStaleSocket(socketPath));
        Instance instance;
        QVERIFY2(instance.waitUntilRunning(), qPrintable(instance.err()));
        QVERIFY(instance.err().contains(QStringLiteral("Clean up previous server is needed")));
        QCOMPARE(instance.terminate(), 0);
    }

    void latencyCheck()
    {
        if (!inNamespace()) {
            QSKIP("needs root: the latency check runs the set-uid tool");
        }
        m_space.reset();
        m_peer = std::make_unique<StandinNamespace>(QStringLiteral("bwkp"), false);
        QVERIFY2(m_peer->isValid(), qPrintable(m_peer->error()));
        m_space = std::make_unique<StandinNamespace>(QStringLiteral("bwk"), false);
        QVERIFY2(m_space->isValid(), qPrintable(m_space->error()));
        StandinNamespace& peer = *m_peer;
        QVERIFY(m_space->ip({"link", "add", "name", "bwk0", "type", "veth", "peer", "name", "bwkp0", "netns",
                             peer.name()}));
        QVERIFY(m_space->ip({"addr", "add", "10.78.0.1/24", "dev", "bwk0"}));
        QVERIFY(m_space->ip({"link", "set", "bwk0", "up"}));
        QVERIFY(peer.ip({"addr", "add", "10.78.0.2/24", "dev", "bwkp0"}));
        QVERIFY(peer.ip({"link", "set", "bwkp0", "up"}));

        // Answers later than 254 ms read 254: still told apart from a
        // failure.
        for (int delay : {25, 300}) {
            QProcess responder;
            responder.start(QStringLiteral(APP_ICMP_RESPONDER),
                            {"--netns", peer.name(), "--delay", QString::number(delay)});
            QVERIFY(responder.waitForReadyRead(10000));
            QCOMPARE(responder.readLine(), QByteArray("ready\n"));
            const Result result = run({QStringLiteral("--ping=10.78.0.2")});
            responder.kill();
            responder.waitForFinished();
            const QRegularExpressionMatch time
                = QRegularExpression(QStringLiteral("^Ping time:(\\d+)\n$")).match(result.out);
            QVERIFY2(time.hasMatch(), qPrintable(result.out + result.err));
            const int milliseconds = time.captured(1).toInt();
            QVERIFY2(milliseconds >= delay && milliseconds < 5000, qPrintable(result.out));
            QCOMPARE(result.code, qMin(milliseconds, 254));
        }
        // Nobody answers.
        const Result silent = run({QStringLiteral("--ping=10.78.0.2")});
        QCOMPARE(silent.code, 255);
        QVERIFY(!silent.out.contains(QStringLiteral("Ping time:")));
        m_space->ip({"link", "del", "bwk0"});
    }

    // The helper tool is checked on every start, before the command line:
    // also for the help text. A tool that is not set up is reported, never
    // fixed behind the user's back.
    void helperToolCheckedBeforeTheCommandLine()
    {
        QTemporaryDir bundle;
        QVERIFY(bundle.isValid());
        const QString macos = bundle.path() + QStringLiteral("/Test.app/Contents/MacOS");
        const QString helpers = bundle.path() + QStringLiteral("/Test.app/Contents/Helpers");
        QVERIFY(QDir().mkpath(macos));
        QVERIFY(QDir().mkpath(helpers));
        QVERIFY(QFile::copy(brellwick(), macos + QStringLiteral("/Brellwick")));
        const QString tool = helpers + QStringLiteral("/Kalvix");
        QVERIFY(TestSupport::writeFile(tool, "#!/bin/sh\n"));
        QVERIFY(QFile::setPermissions(tool, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                                | QFileDevice::ReadOther | QFileDevice::ExeOther));

        const Result help = run({QStringLiteral("--help")}, macos + QStringLiteral("/Brellwick"));
        QCOMPARE(help.code, 0);
        QVERIFY(help.out.contains(QStringLiteral("Halvoren command line.")));
        QVERIFY2(help.err.contains(QStringLiteral("Kalvix is not set up:")), qPrintable(help.err));
        QCOMPARE(QFileInfo(tool).permissions() & QFileDevice::ExeGroup, QFileDevice::Permissions());
        QVERIFY(!help.err.contains(QStringLiteral("osascript")));

        if (::geteuid() == 0) {
            QCOMPARE(::chown(QFile::encodeName(tool).constData(), 0, 0), 0);
            QCOMPARE(::chmod(QFile::encodeName(tool).constData(), 04755), 0);
            const Result setUp = run({QStringLiteral("--help")}, macos + QStringLiteral("/Brellwick"));
            QCOMPARE(setUp.code, 0);
            QVERIFY2(!setUp.err.contains(QStringLiteral("Kalvix is not set up:")), qPrintable(setUp.err));
        }
    }

    // The log files, as --library-test leaves them after each starting
    // point.
    void logRotation_data()
    {
        QTest::addColumn<QStringList>("before");     // name=size:fill, in the logs folder
        QTest::addColumn<QStringList>("after");      // name=first byte, or name=- for gone
        QTest::newRow("empty folder") << QStringList{} << QStringList{"log_0.txt=[", "log_1.txt=-"};
        QTest::newRow("full log_0") << QStringList{"log_0.txt=20971520:a"}
                                    << QStringList{"log_0.txt=[", "log_1.txt=a", "log_2.txt=-"};
        QTest::newRow("not yet full") << QStringList{"log_0.txt=1000:a"} << QStringList{"log_0.txt=a", "log_1.txt=-"};
        QTest::newRow("five files")
            << QStringList{"log_0.txt=20971520:a", "log_1.txt=10:b", "log_2.txt=10:c", "log_3.txt=10:d",
                           "log_4.txt=10:e"}
            << QStringList{"log_0.txt=[", "log_1.txt=a", "log_2.txt=b", "log_3.txt=c", "log_4.txt=d", "log_5.txt=-"};
        QTest::newRow("six files")
            << QStringList{"log_0.txt=20971520:a", "log_1.txt=10:b", "log_2.txt=10:c", "log_3.txt=10:d",
                           "log_4.txt=10:e", "log_5.txt=10:f"}
            << QStringList{"log_0.txt=[", "log_1.txt=a", "log_2.txt=b", "log_3.txt=c", "log_4.txt=d", "log_5.txt=-"};
        QTest::newRow("no log_0") << QStringList{"log_1.txt=10:b", "log_2.txt=10:c"}
                                  << QStringList{"log_0.txt=[", "log_1.txt=b", "log_2.txt=c", "log_3.txt=-"};
        QTest::newRow("other names stay")
            << QStringList{"log_0.txt=20971520:a", "blog_1.txt=10:x", "old_log_3.txt=10:y", "log_3Xtxt=10:z",
                           "log_2019-01-02.txt=10:w", "notes.txt=10:v"}
            << QStringList{"log_0.txt=[", "log_1.txt=a", "blog_1.txt=x", "old_log_3.txt=y", "log_3Xtxt=z",
                           "log_2019-01-02.txt=w", "notes.txt=v", "blog_2.txt=-", "old_log_4.txt=-"};
        QTest::newRow("legacy names go")
            << QStringList{"log_.txt=10:x", "log_20190102-030405.txt=10:y"}
            << QStringList{"log_.txt=-", "log_20190102-030405.txt=-", "log_0.txt=["};
        QTest::newRow("full during the run")
            << QStringList{"log_0.txt=20971500:a"} << QStringList{"log_1.txt=a", "log_0.txt=[", "log_2.txt=-"};
    }
    void logRotation()
    {
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        setLogOption(*LogHandlerOption::FileHandler());
        QVERIFY(QDir().mkpath(logDirectory()));
        for (const QString& entry : before) {
            const QString name = entry.section(QLatin1Char('='), 0, 0);
            const QString spec = entry.section(QLatin1Char('='), 1);
            QVERIFY(writeSized(logFile(name), spec.section(QLatin1Char(':'), 0, 0).toLongLong(),
                               spec.section(QLatin1Char(':'), 1).at(0).toLatin1()));
        }
        const Result result = run({QStringLiteral("--library-test")});
        QCOMPARE(result.code, 0);
        // Nothing reaches the error output but what the handler says of itself.
        QVERIFY2(!result.err.contains(QStringLiteral("Try to run")), qPrintable(result.err));
        for (const QString& entry : after) {
            const QString name = entry.section(QLatin1Char('='), 0, 0);
            const QString expected = entry.section(QLatin1Char('='), 1);
            if (expected == QStringLiteral("-")) {
                QVERIFY2(!QFileInfo::exists(logFile(name)), qPrintable(name));
            } else {
                QVERIFY2(QFileInfo::exists(logFile(name)), qPrintable(name));
                QCOMPARE(QString(QLatin1Char(firstByte(logFile(name)))), expected);
            }
        }
        const QString current = readText(logFile(QStringLiteral("log_0.txt")));
        QVERIFY2(current.contains(QStringLiteral("Try to run Halvoren")), qPrintable(current.left(2000)));
        QVERIFY(!current.contains(QStringLiteral("FileMessageHandler: installing...")));
        QCOMPARE(QFileInfo(logFile(QStringLiteral("log_0.txt"))).permissions()
                     & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup
                        | QFileDevice::WriteOther),
                 QFileDevice::Permissions());
    }

    // The first line of each log line is the time and the level letter.
    void logLineFormat()
    {
        setLogOption(*LogHandlerOption::FileHandler());
        QCOMPARE(run({QStringLiteral("--library-test")}).code, 0);
        const QStringList lines = readText(logFile(QStringLiteral("log_0.txt"))).split('\n', Qt::SkipEmptyParts);
        QVERIFY(!lines.isEmpty());
        const QRegularExpression form(
            QStringLiteral("^\\[\\d{4}-\\d{2}-\\d{2} \\d{1,2}:\\d{2}:\\d{2}\\.\\d{3} \\S+ [DIWCF]\\] "));
        for (const QString& line : lines) {
            QVERIFY2(form.match(line).hasMatch(), qPrintable(line));
        }
        QCOMPARE(lines.filter(QStringLiteral("D] Working directory set to: /")).size(), 1);
    }
};

HALVOREN_TEST_MAIN(TestBrellwick)
#include "tst_brellwick.moc"
