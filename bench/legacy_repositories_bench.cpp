// Product lookups of the legacy product repository on 100 000 products, each beside the same
// statement run through bare sqlite3. Prints the repository / bare-SQL ratios at the end.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>

#include "config/turkish_normalization.h"
#include "domain/events/event_publisher.h"
#include "domain/repositories/product_entity.h"
#include "infrastructure/database/database_manager.h"
#include "infrastructure/database/db_gateway_impl.h"
#include "infrastructure/database/product_search_index.h"
#include "infrastructure/repositories/sql_text.h"
#include "infrastructure/repositories/sqlite_product_repository.h"
#include "infrastructure/services/telemetry_service.h"
#include "platform/sqlite_search_fold.h"

namespace korvala {
namespace {

constexpr int productCount = 100'000;
// Names are made of syllables so that a three-letter fragment matches a few hundred products,
// as in a real catalogue, rather than a tenth of them.
const char* const syllables[] = {"ka", "le", "mi", "şe", "ke", "ro", "de", "fe", "te", "sü", "pe", "yı",
                                 "fı", "nd", "ık", "ek", "me", "si", "lg", "ma", "za", "bi", "kü", "vi",
                                 "sa", "bu", "ah", "un", "ço", "ğu", "ba", "ta", "çi", "ol", "ar", "en"};
// Counts the array entries, here 36, so syllables can be added without touching wordFrom().
constexpr int syllableCount = sizeof(syllables) / sizeof(syllables[0]);

// The length is in syllables, not letters: 3 gives a six-letter word. It must be at least 1,
// because the first letter is written to afterwards. Drawing from the caller's generator means
// that an extra draw anywhere changes all the names after it.
QString wordFrom(std::mt19937& random, int length) {
    QString word;
    for (int i = 0; i < length; ++i) word += QString::fromUtf8(syllables[random() % syllableCount]);
    word[0] = word[0].toUpper();
    return word;
}

// Pads the number to ten digits, so 42 becomes 8690000000042, thirteen characters in all. The
// value serves as the product's id, and the lookups rebuild it from the number alone.
QString barcodeOf(int i) { return QStringLiteral("869%1").arg(i, 10, 10, QChar(u'0')); }

// One legacy file with 100 000 products behind a gateway; `withIndex` keeps the search index.
struct Catalogue {
    // Declared first so that it is destroyed last. The destructor body closes the raw connection,
    // then the repository, gateway, publisher and manager go in that order, and only then are the
    // files removed.
    QTemporaryDir dir;
    std::unique_ptr<DatabaseManager> manager;
    EventPublisher events;
    std::unique_ptr<DbGatewayImpl> gateway;
    std::unique_ptr<SqliteProductRepository> repository;
    // A second connection to the same file, used by the bare statements; owned here and closed in
    // the destructor.
    sqlite3* raw = nullptr;

