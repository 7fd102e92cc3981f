/*
 * Builds a form body field by field, with "&" only between fields.
 */
#include "formbody.h"

#include <QUrl>

FormBody& FormBody::add(const char* name, const QString& value)
{
    if (!m_body.isEmpty()) {
        m_body += '&';
    }
    m_body += name;
    m_body += '=';
    m_body += QUrl::toPercentEncoding(value);
    return *this;
}
