/*
 * Feeds hand-built warehouses, escrows and movements to the functions of the warehouse screens'
 * model and compares the figures, Turkish texts and refusals they give back. The helpers held,
 * owed and ledger build the input, so no window, provider container or database takes part. Tables
 * of a local Case struct are walked by one loop, and the value streamed after a check tells which
 * row failed. Searches answer with row positions, so the expected lists depend on the order in
 * which the rows are built. Optional results follow one convention: an empty optional means no
 * objection, no bar or no administrator label.
 */
#include <gtest/gtest.h>

#include "presentation/controllers/warehouse_screens_model.h"

namespace korvala::testing {
namespace {

using namespace warehouse_screens;

// Builds a warehouse whose capacity defaults to 0, which the model takes as unlimited. The name
// Ana Depo turns up inside the expected refusal texts below, so changing it breaks them. The id is
// the same on each call; a test that must tell warehouses apart sets its own.
WarehouseEntity held(double stock, double average, double capacity = 0.0) {
    WarehouseEntity w;
    w.id = QStringLiteral("w");
    w.name = QStringLiteral("Ana Depo");
    w.currentStockKg = stock;
    w.averageRendiment = average;
    w.capacityKg = capacity;
    return w;
}

// Leaves the notes unset when none are given, and never sets a customer name, so the label test
// can start from a nameless producer.
CustomerHazelnutEscrowEntity owed(double remaining, const QString& notes = {}) {
    CustomerHazelnutEscrowEntity e;
    e.customerId = QStringLiteral("c1");
    e.remainingKg = remaining;
    if (!notes.isEmpty()) e.notes = notes;
    return e;
}

// The average is weighted by kilograms: 1000 kg at 52 and 3000 kg at 48 give (52000 + 144000) /
// 4000 = 49, where a plain mean would give 50. An empty warehouse still counts as a warehouse, as
// the count of 2 shows, but adds no weight. With no weight at all the division has no meaning, so
// 50 stands in.
TEST(WarehouseTotals, WeighTheAverageByStockAndFallBackTo50WhenNothingIsHeld) {
    struct Case {
        std::vector<WarehouseEntity> warehouses;
        QString stock;
        QString average;
        int count;
    };
    const std::vector<Case> cases{
        {{}, QStringLiteral("0 kg"), QStringLiteral("50,0 R"), 0},
        {{held(1000, 52), held(3000, 48)}, QStringLiteral("4.000 kg"), QStringLiteral("49,0 R"), 2},
        // Empty warehouses' own averages do not count.
        {{held(0, 60), held(0, 40)}, QStringLiteral("0 kg"), QStringLiteral("50,0 R"), 2},
        {{held(1250.5, 51), held(0, 10)}, QStringLiteral("1.250,5 kg"), QStringLiteral("51,0 R"), 2},
    };
    for (const Case& c : cases) {
        const WarehouseTotals totals = totalsOf(c.warehouses);
        // Comparing formatted text also holds the Turkish number format in place: a dot for
        // thousands, a comma for decimals, no decimals on whole kilograms, and one decimal on the
        // yield even when it is zero.
        EXPECT_EQ(kgText(totals.totalStockKg), c.stock);
        EXPECT_EQ(yieldText(totals.generalAverage), c.average);
        EXPECT_EQ(totals.count, c.count);
    }
}

// Both limits are exclusive: 900 of 1000 kg is still amber and 901 is red, while 700 is still
// green. A warehouse filled past its capacity is capped, so 1500 of 1000 gives 1.0 and not 1.5. A
// capacity of zero or less means unlimited and yields no ratio.
TEST(WarehouseFill, BarsTurnAmberAbove70AndRedAbove90PercentAndUnlimitedHasNone) {
    struct Case {
        double stock;
        double capacity;
        std::optional<double> ratio;
        QColor colour;
    };
    const QColor red(0xDC, 0x26, 0x26), amber(0xE8, 0xBD, 0x3F), green(0x11, 0x87, 0x5D);
    const std::vector<Case> cases{
        {950, 1000, 0.95, red},    {901, 1000, 0.901, red},  {900, 1000, 0.9, amber}, {750, 1000, 0.75, amber},
        {700, 1000, 0.7, green},   {0, 1000, 0.0, green},    {1500, 1000, 1.0, red},  {500, 0, std::nullopt, {}},
        {500, -5, std::nullopt, {}},
    };
    for (const Case& c : cases) {
        const std::optional<double> ratio = fillRatio(c.stock, c.capacity);
        // This has to be an ASSERT, since both optionals are dereferenced below and a mismatch
        // would read an empty one.
        ASSERT_EQ(ratio.has_value(), c.ratio.has_value()) << c.stock << "/" << c.capacity;
        // Both sides are empty here, so there is no bar and no colour to compare.
        if (!ratio) continue;
        EXPECT_DOUBLE_EQ(*ratio, *c.ratio);
        EXPECT_EQ(fillColour(fillLevelOf(*ratio)), c.colour) << c.stock;
    }
    EXPECT_EQ(capacityText(0), QStringLiteral("Sınırsız"));
    EXPECT_EQ(capacityText(20000), QStringLiteral("20.000 kg"));
}

// Two tiles of 460 fill exactly 920 pixels, so 921 is the first width that needs a third column.
// The step at 700 is a separate rule, because 699 pixels stay in one column although that tile is
// wider than 460.
TEST(WarehouseFill, GridFrom700PixelsWithTilesAtMost460Wide) {
    EXPECT_EQ(gridColumns(699), 1);
    EXPECT_EQ(gridColumns(700), 2);
    EXPECT_EQ(gridColumns(920), 2);
    EXPECT_EQ(gridColumns(921), 3);
    EXPECT_EQ(gridColumns(1280), 3);
    // The division drops the fraction: 921 over two columns would come out as 460 and pass, which
    // is why 921 is checked by itself above. Widths under 700 are left out because the limit does
    // not hold for a single column.
    for (int width : {700, 900, 1024, 1280, 1600}) EXPECT_LE(width / gridColumns(width), kTileMaxWidth) << width;
    // Tiles grow with the text, within bounds.
    EXPECT_EQ(tileHeight(0.8), 204);
    EXPECT_EQ(tileHeight(1.2), 245);
    // Growing in step with the text would take 204 to 408 or beyond, so 275 shows the upper bound
    // at work.
    EXPECT_EQ(tileHeight(2.0), 275);
}

// Both escrows together owe 150 kg. A stock of 400 leaves 250 kg free, while a stock of 100 falls
// short by 50 kg, which must have left from the producers' goods. At 149.995 the shortfall is
// 0.005 kg, within the tolerance, so the free stock reads 0 and not a small negative number.
TEST(WarehouseFigures, ObligationFreeStockAndWhatWasShippedFromEscrow) {
    const std::vector<CustomerHazelnutEscrowEntity> escrows{owed(100), owed(50)};
    struct Case {
        double stock;
        double capacity;
        bool isShippedFromEscrow;
        // Holds the shipped kilograms when isShippedFromEscrow is true and the free kilograms
        // otherwise.
        double third;
        // Stays empty for an unlimited warehouse. The 1200 of 1000 kg case reads 100,0 because the
        // text follows the capped ratio.
        QString fillText;
    };
    const std::vector<Case> cases{
        {400, 1000, false, 250, QStringLiteral("Doluluk Oranı: %40,0")},
        {100, 0, true, 50, QString()},
        // At most 0.01 kg over is rounding, not a shipment.
        {149.995, 0, false, 0, QString()},
        {1200, 1000, false, 1050, QStringLiteral("Doluluk Oranı: %100,0")},
    };
    for (const Case& c : cases) {
        const WarehouseFigures figures = figuresOf(held(c.stock, 50, c.capacity), &escrows);
        EXPECT_DOUBLE_EQ(figures.obligationKg, 150);
        EXPECT_EQ(figures.isShippedFromEscrow, c.isShippedFromEscrow) << c.stock;
        EXPECT_NEAR(figures.isShippedFromEscrow ? figures.shippedFromEscrowKg : figures.freeKg, c.third, 1e-9) << c.stock;
        EXPECT_EQ(figures.fillText, c.fillText);
    }
    // The stock is 200 kg over capacity, and the remaining room stops at 0 instead of turning into
    // -200.
    EXPECT_DOUBLE_EQ(figuresOf(held(1200, 50, 1000), &escrows).freeCapacityKg, 0.0);
    // Escrows that could not be read owe nothing on the card: all stock is free.
    const WarehouseFigures unread = figuresOf(held(100, 50), nullptr);
    EXPECT_DOUBLE_EQ(unread.obligationKg, 0.0);
    EXPECT_DOUBLE_EQ(unread.freeKg, 100.0);
}

// Seven movements whose positions, 0 to 6, are the answers expected by both filter tests. Add new
// rows at the end, or the expected lists shift.
std::vector<WarehouseHazelnutMovementEntity> ledger() {
    const auto m = [](const char* type, double kg, const char* description) {
        WarehouseHazelnutMovementEntity row;
        row.movementType = QString::fromLatin1(type);
        row.quantityKg = kg;
        // Descriptions hold Turkish letters and are read as UTF-8, whereas the type codes are
        // plain ASCII. An empty text leaves the field unset, so rows 1 and 5 can be found by their
        // type label but not by a description.
        if (*description) row.description = QString::fromUtf8(description);
        return row;
    };
    return {m("ESCROW_IN", 1500, "Işık Ailesi teslimi"), m("PURCHASE_IN", 250.5, ""),
            m("TRANSFER_IN", 300, "Çarşamba deposundan transfer"), m("TRANSFER_OUT", 120, "Silo 2 deposuna transfer"),
            m("SALE_OUT", 800, "İrsaliye 44"), m("RETURN_OUT", 40, ""), m("LOSS_CORRECTION", 5, "Nem kaybı")};
}

// The kind is looked for anywhere in the type code, so IN finds ESCROW_IN, PURCHASE_IN and
// TRANSFER_IN, and TRANSFER finds both directions. LOSS_CORRECTION contains neither IN nor OUT; it
// shows up under ALL alone and does not count as incoming.
TEST(WarehouseMovementFilter, KindsAreSubstringsOfTheCodeAndAnUnknownCodeIsItsOwnLabel) {
    const MovementSearchIndex index(std::make_shared<const std::vector<WarehouseHazelnutMovementEntity>>(ledger()));
    EXPECT_EQ(index.matching(QStringLiteral("ALL"), {}), (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(index.matching(QStringLiteral("IN"), {}), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(index.matching(QStringLiteral("OUT"), {}), (std::vector<int>{3, 4, 5}));
    EXPECT_EQ(index.matching(QStringLiteral("TRANSFER"), {}), (std::vector<int>{2, 3}));
    EXPECT_EQ(movementTypeLabel(QStringLiteral("LOSS_CORRECTION")), QStringLiteral("LOSS_CORRECTION"));
    EXPECT_FALSE(isIncomingMovement(QStringLiteral("LOSS_CORRECTION")));
    EXPECT_EQ(movementTypeLabel(QStringLiteral("RETURN_OUT")), QStringLiteral("İade / Diğer Çıkış"));
}

// Query and row text are folded alike, so dotted and dotless i, and ş and s, meet: IŞIK, ışık and
// isik all find row 0. Quantities are searched with a dot and one decimal, hence 1500.0 and 250.5.
// Outer spaces in the query are ignored.
TEST(WarehouseMovementFilter, SearchFoldsTurkishLettersOnBothSidesAndReadsPlainKilograms) {
    const MovementSearchIndex index(std::make_shared<const std::vector<WarehouseHazelnutMovementEntity>>(ledger()));
    struct Case {
        const char* query;
        std::vector<int> rows;
    };
    // Row 1 has no description, so DOĞRUDAN ALIM can only reach it through the label of its type;
    // iade reaches row 5 the same way.
    const std::vector<Case> cases{
        {"IŞIK", {0}},          {"ışık", {0}},       {"isik", {0}},      {"ÇARŞAMBA", {2}},
        {"1500.0", {0}},        {"250.5", {1}},      {"  irsaliye 44 ", {4}},
        {"DOĞRUDAN ALIM", {1}}, {"iade", {5}},       {"transfer", {2, 3}}, {"yok böyle", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(index.matching(QStringLiteral("ALL"), QString::fromUtf8(c.query)), c.rows) << c.query;
    }
    // The kind filter and the search hold together.
    EXPECT_EQ(index.matching(QStringLiteral("OUT"), QStringLiteral("transfer")), std::vector<int>{3});
}

// The search reads the raw notes, so an advance can be found by its tag although escrowNoteText
// hides that tag from view. An empty query keeps each row, and a partial receipt number such as
// em-1 finds both EM-12 and EM-13.
TEST(WarehouseEscrowSearch, NamesPhonesReceiptsAndAdvanceTagsInEitherCase) {
    std::vector<CustomerHazelnutEscrowEntity> escrows{owed(10, QStringLiteral("Kuru teslim [adv:a-77=150000]")), owed(20)};
    escrows[0].customerName = QStringLiteral("İsmail Işıkoğlu");
    escrows[0].customerPhone = QStringLiteral("0532 111 22 33");
    escrows[0].receiptNo = QStringLiteral("EM-12");
    escrows[1].customerName = QStringLiteral("Gülsüm Şahin");
    escrows[1].receiptNo = QStringLiteral("EM-13");
    struct Case {
        const char* query;
        std::vector<int> rows;
    };
    const std::vector<Case> cases{{"", {0, 1}},         {"ISMAIL", {0}},     {"işıkoğlu", {0}}, {"GÜLSÜM", {1}},
                                  {"0532 111", {0}},    {"em-13", {1}},      {"em-1", {0, 1}},  {"ADV:A-77", {0}},
                                  {"kuru", {0}},        {"yok", {}}};
    for (const Case& c : cases) EXPECT_EQ(matchingEscrows(escrows, QString::fromUtf8(c.query)), c.rows) << c.query;
}

TEST(WarehouseEscrowSearch, NotesLoseTheirTagsAndNamelessProducersShowTheirId) {
    // Removing the tags also takes away the spaces before and between them; otherwise the note
    // would end in blanks.
    EXPECT_EQ(escrowNoteText(QStringLiteral("Kuru teslim  [adv:a-1=500] [adv:b=2]")), QStringLiteral("Kuru teslim"));
    EXPECT_EQ(escrowNoteText(QStringLiteral("[adv:a-1=500] [adv:b=2]")), QString());
    // A bracket with neither an id nor an amount is not a tag, so it stays as part of what the
    // user wrote.
    EXPECT_EQ(escrowNoteText(QStringLiteral("[adv:] kalsın")), QStringLiteral("[adv:] kalsın"));
    EXPECT_EQ(escrowNoteText(std::nullopt), QString());
    CustomerHazelnutEscrowEntity escrow = owed(1);
    escrow.customerId = QStringLiteral("6f1c2b3a-9d4e-4c5b-8a7f-0e1d2c3b4a59");
    // A long id is cut to its first eight characters. The shorter c-42 is shown whole, so the cut
    // does not depend on the dash.
    EXPECT_EQ(escrowCustomerLabel(escrow), QStringLiteral("Müşteri #6f1c2b3a"));
    escrow.customerId = QStringLiteral("c-42");
    EXPECT_EQ(escrowCustomerLabel(escrow), QStringLiteral("Müşteri #c-42"));
    escrow.customerName = QStringLiteral("Ayşe");
    EXPECT_EQ(escrowCustomerLabel(escrow), QStringLiteral("Ayşe"));
}

// A dot without a comma is a decimal point, so 1.250 is 1.25 kg and passes easily against a stock
// of 1250 kg. Once a comma is present the dot groups thousands: 1.250,5 is 1250.5 kg, half a
// kilogram too much. Blank input has its own message, while zero, negative and unreadable input
// share one.
TEST(WarehouseValidators, QuantitiesReadASingleDotAsADecimalPoint) {
    struct Case {
        const char* text;
        std::optional<QString> dispatch;
        std::optional<QString> transfer;
    };
    const QString invalid = QStringLiteral("Geçerli bir miktar giriniz.");
    const std::vector<Case> cases{
        {"", QStringLiteral("Miktar giriniz."), QStringLiteral("Transfer miktarı giriniz.")},
        {"   ", QStringLiteral("Miktar giriniz."), QStringLiteral("Transfer miktarı giriniz.")},
        {"abc", invalid, invalid},
        {"0", invalid, invalid},
        {"-5", invalid, invalid},
        {"1.250", std::nullopt, std::nullopt},
        {"1250", std::nullopt, std::nullopt},
        {"1250,5", QStringLiteral("Mevcut stoktan (1.250 kg) fazla olamaz."),
         QStringLiteral("Kaynak depodaki mevcut stoktan (1.250 kg) fazla olamaz.")},
        {"1.250,5", QStringLiteral("Mevcut stoktan (1.250 kg) fazla olamaz."),
         QStringLiteral("Kaynak depodaki mevcut stoktan (1.250 kg) fazla olamaz.")},
    };
    // Both dialogs share the reading and the limit and differ only in wording. The entry 1250
    // equals the whole stock and is allowed, so a warehouse can be emptied completely.
    for (const Case& c : cases) {
        EXPECT_EQ(dispatchQuantityError(QString::fromUtf8(c.text), 1250), c.dispatch) << c.text;
        EXPECT_EQ(transferQuantityError(QString::fromUtf8(c.text), 1250), c.transfer) << c.text;
    }
    EXPECT_DOUBLE_EQ(*readQuantity(QStringLiteral("1.250")), 1.25);
    EXPECT_DOUBLE_EQ(*readQuantity(QStringLiteral("1.250,5")), 1250.5);
    EXPECT_EQ(dispatchQuantityError(QStringLiteral("0,5"), 0), QStringLiteral("Mevcut stoktan (0 kg) fazla olamaz."));
}

// Names are judged after trimming, so blanks alone count as missing. A blank capacity means
// unlimited and passes even with goods in stock, but a typed number must not lie below the 500 kg
// held: 499,9 is refused and 500 is accepted.
TEST(WarehouseValidators, NamesAndCapacities) {
    EXPECT_EQ(nameError(QStringLiteral("   ")), QStringLiteral("Depo adı zorunludur."));
    EXPECT_EQ(nameError(QString()), QStringLiteral("Depo adı zorunludur."));
    EXPECT_EQ(nameError(QStringLiteral(" Silo 2 ")), std::nullopt);
    const QString invalid = QStringLiteral("Geçerli bir kapasite değeri giriniz.");
    struct Case {
        const char* text;
        std::optional<QString> adding;
        std::optional<QString> editing;  // with 500 kg in stock
    };
    const std::vector<Case> cases{
        {"", std::nullopt, std::nullopt},
        {"abc", invalid, invalid},
        {"-5", invalid, invalid},
        {"0", std::nullopt, QStringLiteral("Kapasite mevcut stoktan (500 kg) küçük olamaz.")},
        {"499,9", std::nullopt, QStringLiteral("Kapasite mevcut stoktan (500 kg) küçük olamaz.")},
        {"500", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(capacityError(QString::fromUtf8(c.text)), c.adding) << c.text;
        // Passing the current stock turns on the lower limit that applies to editing; the call
        // above has no stock to compare with.
        EXPECT_EQ(capacityError(QString::fromUtf8(c.text), 500.0), c.editing) << c.text;
    }
    EXPECT_DOUBLE_EQ(readCapacity(QStringLiteral(" ")), 0.0);
    // The edit field is filled with whole kilograms and no thousands dot, which would be read back
    // as a decimal point. An unlimited warehouse leaves the field blank, and blank is read as 0
    // again.
    EXPECT_EQ(capacityPrefill(1234.6), QStringLiteral("1235"));
    EXPECT_EQ(capacityPrefill(0), QString());
}

// The possible targets exclude the source itself and retired warehouses, so only b remains of the
// three. A stock of 0.0005 kg counts as nothing to transfer and is printed as 0 kg.
TEST(WarehouseBlocks, TransferNeedsAnotherActiveWarehouseAndStock) {
    WarehouseEntity source = held(0.0005, 50);
    source.id = QStringLiteral("a");
    WarehouseEntity other = held(10, 50);
    other.id = QStringLiteral("b");
    WarehouseEntity retired = held(10, 50);
    retired.id = QStringLiteral("c");
    retired.isActive = false;
    EXPECT_EQ(transferTargets({source, other, retired}, QStringLiteral("a")).size(), 1u);
    // One entry is the source and the other is retired, so the list of targets is empty and the
    // transfer is refused for want of a destination.
    EXPECT_EQ(transferBlock(source, transferTargets({source, retired}, QStringLiteral("a")))->title,
              QStringLiteral("Transfer Yapılamaz"));
    EXPECT_EQ(transferBlock(source, {other})->text,
              QStringLiteral("Ana Depo deposunda transfer edilecek stok bulunmamaktadır (Mevcut Stok: 0 kg)."));
    source.currentStockKg = 5;
    EXPECT_FALSE(transferBlock(source, {other}));
}

TEST(WarehouseBlocks, DeleteWaitsForStockAndOpenEscrowsButNotForClosedOnes) {
    // Keeps only the first line of the refusal, so wording on later lines can change without
    // failing here. An empty string stands for a warehouse that may be deleted.
    const auto block = [](double stock, std::vector<CustomerHazelnutEscrowEntity> escrows) {
        const auto found = deleteBlock(held(stock, 50), escrows);
        return found ? found->text.section(u'\n', 0, 0) : QString();
    };
    EXPECT_EQ(block(0, {owed(75.5)}),
              QStringLiteral("Ana Depo deposuna kayıtlı halen 1 adet açık müşteri emaneti (75,5 kg) bulunmaktadır."));
    // Stock and escrows both stand in the way here, and the escrows are named first, with their
    // sum of 10 + 20 = 30 kg.
    EXPECT_EQ(block(300, {owed(10), owed(20)}),
              QStringLiteral("Ana Depo deposuna kayıtlı halen 2 adet açık müşteri emaneti (30 kg) bulunmaktadır."));
    EXPECT_EQ(block(300, {}), QStringLiteral("Ana Depo deposunda halen 300 kg fındık bulunmaktadır."));
    EXPECT_EQ(block(0.0005, {}), QString());
    // A closed escrow holds 0 kg.
    EXPECT_EQ(block(0, {owed(0)}), QString());
}

TEST(WarehouseGates, EachFlowNamesItsRightAndDeleteAsksAnAdministratorToo) {
    EXPECT_EQ(gateOf(WarehouseFlow::dispatch).permission, Permission::inventoryAdjust);
    EXPECT_EQ(gateOf(WarehouseFlow::transfer).permission, Permission::inventoryTransfer);
    EXPECT_EQ(gateOf(WarehouseFlow::remove).adminLabel, QStringLiteral("Depo Silme Onayı"));
    EXPECT_EQ(gateOf(WarehouseFlow::mustahsilExcel).permission, Permission::reportsFinancial);
    // An unset adminLabel means the flow asks for no administrator on top of its permission.
    EXPECT_FALSE(gateOf(WarehouseFlow::edit).adminLabel);
}

// An edit starts from the snapshot and replaces name, location and capacity plus the time of
// change; other fields, such as companyId, are carried over. Texts are trimmed, a blank location
// becomes unset, and the blank capacity turns the former 1000 kg into 0, meaning unlimited. The
// clock value is passed in, which makes updatedAt exact to compare.
TEST(WarehouseForms, AnEditCarriesOnlyItsThreeFieldsAndANewWarehouseStartsEmpty) {
    WarehouseEntity snapshot = held(800, 53, 1000);
    snapshot.companyId = QStringLiteral("co");
    const Timestamp now = Timestamp::fromLocal(2025, 10, 1, 12, 0, 0);
    const WarehouseEntity edited = editedWarehouse(snapshot, QStringLiteral("  Yeni Ad "), QStringLiteral("   "), {}, now);
    EXPECT_EQ(edited.name, QStringLiteral("Yeni Ad"));
    EXPECT_FALSE(edited.location);
    EXPECT_DOUBLE_EQ(edited.capacityKg, 0.0);
    EXPECT_EQ(edited.companyId, snapshot.companyId);
    EXPECT_EQ(edited.updatedAt, now);
    const WarehouseEntity added = newWarehouse(QStringLiteral("n1"), QStringLiteral(" Silo 2 "), QStringLiteral(" Sanayi "),
                                               QStringLiteral("50.000"), now);
    EXPECT_EQ(added.name, QStringLiteral("Silo 2"));
    EXPECT_EQ(added.location, QStringLiteral("Sanayi"));
    // A single dot is a decimal point here too.
    EXPECT_DOUBLE_EQ(added.capacityKg, 50.0);
    EXPECT_DOUBLE_EQ(added.currentStockKg, 0.0);
    // With no stock yet, a new warehouse begins at the same 50 that the totals fall back to.
    EXPECT_DOUBLE_EQ(added.averageRendiment, 50.0);
    EXPECT_TRUE(added.isActive);
}

}  // namespace
}  // namespace korvala::testing