    explicit Catalogue(bool withIndex) {
        DatabaseManagerOptions options;
        const QString root = dir.path();
        options.applicationSupportFolder = [root] { return root; };
        options.inMemory = false;
        manager = std::make_unique<DatabaseManager>(std::move(options));
        SqliteConnection& db = manager->getDatabase();
        // Bulk load without the index and every trigger that writes to it, whatever their
        // names, then one rebuild, as an import does.
        // The names are read to the end before the first drop: a drop under an open read of the
        // catalogue would leave triggers that write to the dropped table.
        QStringList triggers;
        for (const SqliteRow& row : db.query(QStringLiteral(
                 "SELECT name FROM sqlite_master WHERE type = 'trigger' AND tbl_name = 'products' AND "
                 "(sql LIKE '%product_search_fts%' OR name LIKE 'products_search_fts%')"))) {
            triggers << row.textOr(QStringLiteral("name"));
        }
        // The names come from the schema, so they are put in double quotes to be read as
        // identifiers whatever characters they hold.
        for (const QString& trigger : triggers) db.exec(QStringLiteral("DROP TRIGGER \"%1\"").arg(trigger));
        db.exec(QStringLiteral("DROP TABLE IF EXISTS product_search_fts"));
        // A fixed seed gives both catalogues the same products, so the search with the index and
        // the one without it work on equal data.
        std::mt19937 random(7);
        // Puts the 100 000 inserts under one commit.
        SqliteTransaction transaction(db);
        SqliteStatement insert = db.prepare(QStringLiteral(
            "INSERT INTO products (id, name, description, brand, price, quantity, category, created_at, updated_at) "
            "VALUES (?, ?, '', ?, ?, 10, ?, 'x', 'x')"));
        for (int i = 0; i < productCount; ++i) {
            // Two words and a number from 0 to 499, for example a six-letter word, a four-letter
            // word and 42. The number repeats every 500 products, so it does not make a name
            // unique; the id does that.
            const QString name = QStringLiteral("%1 %2 %3").arg(wordFrom(random, 3), wordFrom(random, 2)).arg(i % 500);
            insert.bind(1, barcodeOf(i)).bind(2, name).bind(3, wordFrom(random, 2));
            // The brand is drawn from the same syllables, so a search that also looks at brands
            // finds some products whose name does not match.
            insert.bind(4, static_cast<double>(random() % 10000) / 100.0).bind(5, QStringLiteral("Genel"));
            insert.step();
            // SQLite rejects new bindings on a statement that has been stepped and not reset.
            insert.reset();
        }
        transaction.commit();
        // Runs after the commit, so the index is built in one go from the finished table.
        if (withIndex) ProductSearchIndex::ensure(db);
        gateway = std::make_unique<DbGatewayImpl>(*manager, events);
        repository = std::make_unique<SqliteProductRepository>(*gateway);
        // Opened after the load is committed, because a separate connection sees only committed
        // rows. Read-only is enough for the bare statements, and it keeps them from changing the
        // file the repository reads.
        sqlite3_open_v2(manager->getLegacyDatabasePath().toUtf8().constData(), &raw, SQLITE_OPEN_READONLY, nullptr);
        // The bare statements sort and fold with the same SQL functions the repository's
        // connection has; without them they would not even prepare.
        registerSearchFold(raw);
    }
    ~Catalogue() { sqlite3_close(raw); }
};

// Built on the first call and kept until exit. The benchmarks call it ahead of their loop, so the
// load of 100 000 products does not enter a timing.
Catalogue& indexed() {
    static Catalogue catalogue(true);
    return catalogue;
}
// Has no product_search_fts table, so nothing run on it can be answered from that index.
Catalogue& plain() {
    static Catalogue catalogue(false);
    return catalogue;
}

// Prepares a bare statement; a failure ends the figure with SQLite's message rather than
// timing a statement that does nothing.
sqlite3_stmt* prepareBare(sqlite3* raw, const char* sql, benchmark::State& state) {
    // A caller that gets null back has to return at once, since there is nothing to bind, step or
    // finalize. Otherwise the caller owns the statement and finalizes it after its loop.
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(raw, sql, -1, &statement, nullptr) != SQLITE_OK) {
        state.SkipWithError((std::string("prepare: ") + sqlite3_errmsg(raw)).c_str());
        return nullptr;
    }
    return statement;
}

// Steps a prepared statement to the end, reading every column as the repository does.
void runBare(sqlite3_stmt* statement, benchmark::State& state) {
    int rows = 0;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        for (int c = 0; c < sqlite3_column_count(statement); ++c) {
            // Asking for text makes SQLite convert the numeric columns too, so part of the cost is
            // in reading the values and not only in finding the rows.
            benchmark::DoNotOptimize(sqlite3_column_text(statement, c));
        }
        ++rows;
    }
    // Leaves the statement ready for the next iteration's bindings; the old ones stay in place
    // until they are overwritten.
    sqlite3_reset(statement);
    // Overwritten on each call, so the table shows the row count of the last iteration. A zero
    // there is a sign that the statement found nothing and its time says little.
    state.counters["rows"] = rows;
}

