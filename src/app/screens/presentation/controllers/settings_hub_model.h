#pragma once

#include <QColor>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <optional>
#include <vector>

#include "domain/models/permission.h"

namespace korvala {

struct AuthUser;

// The hub's five sections, in the order of the one-column list.
enum class SettingsSection { businessStaff, invoicesDocuments, devicesNotices, dataBackup, appSupport };
inline constexpr std::array<SettingsSection, 5> allSettingsSections{
    SettingsSection::businessStaff, SettingsSection::invoicesDocuments, SettingsSection::devicesNotices,
    SettingsSection::dataBackup, SettingsSection::appSupport};
// "İŞLETME & PERSONEL" and the others, as the hub writes them.
QString settingsSectionCaption(SettingsSection section);

// What a row of the hub is: most open something through the entry registry; the sound switch
// and the two appearance rows are the hub's own.
enum class SettingsEntryKind { opener, soundSwitch, themeRow, fontScaleRow };

// Who sees an entry besides the search: holders of a permission, the sysadmin role, anyone.
enum class SettingsVisibility { permission, sysadminRole, everyone };

struct SettingsEntry {
    QString key;
    SettingsSection section;
    QString title;
    // Empty for the rows whose subtitle is live (business name, theme, text size).
    QString subtitle;
    SettingsVisibility visibility;
    std::optional<Permission> visiblePermission;
    QStringList keywords;
    // The shop's name is searched too.
    bool isFoundByBusinessName = false;
    // A guarded tap asks the shared guard for this permission, naming the label if refused.
    std::optional<Permission> guardPermission;
    QString guardLabel;
    QColor accent;
    QString symbol;
    SettingsEntryKind kind = SettingsEntryKind::opener;
};

// The 17 entries in hub order. Keys are those the entry registry knows.
const std::vector<SettingsEntry>& settingsHubEntries();
const SettingsEntry* settingsHubEntry(const QString& key);

// The key the account card opens with.
inline const QString accountEntryKey = QStringLiteral("account");

// The search fold: every Turkish letter and case to its plain small letter, trimmed; blanks
// inside stay.
QString foldSettingsQuery(const QString& text);
// True for an empty folded query, else when one folded keyword contains it. `foldedQuery` is
// foldSettingsQuery's result.
bool matchesAny(const QString& foldedQuery, const QStringList& keywords);
// Who sees a permission's entries: the owner and the sysadmin always; anyone else needs the
// code in their own list, or in their role's defaults while their own list is empty.
bool hasPermission(const AuthUser& user, Permission permission);

struct SettingsHubInput {
    const AuthUser* user = nullptr;
    QString businessName;
    // As typed.
    QString query;
    QString themeLabel;
    QString fontScaleLabel;
    // Whether an opener is registered for the key; an opener entry without one is not shown.
    std::function<bool(const QString& key)> hasOpener;
};

struct ShownSettingsEntry {
    const SettingsEntry* entry = nullptr;
    QString subtitle;
};

struct ShownSettingsSection {
    SettingsSection section;
    // A divider stands between each two.
    std::vector<ShownSettingsEntry> entries;
};

struct SettingsHubView {
    bool showsAccountCard = false;
    QString accountSubtitle;
    bool showsLogoutCard = false;
    // Only sections with at least one entry, in hub order.
    std::vector<ShownSettingsSection> sections;
    // Nothing visible under a non-empty query.
    bool isEmptySearch = false;
    QString emptySearchHint;

    const ShownSettingsSection* section(SettingsSection which) const;
    QStringList titles() const;
};

// What the hub shows for the input. Pure; nobody signed in shows nothing.
SettingsHubView evaluateSettingsHub(const SettingsHubInput& input);

// One placed block of the hub body.
enum class SettingsHubBlock { accountCard, section, logoutCard };
struct PlacedSettingsBlock {
    SettingsHubBlock kind;
    SettingsSection section = SettingsSection::businessStaff;
    bool operator==(const PlacedSettingsBlock&) const = default;
};

struct SettingsHubLayout {
    static constexpr int twoColumnWidth = 920;
    static constexpr int wideMaxWidth = 1120;
    static constexpr int narrowMaxWidth = 720;

    bool isTwoColumns = false;
    int maxContentWidth = narrowMaxWidth;
    // Wide only: the account card shares the top row with the search field.
    bool isAccountBesideSearch = false;
    // One column narrow; wide, the columns that hold something (one takes the whole width).
    std::vector<std::vector<PlacedSettingsBlock>> columns;
};

// Where the blocks go at `width`; an empty search places none. Pure.
SettingsHubLayout arrangeSettingsHub(const SettingsHubView& view, int width);

}  // namespace korvala
