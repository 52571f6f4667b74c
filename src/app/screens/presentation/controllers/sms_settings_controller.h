#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <set>

#include "domain/models/money_cents.h"
#include "domain/models/settings.h"
#include "platform/json.h"

namespace korvala {

struct SmsReminderFieldErrors {
    std::optional<QString> minAmount;
    std::optional<QString> ageDays;
    std::optional<QString> repeatDays;
    bool any() const { return minAmount || ageDays || repeatDays; }
};

// The reminder section's field rules; a miss gives the field's message.
std::optional<QString> minAmountError(const QString& text);
std::optional<QString> reminderDaysError(const QString& text);
// The minimum as the field shows it: decimals with a comma, none for a whole amount.
QString minAmountFieldText(double storedLira);
// The one place the reminder minimum crosses between kuruş and the record's lira.
double reminderMinimumToLira(MoneyCents amount);
// Minutes as the reminder service reads them (0 to 1439), and as "HH:MM".
int effectiveReminderMinute(int storedMinute);
QString formatReminderMinute(int storedMinute);
// "Min. Tutar (₺)", with the shop's currency when it has one.
QString minAmountLabel(const QString& currency);

// The working copy behind the "WhatsApp Bildirimleri" page: the template list, the reminder
// rules, the link status, and the one save. Every edit goes through markDirty, which does
// nothing once the page is closed. Main thread; owned by the page.
class SmsSettingsController final : public QObject {
    Q_OBJECT

public:
    struct Services {
        // The link status answer's body; throws on any failure of the request.
        std::function<QCoro::Task<QByteArray>()> fetchStatus;
        // The settings notifier's save: true when written.
        std::function<QCoro::Task<bool>(Settings)> updateSettings;
        // Unlinks the shop's WhatsApp number; throws on any failure of the request.
        std::function<QCoro::Task<>()> disconnectWhatsApp;
        // The link changed: whatever holds the shop's settings reads them again.
        std::function<void()> linkChanged;
    };

    struct LinkNotice {
        QString text;
        bool isError = false;
    };

    enum class SaveResult { ignored, invalid, windowRefused, saved, failed };
    struct SaveOutcome {
        SaveResult result = SaveResult::ignored;
        // A red notice for the page to show.
        std::optional<QString> notice;
    };

    static inline const QString windowRefusal =
        QStringLiteral("Gönderim başlangıç saati bitiş saatinden önce olmalıdır.");
    static inline const QString saveFailedNotice = QStringLiteral("Ayarlar kaydedilirken bir sorun oluştu.");
    static inline const QString saveErrorPrefix = QStringLiteral("Kaydetme hatası: ");

    SmsSettingsController(Settings opening, Services services, QObject* parent = nullptr);

    const Settings& opening() const { return opening_; }
    const Json& templates() const { return templates_; }
    bool isStoredListUnreadable() const { return isStoredListUnreadable_; }
    const QString& minAmountText() const { return minAmountText_; }
    const QString& ageDaysText() const { return ageDaysText_; }
    const QString& repeatDaysText() const { return repeatDaysText_; }
    bool isReminderEnabled() const { return isReminderEnabled_; }
    int startMinute() const { return startMinute_; }
    int endMinute() const { return endMinute_; }
    bool isLoadingWhatsApp() const { return isLoadingWhatsApp_; }
    bool isWhatsAppConnected() const { return isWhatsAppConnected_; }
    const std::optional<QString>& whatsAppLabel() const { return whatsAppLabel_; }
    bool isDirty() const { return isDirty_; }
    bool isSaving() const { return isSaving_; }
    // The form guard asks before leaving while this holds.
    bool isGuarded() const { return isDirty_ && !isSaving_; }
    const std::optional<std::set<QString>>& rememberedWhatsAppEvents() const { return rememberedEvents_; }
    const std::set<int>& expandedTiles() const { return expandedTiles_; }
    bool isOpen() const { return isOpen_; }

    // The page is gone: later edits and answers change nothing.
    void close() { isOpen_ = false; }
    void markDirty(const std::function<void()>& change = {});

    void setReminderEnabled(bool enabled);
    void setMinAmountText(const QString& text);
    void setAgeDaysText(const QString& text);
    void setRepeatDaysText(const QString& text);
    void pickStartMinute(int minute);
    void pickEndMinute(int minute);

    void setTemplateWhatsAppEnabled(int index, bool enabled);
    // Opens or closes a tile; not an edit.
    void toggleTile(int index);
    void resetTemplate(int index);
    void removeTemplate(int index);
    void replaceTemplate(int index, Json entry);
    void appendTemplate(Json entry);

    SmsReminderFieldErrors reminderFieldErrors() const;
    // The record a save writes, from the current state.
    Settings savedSettings() const;
    bool isScheduleChanged() const;

    QCoro::Task<> loadWhatsAppStatus();

    // The master switch reads the events' flags; usable whenever no status is being fetched.
    bool isWhatsAppMasterOn() const;
    bool canUseMasterSwitch() const { return isOpen_ && !isLoadingWhatsApp_; }
    // "Durumu Yenile" and a link made from the connection card: the card shows its check first.
    void beginStatusReload();
    // Turning it on while unlinked links first: the page opens the linking dialog and, once
    // it closed, calls finishMasterAfterLink.
    bool needsLinkBeforeMaster(bool isOn) const { return isOn && !isWhatsAppConnected_; }
    void applyWhatsAppMasterSwitch(bool isOn);
    // The status read again: still unlinked, nothing changes; linked, the events go on.
    QCoro::Task<> finishMasterAfterLink();
    // After the user confirmed unlinking. The notice to show, none once the page is gone.
    QCoro::Task<std::optional<LinkNotice>> disconnectWhatsAppDirectly();
    QCoro::Task<SaveOutcome> save();

signals:
    void changed();

private:
    void redraw();
    MoneyCents minAmountToSave() const;

    const Settings opening_;
    Services services_;
    Json templates_;
    bool isStoredListUnreadable_ = false;
    QString minAmountText_;
    QString ageDaysText_;
    QString repeatDaysText_;
    QString openingMinAmountText_;
    bool isReminderEnabled_ = false;
    int startMinute_ = 0;
    int endMinute_ = 0;
    bool isLoadingWhatsApp_ = true;
    bool isWhatsAppConnected_ = false;
    std::optional<QString> whatsAppLabel_;
    bool isDirty_ = false;
    bool isSaving_ = false;
    std::optional<std::set<QString>> rememberedEvents_;
    std::set<int> expandedTiles_;
    bool isOpen_ = true;
};

}  // namespace korvala
