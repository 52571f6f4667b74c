/*
 * Builds the recipe, target and ingredient cards plus the summary, and keeps them in step with the
 * notifier's state. Control runs in a circle: a click or edit calls the notifier, whose listener
 * hands the new state to render(), which writes it back into the widgets. Chips, pills and rows
 * are rebuilt when the list behind them changes and otherwise updated in place, so typing keeps
 * its focus. Several chip vectors are addressed by index, so the order in which the build methods
 * fill them must match the order render() expects.
 */
#include "presentation/widgets/calculators/mixture_calculator_tab.h"

#include <QCheckBox>
#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "config/number_formatting.h"
#include "config/theme/pos_color_palette.h"
#include "domain/utils/calculator_numbers.h"
#include "presentation/widgets/app_notification_host.h"
#include "presentation/widgets/calculators/calculator_choice_chip.h"
#include "presentation/widgets/calculators/calculator_colors.h"
#include "presentation/widgets/calculators/calculator_number_field.h"
#include "presentation/widgets/calculators/calculator_section_card.h"
#include "presentation/widgets/calculators/calculator_tab_frame.h"
#include "presentation/widgets/calculators/mixture_ingredient_row.h"
#include "presentation/widgets/calculators/mixture_save_preset_dialog.h"
#include "presentation/widgets/calculators/mixture_summary_card.h"
#include "presentation/widgets/calculators/mobile_live_result_bar.h"
#include "presentation/widgets/pos_flow_layout.h"
#include "presentation/widgets/style_sheet_update.h"

