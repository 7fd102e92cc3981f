/*
 * Carries one message in two forms, a QString and its UTF-8 bytes for what().
 */
#include "abstractexception.h"

AbstractException::AbstractException(const QString& message)
    : m_message(message)
    , m_utf8(message.toStdString())
{
}

const char* AbstractException::what() const noexcept
{
    return m_utf8.c_str();
}

QString AbstractException::toString() const
{
    return m_message;
}
