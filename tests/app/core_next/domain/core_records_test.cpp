/*
 * Checks how domain records are read from and written to database rows and sync messages, and how
 * a refund is divided between cash, account and card. Rows are built cell by cell, so a test can
 * leave a column out, store null or use another storage type and see whether the reader falls back
 * or throws. Several checks address written cells by position, which makes column order part of
 * what is tested. The refund tests feed one resolver with the original payments, the requested
 * splits and the approval flag, then compare either the resulting channels or the exact refusal
 * text.
 */
#include <gtest/gtest.h>

#include "core_next/domain/models/customer_entity.h"
#include "core_next/domain/models/ledger_entry_entity.h"
#include "core_next/domain/models/product_entity.h"
#include "core_next/domain/models/row_values.h"
#include "core_next/domain/models/sale_order_entity.h"
#include "core_next/domain/models/sync_mutation.h"
#include "core_next/domain/services/refund_channel_resolution.h"
#include "platform/errors.h"

namespace korvala {
namespace {

// Cells are appended in the order given, and a column that is not listed is absent from the row,
// which is a different case from a listed column holding an empty SqliteValue.
SqliteRow rowOf(std::initializer_list<std::pair<const char*, SqliteValue>> cells) {
    SqliteRow row;
    for (const auto& [name, value] : cells) row.append(QString::fromLatin1(name), value);
    return row;
}

TEST(CoreEntitiesTest, UnitsAndTheWeighedRule) {
    // Unit words are trimmed and matched without regard to case, so "  KG " is kg. Turkish and
    // short forms such as "adet" and "pk" map to the same enum.
    for (const auto& [text, unit] : std::vector<std::pair<const char*, ProductUnit>>{
             {"  KG ", ProductUnit::kg}, {"Litre", ProductUnit::liter}, {"adet", ProductUnit::piece}, {"gr", ProductUnit::gram},
             {"pk", ProductUnit::packet}}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(core_next::ProductEntity::parseUnit(QString::fromUtf8(text)), unit);
    }
    // A cell with no value counts as pieces, not as an error.
    EXPECT_EQ(core_next::ProductEntity::parseUnit(SqliteValue{}), ProductUnit::piece);

    struct Case {
        const char* name;
        const char* saleType;
        ProductUnit unit;
        bool weighed;
    };
    // The rows show the precedence. "Paket" in the name wins even over a weighed sale type with
    // unit kg. Next comes the sale type: "piece" beats kg, and "weighed" beats the piece unit.
    // With an empty sale type the unit decides, so gram is weighed and litre is not.
    for (const Case& c : {Case{"Fındık Paket", "weighed", ProductUnit::kg, false}, Case{"Fındık", "piece", ProductUnit::kg, false},
                          Case{"Fındık", "weighed", ProductUnit::piece, true}, Case{"Fındık", "", ProductUnit::gram, true},
                          Case{"Fındık", "", ProductUnit::liter, false}}) {
        SCOPED_TRACE(c.name);
        core_next::ProductEntity product;
        product.name = QString::fromUtf8(c.name);
        product.saleType = QString::fromLatin1(c.saleType);
        product.unit = c.unit;
        EXPECT_EQ(product.isWeighed(), c.weighed);
    }
    // The row has no sale_type or VAT column. The reader fills in "piece", which then outranks the
    // kg unit, and a VAT rate of 20. A stored 0 in track_stock must still read as false and not be
    // replaced by a default.
    const auto stored = core_next::ProductEntity::fromMap(
        rowOf({{"id", QStringLiteral("P")}, {"barcode", QStringLiteral("P")}, {"name", QStringLiteral("X")},
               {"price_cents", std::int64_t{100}}, {"unit", QStringLiteral("kg")}, {"track_stock", std::int64_t{0}}}));
    EXPECT_EQ(stored.saleType, QStringLiteral("piece"));
    EXPECT_FALSE(stored.isWeighed()) << "no sale type in the row reads as piece";
    EXPECT_FALSE(stored.trackStock);
    EXPECT_EQ(stored.vatRate, 20);
}

TEST(CoreEntitiesTest, RowReadersTolerateWhatTheyMayAndRefuseWrongKinds) {
    // Quantity is stored as a real here and must come back as the integer 1500. An is_weighed of 2
    // does not count as true, and the missing sale_id reads as an empty string.
    const auto line = SaleOrderItemEntity::fromMap(
        rowOf({{"id", QStringLiteral("L")}, {"product_id", QStringLiteral("P")}, {"barcode", QStringLiteral("B")},
               {"product_name", QStringLiteral("N")}, {"unit_price_cents", std::int64_t{100}}, {"quantity", 1500.0},
               {"total_cents", std::int64_t{1500}}, {"is_weighed", std::int64_t{2}}}));
    EXPECT_EQ(line.quantity, 1500);
    EXPECT_EQ(line.vatRate, 20);
    EXPECT_FALSE(line.isWeighed);
    EXPECT_EQ(line.saleId, QString());
    // A row with an integer id and nothing else has to throw; the number is not turned into text.
    EXPECT_THROW(SaleOrderItemEntity::fromMap(rowOf({{"id", std::int64_t{1}}})), StateError);

    // A null credit limit reads as zero, and a negative balance does not stop the row from being
    // read.
    const auto customer = core_next::CustomerEntity::fromMap(
        rowOf({{"id", QStringLiteral("C")}, {"name", QStringLiteral("Ali")}, {"balance_cents", std::int64_t{-5}},
               {"credit_limit_cents", SqliteValue{}}}));
    EXPECT_EQ(customer.creditLimit, MoneyCents::zero);

    // The clock stands at 42 ms so that a result of 42 can only mean the reader gave up on the
    // value and took the current time.
    const ManualClock clock(Timestamp::fromMilliseconds(42));
    // Thirteen digits in a string are taken as epoch milliseconds. Ten digits, the usual length of
    // epoch seconds, are not scaled up and fall back to the clock, as does a real number. An
    // integer as large as 9e15 throws instead of falling back.
    EXPECT_EQ(row_values::parseDate(QStringLiteral("1700000000123"), clock).epochMilliseconds(), 1700000000123);
    EXPECT_EQ(row_values::parseDate(QStringLiteral("1000000000"), clock).epochMilliseconds(), 42) << "not milliseconds, not ISO";
    EXPECT_EQ(row_values::parseDate(QStringLiteral("2026-03-14T10:00:00Z"), clock), Timestamp::fromUtc(2026, 3, 14, 10));
    EXPECT_EQ(row_values::parseDate(1.5, clock).epochMilliseconds(), 42);
    EXPECT_THROW(row_values::parseDate(std::int64_t{9'000'000'000'000'000}, clock), ArgumentError);
}

TEST(CoreEntitiesTest, LedgerEntryStoresMillisecondsRoundedDown) {
    LedgerEntryEntity entry;
    entry.createdAt = Timestamp::fromMicroseconds(1500);
    EXPECT_EQ(std::get<std::int64_t>(entry.toMap().back().second), 1);
    // Rounding goes towards minus infinity: -1500 µs is -1.5 ms and must give -2, where plain
    // integer division would give -1. Moments before 1970 therefore keep their order.
    entry.createdAt = Timestamp::fromMicroseconds(-1500);
    EXPECT_EQ(std::get<std::int64_t>(entry.toMap().back().second), -2);
    // Index 3 holds the entry type, which is debitSale on an entry whose type was never set. These
    // lookups depend on the map's order: the creation time has to stay last.
    EXPECT_EQ(std::get<QString>(entry.toMap()[3].second), QStringLiteral("debitSale"));
}

TEST(SyncMutationTest, RowAndWireForms) {
    SyncMutation mutation;
    mutation.eventId = QStringLiteral("e1");
    mutation.entityType = QStringLiteral("Sale");
    mutation.entityId = QStringLiteral("S1");
    mutation.operation = QStringLiteral("UPSERT");
    mutation.payload = Json{{"id", "S1"}};
    const auto row = mutation.toDbRow();
    // The entity type was set as "Sale" and is written in lower case. The payload at index 4 is
    // stored as compact JSON text.
    EXPECT_EQ(std::get<QString>(row[1].second), QStringLiteral("sale"));
    EXPECT_EQ(std::get<QString>(row[4].second), QStringLiteral("{\"id\":\"S1\"}"));
    const Json dto = mutation.toServerMutationDto();
    // The wire form carries the payload as a nested object, unlike the database row, where it is a
    // string.
    EXPECT_TRUE(dto["payload"].is_object());
    EXPECT_EQ(dto["entity_type"], "sale");

    struct Case {
        const char* name;
        SqliteValue payload;
        SqliteValue baseRevision;
        std::int64_t expectedRevision;
        bool emptyPayload;
    };
    // A payload that is valid JSON but not an object, or is not JSON at all, becomes an empty
    // payload without an exception. A revision held as text is parsed, unreadable text gives 0,
    // and a real number loses its fraction, so 12.9 gives 12.
    for (const Case& c : {Case{"array payload", QStringLiteral("[1]"), QStringLiteral("17"), 17, true},
                          Case{"not json", QStringLiteral("{oops"), QStringLiteral("x"), 0, true},
                          Case{"real revision", QStringLiteral("{\"a\":1}"), 12.9, 12, false}}) {
        SCOPED_TRACE(c.name);
        const SyncMutation read = SyncMutation::fromDbRow(
            rowOf({{"event_id", QStringLiteral("e")}, {"entity_type", QStringLiteral("Sale")}, {"entity_id", QStringLiteral("S")},
                   {"operation", QStringLiteral("UPSERT")}, {"payload_json", c.payload}, {"base_revision", c.baseRevision}}));
        EXPECT_EQ(read.baseRevision, c.expectedRevision);
        EXPECT_EQ(read.payload.empty(), c.emptyPayload);
        EXPECT_EQ(read.entityType, QStringLiteral("sale"));
        // The row has no sync state column, so the mutation counts as still waiting to be sent.
        EXPECT_EQ(read.syncState, QStringLiteral("PENDING"));
    }
    // Upper-case hex digits are accepted. A prefixed event id is refused even though it ends in a
    // well-formed UUID, so the whole string has to match.
    EXPECT_TRUE(SyncMutation::isCanonicalUuid(QStringLiteral("3F2504E0-4F89-41D3-9A0C-0305E82C3301")));
    EXPECT_FALSE(SyncMutation::isCanonicalUuid(QStringLiteral("ev-fin-3f2504e0-4f89-41d3-9a0c-0305e82c3301")));
}

// The first three amounts describe how the original sale was paid and decide which rules apply;
// `amount` is what is to be refunded now. Splits, approval and earlier refunds keep their
// defaults.
RefundChannelInput paidWith(std::int64_t cash, std::int64_t card, std::int64_t debt, std::int64_t amount) {
    RefundChannelInput input;
    input.cashPaidCents = cash;
    input.cardPaidCents = card;
    input.debtCents = debt;
    input.refundAmount = MoneyCents(amount);
    return input;
}

TEST(RefundChannelResolutionTest, ClassesSplitsAndCaps) {
    // Takes the input by value and always sets all three fields, so an approval or earlier cash
    // refund already on the input is overwritten by the arguments or their defaults.
    const auto with = [](RefundChannelInput input, std::vector<RefundSplitRequest> splits, bool approved = false,
                         std::int64_t refundedCash = 0) {
        input.splits = std::move(splits);
        input.manualRefundApproved = approved;
        input.refundedCashCents = refundedCash;
        return input;
    };
    // Sets the approval and leaves the splits empty, to cover approval without a chosen channel.
    const auto approvedInput = [](RefundChannelInput input) {
        input.manualRefundApproved = true;
        return input;
    };
    using R = RefundChannelResolution;
    struct Case {
        const char* name;
        RefundChannelInput input;
        R expected;
        QString error;
    };
    // Expected amounts are listed as cash, account, card. An approved card refund without splits
    // goes out as cash, {400, 0, 0}. With 500 paid in cash and 400 already refunded, 100 remains,
    // so a cash split of 300 is refused; with approval the same split passes. A sale wholly on
    // account needs no splits, while one paid through several channels does. Splits have to add up
    // to the refund amount.
    const std::vector<Case> cases = {
        {"card without splits", paidWith(0, 1000, 0, 400), {}, QStringLiteral("Kredi kartı/banka ile tahsil edilmiş satışlar için harici POS/kart terminali iade entegrasyonu bulunmamaktadır. Otomatik kart iadesi yapılamaz.")},
        {"card approved", approvedInput(paidWith(0, 1000, 0, 400)), {400, 0, 0}, {}},
        {"card split", with(paidWith(0, 1000, 0, 400), {{MoneyCents(400), PaymentType::creditCard}}), {0, 0, 400}, {}},
        {"card cash unapproved", with(paidWith(0, 1000, 0, 400), {{MoneyCents(400), PaymentType::cash}}), {},
         QStringLiteral("Kart ile tahsil edilmiş satışlarda nakit iade için manuel iade onayı zorunludur.")},
        {"card mixed type", with(paidWith(0, 1000, 0, 400), {{MoneyCents(400), PaymentType::mixed}}), {},
         QStringLiteral("Desteklenmeyen iade ödeme türü: PaymentType.mixed")},
        {"mixed without splits", paidWith(500, 0, 500, 300), {},
         QStringLiteral("Karma ödemeli satışlarda iade tutarının hangi ödeme kanalından yapılacağı (paymentDistributions) açıkça belirtilmelidir. Otomatik tahmin yapılamaz.")},
        {"mixed cash over remaining", with(paidWith(500, 500, 0, 300), {{MoneyCents(300), PaymentType::cash}}, false, 400), {},
         QStringLiteral("İade edilecek nakit tutarı (300 kuruş), orijinal satışta kalan iade edilebilir nakit tutarını (100 kuruş) aşamaz.")},
        {"mixed cash approved", with(paidWith(500, 500, 0, 300), {{MoneyCents(300), PaymentType::cash}}, true, 400), {300, 0, 0}, {}},
        {"account without splits", paidWith(0, 0, 1000, 300), {0, 300, 0}, {}},
        {"account bank", with(paidWith(0, 0, 1000, 300), {{MoneyCents(300), PaymentType::bankTransfer}}), {},
         QStringLiteral("Yalnızca veresiye tahsil edilmiş bir satış için bankTransfer iadesi yapılamaz.")},
        {"nothing paid", paidWith(0, 0, 0, 300), {}, QStringLiteral("Orijinal satışta geçerli bir ödeme kaydı bulunamadı.")},
        {"zero split ignored", with(paidWith(500, 0, 0, 200), {{MoneyCents(200), PaymentType::cash}, {MoneyCents(0), PaymentType::onAccount}}), {200, 0, 0}, {}},
        {"splits short", with(paidWith(500, 0, 0, 200), {{MoneyCents(100), PaymentType::cash}}), {},
         QStringLiteral("İade ödeme dağılımı toplamı (100 kuruş) iade tutarına (200 kuruş) eşit olmalıdır.")},
        {"negative split", with(paidWith(500, 0, 0, 200), {{MoneyCents(-1), PaymentType::cash}}), {}, QStringLiteral("İade dağılım tutarı negatif olamaz.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One body serves both kinds of row. If a refusal was expected but nothing is thrown, the
        // isEmpty check fails; if a row expected to succeed throws, its message is compared with
        // an empty string and fails.
        try {
            EXPECT_EQ(resolveRefundChannels(c.input), c.expected);
            EXPECT_TRUE(c.error.isEmpty());
        } catch (const AppError& error) {
            EXPECT_EQ(error.message(), c.error);
        }
    }
}

TEST(RefundChannelResolutionTest, WeighedProductRows) {
    // The raw JSON row follows the same order of rules: an explicit sale type decides first, so
    // "piece" overrides kg. A kg product named as a packet is not weighed when no sale type is
    // given.
    EXPECT_TRUE(isProductRowWeighed(Json{{"sale_type", "weighed"}, {"name", "Fındık"}}));
    EXPECT_FALSE(isProductRowWeighed(Json{{"unit", "kg"}, {"name", "Fındık 1 kg paket"}}));
    EXPECT_FALSE(isProductRowWeighed(Json{{"sale_type", "piece"}, {"unit", "kg"}}));
}

}  // namespace
}  // namespace korvala
