/*
 * Builds the hazelnut yield page from four input cards, a summary card and a result bar, and keeps
 * them in step with a shared notifier. Typing in a field or tapping a chip writes to the notifier,
 * whose listener brings the new state to render, and render refreshes the widgets from it. The
 * cards register their inputs in fields_ and chips_ while they are built, and render walks both,
 * so build has to finish before the listener is added. A theme change sends the current state
 * through render once more.
 */
#include "presentation/widgets/calculators/rendiment_calculator_tab.h"

#include <QClipboard>
#include <QEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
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
#include "presentation/widgets/calculators/mobile_live_result_bar.h"
#include "presentation/widgets/calculators/rendiment_summary_card.h"
#include "presentation/widgets/pos_flow_layout.h"
#include "presentation/widgets/style_sheet_update.h"

namespace korvala {

namespace {

using calculator::parseTurkishNumber;

const QColor kGold(0xC8, 0x9B, 0x3C);
const QColor kBlue(0x02, 0x84, 0xC7);
const QColor kPurple(0x8B, 0x5C, 0xF6);
// The "Kırım" fields stand in one row from this card width on.
constexpr int kBreakOneRowFrom = 340;

QLabel* calculatorCaption(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setProperty("posRole", QStringLiteral("secondaryText"));
    return label;
}

}  // namespace

// The notifier must not be null, since the constructor already uses it. An empty notify is
// replaced by the application's notice host, which lets copySummary call notify_ without a check.
RendimentCalculatorTab::RendimentCalculatorTab(std::shared_ptr<RendimentCalculatorNotifier> notifier, Notify notify,
                                               QWidget* parent)
    : QWidget(parent), notifier_(std::move(notifier)), notify_(notify ? std::move(notify) : Notify(&AppNotificationHost::show)) {
    setObjectName(QStringLiteral("rendimentCalculatorTab"));
    build();
    subscription_ = notifier_->addListener([this](const RendimentCalculatorState& state) { render(state); });
}

RendimentCalculatorTab::~RendimentCalculatorTab() = default;

// Change events can arrive while the widget is still being built. summary_ is created after the
// four cards, so once it is set the pointers that render follows are set as well.
void RendimentCalculatorTab::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The banners take their tint from the theme when they are drawn with text.
    if (summary_ && (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)) {
        render(notifier_->state());
    }
}

// Creates an input, ties its edits to one field of the notifier and registers it for render. Each
// field may be made once: a second call would replace the pointer in fields_, and the first input
// would no longer be refreshed.
CalculatorNumberField* RendimentCalculatorTab::makeField(RendimentField field, const QString& label, const QString& suffix,
                                                         QWidget* parent) {
    auto* input = new CalculatorNumberField({label, suffix, false}, parent);
    // The name carries the enumerator's number, so reordering RendimentField renames these objects
    // for whatever looks them up.
    input->setObjectName(QStringLiteral("rendimentField%1").arg(static_cast<int>(field)));
    connect(input, &CalculatorNumberField::edited, this, [this, field](const QString& text) { notifier_->setText(field, text); });
    fields_[field] = input;
    return input;
}

// A click runs onTap, which changes the notifier and not the chip. Which chips look selected is
// decided in render, by asking isSelected of the new state, so typing 500 into the sample field
// lights the "500 g" chip just as a tap does.
CalculatorChoiceChip* RendimentCalculatorTab::makeChip(const QString& label,
                                                       std::function<bool(const RendimentCalculatorState&)> isSelected,
                                                       std::function<void()> onTap, QWidget* parent) {
    auto* chip = new CalculatorChoiceChip(label, false, parent);
    connect(chip, &QAbstractButton::clicked, this, std::move(onTap));
    chips_.push_back({chip, std::move(isSelected)});
    return chip;
}

// Compares the whole label, so "%7" (a moisture value) and "%7,0" (a threshold) stay apart. Labels
// have to be unique across the cards, as the first match wins; an unknown label gives null.
CalculatorChoiceChip* RendimentCalculatorTab::chip(const QString& label) const {
    for (const Chip& entry : chips_) {
        if (entry.chip->text() == label) return entry.chip;
    }
    return nullptr;
}

