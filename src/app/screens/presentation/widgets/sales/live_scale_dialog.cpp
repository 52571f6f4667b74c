/*
 * Lets the user add a weighed product, with the weight coming from the scale or typed in grams.
 * Scale updates, edits in the grams field and the mode button all end in render(), which feeds the
 * scale's state to the model and redraws the dialog from the view it returns. The widgets make no
 * decisions about weight or price themselves. Both the add button and Enter in the grams field go
 * through submitWeight(), which stores the accepted weight in grams_ and closes the dialog.
 */
#include "presentation/widgets/sales/live_scale_dialog.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "domain/hardware/scale_hardware_notifier.h"
#include "domain/repositories/product_entity.h"
#include "platform/timestamp.h"
#include "providers/scale_providers.h"

namespace korvala {

namespace {

// Passes on only the four values the model works with: id, name, price and minimum weight.
LiveScaleModel::Product modelProduct(const ProductEntity& product) {
    return {product.id, product.name, product.price, product.minimumWeightGrams};
}

QPushButton* plainButton(const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    // A focused button does not take Enter from the add button.
    button->setAutoDefault(false);
    return button;
}

}  // namespace

// The scale must not be null, as it is used right away. buildLayout() has to run before the
// listener is added, because render() writes to the widgets it creates. The explicit render() then
// draws the state the scale is in already, without waiting for its next update.
LiveScaleDialog::LiveScaleDialog(const ProductEntity& product, std::shared_ptr<ScaleHardwareNotifier> scale,
                                 const Clock& clock, QWidget* parent)
    : QDialog(parent), scale_(std::move(scale)), model_(modelProduct(product), clock) {
    setModal(true);
    setWindowTitle(product.name);
    buildLayout();
    subscription_ = scale_->addListener([this](const ScaleHardwareState&) { render(); }, false);
    render();
}

LiveScaleDialog::~LiveScaleDialog() = default;

// The notifier is returned whether or not the scale is connected; a dialog built on it follows
// later changes through its listener.
std::shared_ptr<ScaleHardwareNotifier> LiveScaleDialog::openScale(ProviderContainer& container) {
    const std::shared_ptr<ScaleHardwareNotifier> scale = container.read(scaleHardwareProvider.notifier);
    // A fresh notifier is connecting already; one whose scale went away tries once more.
    if (!scale->state().connected && !scale->isConnecting()) scale->startConnect();
    return scale;
}

// Creates the widgets once and leaves most of the changing texts empty, for render() to fill.
// Handlers that change the model directly call render() themselves, since the model's changes do
// not arrive through the scale listener.
void LiveScaleDialog::buildLayout() {
    setFixedWidth(460);
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(12);

    auto* title = new QLabel(QStringLiteral("⚖  ") + model_.product().name, this);
    title->setWordWrap(true);
    title->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: bold;"));
    layout->addWidget(title);

    auto* weightBox = new QWidget(this);
    weightBox->setObjectName(QStringLiteral("weightBox"));
    weightBox->setStyleSheet(QStringLiteral("#weightBox { background: #F3F4F6; border-radius: 8px; }"));
    auto* weightLayout = new QVBoxLayout(weightBox);
    weightLabel_ = new QLabel(weightBox);
    weightLabel_->setObjectName(QStringLiteral("weightLabel"));
    weightLabel_->setAlignment(Qt::AlignCenter);
    weightLabel_->setStyleSheet(QStringLiteral("font-size: 40px; font-weight: bold;"));
    priceLabel_ = new QLabel(weightBox);
    priceLabel_->setObjectName(QStringLiteral("priceLabel"));
    priceLabel_->setAlignment(Qt::AlignCenter);
    priceLabel_->setWordWrap(true);
    weightLayout->addWidget(weightLabel_);
    weightLayout->addWidget(priceLabel_);
    layout->addWidget(weightBox);

    auto* statusRow = new QHBoxLayout();
    statusLabel_ = new QLabel(this);
    statusLabel_->setObjectName(QStringLiteral("statusLabel"));
    statusLabel_->setWordWrap(true);
    toggleButton_ = plainButton(QString(), this);
    toggleButton_->setObjectName(QStringLiteral("toggleButton"));
    QObject::connect(toggleButton_, &QPushButton::clicked, this, [this] {
        model_.toggleManualMode();
        render();
    });
    statusRow->addWidget(statusLabel_, 1);
    statusRow->addWidget(toggleButton_);
    layout->addLayout(statusRow);

    manualArea_ = new QWidget(this);
    manualArea_->setObjectName(QStringLiteral("manualArea"));
    auto* manualLayout = new QVBoxLayout(manualArea_);
    manualLayout->setContentsMargins(0, 0, 0, 0);
    gramsLabel_ = new QLabel(manualArea_);
    auto* fieldRow = new QHBoxLayout();
    gramsField_ = new QLineEdit(manualArea_);
    gramsField_->setObjectName(QStringLiteral("gramsField"));
    gramsField_->setPlaceholderText(QStringLiteral("Örn: 500 (= 0,500 kg)"));
    // Only digits can be typed, so there is no sign or decimal point to deal with. The empty text
    // is allowed as well, which lets the user clear the field.
    gramsField_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), gramsField_));
    gramsField_->setInputMethodHints(Qt::ImhDigitsOnly);
    fieldRow->addWidget(gramsField_, 1);
    fieldRow->addWidget(new QLabel(QStringLiteral("gr"), manualArea_));
    // textChanged also reports setText(), unlike textEdited. The presets depend on that: they only
    // fill the field, and this handler passes the grams to the model and redraws.
    QObject::connect(gramsField_, &QLineEdit::textChanged, this, [this](const QString& text) {
        model_.setGramsText(text);
        render();
    });
    QObject::connect(gramsField_, &QLineEdit::returnPressed, this, [this] { submitWeight(); });
    auto* presetRow = new QHBoxLayout();
    for (const WeightPreset& preset : LiveScaleModel::presets()) {
        QPushButton* chip = plainButton(preset.label, manualArea_);
        chip->setCheckable(true);
        chip->setObjectName(QStringLiteral("preset%1").arg(preset.grams));
        // render() reads this property back to tell which chip matches the highlighted preset.
        chip->setProperty("grams", qlonglong(preset.grams));
        QObject::connect(chip, &QPushButton::clicked, this, [this, grams = preset.grams] {
            gramsField_->setText(QString::number(grams));
        });
        presetRow->addWidget(chip);
        presetButtons_.push_back(chip);
    }
    manualLayout->addWidget(gramsLabel_);
    manualLayout->addLayout(fieldRow);
    manualLayout->addLayout(presetRow);
    layout->addWidget(manualArea_);

    auto* buttonRow = new QHBoxLayout();
    cancelButton_ = plainButton(QStringLiteral("İptal"), this);
    cancelButton_->setObjectName(QStringLiteral("cancelButton"));
    addButton_ = plainButton(QStringLiteral("Sepete Ekle"), this);
    addButton_->setObjectName(QStringLiteral("addButton"));
    addButton_->setMinimumWidth(120);
    // Enter adds in scale mode too; in the grams field it submits once, since the dialog has
    // closed or the button is disabled by the time the dialog sees the key.
    addButton_->setDefault(true);
    cancelButton_->setMinimumWidth(90);
    QObject::connect(cancelButton_, &QPushButton::clicked, this, &QDialog::reject);
    QObject::connect(addButton_, &QPushButton::clicked, this, [this] { submitWeight(); });
    buttonRow->addStretch(1);
    buttonRow->addWidget(cancelButton_);
    buttonRow->addWidget(addButton_);
    layout->addLayout(buttonRow);
}

