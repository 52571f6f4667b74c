#pragma once

#include <QWidget>
#include <optional>

#include "domain/reports/report_records.h"
#include "platform/state/provider_container.h"
#include "presentation/controllers/sales_tab_model.h"

class QLabel;
class QLineEdit;

namespace korvala {

class ReportSegmentedToggle;

// A product's picture with its rank badge over the top left corner.
class RankedProductImage final : public QWidget {
public:
    static constexpr int side = 44;

    RankedProductImage(int rank, const QString& productId, std::optional<QString> imageReference,
                       std::optional<QString> supportFolder, QWidget* parent = nullptr);

    const QColor& badgeColour() const { return badge_; }
    QLabel* badge() const { return badgeLabel_; }

private:
    QColor badge_;
    QLabel* badgeLabel_ = nullptr;
};

// The best sellers of a period, by revenue or by quantity, with a search over product and
// category names. Tab reaches the sort switch, the search and the rows.
class ProductsSection final : public QWidget {
    Q_OBJECT

public:
    ProductsSection(ProviderContainer& container, DateRange period, QWidget* parent = nullptr);

    BestSellersModel& model() { return model_; }
    ReportSegmentedToggle* sortToggle() const { return toggle_; }
    QLineEdit* searchField() const { return search_; }
    QWidget* resultArea() const { return result_; }
    // The shown piece of the result area.
    QWidget* shown() const;

private:
    void render();

    ProviderContainer& container_;
    BestSellersModel model_;
    std::optional<QString> supportFolder_;
    ReportSegmentedToggle* toggle_ = nullptr;
    QLineEdit* search_ = nullptr;
    QWidget* result_ = nullptr;
};

}  // namespace korvala
