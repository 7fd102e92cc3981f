#pragma once

#include <QString>
#include <QStringList>

#include <exception>

// system_profiler did not start or did not finish in time.
class SystemProfilerFailed : public std::exception
{
public:
    SystemProfilerFailed(const QString& reason, const QString& info);

    QString toString() const { return m_message; }
    QString getInfo() const { return m_info; }

private:
    QString m_message;
    QString m_info;
};

// Writes a system report to the log, line by line, through system_profiler.
class SystemProfiler
{
public:
    enum DetailLevel { Mini = 0, Basic = 1, Full = 2 };

    // `program` is the table's system_profiler unless given.
    SystemProfiler(DetailLevel detailLevel, const QStringList& dataTypes, const QString& program = QString());
    virtual ~SystemProfiler();

    // Throws SystemProfilerFailed; waits up to 30 s for the start and 30 s
    // for the end.
    void execute();

private:
    DetailLevel m_detailLevel;
    QStringList m_dataTypes;
    QString m_program;
};
