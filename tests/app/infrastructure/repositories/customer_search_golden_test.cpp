/*
 * Builds one fixed set of customers, debts, escrow rows and balances, runs many searches against
 * the real customer repository and adds each answer as a line of text to one string. That string
 * is compared in full with a stored text file, so a changed match, order or page edge shows up as
 * a changed line. The paged list and the unpaged search with its balance summary have their own
 * line writers, which print customers in one shared form. The order of steps is part of the
 * result: the seed comes first, the plain queries next and the two renames last, because the
 * searches after them expect the new names.
 */
#include <gtest/gtest.h>

#include <QFile>

#include "infrastructure/repositories/sqlite_customer_repository.h"
#include "repository_fixture.h"
#include "support/test_paths.h"

namespace korvala {
namespace {

// The customer lists' searches, filters, orders and pages over Turkish letters (both I's),
// phone digits and ties, written down once: how they are computed may change, what the
// counter shows may not. KORVALA_WRITE_GOLDEN=1 rewrites the file.
class CustomerSearchGoldenTest : public testing::RepositoryTest {
protected:
    // The base goes first, because gateway() dereferences a pointer that it fills. The clock
    // stands at a fixed time, so nothing the repository takes from it can differ between two runs.
    void SetUp() override {
        RepositoryTest::SetUp();
        clock_.set(Timestamp::fromLocal(2025, 3, 1, 9));
        repository_ = std::make_unique<SqliteCustomerRepository>(gateway(), clock_);
    }

    // Goes through the repository's own create(), in contrast to addRaw(). An empty tax argument
    // leaves taxNumber at its default instead of assigning an empty string.
    void add(const char* id, const char* name, const char* phone = "", const char* email = "", const char* tax = "") {
        CustomerEntity customer;
        customer.id = QString::fromUtf8(id);
        customer.name = QString::fromUtf8(name);
        customer.phone = QString::fromUtf8(phone);
        customer.email = QString::fromUtf8(email);
        if (*tax) customer.taxNumber = QString::fromUtf8(tax);
        customer.createdAt = Timestamp::fromLocal(2020, 1, 1);
        repository_->create(customer);
    }

    // Rows no repository wrote: a pull, another program, or an older version of this one.
    void addRaw(const char* id, const char* name, const char* phone, const char* email) {
        // Six columns are given here. Whatever else a customer row holds comes from the table's
        // defaults or triggers and not from the repository's code.
        db().execute(QStringLiteral("INSERT INTO customers (id, name, phone, email, created_at, updated_at) "
                                    "VALUES (?, ?, ?, ?, '2025-01-01T00:00:00.000', '2025-01-01T00:00:00.000')"),
                     {QString::fromUtf8(id), QString::fromUtf8(name), QString::fromUtf8(phone), QString::fromUtf8(email)});
    }

    // A sale on which nothing was paid: the amount is bound twice, as the total and as the debt,
    // with 0 paid between them.
    void debt(const char* id, const char* customer, double amount, const char* at) {
        db().execute(QStringLiteral("INSERT INTO financial_transactions (id, type, customer_id, amount, paid_amount, "
                                    "debt_amount, created_at) VALUES (?, 'sale', ?, ?, 0, ?, ?)"),
                     {QString::fromUtf8(id), QString::fromUtf8(customer), amount, amount, QString::fromUtf8(at)});
    }

