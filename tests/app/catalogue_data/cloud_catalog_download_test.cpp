/*
 * Downloads the ready-made catalogue from a fake cloud and checks the description, the progress
 * lines, the finished file and the failures. The fixture points the known folders into the test's
 * own directory, starts the cloud, and gives a shared client a token that this cloud issued. A
 * download reads the description first, then fetches the archive in pieces, and accepts it only
 * when size and SHA-256 digest agree. Tests bend the fake's description or transfer and compare
 * the resulting message, then look in the temporary folder for files left behind.
 */
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>
#include <gtest/gtest.h>

#include "infrastructure/network/api_client.h"
#include "infrastructure/network/api_exception.h"
#include "infrastructure/services/cloud_catalog_service.h"
#include "platform/errors.h"
#include "platform/known_folders.h"
#include "support/fake_cloud/fake_cloud.h"
#include "support/fake_cloud/fake_ready_catalog.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

namespace korvala::testing {
namespace {

const QString kUnavailable = QStringLiteral("Hazır katalog şu anda kullanılamıyor.");
const QString kIncomplete = QStringLiteral("Katalog eksik indirildi. Lütfen yeniden deneyin.");
const QString kUnverified = QStringLiteral("Katalog doğrulaması başarısız oldu. Lütfen yeniden deneyin.");

// Bytes no two offsets of which repeat in step, so a dropped or doubled piece changes the digest.
QByteArray archiveBytes(qsizetype size) {
    QByteArray bytes(size, Qt::Uninitialized);
    // Multiplying by 131 alone would repeat every 256 bytes; adding i / 251 shifts the pattern as
    // it goes on. Offset 0 gives 0, while offset 256 gives 33536 + 1, whose low byte is 1.
    for (qsizetype i = 0; i < size; ++i) bytes[i] = char((i * 131 + i / 251) & 0xFF);
    return bytes;
}

struct ProgressLine {
    double fraction;
    QString text;
};

class CloudCatalogDownloadTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        // Comes before any download, so that temporary files land in the test's directory, where
        // leftovers() looks for them.
        KnownFolders::overrideRootForTesting(path());
        ASSERT_TRUE(cloud_.listen());
        // The client takes its address from the cloud, so the cloud has to be listening first.
        client_ = std::make_shared<ApiClient>(cloud_.baseUrl());
        token_ = cloud_.issueToken();
        client_->setJwtToken(token_);
        ready_.setArchive(archive_);
        ready_.pace(16 * 1024, std::chrono::milliseconds(2));
    }
    void TearDown() override { KnownFolders::overrideRootForTesting(QString()); }

    // Makes a new service at each call over the same client, so a token set on client_ holds for
    // all of them, and cleanup() has to work on a service that did not make the download.
    std::shared_ptr<CloudCatalogService> service(CloudCatalogLimits limits = {}) {
        return createCloudCatalogService(client_, limits);
    }
    // Progress is appended to lines_, so a test that downloads more than once clears it in
    // between.
    CloudCatalogDownload download(CloudCatalogLimits limits = {}) {
        return runTask(service(limits)->download([this](double fraction, const QString& text) {
            lines_.push_back({fraction, text});
        }));
    }
    // An unexpected success comes back as a text that matches no expected message, so the
    // comparison in the test fails and shows it.
    QString downloadFailure(CloudCatalogLimits limits = {}) {
        try {
            download(limits);
        } catch (const AppError& error) {
            return error.message();
        }
        return QStringLiteral("no failure");
    }
    QStringList leftovers() const {
        return QDir(KnownFolders::temporary()).entryList({QStringLiteral("korvala-hazir-katalog-*")}, QDir::Files);
    }

    // 307,207 bytes: no multiple of the 16 KB pace, yet still shown as "300.0 KB".
    const QByteArray archive_ = archiveBytes(300 * 1024 + 7);
    FakeCloud cloud_;
    // Built on cloud_, so it must be declared after it.
    FakeReadyCatalog ready_{cloud_};
    std::shared_ptr<ApiClient> client_;
    QString token_;
    std::vector<ProgressLine> lines_;
};

