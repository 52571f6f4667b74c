#pragma once

#include <gtest/gtest.h>

#include <QStringList>
#include <deque>
#include <functional>

#include "app/sales_flow/sales_flow_fixture.h"
#include "app/sales_flow/sales_flow_products.h"
#include "domain/repositories/i_customer_repository.h"
#include "domain/repositories/i_product_repository.h"
#include "domain/repositories/i_settings_repository.h"
#include "domain/repositories/product_entity.h"
#include "domain/services/scale_barcode_parser.h"
#include "presentation/controllers/sales_page_controller.h"
#include "providers/customer_repository_providers.h"
#include "providers/product_repository_providers.h"
#include "providers/sales_page_providers.h"
#include "providers/settings_repository_providers.h"
#include "support/list_container_fixture.h"

// Readable failures for texts and logs.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QStringList& list, std::ostream* out) {
    *out << '\n' << list.join(QLatin1Char('\n')).toStdString();
}

namespace korvala::testing {

// The scale dialog as the cashier answers it: each question takes the next scripted answer,
// which may touch the cart or the page first, as a cashier could while it is open.
class ScriptedScale final : public ScaleWeightPrompt {
public:
    using Answer = std::function<std::optional<std::int64_t>(const ProductEntity&)>;
    explicit ScriptedScale(QStringList& log) : log_(log) {}

    void answer(std::optional<std::int64_t> grams) {
        answers_.push_back([grams](const ProductEntity&) { return grams; });
    }
    void answer(Answer answer) { answers_.push_back(std::move(answer)); }
    void clear() { answers_.clear(); }

    QCoro::Task<std::optional<std::int64_t>> weigh(ProductEntity product) override {
        log_.append(QStringLiteral("scale ") + product.name);
        if (answers_.empty()) co_return std::nullopt;
        const Answer next = std::move(answers_.front());
        answers_.pop_front();
        co_return next(product);
    }

private:
    QStringList& log_;
    std::deque<Answer> answers_;
};

// The counter's entry over the real flow and the real product and customer repositories of a
// legacy file or its core twin. Banners, sounds and scale questions land in one log.
class CounterEntryTest : public SalesFlowTest, public ::testing::WithParamInterface<ListBackend> {
protected:
    void SetUp() override {
        SalesFlowTest::SetUp();
        if (GetParam() == ListBackend::core) useCoreEngine();
        user_->permissions = {QStringLiteral("sales:create")};
    }
    void TearDown() override {
        page_.reset();
        SalesFlowTest::TearDown();
    }

    SalesPageController& page() {
        if (!page_) {
            SalesPageController::Options options;
            options.notify = [this](AppNotice notice) {
                const bool isRed = notice.backgroundColor == QColor(0xDC, 0x26, 0x26);
                log_.append((isRed ? QStringLiteral("red ") : QStringLiteral("green ")) + notice.text +
                            (isRed ? QString() : QStringLiteral(" ") + QString::number(notice.duration.count())));
            };
            options.playBeep = [this] { log_.append(QStringLiteral("beep")); };
            options.scale = scale_;
            page_ = std::make_unique<SalesPageController>(salesPageServices(container()), options);
            page_->setPageShown(true);
        }
        return *page_;
    }

    void soundOn() {
        Settings settings = container().read(settingsRepositoryProvider)->getSettings();
        settings.soundNotificationEnabled = true;
        container().read(settingsRepositoryProvider)->updateSettings(settings);
    }

    // A scale label: two digits of prefix, five of product code, five of grams, check digit.
    static QString label(const QString& prefix, const QString& productCode, std::int64_t grams, bool isCheckValid = true) {
        const QString first = prefix + productCode + QStringLiteral("%1").arg(grams, 5, 10, QLatin1Char('0'));
        const int check = ScaleBarcodeParser::calculateEan13CheckDigit(first);
        return first + QString::number(isCheckValid ? check : (check + 1) % 10);
    }

    static ProductEntity stocked(const QString& id, const QString& name, double price, double stock, bool isWeighed,
                                 int minimumGrams = 20) {
        ProductEntity product = piece(id, price, name);
        product.quantity = stock;
        if (isWeighed) {
            product.saleType = QStringLiteral("weighed");
            product.unit = QStringLiteral("kg");
        }
        product.minimumWeightGrams = minimumGrams;
        return product;
    }
    void addStockProduct(const ProductEntity& product) { container().read(productRepositoryProvider)->create(product); }
    void addStockCustomer(const QString& id, const QString& name) {
        CustomerEntity customer;
        customer.id = id;
        customer.name = name;
        customer.createdAt = Timestamp::fromLocal(2025, 3, 1, 9, 0, 0);
        container().read(customerRepositoryProvider)->create(customer);
    }
    ProductEntity stored(const QString& id) { return container().read(productRepositoryProvider)->findById(id).value(); }
    // Puts a stored product in the cart as the counter would have: grams or pieces.
    void inCart(const QString& id, std::int64_t quantity) {
        const ProductEntity product = stored(id);
        if (product.isWeighed()) {
            flow().addMeasuredToCart(product, quantity);
        } else {
            for (std::int64_t i = 0; i < quantity; ++i) flow().addToCart(product);
        }
    }

    // "id=quantity" per cart line in the flow's order, and the customer.
    QString cartText() {
        QStringList lines;
        for (const auto& [id, quantity] : flow().state().cartQuantities) lines.append(id + QLatin1Char('=') + QString::number(quantity));
        const auto& customer = flow().state().selectedCustomer;
        return lines.join(QLatin1Char(' ')) + QStringLiteral(" | ") + (customer ? customer->name : QStringLiteral("-"));
    }

    QStringList takeLog() {
        settle();
        return std::exchange(log_, {});
    }

    QStringList log_;
    const std::shared_ptr<ScriptedScale> scale_ = std::make_shared<ScriptedScale>(log_);
    std::unique_ptr<SalesPageController> page_;
};

}  // namespace korvala::testing
