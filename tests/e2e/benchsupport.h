#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

#include <functional>

class QElapsedTimer;
class RecordingFrontend;

// What the benchmarks share: their figure, and their trace of a run.
namespace BenchSupport {

// The median; 0 for no values.
double median(QList<double> values);

// The positive count in the environment variable `name`, else `fallback`.
int countFromEnvironment(const char* name, int fallback);

// Whether runs are traced (HALVOREN_BENCH_TRACE set).
bool tracing();

// A message handler for traced runs: prints each log line with its time on
// the clock set by setTraceClock, and nothing while none is set.
void traceMessage(QtMsgType type, const QMessageLogContext& context, const QString& message);
void setTraceClock(const QElapsedTimer* clock);

// For RecordingFrontend::onCall: prints each call `frontend` records, with
// its progress step, and its time on `clock`.
std::function<void(const QString&)> callTracer(const RecordingFrontend& frontend, const QElapsedTimer& clock);

} // namespace BenchSupport
