/*
 * Reads benchmark settings from the environment, reduces timings to a median and prints a run's
 * trace in seconds. Log lines find their clock through a file-wide pointer, because a Qt message
 * handler is a plain function with nowhere to carry one; the call trace captures its clock
 * instead.
 */
#include "benchsupport.h"

#include "messaging/recorders.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>

namespace {
// Borrowed, not owned: a registered clock must outlive its use here, or be replaced by null first.
const QElapsedTimer* g_traceClock = nullptr;
}

namespace BenchSupport {

int countFromEnvironment(const char* name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok && value > 0 ? value : fallback;
}

bool tracing()
{
    return qEnvironmentVariableIsSet("HALVOREN_BENCH_TRACE");
}

void traceMessage(QtMsgType, const QMessageLogContext&, const QString& message)
{
    if (g_traceClock && g_traceClock->isValid())
        std::printf("  %7.3f s   log: %s\n", double(g_traceClock->nsecsElapsed()) / 1e9,
                    qPrintable(message.left(200)));
}

void setTraceClock(const QElapsedTimer* clock)
{
    g_traceClock = clock;
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    if (n == 0)
        return 0;
    // Four sorted values give the mean of indices 1 and 2, five give index 2.
    return n % 2 ? values.at(n / 2) : (values.at(n / 2 - 1) + values.at(n / 2)) / 2;
}

std::function<void(const QString&)> callTracer(const RecordingFrontend& frontend, const QElapsedTimer& clock)
{
    // Both captures are references, so frontend and clock must outlive the returned function.
    return [&frontend, &clock](const QString& operation) {
        const RecordedCall& call = frontend.calls.last();
        std::printf("  %7.3f s %s %s\n", double(clock.nsecsElapsed()) / 1e9, qPrintable(operation),
                    qPrintable(call.data.value("progress-message").toString() + " "
                               + call.data.value("state").toString()));
    };
}

} // namespace BenchSupport