    // The rows come in near pairs that a wrong comparison would confuse. c05 and c06 differ by the
    // case of their I's and by one leading zero in the phone, while c07 and c08 share a name and
    // so tie in name order.
    void seed() {
        add("c01", "Şahin Yılmaz", "0532 111 22 33", "sahin@ornek.com");
        add("c02", "Hasan Şahinoğlu", "+90 (533) 444-55-66");
        add("c03", "IŞIK Tekstil", "", "isik@tekstil.com", "1234567890");
        add("c04", "ışık ışıl");
        add("c05", "İnci Kaya", "05321234567");
        add("c06", "inci kaya", "5321234567");
        add("c07", "Ali Veli", "", "ali.veli@ÇARŞI.com");
        add("c08", "Ali Veli", "0212 000 00 00");
        add("c09", "Ayşe Kara", "", "kara@x.com");
        add("c10", "Çağla Öztürk", "", "", "9876543210");
        add("c11", "Ümit Güneş", "0 532 999 88 77");
        add("c12", "ÂDEM HÂKİM");
        // Holds both LIKE wildcards and one backslash. The searches for "%", "_", "\\", "%50" and
        // "50_k" aim at this name, and a wildcard taken as such would bring in other customers.
        add("c13", "Yüzde %50_Kaşar \\ Evi", "", "yuzde@kasar.com");
        add("c14", "Silinen Kaya", "05320000000");
        add("c15", "Kaan", "", "ali@kaan.com");
        add("c16", "kâğıtçı", "", "", "KA-123");
        add("c17", "Zerrin Ak", "", "kaya@zerrin.com");
        // c14 holds "Silinen", "Kaya" and a phone with 0532, so several searches below would list
        // it if a removed customer still counted.
        repository_->remove(QStringLiteral("c14"));
        addRaw("r01", "ŞEKER KAYA", "05329998877", "");
        addRaw("r02", "kaan ışık", "", "KAAN@ORNEK.COM");
        addRaw("r03", "Zeynep İşçi", "0532-999-8877", "zeynep@ornek.com");
        debt("t1", "c01", 100, "2025-01-05T10:00:00.000");
        debt("t2", "c09", 50, "2024-12-01T10:00:00.000");
        debt("t3", "c05", 70, "2025-02-01T10:00:00.000");
        debt("t4", "c05", 30, "2025-02-10T10:00:00.000");
        debt("t5", "r01", 20, "2025-01-20T10:00:00.000");
        // Two active escrows and a cancelled one. The cancelled row has the largest remainder, so
        // counting it would print c07 with ~99 and change the escrow order.
        db().execute(QStringLiteral("INSERT INTO customer_hazelnut_escrow (id, customer_id, warehouse_id, gross_kg, "
                                    "net_kg, remaining_kg, status, created_at, updated_at) VALUES "
                                    "('e1', 'c10', 'w1', 100, 90, 40.5, 'active', 't', 't'), "
                                    "('e2', 'c03', 'w1', 100, 90, 12, 'active', 't', 't'), "
                                    "('e3', 'c07', 'w1', 100, 90, 99, 'cancelled', 't', 't')"));
        // Set after the debts, so these figures stand whatever the inserts did to the column. c01,
        // c05 and c06 tie at -100, while -0.005 and 0.01 lie on either side of the tolerance
        // within which a balance counts as settled.
        const std::pair<const char*, double> balances[] = {
            {"c01", -100}, {"c09", -50}, {"c05", -100}, {"r01", -20}, {"c02", 35.5}, {"c07", -0.005},
            {"c08", 0.01}, {"c11", -12.25}, {"c15", 5}, {"c06", -100},
        };
        for (const auto& [id, balance] : balances) {
            db().execute(QStringLiteral("UPDATE customers SET balance = ? WHERE id = ?"), {balance, QString::fromUtf8(id)});
        }
    }

    // Prints a customer as its id, then "<" and the oldest debt day, ">" and the latest one, and
    // "~" and the escrow kilos, each left out when unset or zero. Open debts of 1 and 10 February
    // give c05<2025-02-01>2025-02-10, and 40.5 kg in escrow gives c10~40.5. The order of the
    // customers is kept, since it is part of what is checked.
    static QString shown(const std::vector<CustomerEntity>& customers) {
        QStringList rows;
        for (const CustomerEntity& customer : customers) {
            QString row = customer.id;
            if (customer.oldestDebtDate) row += QStringLiteral("<") + customer.oldestDebtDate->toLocalIso().left(10);
            if (customer.latestDebtDate) row += QStringLiteral(">") + customer.latestDebtDate->toLocalIso().left(10);
            if (customer.escrowRemainingKg != 0) row += QStringLiteral("~%1").arg(customer.escrowRemainingKg);
            rows << row;
        }
        return rows.join(QLatin1Char(','));
    }

    // One query makes one line: its own settings first, then the rows found, so a difference in
    // the golden file names the query it belongs to. Filter and sort are printed as numbers, which
    // means that reordering either enum changes the file though no answer changed.
    QString page(const QString& search, CustomerBalanceFilter filter, CustomerSortOption sort, int limit, int offset) {
        CustomerListQuery query;
        query.searchQuery = search;
        query.balanceFilter = filter;
        query.sortOption = sort;
        query.limit = limit;
        query.offset = offset;
        // Joined, not formatted: the searched text may hold a "%1".
        return QStringList{QStringLiteral("search=") + search,
                           QStringLiteral("filter=%1").arg(static_cast<int>(filter)),
                           QStringLiteral("sort=%1").arg(static_cast<int>(sort)),
                           QStringLiteral("limit=%1 offset=%2:").arg(limit).arg(offset),
                           shown(repository_->findFiltered(query))}
                   .join(QLatin1Char(' ')) +
               QLatin1Char('\n');
    }

    // The arg() calls belong to the last literal alone. The searched text and the rows are joined
    // by plus signs, so a "%" in them is not taken for a place mark.
    QString whole(const QString& search) {
        const CustomerBalanceSummary summary = repository_->getBalanceSummary(search);
        return QStringLiteral("search()=") + search + QStringLiteral(": ") + shown(repository_->search(search)) +
               QStringLiteral(" summary: debt=%1 credit=%2 debtors=%3 credits=%4 clear=%5\n")
                   .arg(summary.totalDebt)
                   .arg(summary.totalCredit)
                   .arg(summary.debtorCount)
                   .arg(summary.creditCount)
                   .arg(summary.clearCount);
    }

