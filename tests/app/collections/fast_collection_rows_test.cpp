/*
 * Checks that the quick collection list filters by folded name or phone and sorts by balance, and
 * that a customer's id leads to the right page address. No database or window is needed, since the
 * rows are built by hand.
 */
#include <gtest/gtest.h>

#include <QStringList>

#include "presentation/controllers/fast_collection_rows.h"

namespace korvala {
namespace {

// Names are read as UTF-8 because they hold Turkish letters; ids and phones are plain Latin text.
CustomerEntity listed(const char* id, const char* name, double balance, const char* phone = "") {
    CustomerEntity customer;
    customer.id = QString::fromLatin1(id);
    customer.name = QString::fromUtf8(name);
    customer.phone = QString::fromLatin1(phone);
    customer.balance = balance;
    return customer;
}

QStringList idsOf(const std::vector<CustomerEntity>& rows) {
    QStringList ids;
    for (const CustomerEntity& row : rows) ids << row.id;
    return ids;
}

TEST(FastCollectionRows, FoldsNamesAndPhonesAndPutsTheLargestDebtFirst) {
    const std::vector<CustomerEntity> loaded{
        listed("A", "Kırtasiye Dünyası", 150.0, "05321112233"),
        listed("B", "Çiçekçi Dükkanı", -20.0),
        listed("C", "İnci Işıklı", 0.0, "05559998877"),
        listed("D", "Ilgaz Kırtasiye", -500.0),
        listed("E", "Küçük Esnaf", -0.009),
    };
    struct Case {
        const char* query;
        QStringList ids;
    };
    // The order is by rising balance, negative meaning debt: -500, -20, -0,009, 0, 150 gives D, B,
    // E, C, A. A query of blanks counts as no query, and dotted and dotless i match each other, so
    // KIRTASİYE finds both Kırtasiye names.
    const Case cases[] = {
        {"", {"D", "B", "E", "C", "A"}},
        {"   ", {"D", "B", "E", "C", "A"}},
        {"kirtasiye", {"D", "A"}},
        {"KIRTASİYE", {"D", "A"}},
        {"CICEKCI", {"B"}},
        {" inci ", {"C"}},
        {"ışık", {"C"}},
        {"0555", {"C"}},
        {"yok", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(idsOf(fastCollectionRows(loaded, QString::fromUtf8(c.query))), c.ids);
    }
    EXPECT_EQ(collectRouteFor(QStringLiteral("C-7")), QStringLiteral("/customers/C-7/collect"));
}

}  // namespace
}  // namespace korvala
