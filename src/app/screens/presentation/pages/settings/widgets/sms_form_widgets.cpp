#include "presentation/pages/settings/widgets/sms_form_widgets.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTimeEdit>
#include <QVBoxLayout>

#include "config/theme/pos_color_palette.h"
#include "presentation/controllers/sms_settings_controller.h"

namespace korvala {

namespace {

QLabel* mutedLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setProperty("posRole", QStringLiteral("secondaryText"));
    label->setWordWrap(true);
    return label;
}

QLabel* smsErrorLine(QWidget* parent, const QString& name) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(PosFixedColors::dangerRed.name()));
    label->hide();
    return label;
}

QTimeEdit* timeField(int storedMinute, const QString& name, QWidget* parent) {
    auto* field = new QTimeEdit(parent);
    field->setObjectName(name);
    // Always 24-hour, whatever the system's locale prefers.
    field->setDisplayFormat(QStringLiteral("HH:mm"));
    field->setMinimumHeight(38);
    const int minute = effectiveReminderMinute(storedMinute);
    field->setTime(QTime(minute / 60, minute % 60));
    return field;
}

void showError(QLabel* label, const std::optional<QString>& error) {
    label->setText(error.value_or(QString()));
    label->setVisible(error.has_value());
}

}  // namespace

QWidget* smsSectionHeading(const QString& symbol, const QString& title, QWidget* parent) {
    auto* heading = new QWidget(parent);
    auto* column = new QVBoxLayout(heading);
    column->setContentsMargins(0, 12, 0, 0);
    column->setSpacing(6);
    auto* label = new QLabel((symbol.isEmpty() ? QString() : symbol + QLatin1Char(' ')) + title, heading);
    QFont font = label->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.15);
    label->setFont(font);
    column->addWidget(label);
    auto* line = new QFrame(heading);
    line->setFrameShape(QFrame::HLine);
    column->addWidget(line);
    return heading;
}

