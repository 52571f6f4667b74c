#pragma once

#include <QWidget>
#include <functional>
#include <vector>

#include "core_next/infrastructure/repositories/i_dashboard_repository.h"
#include "presentation/pages/home/home_card_frame.h"

class QLabel;
class QProgressBar;

namespace korvala {

class ElidedLabel;

// "En Çok Satan Ürünler": the first four of the loaded best sellers.
class TopProductsCard final : public HomeCardFrame {
    Q_OBJECT
public:
    explicit TopProductsCard(const std::vector<DashboardProductPerformance>& products, QWidget* parent = nullptr);
    // The product names shown, in order.
    const std::vector<ElidedLabel*>& names() const { return names_; }
    QLabel* emptyLabel() const { return empty_; }

private:
    std::vector<ElidedLabel*> names_;
    QLabel* empty_ = nullptr;
};

// "Kategori Ciro Dağılımı": the first four categories with their share as a pill and a bar.
class CategoryCard final : public HomeCardFrame {
    Q_OBJECT
public:
    // The bars count in thousandths.
    static constexpr int barScale = 1000;
    explicit CategoryCard(const std::vector<DashboardCategoryShare>& shares, QWidget* parent = nullptr);
    const std::vector<QLabel*>& pills() const { return pills_; }
    const std::vector<QProgressBar*>& bars() const { return bars_; }
    QLabel* emptyLabel() const { return empty_; }

private:
    std::vector<QLabel*> pills_;
    std::vector<QProgressBar*> bars_;
    QLabel* empty_ = nullptr;
};

// The warning that products are running out; the whole band opens `onTap`.
class CriticalStockBanner final : public HomeTapArea {
    Q_OBJECT
public:
    CriticalStockBanner(int count, std::function<void()> onTap, QWidget* parent = nullptr);
    ElidedLabel* titleLabel() const { return title_; }

private:
    ElidedLabel* title_;
};

}  // namespace korvala
