#include "providers/whatsapp_sender_provider.h"

#include <QDebug>
#include <QPointer>
#include <exception>

#include "platform/state/provider_container.h"
#include "presentation/controllers/hazelnut_receipt_service.h"
#include "presentation/controllers/list_controller_support.h"
#include "providers/hazelnut_controller_providers.h"

namespace korvala {

namespace {

class OutboxWhatsAppSender final : public WhatsAppSender {
public:
    OutboxWhatsAppSender(ProviderContainer& container, std::shared_ptr<QObject> anchor)
        : container_(container), anchor_(std::move(anchor)) {}

    QCoro::Task<> sendWhatsApp(QString eventKey, QString message, QString phone) override {
        // The outbox is read at each send, so the slot costs nothing until a message goes.
        std::shared_ptr<WhatsAppEventQueue> queue;
        try {
            queue = whatsAppEventQueueOf(container_);
        } catch (const std::exception& error) {
            qDebug().noquote() << "[WhatsAppSender] no outbox:" << error.what();
        }
        QCoro::Task<bool> sent = HazelnutReceiptService::sendWhatsApp(QPointer<QObject>(anchor_.get()), eventKey,
                                                                      message, queue, phone);
        co_await std::move(sent);
    }

private:
    ProviderContainer& container_;
    // Lives exactly as long as the container: the banner is the application's, not a screen's.
    const std::shared_ptr<QObject> anchor_;
};

}  // namespace

namespace whatsapp_sender_provider_detail {

std::shared_ptr<WhatsAppSender> createSender(Ref& ref) {
    return std::make_shared<OutboxWhatsAppSender>(ref.container(), ref.watch(containerAnchorProvider));
}

}  // namespace whatsapp_sender_provider_detail

}  // namespace korvala
