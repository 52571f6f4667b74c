#include "platform/tls_roots.h"

#include <utility>

namespace korvala::TlsRoots {

namespace {
std::function<void()>& pending() {
    static std::function<void()> install;
    return install;
}
}  // namespace

void deferInstall(std::function<void()> install) { pending() = std::move(install); }

void ensureInstalled() {
    if (!pending()) return;
    // Taken first: an install that throws is not tried at every request.
    const std::function<void()> install = std::exchange(pending(), nullptr);
    install();
}

}  // namespace korvala::TlsRoots
