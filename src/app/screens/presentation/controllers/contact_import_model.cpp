/*
 * Holds the contacts read from a file, filters and selects among them, and imports the selection
 * as customers. visible_, selected_ and selectedSet_ hold indexes into contacts_, and foldedNames_
 * runs parallel to it, so replacing the contacts means resetting all of them together. A load goes
 * from beginLoad to finishLoad or failLoad. The import works on its own copies and ends with a
 * notice describing the result.
 */
#include "presentation/controllers/contact_import_model.h"

#include "config/turkish_normalization.h"
#include "platform/uuid.h"
#include "presentation/controllers/controller_errors.h"

namespace korvala {

// Reads no file: it empties the list and everything indexed by it. The search text stays, and the
// file name is left to closeFile.
void ContactImportModel::loadContacts() {
    isLoading_ = true;
    contacts_.clear();
    foldedNames_.clear();
    selected_.clear();
    selectedSet_.clear();
    rebuildVisible();
    isLoading_ = false;
}

void ContactImportModel::beginLoad() {
    // The old contacts stay in place during the load, and failLoad does not touch them either, so
    // a failed load keeps the former list and selection.
    isLoading_ = true;
    error_.reset();
}

AppNotice ContactImportModel::finishLoad(LoadedContacts loaded) {
    contacts_ = std::move(loaded.records);
    foldedNames_.clear();
    foldedNames_.reserve(contacts_.size());
    // Names are folded once per load, so a search folds the query and not every name again.
    for (const ContactRecord& contact : contacts_) foldedNames_.push_back(TurkishNormalization::normalizeTurkish(contact.name));
    // The old indexes would point at other people in the new file.
    selected_.clear();
    selectedSet_.clear();
    fileName_ = loaded.fileName;
    isLoading_ = false;
    // Must follow the folding, because the filter reads foldedNames_ by contact index. A search
    // text already typed applies to the new file at once.
    rebuildVisible();
    AppNotice notice;
    notice.text = QStringLiteral("%1 kişi dosyadan yüklendi.").arg(contacts_.size());
    notice.backgroundColor = kGreen;
    return notice;
}

void ContactImportModel::failLoad(const QString& reason) {
    isLoading_ = false;
    error_ = QStringLiteral("Dosya yüklenirken hata oluştu: ") + reason;
}

void ContactImportModel::closeFile() {
    fileName_.reset();
    error_.reset();
    loadContacts();
}

void ContactImportModel::setSearchText(const QString& text) {
    const QString trimmed = text.trimmed();
    // Compared after trimming, so adding a space behind the word does not rebuild the list.
    if (trimmed == search_) return;
    search_ = trimmed;
    rebuildVisible();
}

void ContactImportModel::rebuildVisible() {
    visible_.clear();
    const QString query = TurkishNormalization::normalizeTurkish(search_);
    const int count = static_cast<int>(contacts_.size());
    visible_.reserve(count);
    for (int i = 0; i < count; ++i) {
        // Names are matched in folded form, phones against the search text as typed, so spaces or
        // dashes in it must occur in the stored phone too.
        if (search_.isEmpty() || foldedNames_[i].contains(query) || contacts_[i].phone.contains(search_)) visible_.push_back(i);
    }
}

// The index is a position in contacts_, not a row of the filtered list. selected_ keeps the order
// of picking, which becomes the import order, while the set answers membership quickly.
void ContactImportModel::toggle(int index) {
    if (index < 0 || index >= static_cast<int>(contacts_.size())) return;
    if (selectedSet_.remove(index)) {
        // The set and the vector hold the same indexes, so the find succeeds; erasing at end()
        // would be undefined.
        selected_.erase(std::find(selected_.begin(), selected_.end(), index));
    } else {
        selectedSet_.insert(index);
        selected_.push_back(index);
    }
}

void ContactImportModel::pressSelectButton() {
    if (selected_.size() == visible_.size()) {
        selected_.clear();
        selectedSet_.clear();
        return;
    }
    // Replaces the selection instead of adding to it, so picks hidden by the current search are
    // dropped.
    selected_ = visible_;
    selectedSet_ = QSet<int>(visible_.begin(), visible_.end());
}

QString ContactImportModel::selectButtonText() const {
    // With nothing visible and nothing selected the counts are equal too; the extra test keeps the
    // text at "Tümünü Seç".
    return !visible_.empty() && selected_.size() == visible_.size() ? QStringLiteral("Seçilenleri Temizle")
                                                                   : QStringLiteral("Tümünü Seç");
}

QString ContactImportModel::counterText() const {
    return QStringLiteral("%1 / %2 Seçildi").arg(selected_.size()).arg(visible_.size());
}

QString ContactImportModel::importButtonText() const {
    if (selected_.empty()) return QStringLiteral("Lütfen Kişi Seçin");
    return QStringLiteral("Seçilenleri İçe Aktar (%1)").arg(selected_.size());
}

QString ContactImportModel::stripText() const {
    if (!fileName_ || isLoading_) return {};
    return QStringLiteral("%1 dosyasından %2 kişi yüklendi.").arg(*fileName_).arg(contacts_.size());
}

QString ContactImportModel::initialOf(const QString& name) {
    const QString trimmed = name.trimmed();
    // front() below needs at least one character, so a blank name gives an empty badge.
    if (trimmed.isEmpty()) return {};
    // A letter outside the basic plane is two code units; both belong to the badge.
    const qsizetype length = trimmed.front().isHighSurrogate() && trimmed.size() > 1 ? 2 : 1;
    return TurkishNormalization::toTurkishUpperCase(trimmed.left(length));
}

QCoro::Task<ContactImportOutcome> ContactImportModel::importSelected(ContactImportSink sink) {
    ContactImportOutcome outcome;
    // A second call during a running import, or one without a selection, returns an untouched
    // outcome with no notice text.
    if (isImporting_ || selected_.empty()) co_return outcome;
    isImporting_ = true;
    // Copied before the first co_await, since the selection and the contacts can change while the
    // import is suspended.
    const std::vector<int> order = selected_;
    const std::vector<ContactRecord> contacts = contacts_;
    QSet<QString> keys;
    QSet<QString> phones;
    try {
        for (const CustomerEntity& customer : sink.existingCustomers()) {
            const QString key = ContactFileParser::normPhone(customer.phone);
            if (!key.isEmpty()) keys.insert(key);
            // The raw text is kept beside the normalized key, so a phone that normalizes to
            // nothing can still be matched by its exact text.
            phones.insert(customer.phone);
        }
        for (const int index : order) {
            const ContactRecord& contact = contacts[static_cast<std::size_t>(index)];
            const QString key = ContactFileParser::normPhone(contact.phone);
            if ((!key.isEmpty() && keys.contains(key)) || phones.contains(contact.phone)) {
                ++outcome.skipped;
                continue;
            }
            CustomerEntity customer;
            customer.id = sink.newId ? sink.newId() : uuidV4();
            customer.name = contact.name;
            customer.email = contact.email;
            customer.phone = contact.phone;
            customer.balance = 0;
            customer.createdAt = sink.clock->now();
            QCoro::Task<> adding = sink.addCustomer(std::move(customer));
            co_await std::move(adding);
            // Noted after the add has succeeded, so a second contact with the same number in this
            // selection is skipped as well.
            if (!key.isEmpty()) keys.insert(key);
            phones.insert(contact.phone);
            ++outcome.imported;
        }
    } catch (const std::exception& error) {
        // The loop stops at the first failure; customers added before it stay and are counted in
        // the notice.
        outcome.failure = userMessageOf(error);
    }
    isImporting_ = false;
    // One rebuild for the whole batch, also after a partial failure, because some customers were
    // added.
    if (outcome.imported > 0 && sink.rebuildLists) sink.rebuildLists();
    if (outcome.failure) {
        outcome.notice.text = QStringLiteral("%1 kişi eklendi, ardından içe aktarma durdu: %2")
                                  .arg(outcome.imported)
                                  .arg(*outcome.failure);
        outcome.notice.backgroundColor = kRed;
    } else if (outcome.imported == 0) {
        // With a non-empty selection and no failure, zero imported means every contact was
        // skipped.
        outcome.notice.text = QStringLiteral("Seçilen kişilerin tamamı zaten sistemde kayıtlı.");
        outcome.notice.backgroundColor = kAmber;
    } else {
        outcome.notice.text = QStringLiteral("%1 kişi rehberden başarıyla içe aktarıldı.").arg(outcome.imported);
        // For 10 selected with 3 known, the text reports 7 imported and adds the 3 skipped in
        // brackets.
        if (outcome.skipped > 0)
            outcome.notice.text += QStringLiteral(" (%1 kişi zaten kayıtlı olduğu için atlandı.)").arg(outcome.skipped);
        outcome.notice.backgroundColor = kGreen;
    }
    co_return outcome;
}

}  // namespace korvala
