#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

// An announcement reply that lacks what the front end needs.
class AdvertisementsLoaderException : public std::exception
{
public:
    explicit AdvertisementsLoaderException(const QString& message)
        : m_message(message)
        , m_utf8(message.toUtf8())
    {
    }

    const char* what() const noexcept override { return m_utf8.constData(); }
    QString toString() const { return m_message; }

private:
    QString m_message;
    QByteArray m_utf8;
};