TEST_F(CloudCatalogDownloadTest, TheDescriptionIsReadLenientlyAndOnlyWhenOffered) {
    struct Case {
        const char* label;
        const char* body;
        // Empty when the description must be refused; failure then holds the message.
        std::optional<CloudCatalogMetadata> expected;
        QString failure = {};
    };
    const auto metadata = [](QString name, std::int64_t size, std::optional<QString> digest) {
        return CloudCatalogMetadata{std::move(name), size, std::move(digest)};
    };
    // Only a JSON true counts as offered. A fractional size is cut down (12.7 becomes 12), a null
    // size counts as 0, a numeric name becomes its text, and the digest keeps its letter case. A
    // count given as text is refused by name, even productCount, whose value no case here looks
    // at.
    const std::vector<Case> cases{
        {"not offered", R"({"available":false,"name":"X"})", std::nullopt, kUnavailable},
        {"no answer of availability", R"({"name":"X","sizeBytes":10})", std::nullopt, kUnavailable},
        {"availability as text", R"({"available":"true"})", std::nullopt, kUnavailable},
        {"a list", R"([{"available":true}])", std::nullopt, kUnavailable},
        {"no name, a fraction of a byte", R"({"available":true,"sizeBytes":12.7,"sha256":"AbC"})",
         metadata(CloudCatalogMetadata::defaultName, 12, QStringLiteral("AbC"))},
        {"a number as name, nulls as absent", R"({"available":true,"name":2026,"sizeBytes":null,"sha256":null})",
         metadata(QStringLiteral("2026"), 0, std::nullopt)},
        {"the size as text", R"({"available":true,"sizeBytes":"12"})", std::nullopt,
         QStringLiteral("Hazır katalog bilgisi okunamadı: \"sizeBytes\" sayı değil.")},
        {"the product count as text", R"({"available":true,"productCount":"çok"})", std::nullopt,
         QStringLiteral("Hazır katalog bilgisi okunamadı: \"productCount\" sayı değil.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ready_.setRawDescription(QByteArray(c.body));
        try {
            const CloudCatalogMetadata read = runTask(service()->fetchMetadata());
            ASSERT_TRUE(c.expected) << "read " << read.name.toStdString();
            EXPECT_EQ(read, *c.expected);
        } catch (const AppError& error) {
            // Landing here is right only for a case without an expected description.
            EXPECT_FALSE(c.expected);
            EXPECT_EQ(error.message(), c.failure);
        }
    }
}

TEST_F(CloudCatalogDownloadTest, TheDescriptionRequestsFailuresPassUnchanged) {
    // A token this cloud did not issue. The refusal has to surface as the client's own
    // ApiException, not reworded as one of the catalogue messages.
    client_->setJwtToken(QStringLiteral("someone-elses"));
    EXPECT_THROW(runTask(service()->fetchMetadata()), ApiException);
    EXPECT_EQ(ready_.downloads(), 0);
}

TEST_F(CloudCatalogDownloadTest, TheArchiveArrivesWholeWithAndWithoutAStatedLength) {
    struct Case {
        const char* label;
        bool omitLength;
        // Two levels: an empty outer value leaves the fake's own description alone, while an outer
        // value holding an empty one takes the size out of the description.
        std::optional<std::optional<Json>> describedSize;
        QString digest;
        QString lastCount;
        double lastFraction;
    };
    const QString digest = QString::fromLatin1(QCryptographicHash::hash(archive_, QCryptographicHash::Sha256).toHex());
    // The upper-case digest shows that letter case does not matter in the comparison. With no size
    // from either source the total reads "0 B" and the fraction stays at 0.0 until the check.
    const std::vector<Case> cases{
        {"stated length", false, std::nullopt, digest, QStringLiteral("300.0 KB / 300.0 KB indirildi"), 1.0},
        {"described size only", true, std::nullopt, digest.toUpper(), QStringLiteral("300.0 KB / 300.0 KB indirildi"), 1.0},
        {"no size anywhere", true, std::optional<Json>(), digest, QStringLiteral("300.0 KB / 0 B indirildi"), 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        lines_.clear();
        ready_.omitContentLength(c.omitLength);
        if (c.describedSize) ready_.setDescribedSize(*c.describedSize);
        ready_.setDescribedDigest(c.digest);
        const CloudCatalogDownload done = download();
        EXPECT_EQ(done.receivedBytes, archive_.size());
        EXPECT_EQ(readFile(done.path), archive_);
        // Readable and writable by the owner alone.
        EXPECT_EQ(fileMode(done.path), 0600);
        EXPECT_TRUE(QFileInfo(done.path).fileName().startsWith(QStringLiteral("korvala-hazir-katalog-")));
        // Must stop the test here, since the indexes counted back from the end below need these
        // lines.
        ASSERT_GE(lines_.size(), 4u) << "one line per piece, then the check and the end";
        for (size_t i = 1; i + 2 < lines_.size(); ++i) EXPECT_GE(lines_[i].fraction, lines_[i - 1].fraction);
        const ProgressLine& lastPiece = lines_[lines_.size() - 3];
        EXPECT_EQ(lastPiece.text, c.lastCount);
        EXPECT_DOUBLE_EQ(lastPiece.fraction, c.lastFraction);
        EXPECT_EQ(lines_[lines_.size() - 2].text, QStringLiteral("İndirilen katalog doğrulanıyor..."));
        EXPECT_EQ(lines_.back().text, QStringLiteral("İndirme tamamlandı, katalog çözümleniyor..."));
        EXPECT_DOUBLE_EQ(lines_.back().fraction, 1.0);
        runTask(service()->cleanup(done.path));
        EXPECT_FALSE(QFileInfo::exists(done.path));
    }
    const HttpRequestRecord request = cloud_.requestsTo("GET", QStringLiteral("/api/v1/catalogs/ready/download")).last();
    EXPECT_EQ(request.header("authorization"), "Bearer " + token_.toUtf8());
    EXPECT_EQ(request.header("accept"), "application/zip");
    // Cleaning up a path that does not exist is no error.
    EXPECT_NO_THROW(runTask(service()->cleanup(file(QStringLiteral("never-made.zip")))));
}

TEST_F(CloudCatalogDownloadTest, EveryFailedDownloadLeavesNoFile) {
    struct Case {
        const char* label;
        // Applied after the archive is set, so it changes one thing in an otherwise good
        // catalogue.
        std::function<void(FakeReadyCatalog&)> bend;
        QString failure;
        CloudCatalogLimits limits = {};
    };
    const qint64 size = archive_.size();
    // The size cases leave out Content-Length so that the described size is what decides. The
    // digest of 64 letters has the right form but the wrong value, unlike "abc". Where no size is
    // known, the limit decides: 300 KB against a limit of 100 KB. The cast in 8 << 30 is needed
    // because 2^33 does not fit in a 32-bit int.
    const std::vector<Case> cases{
        {"one byte short of the described size",
         [size](FakeReadyCatalog& c) { c.omitContentLength(true);
             c.setDescribedSize(Json(size + 1)); }, kIncomplete},
        {"one byte past the described size",
         [size](FakeReadyCatalog& c) { c.omitContentLength(true);
             c.setDescribedSize(Json(size - 1)); }, kIncomplete},
        {"the line breaks before the stated length", [size](FakeReadyCatalog& c) { c.declareLength(size + 1); },
         kIncomplete},
        {"another digest", [](FakeReadyCatalog& c) { c.setDescribedDigest(QString(64, QLatin1Char('a'))); }, kUnverified},
        {"no digest", [](FakeReadyCatalog& c) { c.setDescribedDigest(std::nullopt); }, kUnverified},
        {"a digest that is no digest", [](FakeReadyCatalog& c) { c.setDescribedDigest(QStringLiteral("abc")); },
         kUnverified},
        {"a stall mid-body", [](FakeReadyCatalog& c) { c.stallAfter(40 * 1024); }, kIncomplete,
         CloudCatalogLimits{std::chrono::milliseconds(300), std::int64_t(8) << 30}},
        {"larger than any catalogue", [](FakeReadyCatalog& c) { c.omitContentLength(true);
             c.setDescribedSize(Json(0)); },
         kIncomplete, CloudCatalogLimits{std::chrono::milliseconds(30'000), 100 * 1024}},
        {"an archive request refused", [](FakeReadyCatalog& c) { c.failDownloadWith(503); },
         QStringLiteral("Katalog indirilemedi (503).")},
        {"not offered", [](FakeReadyCatalog& c) { c.clearArchive(); }, kUnavailable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A cloud of its own for each case, so nothing bent in one carries over to the next. The
        // new client has no token, which is why authorisation is switched off.
        FakeCloud cloud;
        FakeReadyCatalog ready(cloud);
        ASSERT_TRUE(cloud.listen());
        cloud.setRequireAuth(false);
        client_ = std::make_shared<ApiClient>(cloud.baseUrl());
        ready.setArchive(archive_);
        c.bend(ready);
        EXPECT_EQ(downloadFailure(c.limits), c.failure);
        EXPECT_EQ(leftovers(), QStringList{});
    }
}

TEST_F(CloudCatalogDownloadTest, AnUndigestedCatalogueIsNeverFetched) {
    ready_.setDescribedDigest(std::nullopt);
    EXPECT_EQ(downloadFailure(), kUnverified);
    // Without a digest nothing could be verified at the end, so the archive must not even be
    // requested.
    EXPECT_EQ(ready_.downloads(), 0);
}

TEST(CloudCatalogSizeText, OneDecimalFromAKilobyteAndFromAMegabyte) {
    // Values close to the unit borders: 1048000 / 1024 is 1023.4375 and stays in KB, while 1048577
    // is one byte past 1024 * 1024 and turns to MB.
    const std::vector<std::pair<std::int64_t, const char*>> cases{
        {0, "0 B"},           {1022, "1022 B"},         {1025, "1.0 KB"},     {1126, "1.1 KB"},
        {1048000, "1023.4 KB"}, {1048577, "1.0 MB"},     {3250586, "3.1 MB"}, {209715200, "200.0 MB"},
    };
    for (const auto& [bytes, text] : cases) {
        SCOPED_TRACE(bytes);
        EXPECT_EQ(CloudCatalogService::formatBytes(bytes), QString::fromLatin1(text));
    }
}

}  // namespace
}  // namespace korvala::testing
