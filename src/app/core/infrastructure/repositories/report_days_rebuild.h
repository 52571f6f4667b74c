#pragma once

#include <QStringList>
#include <functional>
#include <QCoro/QCoroTask>

namespace korvala {

// Works out the day rows the open left for a rebuild in each file of `paths` (empty paths and
// missing files are passed over), on a worker thread with a connection of its own per file: a
// year of sales takes seconds. The caller's thread only waits; failures are logged, and periods
// read meanwhile are summed from the rows themselves. True when every file that keeps day rows
// has them all. A close of the files (`DatabaseFileRecovery::waitForFileWork`) stops it after
// the stretch it is in, and so does a swap's backup flag; under a cut-over's lock or that flag
// it writes nothing. The days left stay marked for the next start.
QCoro::Task<bool> rebuildReportDaysInBackground(QStringList paths);

// Runs on the worker after each stretch is committed; tests hold the worker there.
void setReportDaysStretchHookForTesting(std::function<void()> hook);

}  // namespace korvala
