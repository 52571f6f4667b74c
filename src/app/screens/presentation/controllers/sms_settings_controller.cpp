/*
 * Holds the working copy of one shop's settings while its page is open and writes it back in a
 * single save. The constructor fills editable fields from the opening record. Setters then change
 * them through markDirty, which also raises the dirty flag and emits changed. Saving checks the
 * fields, builds a full record from the opening one plus the edits, and hands it to the injected
 * update function. Link status, unlinking and saving are coroutines: after each await they test
 * for cancellation first and for a closed page next, and only then write members.
 */
#include "presentation/controllers/sms_settings_controller.h"

#include <QDebug>
#include <QPointer>
#include <algorithm>
#include <chrono>
#include <cmath>

#include "domain/notifications/template_entry_text.h"
#include "domain/utils/turkish_number_parser.h"
#include "platform/errors.h"
#include "platform/guarded_task_runner.h"
#include "presentation/controllers/task_cancellation.h"
#include "presentation/controllers/sms_templates_model.h"

namespace korvala {

namespace {

// Past the client's own 20 s, so its timeout error is the one that ends the request.
constexpr std::chrono::seconds kStatusLimit{25};
// The day fallbacks stand in for text that is no number. With reminders off the fields go
// unchecked, so a save with "abc" as the age writes 15.
constexpr int kFallbackDays = 15;
constexpr int kFallbackRepeat = 7;
// In kuruş: 100 lira, the same amount minAmountFieldText shows for a stored value it cannot
// convert.
const MoneyCents kFallbackMinimum{10000};

// Empty text, "7.5" or a number too large for int gives nothing. Zero and negatives do parse, so a
// caller that needs a lower bound checks it itself.
std::optional<int> wholeDays(const QString& text) {
    bool isNumber = false;
    const int value = text.trimmed().toInt(&isNumber);
    return isNumber ? std::optional<int>(value) : std::nullopt;
}

// Rethrows the stored exception to sort it by type. AppError is tried first so that its
// user-facing message wins over the plain what() text.
QString settingsErrorText(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const AppError& error) {
        return error.userMessage();
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
        return QStringLiteral("Bilinmeyen hata");
    }
}

}  // namespace

// Zero is accepted; only text that does not parse and negative amounts are refused.
std::optional<QString> minAmountError(const QString& text) {
    const std::optional<MoneyCents> amount = parseTurkishMoney(text.trimmed());
    if (!amount || amount->isNegative()) return QStringLiteral("Geçerli tutar");
    return std::nullopt;
}

std::optional<QString> reminderDaysError(const QString& text) {
    const std::optional<int> days = wholeDays(text);
    if (!days || *days < 1) return QStringLiteral("En az 1 gün");
    return std::nullopt;
}

QString minAmountFieldText(double storedLira) {
    // NaN, infinity and huge values have no usable kuruş count in 64 bits, so they never reach the
    // conversion.
    if (!std::isfinite(storedLira) || std::abs(storedLira) > 1e15) return QStringLiteral("100");
    const std::int64_t cents = MoneyCents::fromLira(storedLira).value();
    const std::int64_t whole = std::llabs(cents) / 100;
    const std::int64_t kurus = std::llabs(cents) % 100;
    QString text = (cents < 0 ? QStringLiteral("-") : QString()) + QString::number(whole);
    if (kurus != 0) text += QLatin1Char(',') + QStringLiteral("%1").arg(kurus, 2, 10, QLatin1Char('0'));
    return text;
}

double reminderMinimumToLira(MoneyCents amount) { return amount.toLira(); }

int effectiveReminderMinute(int storedMinute) { return std::clamp(storedMinute, 0, 1439); }

// 545 splits into 9 and 5 and gives "09:05"; an out-of-range 1500 is first held to 1439 and gives
// "23:59".
QString formatReminderMinute(int storedMinute) {
    const int minute = effectiveReminderMinute(storedMinute);
    return QStringLiteral("%1:%2").arg(minute / 60, 2, 10, QLatin1Char('0')).arg(minute % 60, 2, 10, QLatin1Char('0'));
}

QString minAmountLabel(const QString& currency) {
    const QString symbol = currency.trimmed().isEmpty() ? QStringLiteral("₺") : currency.trimmed();
    return QStringLiteral("Min. Tutar (") + symbol + QLatin1Char(')');
}

