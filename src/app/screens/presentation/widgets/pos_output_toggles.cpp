/*
 * Shows the output chips as a picture of config_, which the owner replaces through setConfig.
 * render is the one place that turns the config into visibility, checks, tooltips and counts. A
 * chip press works out the wanted value, draws the old state again and reports the wish through
 * the callback; the chip changes when the owner sends a new config. The copies box differs: it
 * keeps the number the user enters and reports it.
 */
#include "presentation/widgets/pos_output_toggles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>

#include "presentation/widgets/pos_flow_layout.h"

namespace korvala {

namespace {

QPushButton* makeChip(const QString& text, const char* name, QWidget* parent) {
    auto* chip = new QPushButton(text, parent);
    chip->setObjectName(QString::fromLatin1(name));
    chip->setProperty("posRole", QStringLiteral("chip"));
    chip->setCheckable(true);
    // Inside a dialog a push button is auto-default otherwise, and Enter could press the chip.
    chip->setAutoDefault(false);
    chip->setCursor(Qt::PointingHandCursor);
    return chip;
}

}  // namespace

PosOutputToggles::PosOutputToggles(PosOutputTogglesConfig config, QWidget* parent)
    : QWidget(parent),
      config_(std::move(config)),
      receipt_(makeChip(QStringLiteral("Fiş"), "posOutputReceipt", this)),
      copies_(new QSpinBox(this)),
      label_(makeChip(QStringLiteral("Etiket"), "posOutputLabel", this)),
      labelCount_(new QLabel(this)),
      whatsapp_(makeChip(QStringLiteral("WhatsApp"), "posOutputWhatsapp", this)) {
    setObjectName(QStringLiteral("posOutputToggles"));
    copies_->setObjectName(QStringLiteral("posOutputCopies"));
    // Set before valueChanged is connected, so the box's move from its initial 0 to 1 is not
    // reported as a user's choice.
    copies_->setRange(1, maxCopies);
    copies_->setSuffix(QStringLiteral(" kopya"));
    copies_->setAccessibleName(QStringLiteral("Fiş kopya sayısı"));
    labelCount_->setObjectName(QStringLiteral("posOutputLabelCount"));
    labelCount_->setAlignment(Qt::AlignCenter);
    labelCount_->setStyleSheet(QStringLiteral(
        "background: #11875D; color: #FFFFFF; border-radius: 9px; font-weight: 700; padding: 2px 7px;"));
    auto* layout = new PosFlowLayout(this, 8);
    layout->addWidget(receipt_);
    layout->addWidget(copies_);
    layout->addWidget(label_);
    layout->addWidget(labelCount_);
    layout->addWidget(whatsapp_);
    // A press asks for the opposite; the chip shows what the owner sets, not the press.
    connect(receipt_, &QPushButton::clicked, this, [this] {
        // Qt has already flipped the checkable chip by now, so the wish is taken from the config
        // instead. With isOn false, the click checks the chip, wanted becomes true, render
        // unchecks it and onChanged receives true.
        const bool wanted = config_.receipt && !config_.receipt->isOn;
        render();
        if (config_.receipt && config_.receipt->onChanged) config_.receipt->onChanged(wanted);
    });
    connect(label_, &QPushButton::clicked, this, [this] {
        const bool wanted = config_.label && !config_.label->isOn;
        render();
        if (config_.label && config_.label->onChanged) config_.label->onChanged(wanted);
    });
    connect(whatsapp_, &QPushButton::clicked, this, [this] {
        const bool wanted = config_.whatsapp && !config_.whatsapp->isOn;
        render();
        if (config_.whatsapp && config_.whatsapp->onChanged) config_.whatsapp->onChanged(wanted);
    });
    connect(copies_, &QSpinBox::valueChanged, this, [this](int value) {
        if (config_.receipt && config_.receipt->onCopiesChanged) config_.receipt->onCopiesChanged(value);
    });
    render();
}

// Replaces the whole config: a part left out hides its chip, and its callbacks are gone with it.
void PosOutputToggles::setConfig(PosOutputTogglesConfig config) {
    config_ = std::move(config);
    render();
}

void PosOutputToggles::render() {
    const auto& receipt = config_.receipt;
    receipt_->setVisible(receipt.has_value());
    receipt_->setChecked(receipt && receipt->isOn);
    receipt_->setToolTip(receipt && receipt->isOn ? QStringLiteral("Fiş yazdırma açık")
                                                  : QStringLiteral("Fiş yazdırma kapalı"));
    // Needs all three: a receipt part, receipt printing on and a copy count.
    copies_->setVisible(receipt && receipt->isOn && receipt->copies.has_value());
    if (receipt && receipt->copies) {
        // Without the blocker, setting the owner's number would come back through onCopiesChanged
        // as if the user had typed it. The box clamps to its range, so 8 shows as 5 and the owner
        // is not told.
        const QSignalBlocker quiet(copies_);
        copies_->setValue(*receipt->copies);
    }

    const auto& label = config_.label;
    label_->setVisible(label.has_value());
    // Without a callback this chip is disabled, whereas the receipt chip stays enabled and a press
    // on it changes nothing.
    label_->setEnabled(label && bool(label->onChanged));
    label_->setChecked(label && label->isOn);
    label_->setToolTip(label && label->isOn ? QStringLiteral("Etiket yazdırma açık")
                                            : QStringLiteral("Etiket yazdırma kapalı"));
    // A count of 0 hides the badge even while label printing is on.
    const bool isCountShown = label && label->isOn && label->count > 0;
    labelCount_->setVisible(isCountShown);
    if (isCountShown) labelCount_->setText(QString::number(label->count));

    const auto& whatsapp = config_.whatsapp;
    whatsapp_->setVisible(whatsapp.has_value());
    if (whatsapp) {
        const bool canSend = whatsapp->canMessageCustomer;
        whatsapp_->setEnabled(canSend && bool(whatsapp->onChanged));
        // A customer who cannot be messaged shows as off even when isOn is true; the config itself
        // keeps its value.
        whatsapp_->setChecked(canSend && whatsapp->isOn);
        if (!canSend) {
            whatsapp_->setToolTip(whatsapp->unavailableReason.isEmpty() ? whatsappGeneralReason
                                                                        : whatsapp->unavailableReason);
        } else {
            whatsapp_->setToolTip(whatsapp->isOn ? QStringLiteral("İşlem sonrası WhatsApp bildirimi gönderilecek")
                                                 : QStringLiteral("WhatsApp bildirimi kapalı"));
        }
    }
    // Chips that appear or vanish change the space the row wants, so the parent layout is asked to
    // measure again.
    updateGeometry();
}

}  // namespace korvala