void LiveScaleDialog::render() {
    const ScaleHardwareState& state = scale_->state();
    // The model takes in the state before the view is built from it, so the texts and the add
    // button reflect the newest reading.
    model_.consume(state);
    const LiveScaleView view = model_.view(state);
    weightLabel_->setText(view.weightText);
    priceLabel_->setText(view.unitPriceText + QStringLiteral("/kg  •  Toplam ") + view.totalText);
    statusLabel_->setText(view.statusText);
    statusLabel_->setStyleSheet(QStringLiteral("color: %1; font-weight: bold;").arg(LiveScaleModel::colorOf(view.tone)));
    // An empty toggle text means that the view offers no change of mode at the moment, so the
    // button disappears.
    toggleButton_->setVisible(!view.toggleText.isEmpty());
    toggleButton_->setText(view.toggleText);
    // This has to be read before setVisible() changes it. isVisibleTo() ignores whether the dialog
    // itself is on screen; isVisible() would be false for as long as the dialog is not shown.
    const bool wasManual = manualArea_->isVisibleTo(this);
    manualArea_->setVisible(view.isManual);
    gramsLabel_->setText(view.gramsLabel);
    for (QPushButton* chip : presetButtons_) {
        chip->setChecked(view.highlightedPreset == chip->property("grams").toLongLong());
    }
    // Disabling the button also blocks Enter, since QDialog does not click a disabled default
    // button.
    addButton_->setEnabled(view.canAdd);
    // The focus moves only when manual entry appears, not on each redraw; otherwise every scale
    // update would pull it back into the field.
    if (view.isManual && !wasManual) gramsField_->setFocus();
}

// Asks the model for the weight using the scale's state at this moment, which may be newer than
// the one last drawn. The dialog closes only when there is a weight; with an empty result it stays
// open, so the user can try again or cancel.
void LiveScaleDialog::submitWeight() {
    try {
        grams_ = model_.submitWeight(scale_->state());
    } catch (const HardwareFailure& failure) {
        // The redraw found the session stable; a failure here leaves the dialog open.
        qWarning().noquote() << "[LiveScaleDialog]" << failure.text();
        // Clears a weight that may be left from before, so the check below does not accept the
        // dialog after a failure.
        grams_.reset();
    }
    if (grams_) accept();
}

}  // namespace korvala
