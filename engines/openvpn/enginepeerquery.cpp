#include "enginepeerquery.h"

#include "platform/macos/kalvix.h"
#include "platform/macos/kalvixsecuritycheck.h"

EnginePeerQuery::EnginePeerQuery(QStringList arguments, QObject* parent)
    : QObject(parent)
    , m_arguments(std::move(arguments))
{
    m_limit.setSingleShot(true);
    connect(&m_limit, &QTimer::timeout, this,
            [this] { finish(false, QStringLiteral("the helper tool gave no answer in time")); });
    connect(&m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            finish(false, QStringLiteral("the helper tool could not be started: ") + m_process.errorString());
        }
    });
    connect(&m_process, &QProcess::finished, this, [this](int exitCode, QProcess::ExitStatus status) {
        // Only the one answer that says so admits the peer.
        const QByteArray answer = m_process.readAllStandardOutput();
        if (status == QProcess::NormalExit && exitCode == 0 && answer == "held\n") {
            finish(true, QString());
            return;
        }
        const QByteArray errors = m_process.readAllStandardError().left(500).trimmed();
        finish(false, answer == "not held\n" ? QStringLiteral("the helper tool finds no such socket in it")
                                              : QStringLiteral("the helper tool did not answer (exit code %1) %2")
                                                    .arg(exitCode)
                                                    .arg(QString::fromUtf8(errors)));
    });
}

EnginePeerQuery::~EnginePeerQuery()
{
    m_process.disconnect(this);
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(1000);
    }
}

void EnginePeerQuery::start()
{
    KalvixSecurityCheck::attachSecurityCheckTo(&m_process);
    m_limit.start(TIME_LIMIT_MS);
    m_process.start(Kalvix::programPath(), m_arguments, QIODevice::ReadWrite);
}

void EnginePeerQuery::finish(bool held, const QString& reason)
{
    if (m_answered) {
        return;
    }
    m_answered = true;
    m_limit.stop();
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
    }
    emit answered(held, reason);
}
