#pragma once

#include <QJsonObject>
#include <QString>

// Message ids travel as unsigned decimal text, so that 64-bit values survive
// JSON readers that hold numbers as doubles.
namespace JsonId {

QString write(unsigned long long id);

// The value under `key` must be a string of 1 to 20 decimal digits that fits
// in 64 bits; anything else (a missing key, a JSON number, a sign, blanks)
// throws JsonMessageException "Json malformed".
unsigned long long read(const QJsonObject& json, const QString& key);

} // namespace JsonId