// The stored minutes are taken over unclamped, so a save without a new pick writes them back as
// they were.
SmsSettingsController::SmsSettingsController(Settings opening, Services services, QObject* parent)
    : QObject(parent), opening_(std::move(opening)), services_(std::move(services)) {
    const SmsTemplateLoad load = loadSmsTemplates(opening_.smsTemplate);
    templates_ = load.list;
    isStoredListUnreadable_ = load.isStoredListUnreadable;
    minAmountText_ = minAmountFieldText(opening_.smsAutoDebtReminderMinAmount);
    // Kept to tell an untouched field from an edited one. The comparison is on text, so typing the
    // same text again counts as untouched.
    openingMinAmountText_ = minAmountText_;
    ageDaysText_ = QString::number(opening_.smsAutoDebtReminderDays);
    repeatDaysText_ = QString::number(opening_.autoDebtReminderRepeatDays);
    isReminderEnabled_ = opening_.smsAutoDebtReminderEnabled;
    startMinute_ = opening_.autoDebtReminderStartMinute;
    endMinute_ = opening_.autoDebtReminderEndMinute;
}

void SmsSettingsController::redraw() {
    if (isOpen_) emit changed();
}

// The change runs before this returns, which is why callers may capture their own parameters by
// reference. An edit that sets the value already there still marks the page dirty.
void SmsSettingsController::markDirty(const std::function<void()>& change) {
    if (!isOpen_) return;
    if (change) change();
    isDirty_ = true;
    redraw();
}

void SmsSettingsController::setReminderEnabled(bool enabled) {
    markDirty([this, enabled] { isReminderEnabled_ = enabled; });
}

void SmsSettingsController::setMinAmountText(const QString& text) {
    markDirty([this, text] { minAmountText_ = text; });
}

void SmsSettingsController::setAgeDaysText(const QString& text) {
    markDirty([this, text] { ageDaysText_ = text; });
}

void SmsSettingsController::setRepeatDaysText(const QString& text) {
    markDirty([this, text] { repeatDaysText_ = text; });
}

void SmsSettingsController::pickStartMinute(int minute) {
    markDirty([this, minute] { startMinute_ = effectiveReminderMinute(minute); });
}

void SmsSettingsController::pickEndMinute(int minute) {
    markDirty([this, minute] { endMinute_ = effectiveReminderMinute(minute); });
}

void SmsSettingsController::setTemplateWhatsAppEnabled(int index, bool enabled) {
    if (index < 0 || index >= static_cast<int>(templates_.size())) return;
    markDirty([this, index, enabled] {
        Json& entry = templates_[static_cast<std::size_t>(index)];
        entry["whatsapp_enabled"] = enabled;
        if (!enabled) return;
        // An event switched on by hand joins the set the master switch restores from. The
        // canonical id is stored, so an entry with id "sale" is remembered as "sale_created".
        // Switching an event off leaves the set alone.
        if (!rememberedEvents_) rememberedEvents_.emplace();
        rememberedEvents_->insert(canonicalEventId(templateMemberText(entry, "id").value_or(QString())));
    });
}

void SmsSettingsController::toggleTile(int index) {
    if (!isOpen_ || index < 0 || index >= static_cast<int>(templates_.size())) return;
    // erase returns 0 when the tile was not open, and only then is it inserted.
    if (!expandedTiles_.erase(index)) expandedTiles_.insert(index);
    redraw();
}

void SmsSettingsController::resetTemplate(int index) {
    if (index < 0 || index >= static_cast<int>(templates_.size())) return;
    const SmsTemplateTile tile = smsTemplateTile(templates_[static_cast<std::size_t>(index)], isWhatsAppConnected_);
    // offersReset implies a default text, so the dereference in the capture below has a value.
    if (!tile.offersReset) return;
    markDirty([this, index, text = *tile.defaultText] {
        Json& entry = templates_[static_cast<std::size_t>(index)];
        entry["whatsapp_custom"] = false;
        entry["whatsapp_template"] = toStd(text);
    });
}

void SmsSettingsController::removeTemplate(int index) {
    if (index < 0 || index >= static_cast<int>(templates_.size())) return;
    if (!smsTemplateTile(templates_[static_cast<std::size_t>(index)], isWhatsAppConnected_).offersDelete) return;
    markDirty([this, index] {
        templates_.erase(templates_.begin() + index);
        // Tiles after it move up one place, and keep whether they were open.
        std::set<int> shifted;
        // Removing tile 2 while 1, 2 and 4 are open leaves 1 and 3; the removed index matches
        // neither test and drops out.
        for (int open : expandedTiles_) {
            if (open < index) shifted.insert(open);
            if (open > index) shifted.insert(open - 1);
        }
        expandedTiles_ = std::move(shifted);
    });
}

void SmsSettingsController::replaceTemplate(int index, Json entry) {
    if (index < 0 || index >= static_cast<int>(templates_.size()) || !entry.is_object()) return;
    // The entry is moved only when the page is open, since markDirty otherwise skips the change.
    markDirty([this, index, &entry] { templates_[static_cast<std::size_t>(index)] = std::move(entry); });
}

