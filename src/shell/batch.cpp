#include "batch.h"

#include <cstdio>
#include <vector>

#include "batch_measure.h"

namespace vok {

namespace {

struct BatchAction {
    QString name;  // CommandLine::batch
    int (*run)(const CommandLine&);
};

// One row per action; the option that asks for an action sets CommandLine::batch to its name.
const std::vector<BatchAction> Actions{
    {QStringLiteral("measure"), RunMeasureAction},
};

}  // namespace

int BatchFailure(int status, const QString& text) {
    std::fputs((QStringLiteral("vok8150-config: ") + text + QLatin1Char('\n')).toLocal8Bit().constData(),
               stderr);
    std::fflush(stderr);
    return status;
}

int RunBatch(const CommandLine& line) {
    for (const BatchAction& action : Actions) {
        if (action.name == line.batch) return action.run(line);
    }
    return BatchFailure(exit_status::Usage, QStringLiteral("неизвестное действие %1").arg(line.batch));
}

}  // namespace vok