void RendimentCalculatorTab::build() {
    frame_ = new CalculatorTabFrame(56, 44, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(frame_);
    // Built in reading order, so Tab walks the fields as they stand.
    frame_->inputs()->addWidget(buildSampleCard());
    frame_->inputs()->addWidget(buildBreakCard());
    frame_->inputs()->addWidget(buildMoistureCard());
    frame_->inputs()->addWidget(buildPriceCard());
    summary_ = new RendimentSummaryCard(this);
    frame_->summary()->addWidget(summary_);
    // The card only reports its buttons; clearing and copying happen here, where the notifier is
    // known.
    connect(summary_, &RendimentSummaryCard::clearRequested, this, [this] { notifier_->clearInputs(); });
    connect(summary_, &RendimentSummaryCard::copyRequested, this, &RendimentCalculatorTab::copySummary);
    connect(frame_->resultBar(), &MobileLiveResultBar::detailsRequested, this, [this] { frame_->scrollTo(summary_); });
}

QWidget* RendimentCalculatorTab::buildSampleCard() {
    auto* card = new CalculatorSectionCard(QStringLiteral("Numune"), PosFixedColors::brandGreen, this);
    auto* sizes = new PosFlowLayout(nullptr, 8);
    for (const int grams : {250, 500, 1000}) {
        sizes->addWidget(makeChip(
            QString::number(grams) + QStringLiteral(" g"),
            [grams](const RendimentCalculatorState& s) { return parseTurkishNumber(s.sample) == grams; },
            [this, grams] { notifier_->setText(RendimentField::sample, QString::number(grams)); }, card));
    }
    card->body()->addLayout(sizes);
    card->body()->addWidget(makeField(RendimentField::sample, QStringLiteral("Numune"), QStringLiteral("g"), card));
    auto* modes = new PosFlowLayout(nullptr, 8);
    const std::pair<const char*, RendimentInputMode> choices[] = {{"Toplam İçten", RendimentInputMode::fromGrossKernel},
                                                                  {"Sağlam İçten", RendimentInputMode::separateSoundKernel}};
    // The functions made here outlive this loop and its local array, so they take their own copy
    // of the mode. The init-capture is needed because a structured binding cannot be captured by
    // plain name before C++20.
    for (const auto& [label, mode] : choices) {
        modes->addWidget(makeChip(
            QString::fromUtf8(label), [mode = mode](const RendimentCalculatorState& s) { return s.inputMode == mode; },
            [this, mode = mode] { notifier_->switchInputMode(mode); }, card));
    }
    card->body()->addLayout(modes);
    return card;
}

QWidget* RendimentCalculatorTab::buildBreakCard() {
    auto* card = new CalculatorSectionCard(QStringLiteral("Kırım"), kGold, this);
    breakCard_ = card;
    card->body()->addWidget(makeField(RendimentField::kernel, QStringLiteral("Toplam İç"), QStringLiteral("g"), card));
    breakGrid_ = new QGridLayout;
    breakGrid_->setSpacing(10);
    // The three fields are created before placeBreakFields, which looks them up in fields_. Their
    // creation order also sets the Tab order, and that stays the same when the grid is rearranged.
    makeField(RendimentField::wrinkled, QStringLiteral("Buruşuk"), QStringLiteral("g"), card);
    makeField(RendimentField::rotten, QStringLiteral("Çürük"), QStringLiteral("g"), card);
    makeField(RendimentField::waste, QStringLiteral("Fire"), QStringLiteral("g"), card);
    placeBreakFields(true);
    card->body()->addLayout(breakGrid_);
    auto* factors = new PosFlowLayout(nullptr, 8);
    factors->addWidget(calculatorCaption(QStringLiteral("Buruşuk:"), card));
    const std::pair<const char*, double> choices[] = {{"%50 TMO", 0.5}, {"%0", 0.0}, {"%100", 1.0}};
    for (const auto& [label, factor] : choices) {
        // Comparing doubles with == works here: 0.5, 0 and 1 are exact in binary, and a tap hands
        // over the very same constant. A factor other than these three selects none of the chips.
        factors->addWidget(makeChip(
            QString::fromUtf8(label), [factor = factor](const RendimentCalculatorState& s) { return s.wrinkledFactor == factor; },
            [this, factor = factor] { notifier_->setWrinkledFactor(factor); }, card));
    }
    card->body()->addLayout(factors);
    // The number of rows depends on the card's width, not the tab's, so the card's own resize
    // events are watched.
    card->installEventFilter(this);
    return card;
}

// Puts the three fields side by side, or the first two above a waste field that spans both
// columns. They are taken out of the grid before being placed again; on the first call there is
// nothing to take out, which Qt accepts.
void RendimentCalculatorTab::placeBreakFields(bool isOneRow) {
    isBreakOneRow_ = isOneRow;
    for (const RendimentField field : {RendimentField::wrinkled, RendimentField::rotten, RendimentField::waste}) {
        breakGrid_->removeWidget(fields_[field]);
    }
    breakGrid_->addWidget(fields_[RendimentField::wrinkled], 0, 0);
    breakGrid_->addWidget(fields_[RendimentField::rotten], 0, 1);
    if (isOneRow) {
        breakGrid_->addWidget(fields_[RendimentField::waste], 0, 2);
    } else {
        breakGrid_->addWidget(fields_[RendimentField::waste], 1, 0, 1, 2);
    }
}

// By the time a resize event arrives the card already has its new width: 339 gives two rows, 340
// one. Rearranging just when the answer changes matters, because a new arrangement can resize the
// card and bring the event back here. The event is passed on, so the card still handles its own
// resize.
bool RendimentCalculatorTab::eventFilter(QObject* watched, QEvent* event) {
    if (watched == breakCard_ && event->type() == QEvent::Resize) {
        const bool isOneRow = breakCard_->width() >= kBreakOneRowFrom;
        if (isOneRow != isBreakOneRow_) placeBreakFields(isOneRow);
    }
    return QWidget::eventFilter(watched, event);
}

QWidget* RendimentCalculatorTab::buildMoistureCard() {
    auto* card = new CalculatorSectionCard(QStringLiteral("Nem"), kBlue, this);
    // Has no text yet; render fills and shows it when the result calls for a banner.
    moistureBanner_ = new QLabel(card);
    moistureBanner_->setObjectName(QStringLiteral("rendimentMoistureBanner"));
    moistureBanner_->setWordWrap(true);
    card->body()->addWidget(moistureBanner_);
    card->body()->addWidget(makeField(RendimentField::moisture, QStringLiteral("Nem Oranı"), QStringLiteral("%"), card));
    auto* quick = new PosFlowLayout(nullptr, 8);
    for (const int percent : {5, 6, 7, 8, 10}) {
        // These chips write the measured moisture into the text field, while the threshold chips
        // below set a separate number that has no field of its own.
        quick->addWidget(makeChip(
            QStringLiteral("%") + QString::number(percent),
            [percent](const RendimentCalculatorState& s) { return parseTurkishNumber(s.moisture) == percent; },
            [this, percent] { notifier_->setText(RendimentField::moisture, QString::number(percent)); }, card));
    }
    card->body()->addLayout(quick);
    auto* thresholds = new PosFlowLayout(nullptr, 8);
    thresholds->addWidget(calculatorCaption(QStringLiteral("Nem Kesinti Eşiği"), card));
    const std::pair<const char*, double> choices[] = {{"%6,0 (TMO)", 6.0}, {"%6,5", 6.5}, {"%7,0", 7.0}};
    for (const auto& [label, threshold] : choices) {
        thresholds->addWidget(makeChip(
            QString::fromUtf8(label), [threshold = threshold](const RendimentCalculatorState& s) { return s.moistureThreshold == threshold; },
            [this, threshold = threshold] { notifier_->setMoistureThreshold(threshold); }, card));
    }
    card->body()->addLayout(thresholds);
    return card;
}

QWidget* RendimentCalculatorTab::buildPriceCard() {
    auto* card = new CalculatorSectionCard(QStringLiteral("Fiyat & Teslimat"), kPurple, this);
    priceToggle_ = new QPushButton(card);
    priceToggle_->setObjectName(QStringLiteral("rendimentPriceToggle"));
    priceToggle_->setProperty("posRole", QStringLiteral("textAction"));
    priceToggle_->setAutoDefault(false);
    priceToggle_->setCursor(Qt::PointingHandCursor);
    // The open state lives in the notifier, so the click asks for the opposite of what is stored
    // there, and render does the showing and hiding.
    connect(priceToggle_, &QPushButton::clicked, this, [this] { notifier_->setPriceOpen(!notifier_->state().isPriceOpen); });
    card->setTrailing(priceToggle_);
    // One container for both fields lets render fold them away together. They stay in fields_ and
    // keep receiving their text while hidden.
    priceBody_ = new QWidget(card);
    auto* row = new QHBoxLayout(priceBody_);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(makeField(RendimentField::basePrice50, QStringLiteral("50 Randıman Fiyatı"), QStringLiteral("₺/kg"), priceBody_));
    row->addWidget(makeField(RendimentField::deliveryKg, QStringLiteral("Teslimat Miktarı"), QStringLiteral("kg"), priceBody_));
    card->body()->addWidget(priceBody_);
    return card;
}

// Brings the whole page in line with one state. It has to work from any earlier appearance, so
// each part that can be shown is also hidden or reset here.
void RendimentCalculatorTab::render(const RendimentCalculatorState& state) {
    // The field being typed in is included: its edit went to the notifier and comes back as the
    // state's text.
    for (const auto& [field, input] : fields_) input->showText(state.text(field));
    const bool isGross = state.inputMode == RendimentInputMode::fromGrossKernel;
    // The same input serves both modes. In gross mode it takes the total kernel weight, otherwise
    // the sound kernel weight, and the label is what tells the user which one is expected.
    fields_[RendimentField::kernel]->setLabel(isGross ? QStringLiteral("Toplam İç") : QStringLiteral("Sağlam İç"));
    for (const Chip& entry : chips_) entry.chip->setSelected(entry.isSelected(state));

    const RendimentResult& result = state.result;
    // The namespace is spelled out because the member function moistureBanner would otherwise hide
    // the free function.
    const std::optional<CalculatorToneText> banner = korvala::moistureBanner(result);
    moistureBanner_->setVisible(banner.has_value());
    if (banner) {
        const PosColorPalette& colors = posColors(this);
        const bool isRed = banner->tone == CalculatorTone::red;
        moistureBanner_->setText(banner->text);
        setStyleSheetIfChanged(*moistureBanner_, QStringLiteral("QLabel { background: %1; color: %2; border-radius: 10px; padding: 8px 12px; font-weight: 600; }")
                                                     .arg((isRed ? colors.danger.tint : colors.warning.tint).name(),
                                                          (isRed ? calculatorRedText(this) : calculatorAmberText(this)).name()));
    }
    priceBody_->setVisible(state.isPriceOpen);
    priceToggle_->setText(state.isPriceOpen ? QStringLiteral("Gizle \u25B4") : QStringLiteral("Göster \u25BE"));
    summary_->render(result);
    frame_->resultBar()->setContent(
        QStringLiteral("NET RANDIMAN"), NumberFormatting::toTurkishQuantity(result.netRendiment, 2),
        QStringLiteral("İç: ") + calculator::formatPercent(result.kernelRatioPercent) + QStringLiteral(" · Kabuk: ") +
            calculator::formatPercent(result.shellRatioPercent));
}

void RendimentCalculatorTab::copySummary() {
    // The text comes from the notifier rather than from the labels on the card, so it does not
    // depend on which rows are visible.
    QGuiApplication::clipboard()->setText(notifier_->summaryText());
    AppNotice notice;
    notice.text = QStringLiteral("Randıman analizi panoya kopyalandı.");
    notice.backgroundColor = PosFixedColors::brandGreen;
    notify_(std::move(notice));
}

}  // namespace korvala
