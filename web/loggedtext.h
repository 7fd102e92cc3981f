#pragma once

#include <QByteArray>
#include <QString>

namespace LoggedText {

// A reply body as a log line shows it: its start only, since a body can be
// megabytes long.
QString body(const QByteArray& body);

constexpr qsizetype BODY_LIMIT = 1024;

} // namespace LoggedText
