/*
 * Listens for update offers and turns each newly seen version into one persistent notice whose
 * action opens the about page.
 */
#include "presentation/controllers/update_offer_watcher.h"

#include <QPointer>

#include "config/theme/pos_color_palette.h"
#include "presentation/controllers/about_page_notifier.h"
#include "presentation/controllers/notice_sink.h"
#include "presentation/controllers/update_offer_notifier.h"

namespace korvala {

UpdateOfferWatcher::UpdateOfferWatcher(std::shared_ptr<UpdateOfferNotifier> offers, std::function<void()> openAbout,
                                       std::function<void(AppNotice)> notify, QObject* parent)
    : QObject(parent), offers_(std::move(offers)), openAbout_(std::move(openAbout)), notify_(std::move(notify)) {
    if (offers_) subscription_ = offers_->addListener([this](const UpdateInfo& offer) { onOffer(offer); });
}

// The listener captures a bare `this`, so it must be cancelled before the watcher is gone.
UpdateOfferWatcher::~UpdateOfferWatcher() { subscription_.cancel(); }

void UpdateOfferWatcher::onOffer(const UpdateInfo& offer) {
    // Checked before the version is remembered, so a failed check doesn't use up that version's
    // notice.
    if (offer.isCheckFailed || !offer.isUpdateAvailable) return;
    // `insert` reports false for a version already in the set. Offers of 2.1, 2.2 and 2.1 again
    // give two notices.
    if (!noticedVersions_.insert(offer.version).second) return;
    AppNotice notice;
    notice.text = AboutPageNotifier::offerMessage(offer.version);
    notice.backgroundColor = PosFixedColors::infoBlue;
    // Stays until looked at: the next offer comes only after another check.
    notice.isPersistent = true;
    // The notice may outlive the watcher; its button then does nothing.
    const QPointer<UpdateOfferWatcher> self(this);
    notice.action = AppNoticeAction{kShowAction, [self] {
                                        if (self && self->openAbout_) self->openAbout_();
                                    },
                                    std::nullopt};
    postNotice(notify_, std::move(notice));
}

}  // namespace korvala