void SmsSettingsController::appendTemplate(Json entry) {
    if (!entry.is_object()) return;
    // Goes at the end, so the indices held in expandedTiles_ still point at the same tiles.
    markDirty([this, &entry] { templates_.push_back(std::move(entry)); });
}

SmsReminderFieldErrors SmsSettingsController::reminderFieldErrors() const {
    SmsReminderFieldErrors errors;
    // Hidden fields are not checked: they only come back when reminders are on.
    if (!isReminderEnabled_) return errors;
    errors.minAmount = minAmountError(minAmountText_);
    errors.ageDays = reminderDaysError(ageDaysText_);
    errors.repeatDays = reminderDaysError(repeatDaysText_);
    return errors;
}

MoneyCents SmsSettingsController::minAmountToSave() const {
    return parseTurkishMoney(minAmountText_.trimmed()).value_or(kFallbackMinimum);
}

// Starts from the opening record so that settings this page does not edit pass through unchanged.
// SMS sending is written as off and the channel as WhatsApp, whatever was stored.
Settings SmsSettingsController::savedSettings() const {
    Settings saved = opening_;
    saved.smsTemplate = dumpJson(templates_);
    saved.smsEnabled = false;
    saved.smsAutoDebtReminderEnabled = isReminderEnabled_;
    // An untouched field keeps the stored value exactly, whatever it held below a kuruş.
    saved.smsAutoDebtReminderMinAmount = minAmountText_ == openingMinAmountText_
                                             ? opening_.smsAutoDebtReminderMinAmount
                                             : reminderMinimumToLira(minAmountToSave());
    saved.smsAutoDebtReminderDays = wholeDays(ageDaysText_).value_or(kFallbackDays);
    saved.autoDebtReminderRepeatDays = wholeDays(repeatDaysText_).value_or(kFallbackRepeat);
    saved.autoDebtReminderChannel = QStringLiteral("whatsapp");
    saved.autoDebtReminderStartMinute = startMinute_;
    saved.autoDebtReminderEndMinute = endMinute_;
    // A changed schedule forgets the last run; with the same schedule it is carried over.
    if (isScheduleChanged()) saved.autoDebtReminderLastRun.reset();
    return saved;
}

// Turning reminders on counts as a change by itself, turning them off does not. The other values
// are compared in the form savedSettings writes them, so both must use the same fallbacks.
bool SmsSettingsController::isScheduleChanged() const {
    if (isReminderEnabled_ && !opening_.smsAutoDebtReminderEnabled) return true;
    // A stored 100.004 shows as "100". Parsing that text again would give 100 and report a change
    // nobody made, so an untouched field is compared by its stored value.
    const double amount = minAmountText_ == openingMinAmountText_ ? opening_.smsAutoDebtReminderMinAmount
                                                                   : reminderMinimumToLira(minAmountToSave());
    return amount != opening_.smsAutoDebtReminderMinAmount ||
           wholeDays(ageDaysText_).value_or(kFallbackDays) != opening_.smsAutoDebtReminderDays ||
           wholeDays(repeatDaysText_).value_or(kFallbackRepeat) != opening_.autoDebtReminderRepeatDays ||
           startMinute_ != opening_.autoDebtReminderStartMinute || endMinute_ != opening_.autoDebtReminderEndMinute;
}

// A failed request or an answer that is not JSON leaves the last known link state and label in
// place and is only logged.
QCoro::Task<> SmsSettingsController::loadWhatsAppStatus() {
    std::exception_ptr failure;
    QByteArray body;
    try {
        body = co_await GuardedTaskRunner::guarded(this, services_.fetchStatus(), kStatusLimit);
    } catch (...) {
        failure = std::current_exception();
    }
    // A cancelled await means this object is gone: touch nothing.
    if (failure && isTaskCancellation(failure)) co_return;
    if (!isOpen_) co_return;
    std::optional<Json> answer;
    if (!failure) {
        answer = tryParseJson(body);
        if (!answer) qDebug().noquote() << "[SmsSettings] status answer is not JSON";
    } else {
        qDebug().noquote() << "[SmsSettings] status not loaded:" << settingsErrorText(failure);
    }
    if (answer) {
        // Valid JSON that is not an object is read as an empty one: not connected, with no label.
        const Json status = answer->is_object() ? *answer : Json::object();
        isWhatsAppConnected_ = templateMemberText(status, "status") == QLatin1String("open");
        whatsAppLabel_ = templateMemberText(status, "phone");
        if (!whatsAppLabel_) whatsAppLabel_ = templateMemberText(status, "name");
    }
    // Cleared after failures too, or canUseMasterSwitch would stay false.
    isLoadingWhatsApp_ = false;
    redraw();
}

