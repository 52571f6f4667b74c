#pragma once

#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "app/orders/orders_fixture.h"
#include "domain/models/auth_user.h"
#include "presentation/controllers/order_barcode_entry.h"
#include "presentation/controllers/order_wizard_state.h"
#include "providers/auth_providers.h"
#include "providers/product_providers.h"
#include "providers/product_repository_providers.h"
#include "support/list_container_products.h"

namespace korvala::testing {

// Answers the weight question as a test says, and records each question.
class AnsweringWeightPrompt final : public WeightPrompt {
public:
    std::optional<double> answer;
    std::vector<std::pair<QString, double>> asked;

    QCoro::Task<std::optional<double>> askWeight(ProductEntity entry, double currentQuantity) override {
        asked.emplace_back(entry.id, currentQuantity);
        co_return answer;
    }
};

// Either database with the counter's two products (A, whose barcode looks like a scale label,
// and the weighed B), signed in as the owner so that the wizard's page route opens.
class OrderWizardTest : public OrdersListTest {
protected:
    void SetUp() override {
        OrdersListTest::SetUp();
        AuthUser user;
        user.id = QStringLiteral("u-sahip");
        user.name = QStringLiteral("Sahip Ayşe");
        user.role = UserRole::owner;
        container_ = makeContainer({listFetchGateProvider.overrideWithValue(gate_), syncedScreenActionsOnScreens(),
                                    currentUserProvider.overrideWithValue(std::make_shared<const AuthUser>(user))});
        seedCounterProducts();
    }

    std::shared_ptr<ProductsController> products() { return container().read(productsControllerProvider.notifier); }
    std::optional<ProductEntity> stored(const QString& id) { return container().read(productRepositoryProvider)->findById(id); }
    void addProduct(const ProductEntity& product) { container().read(productRepositoryProvider)->create(product); }

    // An entry over `state` whose notices are written as "red <text>" / "green <text>".
    std::unique_ptr<OrderBarcodeEntry> entryFor(OrderWizardState& state) {
        OrderBarcodeEntryOptions options;
        options.products = [this] { return products(); };
        options.notify = [this](OrderWizardNotice notice) {
            notices_ << (notice.isError ? QStringLiteral("red ") : QStringLiteral("green ")) + notice.text;
        };
        auto entry = std::make_unique<OrderBarcodeEntry>(state, std::move(options));
        entry->setWeightPrompt(prompt_);
        return entry;
    }

    // "id=quantity" per cart line, in cart order.
    static QStringList cartText(const OrderWizardState& state) {
        QStringList lines;
        for (const auto& [product, quantity] : state.cart()) {
            lines << product.id + QLatin1Char('=') + QString::number(quantity);
        }
        return lines;
    }
    static void settle() {
        for (int round = 0; round < 20; ++round) QCoreApplication::processEvents();
    }

    QStringList notices_;
    const std::shared_ptr<AnsweringWeightPrompt> prompt_ = std::make_shared<AnsweringWeightPrompt>();
};

}  // namespace korvala::testing
