/*
 * Keeps a single business profile in the `business_profile` table, read and written through the
 * gateway. Saving turns the profile into column values, looks for the row with the lowest id, then
 * inserts or updates inside one transaction. Loading picks its row by the same order, so it reads
 * back the row that saving updates. Optional texts pass through a pair of helpers that keep
 * "absent" apart from empty text.
 */
#include "infrastructure/repositories/sqlite_business_profile_repository.h"

#include "infrastructure/database/db_gateway.h"

namespace korvala {

namespace {

SqliteValue optionalValue(const std::optional<QString>& text) { return text ? SqliteValue(*text) : SqliteValue(); }

std::optional<QString> optionalText(const SqliteRow& row, const char* column) {
    const QString name = QString::fromLatin1(column);
    return row.isNull(name) ? std::nullopt : row.text(name);
}

// The columns that insert and update share. The id and both stamps are left out because the two
// paths treat them differently.
DbValues profileValues(const BusinessProfile& profile) {
    return {
        {QStringLiteral("name"), profile.name},
        {QStringLiteral("owner_name"), profile.ownerName},
        {QStringLiteral("type"), profile.type},
        {QStringLiteral("phone"), profile.phone},
        {QStringLiteral("email"), optionalValue(profile.email)},
        {QStringLiteral("tax_number"), optionalValue(profile.taxNumber)},
        {QStringLiteral("city"), profile.city},
        {QStringLiteral("district"), profile.district},
        {QStringLiteral("currency"), profile.currency},
        {QStringLiteral("tax_included"), std::int64_t{profile.taxIncluded ? 1 : 0}},
        {QStringLiteral("logo_path"), optionalValue(profile.logoPath)},
    };
}

}  // namespace

void SqliteBusinessProfileRepository::saveProfile(const BusinessProfile& profile) {
    // The lookup and the write share one transaction, so the choice between insert and update
    // rests on the state being written to.
    db_.transaction([&] {
        DbValues values = profileValues(profile);
        const DbRows existing = db_.rawQuery(QStringLiteral("SELECT id FROM business_profile ORDER BY id LIMIT 1"));
        if (existing.empty()) {
            values.emplace_back(QStringLiteral("created_at"), profile.createdAt.toLocalIso());
            if (profile.updatedAt) values.emplace_back(QStringLiteral("updated_at"), profile.updatedAt->toLocalIso());
            db_.insert(QStringLiteral("business_profile"), values);
            return;
        }
        // An update stamps the clock's time and ignores the profile's own `updatedAt`;
        // `created_at` is not in the values, so the stored one stays.
        values.emplace_back(QStringLiteral("updated_at"), clock_.now().toLocalIso());
        db_.update(QStringLiteral("business_profile"), values, QStringLiteral("id = ?"),
                   {existing.front().int64Or(QStringLiteral("id"), 0)});
    });
}

std::optional<BusinessProfile> SqliteBusinessProfileRepository::getProfile() {
    const DbRows rows = db_.rawQuery(QStringLiteral("SELECT * FROM business_profile ORDER BY id LIMIT 1"));
    if (rows.empty()) return std::nullopt;
    const SqliteRow& row = rows.front();
    BusinessProfile profile;
    profile.id = row.int64(QStringLiteral("id"));
    profile.name = row.textOr(QStringLiteral("name"));
    profile.ownerName = row.textOr(QStringLiteral("owner_name"));
    profile.type = row.textOr(QStringLiteral("type"));
    profile.phone = row.textOr(QStringLiteral("phone"));
    profile.email = optionalText(row, "email");
    profile.taxNumber = optionalText(row, "tax_number");
    profile.city = row.textOr(QStringLiteral("city"));
    profile.district = row.textOr(QStringLiteral("district"));
    profile.currency = row.textOr(QStringLiteral("currency"), QStringLiteral("₺"));
    // Only a stored 1 reads as true: 0 or 2 gives false, while the fallback of 1 gives true.
    profile.taxIncluded = row.int64Or(QStringLiteral("tax_included"), 1) == 1;
    profile.logoPath = optionalText(row, "logo_path");
    // Text that does not parse becomes a default Timestamp, so a bad stamp does not stop the
    // profile from loading.
    profile.createdAt = Timestamp::parse(row.textOr(QStringLiteral("created_at"))).value_or(Timestamp{});
    if (const auto updated = optionalText(row, "updated_at")) profile.updatedAt = Timestamp::parse(*updated);
    return profile;
}

}  // namespace korvala
