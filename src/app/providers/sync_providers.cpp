#include "providers/sync_providers.h"

#include <QDebug>

#include "platform/state/provider_container.h"

namespace korvala {

namespace {
SyncRequestHook& hook() {
    static SyncRequestHook instance;
    return instance;
}
}  // namespace

void setSyncRequestHook(SyncRequestHook next) { hook() = std::move(next); }

void requestSync(ProviderContainer& container) {
    if (hook()) hook()(container);
    try {
        if (!container.read(syncProvider)) {
            qDebug().noquote() << "[Sync] no scheduler yet; sync request skipped";
            return;
        }
    } catch (const std::exception& error) {
        // The write that asked is done; a pass that cannot start now starts with the next timer.
        qWarning().noquote() << "[Sync] sync request failed:" << error.what();
    }
}

}  // namespace korvala
