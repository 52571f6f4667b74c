#pragma once

#include <functional>

namespace korvala {

// The process's trusted roots, set up once and only when a TLS client first needs them:
// reading every system certificate costs a quarter of a start, and most starts send nothing.
// Main thread only.
namespace TlsRoots {

// Keeps `install` (which sets the default SSL configuration) to run at the first
// ensureInstalled(); replaces one not run yet.
void deferInstall(std::function<void()> install);
// Runs the deferred install once; every client calls it before it builds a request.
void ensureInstalled();

}  // namespace TlsRoots

}  // namespace korvala
