/*
 * Declares a calculator tab that holds plain pointers to its widgets, which Qt's parent tree owns,
 * and shares ownership of the notifier that keeps the inputs and the result. The build methods
 * create the cards and register inputs through makeField and makeChip, and render later updates
 * them from those two containers. The accessors hand out the live objects, so a change made
 * through them shows on the page.
 */
#pragma once

#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "platform/state/state_notifier.h"
#include "presentation/controllers/rendiment_calculator_notifier.h"

class QGridLayout;
class QLabel;
class QPushButton;

namespace korvala {

struct AppNotice;
class CalculatorChoiceChip;
class CalculatorNumberField;
class CalculatorSectionCard;
class CalculatorTabFrame;
class RendimentSummaryCard;

// "Fındık Randıman": the sample's weighings, moisture and price in four cards, the analysis in
// the summary card. Renders the notifier's state and writes every edit back; holds nothing else.
class RendimentCalculatorTab final : public QWidget {
    Q_OBJECT

public:
    using Notify = std::function<void(AppNotice)>;

    // `notify` none: the application's notice host.
    explicit RendimentCalculatorTab(std::shared_ptr<RendimentCalculatorNotifier> notifier, Notify notify = {},
                                    QWidget* parent = nullptr);
    ~RendimentCalculatorTab() override;

    RendimentCalculatorNotifier& notifier() const { return *notifier_; }
    // Throws for a field without an input, where operator[] would add a null entry that render
    // would then follow.
    CalculatorNumberField* field(RendimentField field) const { return fields_.at(field); }
    RendimentSummaryCard* summaryCard() const { return summary_; }
    CalculatorTabFrame* frame() const { return frame_; }
    QLabel* moistureBanner() const { return moistureBanner_; }
    QPushButton* priceToggle() const { return priceToggle_; }
    // Every chip by its label.
    CalculatorChoiceChip* chip(const QString& label) const;

    void copySummary();

protected:
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    QWidget* buildSampleCard();
    QWidget* buildBreakCard();
    QWidget* buildMoistureCard();
    QWidget* buildPriceCard();
    CalculatorNumberField* makeField(RendimentField field, const QString& label, const QString& suffix, QWidget* parent);
    CalculatorChoiceChip* makeChip(const QString& label, std::function<bool(const RendimentCalculatorState&)> isSelected,
                                   std::function<void()> onTap, QWidget* parent);
    void render(const RendimentCalculatorState& state);
    void placeBreakFields(bool isOneRow);

    const std::shared_ptr<RendimentCalculatorNotifier> notifier_;
    const Notify notify_;
    CalculatorTabFrame* frame_ = nullptr;
    RendimentSummaryCard* summary_ = nullptr;
    std::map<RendimentField, CalculatorNumberField*> fields_;
    // Pairs a button with the question that decides, for a given state, whether it is selected.
    struct Chip {
        CalculatorChoiceChip* chip;
        std::function<bool(const RendimentCalculatorState&)> isSelected;
    };
    std::vector<Chip> chips_;
    QLabel* moistureBanner_ = nullptr;
    QPushButton* priceToggle_ = nullptr;
    QWidget* priceBody_ = nullptr;
    QWidget* breakCard_ = nullptr;
    QGridLayout* breakGrid_ = nullptr;
    // Mirrors the current arrangement of breakGrid_ and is written by placeBreakFields alone, so
    // the resize check can trust it.
    bool isBreakOneRow_ = true;
    // Declared last and therefore destroyed first, before the containers and the notifier pointer
    // that the listener's render uses.
    ListenerSubscription subscription_;
};

}  // namespace korvala
