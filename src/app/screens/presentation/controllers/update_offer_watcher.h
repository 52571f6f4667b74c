#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <set>

#include "platform/state/state_notifier.h"
#include "presentation/widgets/app_notification_host.h"

namespace korvala {

class UpdateOfferNotifier;
struct UpdateInfo;

// One notice per offered version of the periodic update check: "Yeni sürüm hazır: <version>"
// with "Göster", which opens the about page. A failed check, no update and a version already
// told add nothing. Lives as long as its parent; main thread only.
class UpdateOfferWatcher final : public QObject {
public:
    static inline const QString kShowAction = QStringLiteral("Göster");

    UpdateOfferWatcher(std::shared_ptr<UpdateOfferNotifier> offers, std::function<void()> openAbout,
                       std::function<void(AppNotice)> notify = {}, QObject* parent = nullptr);
    ~UpdateOfferWatcher() override;

private:
    void onOffer(const UpdateInfo& offer);

    const std::shared_ptr<UpdateOfferNotifier> offers_;
    const std::function<void()> openAbout_;
    const std::function<void(AppNotice)> notify_;
    std::set<QString> noticedVersions_;
    ListenerSubscription subscription_;
};

}  // namespace korvala
