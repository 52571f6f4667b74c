#pragma once

#include <QCoro/QCoroTask>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "domain/repositories/customer_entity.h"
#include "platform/timestamp.h"
#include "presentation/pages/data_transfer/contact_file_parser.h"
#include "presentation/widgets/app_notification_host.h"

namespace korvala {

// What the import writes through: the customers known now, one add (refusing duplicates as
// the customer list does), and the one rebuild of the customer lists after the import.
struct ContactImportSink {
    std::function<std::vector<CustomerEntity>()> existingCustomers;
    std::function<QCoro::Task<>(CustomerEntity)> addCustomer;
    std::function<void()> rebuildLists;
    std::function<QString()> newId;
    const Clock* clock = &SystemClock::instance();
};

struct ContactImportOutcome {
    int imported = 0;
    int skipped = 0;
    // The refusal that stopped the import; the contacts added before it stay.
    std::optional<QString> failure;
    AppNotice notice;
    bool closesScreen() const { return !failure; }
};

// The contact import screen's state without its widgets: the loaded file, the search, the
// ticks in the order given, and the import. Main thread.
class ContactImportModel {
public:
    static inline const QColor kGreen{0x11, 0x87, 0x5D};
    static inline const QColor kAmber{0xD9, 0x77, 0x06};
    static inline const QColor kRed{0xDC, 0x26, 0x26};

    const std::vector<ContactRecord>& contacts() const { return contacts_; }
    const std::vector<int>& selected() const { return selected_; }
    // Indices into contacts, in file order.
    const std::vector<int>& visible() const { return visible_; }
    const QString& searchText() const { return search_; }
    bool isLoading() const { return isLoading_; }
    const std::optional<QString>& errorMessage() const { return error_; }
    const std::optional<QString>& fileName() const { return fileName_; }
    bool isImporting() const { return isImporting_; }

    // Empties the list (the picker comes back); the file name and the search stay.
    void loadContacts();
    void beginLoad();
    // The loaded file's contacts replace the list and the ticks; the green notice to show.
    AppNotice finishLoad(LoadedContacts loaded);
    void failLoad(const QString& reason);
    // "Yeniden Dene" and the strip's close: the file forgotten, the list emptied.
    void closeFile();

    void setSearchText(const QString& text);
    bool isSelected(int index) const { return selectedSet_.contains(index); }
    void toggle(int index);
    // All visible ones, or none when all visible ones are ticked already: only the two counts
    // are compared.
    void pressSelectButton();

    QString selectButtonText() const;
    QString counterText() const;
    QString importButtonText() const;
    bool canImport() const { return !selected_.empty() && !isImporting_; }
    // "<file> dosyasından <n> kişi yüklendi."; empty while no file is shown.
    QString stripText() const;

    // The ticked contacts as customers, in tick order, each known phone (or its last ten
    // digits) skipped. A refused add stops the import there.
    QCoro::Task<ContactImportOutcome> importSelected(ContactImportSink sink);

    // The badge letter of a name.
    static QString initialOf(const QString& name);

private:
    void rebuildVisible();

    std::vector<ContactRecord> contacts_;
    // The names in the search fold, computed once per file, so a keystroke folds the query only.
    std::vector<QString> foldedNames_;
    std::vector<int> selected_;
    QSet<int> selectedSet_;
    std::vector<int> visible_;
    QString search_;
    bool isLoading_ = true;
    bool isImporting_ = false;
    std::optional<QString> error_;
    std::optional<QString> fileName_;
};

}  // namespace korvala
