#pragma once

#include <QList>
#include <QString>

#include <functional>

class QElapsedTimer;
class RecordingFrontend;

// What the benchmarks share: their figure, and their trace of a run.
namespace BenchSupport {

// The median; 0 for no values.
double median(QList<double> values);

// For RecordingFrontend::onCall: prints each call `frontend` records, with
// its progress step, and its time on `clock`.
std::function<void(const QString&)> callTracer(const RecordingFrontend& frontend, const QElapsedTimer& clock);

} // namespace BenchSupport
