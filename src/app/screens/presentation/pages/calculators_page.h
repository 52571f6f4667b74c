#pragma once

#include <QWidget>
#include <memory>

class QLabel;
class QPushButton;
class QStackedWidget;
class QTabBar;

namespace korvala {

class MixtureCalculatorNotifier;
class MixtureCalculatorTab;
class MixturePresetStore;
class ProviderContainer;
class RendimentCalculatorNotifier;
class RendimentCalculatorTab;
class Router;

// "Hesaplama Araçları": the mixture recipe and the rendiment analysis as two tabs. Both keep
// their entries while the other shows; nothing outlives the page but saved recipes.
class CalculatorsPage final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kMaxContentWidth = 1440;

    // `initialTab` 0 mixture, 1 rendiment (clamped).
    CalculatorsPage(std::shared_ptr<MixturePresetStore> presets, Router* router, int initialTab, QWidget* parent = nullptr);
    ~CalculatorsPage() override;

    int currentTab() const;
    QTabBar* tabBar() const { return tabs_; }
    QPushButton* backButton() const { return back_; }
    QLabel* title() const { return title_; }
    MixtureCalculatorTab* mixtureTab() const { return mixture_; }
    RendimentCalculatorTab* rendimentTab() const { return rendiment_; }
    void goBack();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitTitle();

    Router* const router_;
    const std::shared_ptr<MixtureCalculatorNotifier> mixtureNotifier_;
    const std::shared_ptr<RendimentCalculatorNotifier> rendimentNotifier_;
    QPushButton* back_;
    QLabel* title_;
    QTabBar* tabs_;
    QStackedWidget* stack_;
    MixtureCalculatorTab* mixture_;
    RendimentCalculatorTab* rendiment_;
};

// "/calculators" in the router: tab=randiman exactly opens the rendiment tab.
void registerCalculatorsPage(Router& router, ProviderContainer& container);

}  // namespace korvala
