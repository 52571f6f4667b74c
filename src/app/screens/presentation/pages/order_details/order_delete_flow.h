#pragma once

#include <functional>

#include "domain/repositories/order_entity.h"

class QWidget;

namespace korvala {

class ProviderContainer;

// Deleting the shown order: the right to edit orders, then an administrator for an undelivered
// one and the confirmation; a delivered order is never deleted here, its refund is offered
// instead. After the deletion the screens it touched read again and `closePage` runs. Returns
// at once; the dialogs go on by themselves. Main thread.
class OrderDeleteFlow {
public:
    static void start(QWidget* page, ProviderContainer& container, OrderEntity order, std::function<void()> closePage);

    static inline const QString deletingNotice = QStringLiteral("Sipariş siliniyor...");
    static inline const QString deletedNotice = QStringLiteral("Sipariş başarıyla silindi.");
    static inline const QString failedPrefix = QStringLiteral("Sipariş silinemedi: ");
};

}  // namespace korvala
