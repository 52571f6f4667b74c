/*
 * Declares a tab that splits drawing one MixtureCalculatorState into render() and five narrower
 * render functions, each given the same state. The tab shares ownership of the notifier, while its
 * widgets are kept as raw pointers that start out null. Chips sit in one vector per group, so a
 * group can be handled apart from the others. The public getters hand out those inner widgets and
 * lists directly, not copies of what they show.
 */
#pragma once

#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "platform/state/state_notifier.h"
#include "presentation/controllers/mixture_calculator_notifier.h"
#include "presentation/widgets/calculators/mixture_save_preset_dialog.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace korvala {

struct AppNotice;
class CalculatorChoiceChip;
class CalculatorNumberField;
class CalculatorTabFrame;
class MixtureIngredientRow;

class MixtureSummaryCard;
class PosFlowLayout;

// "Karışım & Reçete": presets, the batch and its packs, the recipe rows, and the summary. Renders
// the notifier's state and writes every edit back; holds nothing else.
class MixtureCalculatorTab final : public QWidget {
    Q_OBJECT

public:
    using Notify = std::function<void(AppNotice)>;

    // `notify` none: the application's notice host.
    explicit MixtureCalculatorTab(std::shared_ptr<MixtureCalculatorNotifier> notifier, Notify notify = {},
                                  QWidget* parent = nullptr);
    ~MixtureCalculatorTab() override;

    // Dereferences the shared pointer with no test, so the tab needs a notifier that is not null.
    MixtureCalculatorNotifier& notifier() const { return *notifier_; }
    CalculatorTabFrame* frame() const { return frame_; }
    MixtureSummaryCard* summaryCard() const { return summary_; }
    CalculatorNumberField* weightField() const { return weight_; }
    CalculatorNumberField* packField() const { return pack_; }
    QCheckBox* costSwitch() const { return cost_; }
    QPushButton* unitButton(bool isKg) const { return isKg ? kg_ : gram_; }
    QPushButton* savePresetButton() const { return save_; }
    QWidget* statusBanner() const { return status_; }
    QLabel* statusText() const { return statusText_; }
    // The banner's buttons: "Son Satıra Tamamla", the new-row one, "%100'e Orantıla".
    QPushButton* statusButton(int index) const;
    std::vector<MixtureIngredientRow*> rows() const;
    // Every chip and pill label by its text, the reference chips included.
    CalculatorChoiceChip* chip(const QString& label) const;
    QPushButton* deletePresetButton(const QString& presetId) const;
    // "Kapalı" and the pack sizes, in order.
    const std::vector<CalculatorChoiceChip*>& packChips() const { return packChips_; }
    // Null until a dialog has been stored, and null again once that dialog is destroyed, because
    // dialog_ is a QPointer.
    MixtureSavePresetDialog* savePresetDialog() const { return dialog_; }

    void openSavePresetDialog();
    void copySummary();

protected:
    void changeEvent(QEvent* event) override;

private:
    QWidget* buildPresetCard();
    QWidget* buildTargetCard();
    QWidget* buildIngredientsCard();
    void render(const MixtureCalculatorState& state);
    void renderPresets(const MixtureCalculatorState& state);
    void renderReferences(const MixtureCalculatorState& state);
    void renderQuickWeights(const MixtureCalculatorState& state);
    void renderRows(const MixtureCalculatorState& state);
    void renderStatus(const MixtureCalculatorState& state);
    // The target list is passed in as `into`, so one helper can serve every vector of
    // CalculatorChoiceChip pointers below.
    CalculatorChoiceChip* addChip(std::vector<CalculatorChoiceChip*>& into, PosFlowLayout* flow, QWidget* parent,
                                  const QString& label, std::function<void()> onTap);
    static void clearChips(std::vector<CalculatorChoiceChip*>& chips);

    // The pointer is const and shared: the tab stays with one notifier for life and keeps it alive
    // that long.
    const std::shared_ptr<MixtureCalculatorNotifier> notifier_;
    // An empty std::function throws when called, so the case without `notify` has to be settled
    // before any call.
    const Notify notify_;
    CalculatorTabFrame* frame_ = nullptr;
    MixtureSummaryCard* summary_ = nullptr;
    QPushButton* save_ = nullptr;
    PosFlowLayout* presetFlow_ = nullptr;
    QWidget* presetCard_ = nullptr;
    std::vector<CalculatorChoiceChip*> builtInChips_;
    // Plain widgets, not chips, so addChip() and clearChips() cannot take this list.
    std::vector<QWidget*> customPills_;
    std::vector<QString> shownCustomIds_;
    std::vector<CalculatorChoiceChip*> modeChips_;
    QWidget* referenceBlock_ = nullptr;
    PosFlowLayout* referenceFlow_ = nullptr;
    std::vector<CalculatorChoiceChip*> referenceChips_;
    QStringList shownReferenceLabels_;
    CalculatorNumberField* weight_ = nullptr;
    QPushButton* kg_ = nullptr;
    QPushButton* gram_ = nullptr;
    PosFlowLayout* quickFlow_ = nullptr;
    QWidget* quickHolder_ = nullptr;
    std::vector<CalculatorChoiceChip*> quickChips_;
    std::vector<double> shownQuick_;
    std::vector<CalculatorChoiceChip*> packChips_;
    CalculatorNumberField* pack_ = nullptr;
    QCheckBox* cost_ = nullptr;
    QWidget* status_ = nullptr;
    QLabel* statusText_ = nullptr;
    QPushButton* complete_ = nullptr;
    QPushButton* addMissing_ = nullptr;
    QPushButton* normalize_ = nullptr;
    QVBoxLayout* rowsLayout_ = nullptr;
    QWidget* ingredientsCard_ = nullptr;
    // A row's id and colour are const, so an existing row cannot be turned over to another
    // ingredient or recoloured; that takes a new row.
    std::vector<MixtureIngredientRow*> rows_;
    QPointer<MixtureSavePresetDialog> dialog_;
    // Declared last and so destroyed first, while notifier_ and the child widgets still exist.
    // Moving it up would change that order.
    ListenerSubscription subscription_;
};

}  // namespace korvala