namespace korvala {

namespace {

using calculator::formatInputNumber;
using calculator::formatPercent;
using calculator::parseTurkishNumber;

const QColor kGold(0xC8, 0x9B, 0x3C);
const QColor kBlue(0x02, 0x84, 0xC7);
// packChips_ holds the "off" chip at index 0 and these sizes from index 1 in this order; render()
// relies on that shift by one.
constexpr int kPackSizes[] = {200, 300, 350, 500, 1000};
// Plain char literals with Turkish letters, so each use decodes them with fromUtf8().
const char* const kQuickAdds[] = {"Fındık", "Şeker", "Bitkisel Yağ", "Kakao", "Süt Tozu", "Bal"};

QLabel* caption(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setProperty("posRole", QStringLiteral("secondaryText"));
    return label;
}

// Auto-default is switched off because, inside a dialog, Enter in a text field could otherwise
// press one of these buttons.
QPushButton* outlined(const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setProperty("posRole", QStringLiteral("chip"));
    button->setAutoDefault(false);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QString unitText(WeightUnit unit) { return unit == WeightUnit::kg ? QStringLiteral("kg") : QStringLiteral("g"); }

}  // namespace

// An empty `notify` falls back to the application's notification host; a caller that passes its
// own receives the notices instead.
MixtureCalculatorTab::MixtureCalculatorTab(std::shared_ptr<MixtureCalculatorNotifier> notifier, Notify notify, QWidget* parent)
    : QWidget(parent), notifier_(std::move(notifier)), notify_(notify ? std::move(notify) : Notify(&AppNotificationHost::show)) {
    setObjectName(QStringLiteral("mixtureCalculatorTab"));
    // In the wide layout the inputs take 58 parts of the free width and the summary 42.
    frame_ = new CalculatorTabFrame(58, 42, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(frame_);
    frame_->inputs()->addWidget(buildPresetCard());
    frame_->inputs()->addWidget(buildTargetCard());
    frame_->inputs()->addWidget(buildIngredientsCard());
    summary_ = new MixtureSummaryCard(this);
    frame_->summary()->addWidget(summary_);
    connect(summary_, &MixtureSummaryCard::resetRequested, this, [this] { notifier_->reset(); });
    connect(summary_, &MixtureSummaryCard::copyRequested, this, &MixtureCalculatorTab::copySummary);
    connect(frame_->resultBar(), &MobileLiveResultBar::detailsRequested, this, [this] { frame_->scrollTo(summary_); });
    // Registered last, because render() reaches into the cards, the summary and the result bar
    // created above.
    subscription_ = notifier_->addListener([this](const MixtureCalculatorState& state) { render(state); });
}

MixtureCalculatorTab::~MixtureCalculatorTab() = default;

// summary_ is made after the input cards, so testing it keeps a palette event that arrives during
// construction from rendering into widgets that do not exist yet.
void MixtureCalculatorTab::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The banners take their tint from the theme when they are drawn with text.
    if (summary_ && (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)) {
        render(notifier_->state());
    }
}

// Each chip starts unselected; the render methods decide the selection from the state. `into`
// records the order of creation, which those methods use as the index. The tab is the connection's
// context, so the callback cannot run after the tab is gone.
CalculatorChoiceChip* MixtureCalculatorTab::addChip(std::vector<CalculatorChoiceChip*>& into, PosFlowLayout* flow,
                                                    QWidget* parent, const QString& label, std::function<void()> onTap) {
    auto* chip = new CalculatorChoiceChip(label, false, parent);
    connect(chip, &QAbstractButton::clicked, this, std::move(onTap));
    flow->addWidget(chip);
    into.push_back(chip);
    return chip;
}

namespace {

// Later, not now: the widget may be the one whose click is still being delivered.
void retire(QWidget* widget) {
    widget->hide();
    // Without a parent the widget leaves its layout and the results of findChildren() at once, so
    // chip() and deletePresetButton() do not return one that is waiting for deletion.
    widget->setParent(nullptr);
    widget->deleteLater();
}

}  // namespace

// The vector is emptied right away because its pointers dangle as soon as the event loop deletes
// the chips.
void MixtureCalculatorTab::clearChips(std::vector<CalculatorChoiceChip*>& chips) {
    for (CalculatorChoiceChip* chip : chips) retire(chip);
    chips.clear();
}

QWidget* MixtureCalculatorTab::buildPresetCard() {
    auto* card = new CalculatorSectionCard(QStringLiteral("Reçeteler"), PosFixedColors::brandGreen, this);
    presetCard_ = card;
    save_ = outlined(QStringLiteral("+ Kaydet"), card);
    save_->setObjectName(QStringLiteral("mixtureSavePreset"));
    connect(save_, &QPushButton::clicked, this, &MixtureCalculatorTab::openSavePresetDialog);
    card->setTrailing(save_);
    presetFlow_ = new PosFlowLayout(nullptr, 8);
    // One chip per preset, in list order: renderPresets() compares chip i with preset i. The
    // custom pills are added to the same flow later and so follow these.
    for (const MixturePreset& preset : builtInMixturePresets()) {
        addChip(builtInChips_, presetFlow_, card, preset.label, [this, preset] { notifier_->applyPreset(preset); });
    }
    card->body()->addLayout(presetFlow_);
    return card;
}

QWidget* MixtureCalculatorTab::buildTargetCard() {
    auto* card = new CalculatorSectionCard(QStringLiteral("Karışım"), kGold, this);
    auto* modes = new PosFlowLayout(nullptr, 8);
    // Index 0 is the mode by total weight and index 1 the mode by ingredient weight, as render()
    // expects.
    addChip(modeChips_, modes, card, QStringLiteral("Toplam Ağırlık"),
            [this] { notifier_->setMode(MixtureCalculationMode::byBatchWeight); });
    addChip(modeChips_, modes, card, QStringLiteral("Eldeki Malzeme"),
            [this] { notifier_->setMode(MixtureCalculationMode::byIngredientWeight); });
    card->body()->addLayout(modes);

    // A widget of its own, so that caption and chips can be hidden together in the mode that needs
    // no reference. Its chips depend on the rows and are made in renderReferences().
    referenceBlock_ = new QWidget(card);
    auto* referenceLayout = new QVBoxLayout(referenceBlock_);
    referenceLayout->setContentsMargins(0, 0, 0, 0);
    referenceLayout->addWidget(caption(QStringLiteral("Referans Malzeme"), referenceBlock_));
    referenceFlow_ = new PosFlowLayout(nullptr, 8);
    referenceLayout->addLayout(referenceFlow_);
    card->body()->addWidget(referenceBlock_);

    auto* weightRow = new QHBoxLayout;
    // The label and unit given here are starting values; render() replaces them according to mode
    // and unit.
    weight_ = new CalculatorNumberField({QStringLiteral("Toplam"), QStringLiteral("kg"), false}, card);
    weight_->setObjectName(QStringLiteral("mixtureWeight"));
    connect(weight_, &CalculatorNumberField::edited, this, [this](const QString& text) { notifier_->setActiveWeight(text); });
    weightRow->addWidget(weight_, 1);
    kg_ = outlined(QStringLiteral("kg"), card);
    gram_ = outlined(QStringLiteral("g"), card);
    for (QPushButton* unit : {kg_, gram_}) {
        unit->setCheckable(true);
        unit->setFixedHeight(40);
        weightRow->addWidget(unit);
    }
    connect(kg_, &QPushButton::clicked, this, [this] { notifier_->switchWeightUnit(WeightUnit::kg); });
    connect(gram_, &QPushButton::clicked, this, [this] { notifier_->switchWeightUnit(WeightUnit::gram); });
    card->body()->addLayout(weightRow);
    // Left empty here, since the weights on offer depend on mode and unit; renderQuickWeights()
    // fills it.
    quickHolder_ = new QWidget(card);
    quickFlow_ = new PosFlowLayout(quickHolder_, 8);
    quickFlow_->setContentsMargins(0, 0, 0, 0);
    card->body()->addWidget(quickHolder_);

    card->body()->addWidget(caption(QStringLiteral("Kavanoz"), card));
    auto* packs = new PosFlowLayout(nullptr, 8);
    // No value means packing is switched off, while the size chips below each pass their grams.
    addChip(packChips_, packs, card, QStringLiteral("Kapalı"), [this] { notifier_->choosePack(std::nullopt); });
    for (const int grams : kPackSizes) {
        addChip(packChips_, packs, card, QString::number(grams) + QStringLiteral(" g"), [this, grams] { notifier_->choosePack(grams); });
    }
    card->body()->addLayout(packs);
    pack_ = new CalculatorNumberField({QStringLiteral("Özel Paket / Kavanoz Gramajı"), QStringLiteral("g"), true}, card);
    pack_->setObjectName(QStringLiteral("mixturePackSize"));
    connect(pack_, &CalculatorNumberField::edited, this, [this](const QString& text) { notifier_->setPackSize(text); });
    card->body()->addWidget(pack_);
    return card;
}

QWidget* MixtureCalculatorTab::buildIngredientsCard() {
    auto* card = new CalculatorSectionCard(QStringLiteral("Malzemeler"), kBlue, this);
    ingredientsCard_ = card;
    cost_ = new QCheckBox(QStringLiteral("Maliyet"), card);
    cost_->setObjectName(QStringLiteral("mixtureCostSwitch"));
    // toggled also fires when code sets the check mark, which is why render() blocks the signals
    // before it does so.
    connect(cost_, &QCheckBox::toggled, this, [this](bool isOn) { notifier_->setCostEnabled(isOn); });
    card->setTrailing(cost_);

    // The object names of the frame and its text are the selectors of the style sheet built in
    // renderStatus(); renaming one here without the other loses the colours.
    status_ = new QFrame(card);
    status_->setObjectName(QStringLiteral("mixtureStatus"));
    auto* statusLayout = new QVBoxLayout(status_);
    statusLayout->setContentsMargins(12, 10, 12, 10);
    statusText_ = new QLabel(status_);
    statusText_->setObjectName(QStringLiteral("mixtureStatusText"));
    statusText_->setWordWrap(true);
    statusLayout->addWidget(statusText_);
    auto* actions = new PosFlowLayout(nullptr, 8);
    complete_ = outlined(QStringLiteral("Son Satıra Tamamla"), status_);
    // Its text contains the missing percentage and is therefore written in renderStatus().
    addMissing_ = outlined(QString(), status_);
    normalize_ = outlined(QStringLiteral("%100'e Orantıla"), status_);
    for (QPushButton* button : {complete_, addMissing_, normalize_}) actions->addWidget(button);
    statusLayout->addLayout(actions);
    // The missing percentage is read from the state at the moment of the click, so the buttons
    // need no new connection when it changes. The same holds for the button that adds a row.
    connect(complete_, &QPushButton::clicked, this,
            [this] { notifier_->completeMissingToLastRow(notifier_->state().result.missingPercent); });
    connect(addMissing_, &QPushButton::clicked, this,
            [this] { notifier_->addIngredient(QStringLiteral("Ek Malzeme"), notifier_->state().result.missingPercent); });
    connect(normalize_, &QPushButton::clicked, this, [this] { notifier_->normalizeAllToHundred(); });
    card->body()->addWidget(status_);

    rowsLayout_ = new QVBoxLayout;
    rowsLayout_->setSpacing(8);
    card->body()->addLayout(rowsLayout_);
    auto* adds = new PosFlowLayout(nullptr, 8);
    for (const char* name : kQuickAdds) {
        QPushButton* add = outlined(QStringLiteral("+ ") + QString::fromUtf8(name), card);
        // Capturing the bare pointer is enough, since the names are string literals that live as
        // long as the program.
        connect(add, &QPushButton::clicked, this, [this, name] { notifier_->addIngredient(QString::fromUtf8(name)); });
        adds->addWidget(add);
    }
    QPushButton* addRow = outlined(QStringLiteral("+ Satır Ekle"), card);
    addRow->setObjectName(QStringLiteral("mixtureAddRow"));
    connect(addRow, &QPushButton::clicked, this, [this] { notifier_->addIngredient(QStringLiteral("Yeni Malzeme")); });
    adds->addWidget(addRow);
    card->body()->addLayout(adds);
    return card;
}

// Writes the complete state into the widgets, whichever part of it changed. It also runs on a
// theme change with an unchanged state, so repeated calls have to give the same result.
void MixtureCalculatorTab::render(const MixtureCalculatorState& state) {
    renderPresets(state);
    const bool isBatch = state.mode == MixtureCalculationMode::byBatchWeight;
    modeChips_[0]->setSelected(isBatch);
    modeChips_[1]->setSelected(!isBatch);
    renderReferences(state);
    // One field serves both modes, so label, unit and text are exchanged together; a text left
    // over from the other mode would be read as the wrong quantity.
    weight_->setLabel(isBatch ? QStringLiteral("Toplam") : QStringLiteral("Eldeki Miktar"));
    weight_->setSuffix(unitText(state.activeUnit()));
    weight_->showText(state.activeWeight());
    kg_->setChecked(state.activeUnit() == WeightUnit::kg);
    gram_->setChecked(state.activeUnit() == WeightUnit::gram);
    renderQuickWeights(state);
    packChips_[0]->setSelected(!state.isPackEnabled);
    for (std::size_t i = 0; i < std::size(kPackSizes); ++i) {
        // Compares numbers and not texts. A typed 500 selects the "500 g" chip, while 750 matches
        // none of the sizes and leaves just the custom field filled.
        packChips_[i + 1]->setSelected(state.isPackEnabled && parseTurkishNumber(state.packSize) == kPackSizes[i]);
    }
    pack_->setVisible(state.isPackEnabled);
    pack_->showText(state.packSize);
    if (cost_->isChecked() != state.isCostEnabled) {
        // Without the blocker, setChecked() would emit toggled and call the notifier again from
        // inside the rendering of its own state.
        const QSignalBlocker quiet(cost_);
        cost_->setChecked(state.isCostEnabled);
    }
    renderStatus(state);
    renderRows(state);
    summary_->render(state.result);
    const MixtureCalculationResult& r = state.result;
    // A pack size that is absent or zero gives no meaningful count, so the line then shows the sum
    // of the ratios alone. With 12 packs it starts with "12 adet" and the sum follows.
    const QString subtitle = r.packSizeGrams && *r.packSizeGrams > 0
                                 ? QString::number(r.packCount) + QStringLiteral(" adet · ") + formatPercent(r.ratioSum)
                                 : QStringLiteral("Oran Toplamı: ") + formatPercent(r.ratioSum);
    frame_->resultBar()->setContent(QStringLiteral("TOPLAM KARIŞIM"), calculator::formatWeightSmart(r.totalGrams), subtitle);
}

void MixtureCalculatorTab::renderPresets(const MixtureCalculatorState& state) {
    const std::vector<MixturePreset>& builtIns = builtInMixturePresets();
    for (std::size_t i = 0; i < builtIns.size(); ++i) builtInChips_[i]->setSelected(state.selectedPresetId == builtIns[i].id);
    std::vector<QString> ids;
    for (const MixturePreset& preset : state.customPresets) ids.push_back(preset.id);
    // The ids and their order decide whether the pills are rebuilt; a mere change of selection
    // leaves them alone and is handled by the last loop.
    if (ids != shownCustomIds_) {
        for (QWidget* pill : customPills_) retire(pill);
        customPills_.clear();
        for (const MixturePreset& preset : state.customPresets) {
            auto* pill = new QWidget(presetCard_);
            pill->setObjectName(QStringLiteral("mixtureCustomPill"));
            auto* pillLayout = new QHBoxLayout(pill);
            pillLayout->setContentsMargins(0, 0, 0, 0);
            pillLayout->setSpacing(2);
            auto* chip = new CalculatorChoiceChip(preset.label, false, pill);
            // The id travels on the chip so the selection below can be matched by preset and does
            // not depend on the pill's position.
            chip->setProperty("presetId", preset.id);
            // The preset is captured by value: `preset` refers into the state's list, which may
            // have changed by the time of the click.
            connect(chip, &QAbstractButton::clicked, this, [this, preset] { notifier_->applyPreset(preset); });
            auto* remove = new QPushButton(QStringLiteral("\u2715"), pill);
            remove->setObjectName(QStringLiteral("mixtureDeletePreset"));
            // deletePresetButton() finds the button through this property together with its object
            // name.
            remove->setProperty("presetId", preset.id);
            remove->setToolTip(QStringLiteral("Özel reçeteyi sil"));
            remove->setAccessibleName(QStringLiteral("Özel reçeteyi sil"));
            remove->setFlat(true);
            remove->setAutoDefault(false);
            remove->setFixedSize(28, 28);
            const QString id = preset.id;
            // Deleting a preset can rebuild the pills while this button's click is still running,
            // a case retire() covers by delaying the deletion.
            connect(remove, &QPushButton::clicked, this, [this, id] { notifier_->deleteCustomPreset(id); });
            pillLayout->addWidget(chip);
            pillLayout->addWidget(remove);
            presetFlow_->addWidget(pill);
            customPills_.push_back(pill);
        }
        shownCustomIds_ = ids;
    }
    for (QWidget* pill : customPills_) {
        auto* chip = pill->findChild<CalculatorChoiceChip*>();
        chip->setSelected(chip->property("presetId").toString() == state.selectedPresetId);
    }
}

// The labels are compared, not the ids, because a chip shows text taken from its row: renaming an
// ingredient has to rebuild the chips. The chips are kept up to date even while the block is
// hidden, so switching the mode shows the right ones at once.
void MixtureCalculatorTab::renderReferences(const MixtureCalculatorState& state) {
    const bool isShown = state.mode == MixtureCalculationMode::byIngredientWeight && !state.rows.empty();
    referenceBlock_->setVisible(isShown);
    QStringList labels;
    for (std::size_t i = 0; i < state.rows.size(); ++i) labels << referenceChipLabel(state.rows[i], i);
    if (labels != shownReferenceLabels_) {
        clearChips(referenceChips_);
        for (std::size_t i = 0; i < state.rows.size(); ++i) {
            // The click passes the row's id, which still names the same ingredient when rows
            // before it are removed.
            const QString id = state.rows[i].id;
            addChip(referenceChips_, referenceFlow_, referenceBlock_, labels[static_cast<qsizetype>(i)],
                    [this, id] { notifier_->setReference(id); });
        }
        shownReferenceLabels_ = labels;
    }
    bool hasReference = false;
    // Checked in advance, since the reference may point at a row that has been removed.
    for (std::size_t i = 0; i < state.rows.size(); ++i) hasReference = hasReference || state.rows[i].id == state.refIngredientId;
    for (std::size_t i = 0; i < referenceChips_.size(); ++i) {
        // With no row of that id, the first chip stands for the fallback the result uses.
        referenceChips_[i]->setSelected(hasReference ? state.rows[i].id == state.refIngredientId : i == 0);
    }
}

void MixtureCalculatorTab::renderQuickWeights(const MixtureCalculatorState& state) {
    const std::vector<double> values = quickWeights(state.mode, state.activeUnit());
    // The empty check forces the first fill even if the remembered list happens to equal the new
    // one.
    if (values != shownQuick_ || quickChips_.empty()) {
        clearChips(quickChips_);
        for (const double value : values) {
            addChip(quickChips_, quickFlow_, quickHolder_,
                    formatInputNumber(value, 0) + QLatin1Char(' ') + unitText(state.activeUnit()),
                    [this, value] { notifier_->chooseQuickWeight(value); });
        }
        shownQuick_ = values;
    }
    const double typed = parseTurkishNumber(state.activeWeight());
    // There is one chip per entry of `values`, in the same order, whether the chips were just
    // rebuilt or kept. A typed weight that equals none of them leaves every chip unselected.
    for (std::size_t i = 0; i < quickChips_.size(); ++i) quickChips_[i]->setSelected(typed == values[i]);
}

// Shows or hides the banner according to mixtureStatus(). With no status the texts and buttons
// keep their old content unseen, and the next status rewrites them. A missing share offers two
// ways to fill it; scaling to 100 percent depends on a flag of its own and can appear in either
// case.
void MixtureCalculatorTab::renderStatus(const MixtureCalculatorState& state) {
    const std::optional<MixtureStatus> status = mixtureStatus(state.result);
    status_->setVisible(status.has_value());
    if (!status) return;
    statusText_->setText((status->isMissing ? QStringLiteral("\u24D8  ") : QStringLiteral("\u26A0  ")) + status->text);
    complete_->setVisible(status->isMissing);
    addMissing_->setVisible(status->isMissing);
    // Turkish puts the percent sign before the number, hence its place ahead of the quantity.
    addMissing_->setText(QStringLiteral("+ %") + NumberFormatting::toTurkishQuantity(state.result.missingPercent, 2) +
                         QStringLiteral(" Yeni Satır"));
    normalize_->setVisible(status->canNormalize);
    const PosColorPalette& colors = posColors(this);
    const PosColorPalette::Tone& tone = status->isMissing ? colors.warning : colors.danger;
    // Selecting by object name keeps the border and background off the buttons inside the banner,
    // which a sheet without selectors would restyle as well.
    setStyleSheetIfChanged(*status_, QStringLiteral("#mixtureStatus { background: %1; border: 1px solid %2; border-radius: 12px; }"
                                                    "#mixtureStatusText { color: %3; font-weight: 600; }")
                                         .arg(tone.tint.name(), tone.border.name(),
                                              (status->isMissing ? calculatorAmberText(this) : calculatorRedText(this)).name()));
}

// Rebuilds the rows when their ids or order differ from those shown, then writes the values into
// them in either case. During typing the ids stay the same, so the edited field survives and keeps
// cursor and focus. The ids on display are read back from the rows themselves, so no separate list
// has to be kept in step.
void MixtureCalculatorTab::renderRows(const MixtureCalculatorState& state) {
    std::vector<QString> ids;
    for (const MixtureRowState& row : state.rows) ids.push_back(row.id);
    std::vector<QString> shown;
    for (const MixtureIngredientRow* row : rows_) shown.push_back(row->rowId());
    if (ids != shown) {
        // Judged by the count alone and taken before the old rows are cleared.
        const bool isAdded = ids.size() > shown.size();
        for (MixtureIngredientRow* row : rows_) retire(row);
        rows_.clear();
        const std::vector<QColor>& colors = MixtureCalculatorNotifier::rowColors();
        for (std::size_t i = 0; i < state.rows.size(); ++i) {
            // The colours repeat once they run out: with eight of them, the ninth row would get
            // the first again.
            auto* row = new MixtureIngredientRow(state.rows[i].id, colors[i % colors.size()], ingredientsCard_);
            const QString id = state.rows[i].id;
            // Finds the row's index when a signal arrives, since an index stored at creation would
            // go wrong as soon as the list shifts. If the id is no longer in the state the result
            // is the number of rows, one past the last valid index.
            const auto position = [this, id]() -> std::size_t {
                const auto& rows = notifier_->state().rows;
                for (std::size_t p = 0; p < rows.size(); ++p) {
                    if (rows[p].id == id) return p;
                }
                return rows.size();
            };
            connect(row, &MixtureIngredientRow::nameEdited, this, [this, position](const QString& text) { notifier_->setRowName(position(), text); });
            connect(row, &MixtureIngredientRow::ratioEdited, this, [this, position](const QString& text) { notifier_->setRowRatio(position(), text); });
            connect(row, &MixtureIngredientRow::costEdited, this, [this, position](const QString& text) { notifier_->setRowCost(position(), text); });
            connect(row, &MixtureIngredientRow::removeRequested, this, [this, position] { notifier_->removeIngredient(position()); });
            rowsLayout_->addWidget(row);
            rows_.push_back(row);
        }
        // A row the user has just added is ready for its name to be typed. The visibility test
        // keeps a list filled while the tab is hidden from moving the focus.
        if (isAdded && !rows_.empty() && isVisible()) rows_.back()->nameField()->setFocus();
    }
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        // Safe to index by i, because at this point rows_ has the same ids in the same order as
        // state.rows.
        const MixtureRowState& row = state.rows[i];
        // The result may hold fewer items than there are rows; the rest show a weight of zero.
        const QString weight = i < state.result.items.size() ? calculator::formatWeightSmart(state.result.items[i].grams)
                                                              : QStringLiteral("0 g");
        rows_[i]->render(row.name, row.ratio, row.cost, weight, state.isCostEnabled, state.rows.size() > 1);
    }
}

// Index 0 and 1 are the two buttons for a missing share; any other index gives the one that scales
// to 100 percent.
QPushButton* MixtureCalculatorTab::statusButton(int index) const {
    switch (index) {
        case 0: return complete_;
        case 1: return addMissing_;
        default: return normalize_;
    }
}

std::vector<MixtureIngredientRow*> MixtureCalculatorTab::rows() const { return rows_; }

// Searches by the visible text, so the caller must use the label exactly as shown, unit included.
// If several chips share it, the first one found is returned; without a match the result is null.
CalculatorChoiceChip* MixtureCalculatorTab::chip(const QString& label) const {
    for (CalculatorChoiceChip* chip : findChildren<CalculatorChoiceChip*>()) {
        if (chip->text() == label) return chip;
    }
    return nullptr;
}

// Built-in presets have no delete button, so their ids give null, as do ids that are not shown.
QPushButton* MixtureCalculatorTab::deletePresetButton(const QString& presetId) const {
    for (QPushButton* button : findChildren<QPushButton*>(QStringLiteral("mixtureDeletePreset"))) {
        if (button->property("presetId").toString() == presetId) return button;
    }
    return nullptr;
}

void MixtureCalculatorTab::openSavePresetDialog() {
    // A further click while the dialog is open must not stack a second one on top.
    if (dialog_) return;
    dialog_ = new MixtureSavePresetDialog(this);
    dialog_->setAttribute(Qt::WA_DeleteOnClose);
    // Closing deletes the dialog through the event loop, so its name can still be read while
    // accepted is being delivered.
    connect(dialog_, &QDialog::accepted, this, [this] {
        const QString name = dialog_->name();
        // No notice appears when the notifier returns no preset. The text uses the label of the
        // saved preset, not the name as typed.
        if (const std::optional<MixturePreset> saved = notifier_->savePreset(name)) {
            AppNotice notice;
            notice.text = QLatin1Char('"') + saved->label + QStringLiteral("\" reçetesi kaydedildi.");
            notice.backgroundColor = PosFixedColors::brandGreen;
            notify_(std::move(notice));
        }
    });
    // open() returns at once, unlike exec(), which is why the saving happens in the connection
    // above and not after this call.
    dialog_->open();
}

// The text comes from the notifier's state and not from the widgets, so the copy does not depend
// on how the summary card lays it out.
void MixtureCalculatorTab::copySummary() {
    QGuiApplication::clipboard()->setText(notifier_->summaryText());
    AppNotice notice;
    notice.text = QStringLiteral("Karışım reçetesi panoya kopyalandı.");
    notice.backgroundColor = PosFixedColors::brandGreen;
    notify_(std::move(notice));
}

}  // namespace korvala
