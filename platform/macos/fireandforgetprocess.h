#pragma once

#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>

// Starts one program and returns at once (the user's before-connect,
// after-connect and after-disconnect scripts). The object watches the
// program, kills it when it runs longer than its time-out (counted from the
// moment it started), tells the caller of a kill, a failed start or a crash
// through the report callback, and deletes itself. The caller never holds
// it.
class FireAndForgetProcess : public QObject
{
    Q_OBJECT

public:
    using Report = std::function<void(QString message, QString detail)>;

    static void execute(const QString& displayName, int timeoutSeconds, const QString& program,
                        const Report& report);
    static void execute(const QString& displayName, int timeoutSeconds, const QString& program,
                        const QStringList& arguments, const Report& report);

    ~FireAndForgetProcess() override;

private slots:
    void processTimedout();
    void processFinished(int exitCode);
    void processError(QProcess::ProcessError error);

private:
    FireAndForgetProcess(const QString& displayName, int timeoutSeconds, const QString& program,
                         const QStringList& arguments, const Report& report);
    void start();
    QString logPrefix() const;

    QString m_displayName;
    int m_timeoutSeconds;
    QString m_program;
    QStringList m_arguments;
    QTimer m_timer;
    QProcess m_process;
    bool m_killedByTimeout = false;
    Report m_report;
};
