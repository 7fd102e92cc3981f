#pragma once

#include <QByteArray>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

// The names of the programs the current user runs, through ps (the page
// that picks programs for the application kill switch).
class ProcessList
{
public:
    ProcessList();

    // Unique base names, sorted without regard to case; empty when ps gave
    // no answer within 3000 ms. Runs ps anew on each call.
    QStringList getProcessNames();

    // The names in ps's "uid,comm" listing that belong to `userId`.
    QStringList processNamesOf(const QByteArray& output) const;

private:
    QString m_program;
    QStringList m_arguments;
    QString m_userId;
    QRegularExpression m_linePattern;
};