// The qualifier selects the free function; the bare name would find this member instead.
bool SmsSettingsController::isWhatsAppMasterOn() const { return korvala::isWhatsAppMasterOn(templates_, isWhatsAppConnected_); }

void SmsSettingsController::beginStatusReload() {
    if (!isOpen_) return;
    isLoadingWhatsApp_ = true;
    redraw();
}

void SmsSettingsController::applyWhatsAppMasterSwitch(bool isOn) {
    if (!canUseMasterSwitch() || needsLinkBeforeMaster(isOn)) return;
    // rememberedEvents_ goes in by reference: switching off fills it and switching on reads it.
    markDirty([this, isOn] { applyWhatsAppMaster(templates_, isOn, rememberedEvents_); });
}

QCoro::Task<> SmsSettingsController::finishMasterAfterLink() {
    if (!isOpen_) co_return;
    try {
        // loadWhatsAppStatus handles request failures itself, so an exception here ends the
        // coroutine without touching any member.
        co_await GuardedTaskRunner::guarded(this, loadWhatsAppStatus());
    } catch (...) {
        co_return;
    }
    if (!isOpen_ || !isWhatsAppConnected_) co_return;
    markDirty([this] { applyWhatsAppMaster(templates_, true, rememberedEvents_); });
}

QCoro::Task<std::optional<SmsSettingsController::LinkNotice>> SmsSettingsController::disconnectWhatsAppDirectly() {
    if (!isOpen_ || !services_.disconnectWhatsApp) co_return std::nullopt;
    isLoadingWhatsApp_ = true;
    redraw();
    std::exception_ptr failure;
    try {
        co_await GuardedTaskRunner::guarded(this, services_.disconnectWhatsApp(), kStatusLimit);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && isTaskCancellation(failure)) co_return std::nullopt;
    // Told before the open check: the number is unlinked even if the page closed meanwhile, and
    // the other holders of the settings need to know.
    if (!failure && services_.linkChanged) services_.linkChanged();
    if (!isOpen_) co_return std::nullopt;
    isLoadingWhatsApp_ = false;
    LinkNotice notice;
    if (failure) {
        notice.text = QStringLiteral("Bağlantı kesilemedi: ") + settingsErrorText(failure);
        notice.isError = true;
    } else {
        // The templates keep their own flags; the master switch reads as off because it also
        // requires the link.
        isWhatsAppConnected_ = false;
        whatsAppLabel_.reset();
        notice.text = QStringLiteral("WhatsApp bağlantısı kesildi.");
    }
    redraw();
    co_return notice;
}

// A call while another save runs, or after the page closed, returns the default outcome, ignored,
// with no notice.
QCoro::Task<SmsSettingsController::SaveOutcome> SmsSettingsController::save() {
    SaveOutcome outcome;
    if (isSaving_ || !isOpen_) co_return outcome;
    if (reminderFieldErrors().any()) {
        outcome.result = SaveResult::invalid;
        co_return outcome;
    }
    // Start must be strictly earlier, so 09:00 to 09:00 is refused, and so is 22:00 to 02:00
    // across midnight. Both sides are clamped because stored minutes may be out of range.
    if (isReminderEnabled_ && effectiveReminderMinute(startMinute_) >= effectiveReminderMinute(endMinute_)) {
        outcome.result = SaveResult::windowRefused;
        outcome.notice = windowRefusal;
        co_return outcome;
    }
    // Set before the await, so a second call made while this one is suspended is turned away at
    // the top.
    isSaving_ = true;
    redraw();
    bool isStored = false;
    std::exception_ptr failure;
    try {
        // Built inside the try, so an exception while making the record also ends as a failed save
        // with a notice.
        Settings saved = savedSettings();
        isStored = co_await GuardedTaskRunner::guarded(this, services_.updateSettings(std::move(saved)));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && isTaskCancellation(failure)) co_return outcome;
    if (!isOpen_) co_return outcome;
    isSaving_ = false;
    if (failure) {
        outcome.result = SaveResult::failed;
        outcome.notice = saveErrorPrefix + settingsErrorText(failure);
    } else if (!isStored) {
        // The edits stay on the page, so the shop can try again.
        outcome.result = SaveResult::failed;
        outcome.notice = saveFailedNotice;
    } else {
        isDirty_ = false;
        outcome.result = SaveResult::saved;
    }
    redraw();
    co_return outcome;
}

}  // namespace korvala
