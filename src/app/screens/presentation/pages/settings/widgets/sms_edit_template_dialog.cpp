#include "presentation/pages/settings/widgets/sms_edit_template_dialog.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QHBoxLayout>
#include <algorithm>
#include <QTextBlock>
#include <QVBoxLayout>

#include "config/theme/pos_color_palette.h"
#include "domain/notifications/template_entry_text.h"
#include "presentation/controllers/sms_templates_model.h"
#include "presentation/widgets/pos_dialog_footer.h"
#include "presentation/widgets/pos_flow_layout.h"

namespace korvala {

namespace {

QLabel* errorLine(QWidget* parent, const QString& name) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(PosFixedColors::dangerRed.name()));
    label->hide();
    return label;
}

QLabel* caption(const QString& text, QWidget* buddy, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setProperty("posRole", QStringLiteral("secondaryText"));
    label->setBuddy(buddy);
    return label;
}

}  // namespace

SmsEditTemplateDialog::SmsEditTemplateDialog(std::optional<Json> entry, std::function<void(Json)> onSave,
                                             QString channel, QWidget* parent)
    : QDialog(parent), opened_(std::move(entry)), onSave_(std::move(onSave)), channel_(std::move(channel)) {
    setObjectName(QStringLiteral("smsEditTemplateDialog"));
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(true);
    const bool isNew = !opened_.has_value();
    const QString titleText = isNew ? QStringLiteral("Yeni WhatsApp Şablonu") : QStringLiteral("WhatsApp Şablonunu Düzenle");
    setWindowTitle(titleText);
    setMinimumWidth(620);
    const PosColorPalette& colors = posColors(parent);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 18);
    outer->setSpacing(6);
    // The fields scroll on a short screen; the buttons stay in view.
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("smsEditScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget(scroll);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(22, 20, 22, 4);
    column->setSpacing(8);
    title_ = new QLabel(QStringLiteral("✉ ") + titleText, this);
    title_->setObjectName(QStringLiteral("smsEditTitle"));
    QFont titleFont = title_->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.2);
    title_->setFont(titleFont);
    column->addWidget(title_);
    auto* note = new QLabel(QStringLiteral("WhatsApp mesajlarında karakter sınırı yoktur. Emojiler, satır başları, *kalın* ve "
                                           "_italik_ metin serbestçe kullanılabilir."),
                            this);
    note->setWordWrap(true);
    note->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 8px; padding: 8px;")
                            .arg(colors.success.tint.name(), colors.success.text.name()));
    column->addWidget(note);

    name_ = new QLineEdit(opened_ ? templateMemberText(*opened_, "name").value_or(QString()) : QString(), this);
    name_->setObjectName(QStringLiteral("templateNameField"));
    name_->setMinimumHeight(38);
    column->addWidget(caption(QStringLiteral("Şablon Adı"), name_, this));
    column->addWidget(name_);
    nameError_ = errorLine(this, QStringLiteral("templateNameError"));
    column->addWidget(nameError_);

    const QString message = editOpeningMessage(opened_);
    selectedEvent_ = editOpeningEvent(opened_);
    event_ = new QComboBox(this);
    event_->setObjectName(QStringLiteral("templateEventBox"));
    event_->setMinimumHeight(38);
    for (const SmsTemplateChoice& choice : smsTemplateEventChoices()) event_->addItem(choice.label, choice.value);
    event_->setCurrentIndex(event_->findData(selectedEvent_));
    event_->setEnabled(isNew);
    connect(event_, &QComboBox::activated, this, [this](int index) { selectedEvent_ = event_->itemData(index).toString(); });
    column->addWidget(caption(QStringLiteral("Tetikleyici Durum (Olay)"), event_, this));
    column->addWidget(event_);
    if (!isNew) {
        auto* locked = new QLabel(QStringLiteral("Temel bildirim olayı değiştirilemez"), this);
        locked->setObjectName(QStringLiteral("templateEventLocked"));
        locked->setProperty("posRole", QStringLiteral("secondaryText"));
        column->addWidget(locked);
    }

    message_ = new QPlainTextEdit(message, this);
    message_->setObjectName(QStringLiteral("templateMessageField"));
    message_->setPlaceholderText(
        QStringLiteral("örn:\n🧾 *Sipariş Bilgisi*\nSayın *{customer}*,\n{id} numaralı siparişiniz alındı.\n*{business}*"));
    message_->setTabChangesFocus(true);
    const QFontMetrics metrics(message_->font());
    message_->setFixedHeight(metrics.lineSpacing() * 6 + 16);
    column->addWidget(caption(QStringLiteral("WhatsApp Mesaj Şablonu (Karakter Sınırı Yok)"), message_, this));
    column->addWidget(message_);
    messageError_ = errorLine(this, QStringLiteral("templateMessageError"));
    column->addWidget(messageError_);
    connect(message_, &QPlainTextEdit::textChanged, this, [this] {
        if (messageError_->isVisible() && !message_->toPlainText().trimmed().isEmpty()) messageError_->hide();
    });

    column->addWidget(new QLabel(QStringLiteral("Kullanılabilir Değişkenler:"), this));
    auto* chips = new QWidget(this);
    QSizePolicy wraps(QSizePolicy::Preferred, QSizePolicy::Preferred);
    wraps.setHeightForWidth(true);
    chips->setSizePolicy(wraps);
    auto* flow = new PosFlowLayout(chips, 6);
    for (const SmsTemplateChoice& placeholder : smsTemplatePlaceholders()) {
        auto* button = new QPushButton(placeholder.label, chips);
        button->setObjectName(QStringLiteral("placeholder_") + placeholder.value);
        button->setToolTip(placeholder.value);
        button->setAutoDefault(false);
        // The caret stays in the message while a placeholder is pressed.
        button->setFocusPolicy(Qt::TabFocus);
        connect(button, &QPushButton::clicked, this, [this, value = placeholder.value] { insertPlaceholder(value); });
        flow->addWidget(button);
    }
    column->addWidget(chips);

    PosDialogFooterConfig config;
    config.cancelLabel = QStringLiteral("İptal");
    config.onCancel = [this] { reject(); };
    config.confirmLabel = QStringLiteral("Kaydet");
    config.onConfirm = [this] { trySave(); };
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);
    footer_ = new PosDialogFooter(config, this);
    auto* footerRow = new QHBoxLayout;
    footerRow->setContentsMargins(22, 0, 22, 0);
    footerRow->addWidget(footer_);
    outer->addLayout(footerRow);
    if (parent) {
        const QSize room = parent->window()->size() - QSize(40, 40);
        resize(std::min(680, room.width()), std::min(content->sizeHint().height() + 100, room.height()));
    }
    name_->setFocus();
}

