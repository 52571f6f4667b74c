/*
 * Shows the WhatsApp connection card and, below it, the card with the master switch for its
 * notifications. The constructor builds every widget once, and render() then copies the
 * controller's state into them by changing texts, colours and visibility. User input travels the
 * other way, through the callbacks in actions_, and this code changes no controller state itself.
 * After the controller's state changes, render() has to run again for the cards to follow.
 */
#include "presentation/pages/settings/widgets/sms_channel_cards.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "config/theme/pos_color_palette.h"
#include "presentation/controllers/sms_settings_controller.h"
#include "presentation/widgets/pos_spinner.h"

namespace korvala {

namespace {

// Marks the master switch as on, in both the box and the border of its card.
const QColor kMasterGreen{0x15, 0x80, 0x3D};

QPushButton* cardButton(const QString& text, const QString& name, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    // Inside a QDialog push buttons are auto-default, so Enter pressed elsewhere in the dialog
    // could set one off.
    button->setAutoDefault(false);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// The object name ties the rule to one frame; labels are QFrames too and would otherwise get a
// border of their own. QColor::name() leaves out alpha, so fill and border come out opaque.
QString cardStyle(const QString& name, const QColor& fill, const QColor& border) {
    return QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 12px; }")
        .arg(name, fill.name(), border.name());
}

}  // namespace

SmsChannelCards::SmsChannelCards(const SmsSettingsController& controller, SmsChannelCardActions actions, QWidget* parent)
    : QWidget(parent), controller_(controller), actions_(std::move(actions)) {
    setObjectName(QStringLiteral("smsChannelCards"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    connection_ = new QFrame(this);
    connection_->setObjectName(QStringLiteral("whatsAppConnectionCard"));
    auto* card = new QVBoxLayout(connection_);
    card->setContentsMargins(14, 12, 14, 12);
    card->setSpacing(8);
    auto* top = new QHBoxLayout;
    top->setSpacing(10);
    // The spinner and the chat icon share the first place in the row; render() shows one or the
    // other.
    spinner_ = new PosSpinner(PosFixedColors::brandGreen, 18, connection_);
    chatIcon_ = new QLabel(QStringLiteral("✆"), connection_);
    chatIcon_->setStyleSheet(QStringLiteral("font-size: 16pt; background: transparent; border: none;"));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* title = new QLabel(QStringLiteral("WhatsApp Bağlantı Durumu"), connection_);
    title->setStyleSheet(QStringLiteral("font-weight: 700; background: transparent; border: none;"));
    connectionSubtitle_ = new QLabel(connection_);
    connectionSubtitle_->setObjectName(QStringLiteral("whatsAppConnectionSubtitle"));
    connectionSubtitle_->setWordWrap(true);
    texts->addWidget(title);
    texts->addWidget(connectionSubtitle_);
    stateIcon_ = new QLabel(connection_);
    stateIcon_->setStyleSheet(QStringLiteral("font-size: 16pt; background: transparent; border: none;"));
    top->addWidget(spinner_);
    top->addWidget(chatIcon_);
    top->addLayout(texts, 1);
    top->addWidget(stateIcon_);
    card->addLayout(top);
    instructions_ = new QLabel(QStringLiteral("1) \"QR Kod ile Bağlan\" düğmesine basın.\n2) Telefonunuzda WhatsApp > Bağlı "
                                              "Cihazlar > Cihaz Bağla açın.\n3) Ekrandaki QR kodu okutun. Bildirimler arka "
                                              "planda otomatik gönderilir."),
                               connection_);
    instructions_->setObjectName(QStringLiteral("whatsAppInstructions"));
    instructions_->setWordWrap(true);
    card->addWidget(instructions_);
    divider_ = new QFrame(connection_);
    divider_->setFrameShape(QFrame::HLine);
    card->addWidget(divider_);
    link_ = cardButton(QStringLiteral("▦  QR Kod ile Bağlan"), QStringLiteral("whatsAppLinkButton"), connection_);
    // The visible text starts with a symbol, so the accessible name gives the words alone. The two
    // buttons below do the same.
    link_->setAccessibleName(QStringLiteral("QR Kod ile Bağlan"));
    link_->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 8px;"
                                        " padding: 9px; font-weight: 600; } QPushButton:focus { border: 2px solid %2; }")
                             .arg(PosFixedColors::brandGreen.name(), PosFixedColors::brandGreen.darker(150).name()));
    card->addWidget(link_);
    // A shared container lets render() show or hide refresh and disconnect in one step, together
    // with their spacing.
    linkedButtons_ = new QWidget(connection_);
    auto* buttons = new QHBoxLayout(linkedButtons_);
    buttons->setContentsMargins(0, 0, 0, 0);
    refresh_ = cardButton(QStringLiteral("↻  Durumu Yenile"), QStringLiteral("whatsAppRefreshButton"), linkedButtons_);
    refresh_->setAccessibleName(QStringLiteral("Durumu Yenile"));
    disconnect_ = cardButton(QStringLiteral("✂  Bağlantıyı Kes"), QStringLiteral("whatsAppDisconnectButton"), linkedButtons_);
    disconnect_->setAccessibleName(QStringLiteral("Bağlantıyı Kes"));
    disconnect_->setStyleSheet(QStringLiteral("QPushButton { color: %1; }").arg(PosFixedColors::dangerRed.name()));
    buttons->addWidget(refresh_);
    buttons->addWidget(disconnect_);
    buttons->addStretch(1);
    card->addWidget(linkedButtons_);
    column->addWidget(connection_);

    master_ = new QFrame(this);
    master_->setObjectName(QStringLiteral("whatsAppMasterCard"));
    auto* masterRow = new QHBoxLayout(master_);
    masterRow->setContentsMargins(14, 12, 14, 12);
    auto* masterTexts = new QVBoxLayout;
    masterTexts->setSpacing(2);
    auto* masterTitle = new QLabel(QStringLiteral("WhatsApp bildirimlerini gönder"), master_);
    masterTitle->setStyleSheet(QStringLiteral("font-weight: 700; background: transparent; border: none;"));
    masterSubtitle_ = new QLabel(master_);
    masterSubtitle_->setObjectName(QStringLiteral("whatsAppMasterSubtitle"));
    masterSubtitle_->setWordWrap(true);
    masterTexts->addWidget(masterTitle);
    masterTexts->addWidget(masterSubtitle_);
    masterRow->addLayout(masterTexts, 1);
    masterSwitch_ = new QCheckBox(master_);
    masterSwitch_->setObjectName(QStringLiteral("whatsAppMasterSwitch"));
    masterSwitch_->setAccessibleName(QStringLiteral("WhatsApp bildirimlerini gönder"));
    masterRow->addWidget(masterSwitch_);
    column->addWidget(master_);

    connect(link_, &QPushButton::clicked, this, [this] {
        // Each callback is optional: an empty one makes its button do nothing, where calling it
        // would throw.
        if (actions_.link) actions_.link();
    });
    connect(refresh_, &QPushButton::clicked, this, [this] {
        if (actions_.refresh) actions_.refresh();
    });
    connect(disconnect_, &QPushButton::clicked, this, [this] {
        if (actions_.disconnect) actions_.disconnect();
    });
    connect(masterSwitch_, &QCheckBox::clicked, this, [this](bool checked) {
        // The flags decide: the box shows the derived value until it is drawn again.
        const QSignalBlocker quiet(masterSwitch_);
        // The click has already flipped the box, so it is flipped back before the callback, which
        // may itself lead to render(). From off, a click gives checked = true, the box returns to
        // off, toggleMaster(true) runs, and the next render() shows what the controller then says.
        // Flipping back after the callback could overwrite a fresh result. The blocker lasts to
        // the end of the lambda; the one in render() nests inside it without harm, since it
        // restores the state it found.
        masterSwitch_->setChecked(!checked);
        if (actions_.toggleMaster) actions_.toggleMaster(checked);
    });
    // Comes last because render() touches nearly all the widgets made above, and it gives them
    // their first texts and colours.
    render();
}

// Derives everything from the controller and keeps nothing between calls, so it can be repeated at
// will. It must set each property in every state, or a value from the state before would remain.
void SmsChannelCards::render() {
    const PosColorPalette& colors = posColors(this);
    const bool isChecking = controller_.isLoadingWhatsApp();
    // A running check outranks the last known connection, so exactly one of isChecking, isLinked
    // and isUnlinked is true. While a check runs on a connected number, isLinked is false and the
    // linked buttons disappear until it ends.
    const bool isLinked = !isChecking && controller_.isWhatsAppConnected();
    const bool isUnlinked = !isChecking && !isLinked;
    spinner_->setVisible(isChecking);
    chatIcon_->setVisible(!isChecking);
    stateIcon_->setVisible(!isChecking);
    // During a check this also sets the unlinked symbol, which is not seen because the icon is
    // hidden then.
    stateIcon_->setText(isLinked ? QStringLiteral("✔") : QStringLiteral("▦"));
    // One tone supplies the card's fill, its border and the subtitle colour, so the three change
    // together: neutral while checking, success when linked, warning when not.
    const PosColorPalette::Tone& tone = isChecking ? colors.neutral : isLinked ? colors.success : colors.warning;
    connection_->setStyleSheet(cardStyle(connection_->objectName(), tone.tint, tone.border));
    QString subtitle;
    if (isChecking) {
        subtitle = QStringLiteral("Bağlantı durumu kontrol ediliyor…");
    } else if (isLinked) {
        const std::optional<QString>& label = controller_.whatsAppLabel();
        // A missing label and an empty one are treated alike and give "Numara bağlı ✓"; otherwise
        // the label takes the place of "Numara".
        subtitle = (label && !label->isEmpty() ? *label : QStringLiteral("Numara")) + QStringLiteral(" bağlı ✓");
    } else {
        subtitle = QStringLiteral("Henüz bağlı değil — QR kod taraması gerekli");
    }
    connectionSubtitle_->setText(subtitle);
    connectionSubtitle_->setStyleSheet(QStringLiteral("color: %1; background: transparent; border: none;%2")
                                           .arg(tone.text.name(), isLinked ? QStringLiteral(" font-weight: 700;") : QString()));
    instructions_->setStyleSheet(QStringLiteral("color: %1; background: transparent; border: none;").arg(colors.textSecondary.name()));
    instructions_->setVisible(isUnlinked);
    // Separates the text from the buttons, and a running check shows no buttons.
    divider_->setVisible(!isChecking);
    link_->setVisible(isUnlinked);
    linkedButtons_->setVisible(isLinked);

    const bool isOn = controller_.isWhatsAppMasterOn();
    QString masterText;
    // The order matters: the check comes first, then the missing connection, and on or off is
    // worded only for a connected number that is not being checked. The box and the border below
    // follow isOn alone, so during a check they can still show on beside the checking text.
    if (isChecking) {
        masterText = QStringLiteral("Bağlantı kontrol ediliyor…");
    } else if (!controller_.isWhatsAppConnected()) {
        masterText = QStringLiteral("Açmak için önce numaranızı bağlayın");
    } else if (isOn) {
        masterText = QStringLiteral("Açık — seçili işlemlerde otomatik mesaj gider");
    } else {
        masterText = QStringLiteral("Kapalı — hiçbir işlemde WhatsApp mesajı gitmez");
    }
    masterSubtitle_->setText(masterText);
    masterSubtitle_->setStyleSheet(QStringLiteral("color: %1; background: transparent; border: none;").arg(colors.textSecondary.name()));
    {
        // Setting the box from state is not a user's choice, so toggled stays quiet. The clicked
        // handler would not run in either case.
        const QSignalBlocker quiet(masterSwitch_);
        masterSwitch_->setChecked(isOn);
    }
    // Whether the switch may be used is asked separately from whether it is on, so a checked box
    // can be disabled. A disabled box sends no clicks, and toggleMaster is then not reached from
    // here.
    masterSwitch_->setEnabled(controller_.canUseMasterSwitch());
    // The empty sheet takes the green rule away again, and the box returns to the style it
    // inherits.
    masterSwitch_->setStyleSheet(isOn ? QStringLiteral("QCheckBox::indicator:checked { background: %1; border-radius: 3px; }")
                                            .arg(kMasterGreen.name())
                                      : QString());
    // The fill keeps the plain card colour in both states; on this card the border alone turns
    // green.
    master_->setStyleSheet(cardStyle(master_->objectName(), colors.card, isOn ? kMasterGreen : colors.border));
}

}  // namespace korvala
