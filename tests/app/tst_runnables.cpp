// The runnables and the command line in this process: which runnable each
// command line gives, the exit exceptions, the utilities' effects on the
// settings, the helper tool's check, the ping status and the trace file.

#include "support/testsupport.h"

#include "app/cleanuprunnable.h"
#include "app/fatalerrorrunnable.h"
#include "app/guisettingsutilityrunnable.h"
#include "app/halvorencommandlineparser.h"
#include "app/halvorenfrontendmainrunnable.h"
#include "app/halvorenmainrunnable.h"
#include "app/helpertoolpermissions.h"
#include "app/latencycheckrunnable.h"
#include "app/librarytestrunnable.h"
#include "app/quitapplicationexception.h"
#include "app/runnableexception.h"
#include "app/settingsutilityrunnable.h"
#include "config/backendsettings.h"
#include "fixtures/logcapture.h"
#include "fixtures/modaldialoganswerer.h"
#include "fixtures/privatetmpfs.h"
#include "messaging/backendmessagefactory.h"
#include "messaging/frontendmessagefactory.h"
#include "messaging/recordmessages.h"
#include "messaging/serializingclientimpl.h"
#include "messaging/serializingserverimpl.h"
#include "model/guisettings.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// The runnable a command line gives, as main would get it.
std::unique_ptr<AbstractRunnable> runnableFor(const QStringList& arguments)
{
    // Stands for argv[0], so the parser sees the same layout that main receives. The list owns the
    // bytes that argv points at, so it must stay alive until parse returns.
    QList<QByteArray> storage{QByteArray("Brellwick")};
    for (const QString& argument : arguments) {
        storage.append(argument.toUtf8());
    }
    QList<char*> argv;
    // The loop variable has to be a reference. With a copy, data() would detach and argv would
    // keep a pointer to a buffer freed at the end of the pass.
    for (QByteArray& argument : storage) {
        argv.append(argument.data());
    }
    HalvorenCommandLineParser parser(QStringLiteral("Halvoren"));
    // Only the count bounds argv, as no null pointer is appended after the last argument.
    parser.parse(int(argv.size()), argv.data());
    // The unique_ptr takes ownership of the bare pointer. The parser is destroyed on return while
    // the runnable lives on, so a runnable must not hold on to anything inside the parser.
    return std::unique_ptr<AbstractRunnable>(parser.createRunnable());
}

// Reads the store directly instead of asking GuiSettings. A key that was never written, or was
// removed, gives an invalid QVariant, which lets settingsUtility tell a reset from a stored value.
QVariant storedPreference(const QString& key)
{
    QSettings settings;
    return settings.value(QStringLiteral("preferences/") + key);
}

const QString BOTH = QStringLiteral("Invalid argument. Both options, --service-address and --service-port, are "
                                    "required for connecting to the backend.");
// The rejected text follows the trailing space: 70000 gives "... is invalid: 70000", and an empty
// port leaves just this prefix.
const QString INVALID_PORT = QStringLiteral("Invalid argument. The specified port is invalid: ");
} // namespace