SmsReminderSection::SmsReminderSection(SmsSettingsController& controller, const QString& currency, QWidget* parent)
    : QWidget(parent), controller_(controller) {
    setObjectName(QStringLiteral("smsReminderSection"));
    const PosColorPalette& colors = posColors(parent);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 8);
    column->setSpacing(10);
    column->addWidget(smsSectionHeading(QString(), QStringLiteral("Müşteri Bakiye İletişimi"), this));

    auto* switchRow = new QWidget(this);
    auto* row = new QHBoxLayout(switchRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    auto* bell = new QLabel(QStringLiteral("✆"), switchRow);
    bell->setFixedSize(34, 34);
    bell->setAlignment(Qt::AlignCenter);
    bell->setStyleSheet(QStringLiteral("background: %1; border-radius: 8px;").arg(colors.success.tint.name()));
    row->addWidget(bell);
    switch_ = new QCheckBox(QStringLiteral("Otomatik Bakiye Hatırlatma (WhatsApp)"), switchRow);
    switch_->setObjectName(QStringLiteral("autoReminderSwitch"));
    switch_->setChecked(controller_.isReminderEnabled());
    connect(switch_, &QCheckBox::toggled, this, [this](bool on) { controller_.setReminderEnabled(on); });
    row->addWidget(switch_, 1);
    column->addWidget(switchRow);

    auto* info = new QLabel(QStringLiteral("Otomatik hatırlatma açıkken uygulama, oturumunuz açık olduğu sürece uygun borçları "
                                           "kontrol eder. Teslimat WhatsApp bağlantısına bağlıdır."),
                            this);
    info->setObjectName(QStringLiteral("autoReminderInfo"));
    info->setWordWrap(true);
    info->setStyleSheet(QStringLiteral("background: %1; color: %2; border: 1px solid %3; border-radius: 8px; padding: 10px;")
                            .arg(colors.info.tint.name(), colors.info.text.name(), colors.info.border.name()));
    column->addWidget(info);

    fields_ = new QWidget(this);
    fields_->setObjectName(QStringLiteral("autoReminderFields"));
    auto* grid = new QGridLayout(fields_);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(14);
    grid->setVerticalSpacing(4);
    struct Field {
        QString label;
        QString help;
        QString hint;
        QString text;
        QString name;
        QLineEdit** edit;
        QLabel** error;
    };
    const Field texts[] = {
        {minAmountLabel(currency), QStringLiteral("Bu tutarın üzeri borçlar"), QStringLiteral("100"),
         controller_.minAmountText(), QStringLiteral("autoReminderMinAmount"), &minAmount_, &minError_},
        {QStringLiteral("Vade Süresi (Gün)"), QStringLiteral("İşlemden X gün sonra"), QStringLiteral("15"),
         controller_.ageDaysText(), QStringLiteral("autoReminderAgeDays"), &ageDays_, &ageError_},
        {QStringLiteral("Tekrar Sıklığı (Gün)"), QStringLiteral("X günde bir tekrar et"), QStringLiteral("7"),
         controller_.repeatDaysText(), QStringLiteral("autoReminderRepeatDays"), &repeatDays_, &repeatError_},
    };
    int index = 0;
    for (const Field& field : texts) {
        auto* edit = new QLineEdit(field.text, fields_);
        edit->setObjectName(field.name);
        edit->setPlaceholderText(field.hint);
        edit->setMinimumHeight(38);
        edit->setInputMethodHints(index == 0 ? Qt::ImhFormattedNumbersOnly : Qt::ImhDigitsOnly);
        auto* caption = new QLabel(field.label, fields_);
        caption->setBuddy(edit);
        if (index == 0) minCaption_ = caption;
        grid->addWidget(caption, 0, index);
        grid->addWidget(edit, 1, index);
        grid->addWidget(mutedLabel(field.help, fields_), 2, index);
        QLabel* error = smsErrorLine(fields_, field.name + QStringLiteral("Error"));
        grid->addWidget(error, 3, index);
        grid->setColumnStretch(index, 1);
        *field.edit = edit;
        *field.error = error;
        ++index;
    }
    connect(minAmount_, &QLineEdit::textEdited, this, [this](const QString& text) {
        controller_.setMinAmountText(text);
        if (areErrorsShown_) showErrors();
    });
    connect(ageDays_, &QLineEdit::textEdited, this, [this](const QString& text) {
        controller_.setAgeDaysText(text);
        if (areErrorsShown_) showErrors();
    });
    connect(repeatDays_, &QLineEdit::textEdited, this, [this](const QString& text) {
        controller_.setRepeatDaysText(text);
        if (areErrorsShown_) showErrors();
    });

    auto* times = new QWidget(fields_);
    auto* timeRow = new QGridLayout(times);
    timeRow->setContentsMargins(0, 10, 0, 0);
    timeRow->setHorizontalSpacing(14);
    start_ = timeField(controller_.startMinute(), QStringLiteral("autoReminderStart"), times);
    end_ = timeField(controller_.endMinute(), QStringLiteral("autoReminderEnd"), times);
    auto* startCaption = new QLabel(QStringLiteral("◷ Gönderim Başlangıç Saati"), times);
    startCaption->setBuddy(start_);
    auto* endCaption = new QLabel(QStringLiteral("◷ Gönderim Bitiş Saati"), times);
    endCaption->setBuddy(end_);
    timeRow->addWidget(startCaption, 0, 0);
    timeRow->addWidget(endCaption, 0, 1);
    timeRow->addWidget(start_, 1, 0);
    timeRow->addWidget(end_, 1, 1);
    timeRow->setColumnStretch(0, 1);
    timeRow->setColumnStretch(1, 1);
    // Only a time the user sets is stored; a window outside the day stays as stored until then.
    connect(start_, &QTimeEdit::userTimeChanged, this,
            [this](const QTime& time) { controller_.pickStartMinute(time.hour() * 60 + time.minute()); });
    connect(end_, &QTimeEdit::userTimeChanged, this,
            [this](const QTime& time) { controller_.pickEndMinute(time.hour() * 60 + time.minute()); });
    grid->addWidget(times, 4, 0, 1, 3);
    grid->addWidget(mutedLabel(QStringLiteral("Otomatik hatırlatmalar yalnızca bu saat aralığında gönderilir."), fields_), 5,
                    0, 1, 3);
    column->addWidget(fields_);
    column->addSpacing(8);
    render();
}

void SmsReminderSection::render() {
    {
        const QSignalBlocker quiet(switch_);
        switch_->setChecked(controller_.isReminderEnabled());
    }
    fields_->setVisible(controller_.isReminderEnabled());
    const bool isBusy = controller_.isSaving();
    switch_->setEnabled(!isBusy);
    fields_->setEnabled(!isBusy);
}

void SmsReminderSection::showErrors() {
    areErrorsShown_ = true;
    const SmsReminderFieldErrors errors = controller_.reminderFieldErrors();
    showError(minError_, errors.minAmount);
    showError(ageError_, errors.ageDays);
    showError(repeatError_, errors.repeatDays);
}

}  // namespace korvala
