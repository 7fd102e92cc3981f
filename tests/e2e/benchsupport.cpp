#include "benchsupport.h"

#include "messaging/recorders.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>

namespace BenchSupport {

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    if (n == 0)
        return 0;
    return n % 2 ? values.at(n / 2) : (values.at(n / 2 - 1) + values.at(n / 2)) / 2;
}

std::function<void(const QString&)> callTracer(const RecordingFrontend& frontend, const QElapsedTimer& clock)
{
    return [&frontend, &clock](const QString& operation) {
        const RecordedCall& call = frontend.calls.last();
        std::printf("  %7.3f s %s %s\n", double(clock.nsecsElapsed()) / 1e9, qPrintable(operation),
                    qPrintable(call.data.value("progress-message").toString() + " "
                               + call.data.value("state").toString()));
    };
}

} // namespace BenchSupport