// The tests build runnables either through runnableFor, to check what the parser decided, or
// directly, to check what run() does. Expected texts are compared exactly, so changing a message
// in the application means changing it here too.
class TestRunnables : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and again for each data row, so no row sees
    // preferences written by an earlier one. guiSettingsUtility depends on it, because it compares
    // the complete list of stored keys.
    void init() { TestSupport::clearSettings(); }

    void exitExceptions()
    {
        // The umlaut and the sharp s fit in Latin-1 but the last two characters do not, so what()
        // passes only if it hands out UTF-8.
        const QString text = QStringLiteral("Gr\u00fc\u00dfe, \u65e5\u672c");
        const QuitApplicationException quit(text, 0);
        QCOMPARE(QByteArray(quit.what()), text.toUtf8());
        QCOMPARE(quit.toString(), text);
        QCOMPARE(quit.getExitCode(), 0);
        const RunnableException runnable(text, RunnableException::RUNNABLE_EXCEPTION_CLIENT_NEGOTIATION_FAILED);
        QCOMPARE(QByteArray(runnable.what()), text.toUtf8());
        // The codes are compared with plain numbers, not with the enumerators, because they leave
        // the process as its exit status. Renumbering the enumeration fails here even if the
        // program still compiles.
        QCOMPARE(runnable.getExitCode(), 11);
        QCOMPARE(RunnableException::RUNNABLE_EXCEPTION_UNSPECIFIED, 1);
        QCOMPARE(RunnableException::RUNNABLE_EXCEPTION_SERVER_NEGOTIATION_FAILED, 15);
    }

    void fatalErrorRunnable()
    {
        LogCapture log;
        FatalErrorRunnable runnable(QStringLiteral("x"), 1);
        QCOMPARE(runnable.run(), 1);
        // Comparing the complete list also proves that run() logs nothing besides the message.
        QCOMPARE(log.messages(), QStringList{QStringLiteral("x")});
    }

    // The first option that applies picks the runnable.
    void commandLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("kind");
        // Compared only when the runnable is a FatalErrorRunnable; the other rows leave it empty.
        QTest::addColumn<QString>("fatalMessage");

        QTest::newRow("library test") << QStringList{"--library-test", "--cleanup"} << "library" << "";
        // The ping option is given first and still loses, so the parser's own order of checks
        // decides, not the order on the command line.
        QTest::newRow("clean-up before ping") << QStringList{"--ping=192.0.2.1", "--cleanup"} << "cleanup" << "";
        // The word is not judged while parsing. SettingsUtilityRunnable looks at it in run(), as
        // settingsUtility shows with "Reset".
        QTest::newRow("settings, any word") << QStringList{"--settings=whatever"} << "settings" << "";
        QTest::newRow("ping") << QStringList{"--ping", "192.0.2.1"} << "ping" << "";
        QTest::newRow("address alone") << QStringList{"--service-address=127.0.0.1"} << "fatal" << BOTH;
        QTest::newRow("port alone") << QStringList{"--service-port=1"} << "fatal" << BOTH;
        // 70000 is above 65535, the largest value of a 16-bit port. The message quotes the text as
        // typed.
        QTest::newRow("port 70000")
            << QStringList{"--service-address=::1", "--service-port=70000"} << "fatal" << INVALID_PORT + "70000";
        QTest::newRow("port empty") << QStringList{"--service-address=::1", "--service-port="} << "fatal"
                                    << INVALID_PORT;
        // A general number conversion would accept "+80" as 80; here the sign makes the port
        // invalid.
        QTest::newRow("port with a sign") << QStringList{"--service-address=::1", "--service-port=+80"} << "fatal"
                                          << INVALID_PORT + "+80";
        // Address and port together win over the GUI utility. The row also shows that port 0 and a
        // host name are accepted at this stage, since only the type of the runnable is checked.
        QTest::newRow("front end alone before the GUI utility")
            << QStringList{"--service-address=example.test", "--service-port=0", "--guiSettingsUtility=help",
                           "--beta-multi-windows"}
            << "alone" << "";
        QTest::newRow("front end alone") << QStringList{"--service-address=127.0.0.1", "--service-port=5000"}
                                         << "alone" << "";
        QTest::newRow("gui settings utility") << QStringList{"--guiSettingsUtility=help"} << "gui" << "";
        QTest::newRow("whole application") << QStringList{} << "main" << "";
        // One above the largest port. The WebSocket port is refused with the same message as the
        // service port, even with no service address given.
        QTest::newRow("websocket 65536") << QStringList{"--enable-websocket=65536"} << "fatal"
                                         << INVALID_PORT + "65536";
    }
    void commandLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, kind);
        QFETCH(QString, fatalMessage);
        const std::unique_ptr<AbstractRunnable> runnable = runnableFor(arguments);
        QVERIFY(runnable);
        // Maps the kind named in a data row to whether the runnable can be cast to that class. A
        // new kind of runnable needs an entry here before a row can name it.
        const QMap<QString, bool> is{
            {"library", dynamic_cast<LibraryTestRunnable*>(runnable.get()) != nullptr},
            {"cleanup", dynamic_cast<CleanUpRunnable*>(runnable.get()) != nullptr},
            {"settings", dynamic_cast<SettingsUtilityRunnable*>(runnable.get()) != nullptr},
            {"ping", dynamic_cast<LatencyCheckRunnable*>(runnable.get()) != nullptr},
            {"gui", dynamic_cast<GuiSettingsUtilityRunnable*>(runnable.get()) != nullptr},
            {"main", dynamic_cast<HalvorenMainRunnable*>(runnable.get()) != nullptr},
            {"fatal", dynamic_cast<FatalErrorRunnable*>(runnable.get()) != nullptr},
            {"alone", dynamic_cast<HalvorenFrontendMainRunnable*>(runnable.get()) != nullptr},
        };
        // value() gives false for a key that is not in the map, so a misspelt kind in a data row
        // fails instead of passing unnoticed.
        QVERIFY2(is.value(kind), qPrintable(kind));
        if (auto* fatal = dynamic_cast<FatalErrorRunnable*>(runnable.get())) {
            QCOMPARE(fatal->message(), fatalMessage);
            QCOMPARE(fatal->exitCode(), 1);
        }
    }

    // What the whole application is told by its options.
    void wholeApplicationOptions_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("test");
        QTest::addColumn<bool>("multi");
        // A separate value is needed for "no WebSocket" because 0 is itself an accepted port.
        QTest::addColumn<int>("port"); // -1: no WebSocket
        QTest::addColumn<QString>("trace");
        QTest::newRow("defaults") << QStringList{} << false << false << -1 << "";
        QTest::newRow("test") << QStringList{"--environment=test"} << true << false << -1 << "";
        // The comparison is case-sensitive and only the exact word "test" selects the test
        // environment; other words fall back to production without an error.
        QTest::newRow("TEST is production") << QStringList{"--environment=TEST"} << false << false << -1 << "";
        QTest::newRow("staging is production") << QStringList{"--environment", "staging"} << false << false << -1
                                               << "";
        QTest::newRow("multi windows") << QStringList{"--beta-multi-windows"} << false << true << -1 << "";
        QTest::newRow("websocket 65535") << QStringList{"--enable-websocket=65535"} << false << false << 65535 << "";
        QTest::newRow("websocket 0") << QStringList{"--enable-websocket", "0", "--beta-multi-windows"} << false
                                     << true << 0 << "";
        QTest::newRow("record") << QStringList{"--record-session=/tmp/t.json"} << false << false << -1
                                << "/tmp/t.json";
    }
    void wholeApplicationOptions()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, test);
        QFETCH(bool, multi);
        QFETCH(int, port);
        QFETCH(QString, trace);
        const std::unique_ptr<AbstractRunnable> runnable = runnableFor(arguments);
        // A borrowed pointer: runnable keeps ownership. It is null if the command line gave a
        // different runnable, which the next check catches before it is used.
        auto* main = dynamic_cast<HalvorenMainRunnable*>(runnable.get());
        QVERIFY(main);
        QCOMPARE(main->isTestEnvironment(), test);
        QCOMPARE(main->isMultiWindows(), multi);
        // For the "websocket 0" row port >= 0 holds, so the WebSocket must be on with port 0. For
        // -1 it must be off, and the port is not asked for.
        QCOMPARE(main->usesWebSocket(), port >= 0);
        if (port >= 0) {
            QCOMPARE(int(main->webSocketPort()), port);
        }
        QCOMPARE(main->recordsSession(), !trace.isEmpty());
        QCOMPARE(main->traceFile(), trace);
        // The shipped configuration is installed before the runnable exists.
        QVERIFY(BackendSettings().hasConfigDir());
        // The function is static and needs no runnable. Only the end of the address is compared,
        // which is enough to tell the two environments apart.
        QCOMPARE(HalvorenMainRunnable::configurationUrl(test).endsWith(
                     test ? QStringLiteral("/test/Config/default.txt") : QStringLiteral(".example/Config/default.txt")),
                 true);
    }

    void ports_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("port");
        QTest::newRow("0") << "0" << 0;
        QTest::newRow("65535") << "65535" << 65535;
        // Five characters are accepted and read as decimal 80, not as octal. The "long" row has
        // the same value in six characters and is refused, so the length counts as well as the
        // value.
        QTest::newRow("leading zeros") << "00080" << 80;
        QTest::newRow("65536") << "65536" << -1;
        QTest::newRow("-1") << "-1" << -1;
        QTest::newRow("letters") << "http" << -1;
        // Blanks are not trimmed.
        QTest::newRow("blank") << " 80" << -1;
        QTest::newRow("empty") << "" << -1;
        QTest::newRow("long") << "000080" << -1;
        // These are the Arabic-Indic digits for 80. Unicode counts them as digits, but a port must
        // be written in ASCII.
        QTest::newRow("arabic digits") << QString::fromUtf8("\u0668\u0660") << -1;
    }
    void ports()
    {
        QFETCH(QString, text);
        QFETCH(int, port);
        // No row expects 12345, so a readPort that returns true without writing its result fails
        // the comparison below. After a refusal the value is not looked at.
        quint16 read = 12345;
        QCOMPARE(CommandLineParser::readPort(text, read), port >= 0);
        if (port >= 0) {
            QCOMPARE(int(read), port);
        }
    }

    void settingsUtility()
    {
        QCOMPARE(SettingsUtilityRunnable::getOptions(), QStringLiteral("rewrite|reset"));
        QCOMPARE(SettingsUtilityRunnable::getOptionsDescriptionPrettyPrint(),
                 QStringLiteral("- rewrite: load, delete and rewrite the configuration file. It can solve some "
                                "permission problems.\n- reset: reset the settings to default."));
        // Puts one value in the store for the three runs below: "Reset" and "rewrite" must leave
        // it there, and only "reset" may remove it. The order matters, since after the reset
        // nothing is left to observe.
        GuiSettings().setTheme(GuiSettings::MODERN_THEME);
        {
            LogCapture log;
            // The word is case-sensitive. An unknown one lists the valid options in the log,
            // changes nothing and still exits with 0.
            QCOMPARE(SettingsUtilityRunnable(QStringLiteral("Halvoren"), QStringLiteral("Reset")).run(), 0);
            QCOMPARE(log.matching(QStringLiteral("Valid options are: rewrite|reset")).size(), 1);
        }
        QVERIFY(storedPreference(GuiSettings::THEME_KEY).isValid());
        QCOMPARE(SettingsUtilityRunnable(QStringLiteral("Halvoren"), QStringLiteral("rewrite")).run(), 0);
        // A rewrite deletes the file on its way, so this proves that the values were loaded first
        // and written back.
        QVERIFY(storedPreference(GuiSettings::THEME_KEY).isValid());
        LogCapture log;
        QCOMPARE(SettingsUtilityRunnable(QStringLiteral("Halvoren"), QStringLiteral("reset")).run(), 0);
        QCOMPARE(log.matching(QStringLiteral("Settings resetted.")).size(), 1);
        QVERIFY(!storedPreference(GuiSettings::THEME_KEY).isValid());
    }

    // The start-up check asks about a store whose save cannot land, with
    // the box it always had. A store that takes saves is not asked about,
    // and the first save of the run that does not land asks the same, once.
    void preferenceCheck_data()
    {
        QTest::addColumn<QString>("form");
        QTest::newRow("store takes saves") << "";
        QTest::newRow("full disk") << "full";
        QTest::newRow("read-only file system") << "read-only";
    }
    void preferenceCheck()
    {
        QFETCH(QString, form);
        const QString path = GuiSettings().fileName();
        // Optional so that the disk can be released before the end of the test, when a save has to
        // succeed again.
        std::optional<PrivateTmpfs> disk;
        // The disk is set up for the folder that holds the settings file, so filling it or making
        // it read-only affects the saves of GuiSettings.
        disk.emplace(QFileInfo(path).path(), 64 * 1024);
        if (!disk->isValid()) {
            QSKIP(qPrintable(disk->error()));
        }
        // Must come before the disk is spoilt: this save can still land, and the later switch to
        // CLASSIC_THEME is then a real change of value.
        GuiSettings().setTheme(GuiSettings::MODERN_THEME);
        if (form == QStringLiteral("full")) {
            QVERIFY(disk->fill());
        } else if (form == QStringLiteral("read-only")) {
            QVERIFY(disk->makeReadOnly());
        }
        ModalDialogAnswerer answerer;
        // The answer is arranged before the check runs, because a modal box holds up its caller
        // until a button is pressed.
        answerer.press(QMessageBox::No);
        LogCapture log;
        {
            HalvorenMainRunnable runnable(false);
            runnable.checkIfPreferenceFileIsWritable();
            QCOMPARE(answerer.seen().size(), form.isEmpty() ? 0 : 1);
            // In the healthy row the disk fills up only after the check has passed without a
            // question. The box must then come from the first failing save below, not from the
            // check.
            if (form.isEmpty()) {
                QVERIFY(disk->fill());
            }
            GuiSettings().setTheme(GuiSettings::CLASSIC_THEME);
            // A second save that cannot land. It must not bring a second box in the healthy row,
            // nor in the others, where the check has already asked.
            GuiSettings().setTrayIconEnabled(false);
            QVERIFY(answerer.waitForAnswered(1));
            // Nothing more is asked in this run.
            QTest::qWait(300);
        }
        QCOMPARE(answerer.seen().size(), 1);
        QCOMPARE(answerer.unexpectedCount(), 0);
        const ModalDialogAnswerer::Seen box = answerer.seen().first();
        QCOMPARE(box.text, QStringLiteral("Halvoren is not able to write its preferences.\nPlease check the "
                                          "writable permissions of your config file:\n")
                               + path);
        QCOMPARE(box.informativeText, QStringLiteral("Do you want Halvoren try to fix it?"));
        QCOMPARE(box.standardButtons, QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(log.matching(QStringLiteral("Default action: the user will check the preference file "
                                             "permission"))
                     .size(),
                 1);
        // One line for the run, although both setters above fail to save.
        QCOMPARE(log.matching(QStringLiteral("Settings could not be saved to ") + path).size(), 1);
        // Releases the disk first, so the folder can be written again. The save must then succeed,
        // which shows that earlier failures do not block later saves.
        disk.reset();
        QVERIFY(GuiSettings().save());
    }

    void guiSettingsUtility_data()
    {
        QTest::addColumn<QString>("word");
        // Left empty in the rows where the word must store nothing.
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("logLine");
        QTest::newRow("disableOpenGL") << "disableOpenGL" << "windowsOpenGLSupported" << QVariant(false)
                                       << "Disabling OpenGl";
        QTest::newRow("enableOpenGL") << "enableOpenGL" << "windowsOpenGLSupported" << QVariant(true)
                                      << "Enabling OpenGL";
        QTest::newRow("enableAccessibility") << "enableAccessibility" << "accessibility-enabled" << QVariant(true)
                                             << "Enabling Accessibility";
        QTest::newRow("disableAccessibility") << "disableAccessibility" << "accessibility-enabled" << QVariant(false)
                                              << "Disabling Accessibility";
        QTest::newRow("enableHighDpi") << "enableHighDpi" << "pixel-ratio-toggle" << QVariant(true)
                                       << "Enabling HighDpi";
        QTest::newRow("disableHighDpi") << "disableHighDpi" << "pixel-ratio-toggle" << QVariant(false)
                                        << "Disabling HighDpi";
        // Differs from the first option's spelling only in its capital letter, and must be treated
        // as unknown.
        QTest::newRow("EnableOpenGL") << "EnableOpenGL" << "" << QVariant() << "Settings utility unknown option";
        QTest::newRow("help") << "help" << "" << QVariant() << "Options are: ";
    }
    void guiSettingsUtility()
    {
        QFETCH(QString, word);
        QFETCH(QString, key);
        QFETCH(QVariant, value);
        QFETCH(QString, logLine);
        LogCapture log;
        // Twice: the same result.
        for (int pass = 0; pass < 2; ++pass) {
            // The exit code is 0 for unknown words too, so the log line and the stored keys are
            // what tell the rows apart.
            QCOMPARE(GuiSettingsUtilityRunnable(QStringLiteral("Halvoren"), word).run(), 0);
        }
        QVERIFY(!log.matching(logLine).isEmpty());
        QSettings settings;
        settings.beginGroup(QStringLiteral("preferences"));
        const QStringList keys = settings.allKeys();
        if (key.isEmpty()) {
            QCOMPARE(keys, QStringList());
        } else {
            // Compares the full list, so an option that also touched another preference would
            // fail. Running twice must not add a second key either.
            QCOMPARE(keys, QStringList{key});
            QCOMPARE(settings.value(key).toBool(), value.toBool());
        }
        if (word == QStringLiteral("help")) {
            QVERIFY(log.matching(QStringLiteral("unknown option")).isEmpty());
        }
    }

    void guiSettingsHelpText()
    {
        QCOMPARE(GuiSettingsUtilityRunnable::getOptionsDescriptionPrettyPrint(),
                 QStringLiteral("\n\tdisableOpenGL: disable OpenGL\n\tenableOpenGL: enable OpenGL"
                                "\n\tenableAccessibility: enable Accessibility\n\tdisableAccessibility: disable "
                                "Accessibility\n\tenableHighDpi: Enable high DPI\n\tdisableHighDpi: Disable high "
                                "DPI\n\t"));
    }

    // 255 means failure and nothing else; slower answers read 254.
    void pingStatus_data()
    {
        // An exit status keeps only eight bits on Unix. Without the cap, 300 ms would arrive as
        // 300 - 256 = 44, the same as a real 44 ms, and 255 ms would read as a failure.
        QTest::addColumn<int>("milliseconds");
        QTest::addColumn<int>("status");
        QTest::newRow("failure") << -1 << 255;
        QTest::newRow("1 ms") << 1 << 1;
        QTest::newRow("44 ms") << 44 << 44;
        QTest::newRow("254 ms") << 254 << 254;
        QTest::newRow("255 ms") << 255 << 254;
        QTest::newRow("300 ms") << 300 << 254;
        QTest::newRow("4999 ms") << 4999 << 254;
    }
    void pingStatus()
    {
        QFETCH(int, milliseconds);
        QFETCH(int, status);
        QCOMPARE(LatencyCheckRunnable::exitStatusFor(milliseconds), status);
    }

    // Owner root and the set-user-id bit, both: read and execute bits
    // alone are not enough.
    void helperToolCheck_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("owner");
        QTest::addColumn<int>("group");
        QTest::addColumn<bool>("setUp");
        // The modes are octal: 04000 is the set-user-id bit and 0555 gives read and execute to
        // all.
        QTest::newRow("root 4555") << 04555 << 0 << 0 << true;
        QTest::newRow("root 4755") << 04755 << 0 << 0 << true;
        QTest::newRow("root 0755") << 0755 << 0 << 0 << false;
        QTest::newRow("root 0555") << 0555 << 0 << 0 << false;
        // 02000 is the set-group-id bit, which does not stand in for set-user-id.
        QTest::newRow("root 2755") << 02755 << 0 << 0 << false;
        QTest::newRow("user 4755") << 04755 << 65534 << 0 << false;
        // Owner and mode are right here, so the row fails on the group alone: it must be root's as
        // well.
        QTest::newRow("other group 4755") << 04755 << 0 << 65534 << false;
    }
    void helperToolCheck()
    {
        if (::geteuid() != 0) {
            QSKIP("needs root to give the file its owner");
        }
        QFETCH(int, mode);
        QFETCH(int, owner);
        QFETCH(int, group);
        QFETCH(bool, setUp);
        QTemporaryDir dir;
        const QString tool = dir.filePath(QStringLiteral("Kalvix"));
        QVERIFY(TestSupport::writeFile(tool, "tool"));
        // The owner is changed before the mode, because chown can clear the set-user-id bit and
        // the file would then not have the mode the row asks for.
        QCOMPARE(::chown(QFile::encodeName(tool).constData(), uid_t(owner), gid_t(group)), 0);
        QCOMPARE(::chmod(QFile::encodeName(tool).constData(), mode_t(mode)), 0);
        QCOMPARE(file_is_suid(tool), setUp);
        // A path that does not exist counts as not set up.
        QVERIFY(!file_is_suid(dir.filePath(QStringLiteral("missing"))));
    }

    void helperToolPathBesideTheProgram()
    {
        // Compared as plain text, so the ".." must stay in the path unresolved.
        QCOMPARE(helperToolPath(), QCoreApplication::applicationDirPath() + QStringLiteral("/../Helpers/Kalvix"));
        LogCapture log;
        init_permissions();
        // The result depends on the machine: one line if the tool beside the program is not set
        // up, none if it is. Asking file_is_suid keeps the test valid in both cases.
        QCOMPARE(log.matching(QStringLiteral("Kalvix is not set up:")).size(), file_is_suid(helperToolPath()) ? 0 : 1);
    }

    // Every "password" member is blanked, however deep; the file is new
    // for each recording and readable by its owner only.
    void traceFile()
    {
        QTemporaryDir dir;
        const QString trace = dir.filePath(QStringLiteral("trace.json"));
        // The old content is longer than the trace written below. A recorder that overwrote the
        // file without emptying it would leave "old tail" at the end, which is checked afterwards.
        QVERIFY(TestSupport::writeFile(trace, QByteArray(4096, 'o') + "old tail"));
        FrontendMessageFactory frontendFactory;
        BackendMessageFactory backendFactory;
        SerializingServerImpl server(frontendFactory, backendFactory);
        SerializingClientImpl client(frontendFactory, server, backendFactory);
        {
            // The block destroys the recorder before the file is read back, so the comparison does
            // not depend on when the recorder flushes its output.
            RecordMessages recorder(&server, &client, trace);
            // One password lies in a nested object and one in an object inside an array, so
            // blanking has to descend into both. "username" must survive. The final \x03 does not
            // appear in the written sendF line.
            recorder.recordMessage(
                QStringLiteral("F"),
                QByteArray(R"({"data":{"id":"1","parameters":{"proxy":{"password":"deep1"},"list":[{"password":"deep2"},3]},"username":"alice"},"type":"start-vpn"})")
                    + '\x03');
            // Written again in the compact form: the line end goes.
            recorder.recordMessage(QStringLiteral("B"), QByteArray("{\"data\":{\"password\":\"x\"},\n\"type\":\"t\"}\x03"));
            // This message is expected back byte for byte after "B:", with its line break and its
            // \x03, and not as a sendB line.
            recorder.recordMessage(QStringLiteral("B"), QByteArray("{\"a\":\n1}\x03"));
        }
        QFile file(trace);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        QVERIFY2(!text.contains("deep1") && !text.contains("deep2") && !text.contains("old tail"), text.constData());
        // "list" now comes before "proxy" although the message had them the other way round,
        // because QJsonObject keeps its keys sorted. The outer raw strings use the delimiter x,
        // since the expected text itself contains the sequence that would end a plain raw string.
        QCOMPARE(text,
                 QByteArray(R"x(sendF( R"({"data":{"id":"1","parameters":{"list":[{"password":""},3],"proxy":{"password":""}},"username":"alice"},"type":"start-vpn"})" );)x"
                            "\n" R"x(sendB( R"({"data":{"password":""},"type":"t"})" );)x" "\n")
                     + "B:{\"a\":\n1}\x03");
        // Masks out all but the read bits of group and others, and compares with the empty set, so
        // the test does not depend on how Qt reports the owner's bits.
        QCOMPARE(file.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
    }
};

HALVOREN_TEST_MAIN(TestRunnables)
#include "tst_runnables.moc"