    // Declared before the repository that is built on it, so it is destroyed after it.
    ManualClock clock_;
    std::unique_ptr<SqliteCustomerRepository> repository_;
};

TEST_F(CustomerSearchGoldenTest, SearchesFiltersOrdersAndPagesAreAsWrittenDown) {
    seed();
    using Filter = CustomerBalanceFilter;
    using Sort = CustomerSortOption;
    QString actual;
    // Letters come first in both cases and with both I's, then phone digits in several spellings,
    // then LIKE's special characters. "5334445566" is c02's number without its brackets, dashes
    // and country code, and " kaya " carries blanks at both ends.
    const char* const searches[] = {
        "a",     "ka",    "KA",     "şah",    "sah",   "ŞAH",       "ı",     "I",       "i",        "İ",
        "ışık",  "ISIK",  "inci",   "İNCİ",   "ali",   "veli",      "ornek", "ÇARŞI",   "carsi",    "1234",
        "0532",  "532",   "90533",  "5334445566", "533 444", "(533)", "98 77", "9998877", "0212",   "90",
        "%",     "_",     "\\",     "%50",    "50_k",  "âdem",      "ÂDEM",  "hâkim",   "adem",     "zeynep@",
        "x.com", "yok",   "kara",   "a k",    " kaya ", "silinen",  "kâğıt", "ka-1",    "şeker",    "İŞÇİ",
        "ZERRIN", "kaya",
    };
    // A limit of 50 is above the twenty customers that seed() adds, so these lines show uncut
    // results.
    for (const char* search : searches) actual += page(QString::fromUtf8(search), Filter::all, Sort::nameAsc, 50, 0);
    // Short searches match many rows, so equal keys occur under each order and the file also fixes
    // how ties fall. Both customers named Ali Veli match "a", for example.
    for (const Sort sort : {Sort::nameAsc, Sort::nameDesc, Sort::oldestDebt, Sort::newestDebt, Sort::highestDebt,
                            Sort::lowestDebt, Sort::highestEscrow}) {
        for (const char* search : {"a", "ka", "ı"}) actual += page(QString::fromUtf8(search), Filter::all, sort, 50, 0);
    }
    for (const Filter filter : {Filter::debt, Filter::credit, Filter::clear, Filter::hasEscrow}) {
        for (const char* search : {"a", "i"}) {
            actual += page(QString::fromUtf8(search), filter, Sort::nameAsc, 50, 0);
            actual += page(QString::fromUtf8(search), filter, Sort::oldestDebt, 50, 0);
        }
    }
    // The offsets up to 12 step by the limit of 3, so the pages adjoin. Offset 30 lies past the
    // twenty seeded customers and must give an empty page.
    for (const int offset : {0, 3, 6, 9, 12, 30}) actual += page(QStringLiteral("a"), Filter::all, Sort::nameAsc, 3, offset);
    // c05 and c06 both match and both stand at -100. A tie has to fall the same way for each page,
    // or a customer could appear on two pages or on none.
    for (const int offset : {0, 2, 4}) actual += page(QStringLiteral("ka"), Filter::all, Sort::highestDebt, 2, offset);
    for (const char* search : {"a", "ka", "ışık", "532", "0532", "yok", "%"}) actual += whole(QString::fromUtf8(search));

    // A rename moves the customer and its search text with it, a raw one as well.
    CustomerEntity renamed = *repository_->findById(QStringLiteral("c15"));
    renamed.name = QStringLiteral("Özlem Kaçar");
    repository_->update(renamed);
    db().execute(QStringLiteral("UPDATE customers SET name = 'Ilgaz Kayalı', email = 'ILGAZ@ORNEK.COM' WHERE id = 'r02'"));
    for (const char* search : {"ka", "kaç", "ilgaz", "ornek", "kaan"}) {
        actual += page(QString::fromUtf8(search), Filter::all, Sort::nameAsc, 50, 0);
    }

    const QString path = testing::testsPath(QStringLiteral("app/infrastructure/repositories/golden/customer_search.txt"));
    // Being set is enough, so a value of "0" rewrites the file too. The comparison below then
    // reads back what was just written; the end of this block closes the file first, which flushes
    // it.
    if (qEnvironmentVariableIsSet("KORVALA_WRITE_GOLDEN")) {
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(actual.toUtf8());
    }
    QFile golden(path);
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly)) << path.toStdString();
    // Opened without text mode, so the comparison is byte for byte: a golden file whose line ends
    // became CR LF does not match.
    EXPECT_EQ(actual.toStdString(), golden.readAll().toStdString());
}

}  // namespace
}  // namespace korvala