void bindText(sqlite3_stmt* statement, int index, const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    // The copy is required here: the UTF-8 buffer is gone when this function returns, and the
    // statement is stepped only later.
    sqlite3_bind_text(statement, index, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
}

// In these names the fragment arises where "ka" is followed by "le" or "lg", a chance of 2 in 1296
// for two neighbouring syllables. A name has three such neighbours, which gives about 460 of the
// 100 000 products, well above the page of 50.
const QString searchText = QStringLiteral("kal");

QString listSql(const QString& condition) {
    // Both places are filled by one arg() call, so a percent sign and digit inside the condition
    // would not be taken for a placeholder. The limit has to equal the filter.limit of the
    // repository benchmarks, or the two sides would read different numbers of rows.
    return QStringLiteral("SELECT * FROM products WHERE is_active = 1 AND %1 ORDER BY %2 ASC, id ASC LIMIT 50 OFFSET 0")
        .arg(condition, sqliteTurkishSortKey(QStringLiteral("name")));
}

void BM_Repository_BarcodeLookup(benchmark::State& state) {
    Catalogue& catalogue = indexed();
    int i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(catalogue.repository->getByBarcode(barcodeOf((i += 7919) % productCount)));
}

void BM_BareSql_BarcodeLookup(benchmark::State& state) {
    Catalogue& catalogue = indexed();
    // Compares the barcode with both the id and the sku, which is why it is bound twice below.
    sqlite3_stmt* statement = prepareBare(
        catalogue.raw, "SELECT * FROM products WHERE is_active = 1 AND (id IN (?) OR sku IN (?))", state);
    if (!statement) return;
    int i = 0;
    for (auto _ : state) {
        // The same stride from the same start as in the repository benchmark, so both ask for the
        // same products in the same order: 7919, then 15838, and at the thirteenth step 102947 %
        // 100000 = 2947.
        const QString barcode = barcodeOf((i += 7919) % productCount);
        bindText(statement, 1, barcode);
        bindText(statement, 2, barcode);
        runBare(statement, state);
    }
    sqlite3_finalize(statement);
}

void BM_Repository_FullTextSearch(benchmark::State& state) {
    Catalogue& catalogue = indexed();
    ProductListFilter filter;
    filter.search = searchText;
    filter.limit = 50;
    for (auto _ : state) benchmark::DoNotOptimize(catalogue.repository->findFiltered(filter));
}

void BM_BareSql_FullTextSearch(benchmark::State& state) {
    Catalogue& catalogue = indexed();
    const QByteArray sql = listSql(QStringLiteral("(id IN (?) OR id IN (SELECT id FROM product_search_fts WHERE "
                                                  "product_search_fts MATCH ?))"))
                               .toUtf8();
    sqlite3_stmt* statement = prepareBare(catalogue.raw, sql.constData(), state);
    if (!statement) return;
    for (auto _ : state) {
        bindText(statement, 1, searchText);
        // The double quotes are part of the bound value: full-text query syntax then takes the
        // content as one string and not as operators. The first parameter is compared with the id
        // directly and stays unquoted.
        bindText(statement, 2, QStringLiteral("\"kal\""));
        runBare(statement, state);
    }
    sqlite3_finalize(statement);
}

void BM_Repository_FoldedLikeSearch(benchmark::State& state) {
    // The filter is the same as in the full-text benchmark; only the catalogue differs.
    Catalogue& catalogue = plain();
    ProductListFilter filter;
    filter.search = searchText;
    filter.limit = 50;
    for (auto _ : state) benchmark::DoNotOptimize(catalogue.repository->findFiltered(filter));
}

void BM_BareSql_FoldedLikeSearch(benchmark::State& state) {
    Catalogue& catalogue = plain();
    using sql_text::foldedColumn;
    // Seven parameters: the exact id, then LIKE on id, sku and the four folded columns. The
    // patterns begin with a percent sign, so an ordinary index cannot narrow them and the rows
    // have to be tested one by one.
    const QByteArray sql =
        listSql(QStringLiteral("(id IN (?) OR id LIKE ? ESCAPE '\\' OR sku LIKE ? ESCAPE '\\' OR %1 LIKE ? ESCAPE '\\' "
                               "OR %2 LIKE ? ESCAPE '\\' OR %3 LIKE ? ESCAPE '\\' OR %4 LIKE ? ESCAPE '\\')")
                    .arg(foldedColumn(QStringLiteral("name")), foldedColumn(QStringLiteral("description")),
                         foldedColumn(QStringLiteral("brand")), foldedColumn(QStringLiteral("shelf_code"))))
            .toUtf8();
    sqlite3_stmt* statement = prepareBare(catalogue.raw, sql.constData(), state);
    if (!statement) return;
    for (auto _ : state) {
        bindText(statement, 1, searchText);
        // Parameters 2 to 7 are the six LIKE patterns. The text is already lower-case and plain,
        // so it can be compared with folded columns as it stands. A column added to the condition
        // needs this range extended.
        for (int p = 2; p <= 7; ++p) bindText(statement, p, QStringLiteral("%kal%"));
        runBare(statement, state);
    }
    sqlite3_finalize(statement);
}

// One- and two-letter searches, 150 to a page: the repository beside the statement that walks
// the stored sort key's index and stops at the page's end.
void BM_Repository_ShortSearch(benchmark::State& state, QString text) {
    Catalogue& catalogue = indexed();
    // No limit is set, so the filter keeps its default; that has to match the LIMIT 150 of the
    // bare statement for the pair to be comparable.
    ProductListFilter filter;
    filter.search = text;
    for (auto _ : state) benchmark::DoNotOptimize(catalogue.repository->findFiltered(filter));
}

void BM_BareSql_ShortSearch(benchmark::State& state, QString text) {
    Catalogue& catalogue = indexed();
    // INDEXED BY is a demand and not a hint: if the index is missing or cannot serve the query,
    // the prepare fails and the benchmark is reported as skipped, instead of timing a different
    // plan.
    sqlite3_stmt* statement = prepareBare(
        catalogue.raw,
        "SELECT * FROM products INDEXED BY idx_products_name_sort_key WHERE is_active = 1 AND (id IN (?) OR id LIKE "
        "? ESCAPE '\\' OR sku LIKE ? ESCAPE '\\' OR search_text LIKE ? ESCAPE '\\') ORDER BY name_sort_key ASC, "
        "id ASC LIMIT 150 OFFSET 0",
        state);
    if (!statement) return;
    // The normalized text is for search_text alone; id and sku are compared with the text as
    // typed. The registered texts, "a" and "ka", hold no percent sign, underscore or backslash, so
    // the patterns need no escaping.
    const QString like = QStringLiteral("%") + TurkishNormalization::normalizeTurkish(text) + QStringLiteral("%");
    for (auto _ : state) {
        bindText(statement, 1, text);
        bindText(statement, 2, QStringLiteral("%") + text + QStringLiteral("%"));
        bindText(statement, 3, QStringLiteral("%") + text + QStringLiteral("%"));
        bindText(statement, 4, like);
        runBare(statement, state);
    }
    sqlite3_finalize(statement);
}

// The captured label becomes part of the name, as in BM_Repository_ShortSearch/a. printRatios()
// does not look for these names, so the short searches are compared by reading the table.
BENCHMARK_CAPTURE(BM_Repository_ShortSearch, a, QStringLiteral("a"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BareSql_ShortSearch, a, QStringLiteral("a"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Repository_ShortSearch, ka, QStringLiteral("ka"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BareSql_ShortSearch, ka, QStringLiteral("ka"))->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Repository_BarcodeLookup)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareSql_BarcodeLookup)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Repository_FullTextSearch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareSql_FullTextSearch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Repository_FoldedLikeSearch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareSql_FoldedLikeSearch)->Unit(benchmark::kMillisecond);

// Keeps each run's time per iteration so the ratios can be printed after the table.
class RatioReporter final : public benchmark::ConsoleReporter {
public:
    // Both halves of a pair must be registered with the same time unit, because the stored number
    // is in the unit of its own run.
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) perIteration_[run.benchmark_name()] = run.GetAdjustedRealTime();
    }
    void printRatios() const {
        // Each entry is the shared tail of two benchmark names, so a new pair needs matching names
        // as well as a line here.
        for (const char* name : {"BarcodeLookup", "FullTextSearch", "FoldedLikeSearch"}) {
            const auto repository = perIteration_.find(std::string("BM_Repository_") + name);
            const auto bare = perIteration_.find(std::string("BM_BareSql_") + name);
            // Covers a pair that was filtered out and a bare statement that failed to prepare,
            // whose time is zero.
            if (repository == perIteration_.end() || bare == perIteration_.end() || bare->second <= 0) continue;
            std::printf("ratio %-17s repository / bare SQL = %.2f\n", name, repository->second / bare->second);
        }
    }

private:
    std::map<std::string, double> perIteration_;
};

}  // namespace
}  // namespace korvala

int main(int argc, char** argv) {
    // Created before Initialize(), which removes the flags it knows from argc and argv.
    QCoreApplication app(argc, argv);
    // Slow-search notices go to a scratch file, not the user's documents.
    QTemporaryDir telemetryDir;
    korvala::TelemetryService::setInstance(
        std::make_unique<korvala::TelemetryService>(telemetryDir.filePath(QStringLiteral("telemetry.jsonl"))));
    benchmark::Initialize(&argc, argv);
    korvala::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The ratios need the finished map, so they are printed once all the benchmarks have run.
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