QPushButton* SmsEditTemplateDialog::placeholderButton(const QString& placeholder) const {
    return findChild<QPushButton*>(QStringLiteral("placeholder_") + placeholder);
}

void SmsEditTemplateDialog::insertPlaceholder(const QString& placeholder) {
    QTextCursor cursor = message_->textCursor();
    const PlaceholderInsertion inserted =
        korvala::insertPlaceholder(message_->toPlainText(), cursor.selectionStart(), cursor.selectionEnd(), placeholder);
    message_->setPlainText(inserted.text);
    cursor = message_->textCursor();
    cursor.setPosition(inserted.caret);
    message_->setTextCursor(cursor);
    message_->setFocus();
}

void SmsEditTemplateDialog::trySave() {
    const SmsTemplateEditErrors errors = validateTemplateEdit(name_->text(), message_->toPlainText());
    nameError_->setText(errors.name.value_or(QString()));
    nameError_->setVisible(errors.name.has_value());
    messageError_->setText(errors.message.value_or(QString()));
    messageError_->setVisible(errors.message.has_value());
    if (errors.any()) return;
    Json entry = savedTemplateEntry(opened_, name_->text(), selectedEvent_, message_->toPlainText());
    if (onSave_) onSave_(std::move(entry));
    accept();
}

}  // namespace korvala
