#pragma once

#include <QApplication>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

namespace TestSupport {

// Gives the test process a private HOME and XDG directories, so settings,
// logs and data never leak between tests or into the user's home. Build it
// before the application object.
class TestEnvironment
{
public:
    TestEnvironment();
    QString home() const { return m_root.path(); }

private:
    QTemporaryDir m_root;
};

// Organization and application names as the program sets them: they decide
// where the settings, logs and data live.
void applyApplicationIdentity();

// Writes the whole file through a temporary file and a rename; false on
// any failure.
bool writeFile(const QString& path, const QByteArray& content);

// Empties the native settings store of the test's private home, and
// removes the back end's record of its system changes.
void clearSettings();

// Source and build trees of the project, as CTest passes them.
QString sourceDir();
QString buildDir();
// The application bundle laid out in the build tree.
QString bundleDir();

// The development signing key pair of the build tree (the private half is a
// 32-byte Ed25519 seed). signBase64 gives the 88-character base64 text of a
// detached signature, as the service writes it.
QByteArray devSigningSeed();
QByteArray publicKeyBase64(const QByteArray& seed);
QByteArray signBase64(const QByteArray& data, const QByteArray& seed = devSigningSeed());

} // namespace TestSupport

// Like QTEST_MAIN, with the private environment and the program's identity.
#define HALVOREN_TEST_MAIN(TestObject)                                   \
    int main(int argc, char** argv)                                      \
    {                                                                    \
        TestSupport::TestEnvironment testEnvironment;                    \
        QApplication app(argc, argv);                                    \
        app.setAttribute(Qt::AA_Use96Dpi, true);                         \
        TestSupport::applyApplicationIdentity();                         \
        TestObject tc;                                                   \
        QTEST_SET_MAIN_SOURCE_PATH                                       \
        return QTest::qExec(&tc, argc, argv);                            \
    }
