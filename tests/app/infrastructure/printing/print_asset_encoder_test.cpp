/*
 * Tests how PrintAssetEncoder loads a logo from a data URI, a local file or a web address, and how
 * it turns the picture into an ESC/POS raster. The encoder is used through static functions whose
 * caches outlive a single test, so the fixture clears them on both sides of each test and points
 * the known folders at a temporary directory. Many cases tell a cached answer from a fresh one by
 * counting the server's requests or by changing a file behind the encoder's back.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <sys/stat.h>

#include "infrastructure/printing/print_asset_encoder.h"
#include "platform/known_folders.h"
#include "support/fake_http_server.h"
#include "support/temp_dir.h"

namespace korvala::testing {
namespace {

// Encodes a picture of one solid colour in memory. Different sizes or colours give different
// bytes, which lets a test tell which logo came back.
QByteArray png(int width, int height, QColor background = Qt::white, QImage::Format format = QImage::Format_RGB32) {
    QImage image(width, height, format);
    image.fill(background);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return buffer.data();
}

// Runs the asynchronous load to its end, so tests can compare the result directly.
std::optional<QByteArray> load(const std::optional<QString>& reference) {
    return QCoro::waitFor(PrintAssetEncoder::loadLogo(reference));
}

// The reply is labelled image/png whatever the body holds, so a body that is no picture can only
// be recognised by its bytes.
ScriptedResponse image(QByteArray body, int status = 200) {
    ScriptedResponse response;
    response.status = status;
    response.headers = {{"Content-Type", "image/png"}};
    response.body = std::move(body);
    return response;
}

// Gives each test an empty encoder, a private folder root and a listening server. The root must be
// redirected before anything is loaded or written, because the disk copy's paths are taken from
// the encoder.
class PrintAssetEncoderTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        KnownFolders::overrideRootForTesting(path());
        PrintAssetEncoder::resetCaches();
        ASSERT_TRUE(server_.listen());
    }
    void TearDown() override {
        PrintAssetEncoder::resetCaches();
        KnownFolders::overrideRootForTesting({});
    }
    QString url(const QString& path) const { return server_.url(path).toString(); }
    // Plants a disk copy as an earlier download would have left it: the picture in one file and
    // the reference it came from, as UTF-8, in the other.
    void writeDiskCopy(const QByteArray& bytes, const QString& reference) {
        ASSERT_TRUE(writeFile(PrintAssetEncoder::diskCopyImagePath(), bytes));
        ASSERT_TRUE(writeFile(PrintAssetEncoder::diskCopyUrlPath(), reference.toUtf8()));
    }

    FakeHttpServer server_;
};

TEST_F(PrintAssetEncoderTest, DataUrisAndEmptyReferences) {
    const QByteArray logo = png(4, 4);
    struct Case {
        const char* name;
        std::optional<QString> reference;
        std::optional<QByteArray> expected;
    };
    // The case without a comma carries a valid payload, so it is the missing separator alone that
    // gets it refused. The null and the empty reference are separate cases because one is an
    // absent optional and the other a present but empty string.
    const Case cases[] = {
        {"with media type and comma", QStringLiteral("data:image/png;base64,") + logo.toBase64(), logo},
        {"no comma", QStringLiteral("data:image/png;base64") + logo.toBase64(), std::nullopt},
        {"bad Base64", QStringLiteral("data:image/png;base64,**not base64**"), std::nullopt},
        {"none", std::nullopt, std::nullopt},
        {"empty", QString(), std::nullopt},
        {"missing file", QStringLiteral("/nonexistent/logo.png"), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(load(c.reference), c.expected);
    }
    // None of these references may reach the network, not even the malformed ones.
    EXPECT_TRUE(server_.requests().isEmpty());
}

TEST_F(PrintAssetEncoderTest, DownloadKeepsADiskCopyThatServesWithoutNetwork) {
    const QByteArray logo = png(10, 10);
    server_.script("GET", QStringLiteral("/logo.png"), image(logo));
    const QString reference = url(QStringLiteral("/logo.png"));

    EXPECT_EQ(load(reference), logo);
    EXPECT_EQ(readFile(PrintAssetEncoder::diskCopyImagePath()), logo);
    EXPECT_EQ(readFile(PrintAssetEncoder::diskCopyUrlPath()), reference.toUtf8());
    EXPECT_EQ(server_.requests().size(), 1);

    // A new process: the disk copy of the same reference answers without any request.
    PrintAssetEncoder::resetCaches();
    EXPECT_EQ(load(reference), logo);
    EXPECT_EQ(load(reference), logo);
    // The reset emptied the memory cache, so the first of the two loads had to come from disk. The
    // count still stands at the one original download.
    EXPECT_EQ(server_.requests().size(), 1);
}

TEST_F(PrintAssetEncoderTest, MemoryCacheHoldsOnlyTheLatestDownload) {
    const QByteArray first = png(8, 8, Qt::black);
    const QByteArray second = png(8, 8, Qt::white);
    server_.script("GET", QStringLiteral("/a.png"), image(first));
    server_.script("GET", QStringLiteral("/b.png"), image(second));
    EXPECT_EQ(load(url(QStringLiteral("/a.png"))), first);
    EXPECT_EQ(load(url(QStringLiteral("/b.png"))), second);
    EXPECT_EQ(load(url(QStringLiteral("/b.png"))), second);
    // Three loads but two requests: the repeated load of /b.png was answered without asking the
    // server.
    EXPECT_EQ(server_.requests().size(), 2);
    // The first reference left the memory cache and the disk copy now names the second.
    EXPECT_EQ(load(url(QStringLiteral("/a.png"))), first);
    EXPECT_EQ(server_.requests().size(), 3);
}

TEST_F(PrintAssetEncoderTest, RefusedAnswersGiveNoneButOutagesUseTheDiskCopy) {
    const QByteArray saved = png(6, 6, Qt::black);
    writeDiskCopy(saved, QStringLiteral("https://example.invalid/old-logo.png"));
    // The body is a valid picture, so the 404 status is the only ground for refusing it.
    server_.script("GET", QStringLiteral("/missing.png"), image(png(6, 6), 404));
    server_.script("GET", QStringLiteral("/not-image.png"), image("<html>hata</html>"));
    // A valid picture followed by maximumLogoBytes of filler, which puts it over the limit by the
    // size of the picture.
    server_.script("GET", QStringLiteral("/huge.png"), image(png(6, 6) + QByteArray(PrintAssetEncoder::maximumLogoBytes, 'x')));
    QByteArray exact = png(6, 6);
    // Pads the picture to exactly maximumLogoBytes. The limit is inclusive, and bytes after the
    // end of the PNG don't matter to loading.
    exact += QByteArray(PrintAssetEncoder::maximumLogoBytes - exact.size(), '\0');
    server_.script("GET", QStringLiteral("/exact.png"), image(exact));

    // A disk copy is present during these three loads and still isn't used: the server did answer,
    // so this is a refusal and not an outage.
    EXPECT_EQ(load(url(QStringLiteral("/missing.png"))), std::nullopt);
    EXPECT_EQ(load(url(QStringLiteral("/not-image.png"))), std::nullopt);
    EXPECT_EQ(load(url(QStringLiteral("/huge.png"))), std::nullopt);
    // A refused answer must not overwrite the last good copy either.
    EXPECT_EQ(readFile(PrintAssetEncoder::diskCopyImagePath()), saved);
    EXPECT_EQ(load(url(QStringLiteral("/exact.png"))), exact);

    // With the server gone the disk copy answers, whatever reference it was saved for.
    writeDiskCopy(saved, QStringLiteral("https://example.invalid/old-logo.png"));
    QString gone;
    {
        // The server lives only inside this block, so the address it handed out has nothing
        // listening behind it afterwards.
        FakeHttpServer stopped;
        ASSERT_TRUE(stopped.listen());
        gone = stopped.url(QStringLiteral("/logo.png")).toString();
    }
    EXPECT_EQ(load(gone), saved);
    // Removes only the picture and leaves the saved reference, which is not enough to answer. The
    // reset is needed too, or a logo held in memory could hide the missing file.
    QFile::remove(PrintAssetEncoder::diskCopyImagePath());
    PrintAssetEncoder::resetCaches();
    EXPECT_EQ(load(gone), std::nullopt);
}

// Rewrites one file in three ways: same size and time, new time only, then new size only. The
// first must return the cached bytes and the other two the new ones.
TEST_F(PrintAssetEncoderTest, LocalFileReadAgainOnlyAfterItChanges) {
    ASSERT_TRUE(QDir().mkpath(KnownFolders::applicationSupport()));
    const QString logoPath = QDir(KnownFolders::applicationSupport()).filePath(QStringLiteral("logo.png"));
    const QByteArray original = png(8, 8, Qt::black);
    ASSERT_TRUE(writeFile(logoPath, original));
    EXPECT_EQ(load(logoPath), original);

    // Same size and time: the cached bytes answer, so the file was not read again.
    QFile handle(logoPath);
    // Taken before the rewrite below, which would otherwise replace the very time the test needs
    // to put back.
    const QDateTime modified = QFileInfo(logoPath).lastModified();
    QByteArray sameSize = original;
    // XOR with a nonzero value always changes the byte, so the content differs while the size
    // stays the same.
    sameSize[sameSize.size() - 1] = char(sameSize.back() ^ 0x55);
    ASSERT_TRUE(writeFile(logoPath, sameSize));
    // Qt can set a file time only on an open file, and the time has to be set after the rewrite,
    // since writing updates it.
    ASSERT_TRUE(handle.open(QIODevice::ReadWrite));
    ASSERT_TRUE(handle.setFileTime(modified, QFileDevice::FileModificationTime));
    handle.close();
    EXPECT_EQ(load(logoPath), original);

    // Only the time moves here, by five seconds; the bytes are those already written above.
    ASSERT_TRUE(handle.open(QIODevice::ReadWrite));
    ASSERT_TRUE(handle.setFileTime(modified.addSecs(5), QFileDevice::FileModificationTime));
    handle.close();
    EXPECT_EQ(load(logoPath), sameSize);

    // Four bytes longer but given the same time as in the step before, so the size alone must
    // cause the new read.
    const QByteArray longer = sameSize + "tail";
    ASSERT_TRUE(writeFile(logoPath, longer));
    ASSERT_TRUE(handle.open(QIODevice::ReadWrite));
    ASSERT_TRUE(handle.setFileTime(modified.addSecs(5), QFileDevice::FileModificationTime));
    handle.close();
    EXPECT_EQ(load(logoPath), longer);
}

TEST_F(PrintAssetEncoderTest, LocalPathMustBeASmallRegularFileOfOurOwnFolder) {
    const QString support = KnownFolders::applicationSupport();
    ASSERT_TRUE(QDir().mkpath(support));
    const QByteArray picture = png(8, 8, Qt::black);
    // A picture outside the application's folder, named directly, through "..", or by a link.
    const QString outside = file(QStringLiteral("elsewhere.png"));
    ASSERT_TRUE(writeFile(outside, picture));
    // The file exists and holds a valid picture, so its place is the only reason for refusing it.
    EXPECT_EQ(load(outside), std::nullopt);
    EXPECT_EQ(load(support + QStringLiteral("/../../elsewhere.png")), std::nullopt);
    const QString link = QDir(support).filePath(QStringLiteral("link.png"));
    // The link itself lies in the allowed folder. Refusing it takes a check of where the path
    // really leads, not just of how it begins.
    ASSERT_TRUE(QFile::link(outside, link));
    EXPECT_EQ(load(link), std::nullopt);
    // The counterpart to the refusals above: the same picture is accepted once it is a regular
    // file in the application's folder.
    const QString own = QDir(support).filePath(QStringLiteral("business_logo_1.png"));
    ASSERT_TRUE(writeFile(own, picture));
    EXPECT_EQ(load(own), picture);

    const QString fifo = QDir(support).filePath(QStringLiteral("logo.fifo"));
    ASSERT_EQ(mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    EXPECT_EQ(load(fifo), std::nullopt);  // would block forever if opened
    EXPECT_EQ(load(support), std::nullopt);
    // Reading this device never reaches an end, so a size check made only after reading everything
    // would not return.
    EXPECT_EQ(load(QStringLiteral("/dev/zero")), std::nullopt);
    const QString huge = QDir(support).filePath(QStringLiteral("huge.png"));
    ASSERT_TRUE(writeFile(huge, png(4, 4) + QByteArray(PrintAssetEncoder::maximumLogoBytes, 'x')));
    EXPECT_EQ(load(huge), std::nullopt);
}

struct RasterHeader {
    int bytesPerRow;
    int rows;
};

// Checks the four command bytes and the total length, then returns the size fields, each stored
// low byte first. With 40 0 20 0 the raster must hold 8 + 40 * 20 = 808 bytes. It uses EXPECT
// because gtest's ASSERT macros can't be used in a function that returns a value.
RasterHeader header(const QByteArray& raster) {
    // The explicit length keeps the final zero byte, at which a plain string literal would end.
    EXPECT_EQ(raster.left(4), QByteArray("\x1D\x76\x30\x00", 4));
    const auto at = [&raster](int index) { return int(static_cast<unsigned char>(raster[index])); };
    const RasterHeader result{at(4) + 256 * at(5), at(6) + 256 * at(7)};
    EXPECT_EQ(raster.size(), 8 + result.bytesPerRow * result.rows);
    return result;
}

TEST_F(PrintAssetEncoderTest, RasterSizeLimits) {
    struct Case {
        int width;
        int height;
        int maximumWidth;
        int bytesPerRow;
        int rows;
    };
    // The height limit depends on the maximum width: 128 rows for 448 dots and 96 for 320. A 1000
    // x 1000 picture therefore becomes 128 dots wide (16 bytes) in one case and 96 dots (12 bytes)
    // in the other. For 203 x 50 the width drops to 200 dots, and 50 * 200 / 203 gives 49 rows.
    const Case cases[] = {
        {200, 50, 320, 25, 50},   // fits as it is
        {203, 50, 320, 25, 49},   // floored to a multiple of 8
        {5, 5, 320, 1, 8},        // widened to 8 dots
        {640, 40, 320, 40, 20},   // clamped to the maximum, height in proportion
        {1000, 1000, 448, 16, 128},
        {1000, 1000, 320, 12, 96},
        {448, 128, 448, 56, 128},  // exactly the height limit
        {320, 97, 320, 39, 94},    // one row over the lower limit: 317 dots, floored to 312
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1x%2 max %3").arg(c.width).arg(c.height).arg(c.maximumWidth).toStdString());
        const auto raster = PrintAssetEncoder::toEscPosRaster(png(c.width, c.height, Qt::black), c.maximumWidth);
        // Stops the test before the empty optional would be dereferenced below.
        ASSERT_TRUE(raster);
        const RasterHeader found = header(*raster);
        EXPECT_EQ(found.bytesPerRow, c.bytesPerRow);
        EXPECT_EQ(found.rows, c.rows);
    }
}

TEST_F(PrintAssetEncoderTest, ThresholdsAgainstOpaqueAndTransparentBackgrounds) {
    // Sixteen dots wide so nothing is resampled; column 15 and the corners stay background.
    const auto raster = [](QColor background, const std::vector<QColor>& pixels) {
        QImage image(16, 2, QImage::Format_ARGB32);
        image.fill(background);
        // Only row 1 is painted, so the first two bytes of each expected value are row 0 and show
        // that the background itself doesn't print.
        for (size_t x = 0; x < pixels.size(); ++x) image.setPixelColor(int(x), 1, pixels[x]);
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        const auto bytes = PrintAssetEncoder::toEscPosRaster(buffer.data(), 320);
        // Drops the 8-byte header, leaving two rows of two bytes. A failed conversion gives an
        // empty array, which matches none of the expected values.
        return bytes ? bytes->mid(8) : QByteArray();
    };
    const QColor white(255, 255, 255), clear(255, 255, 255, 0);
    // Row 1 from column 1: black, grey, light grey still 40 away from white, near-white, red,
    // black under and at the alpha line.
    const QByteArray opaque = raster(white, {white, QColor(0, 0, 0), QColor(200, 200, 200), QColor(230, 230, 230),
                                             QColor(245, 245, 245), QColor(255, 0, 0), QColor(0, 0, 0, 63),
                                             QColor(0, 0, 0, 64)});
    // 0x75 is 0111 0101: columns 1, 2, 3, 5 and 7 print. Column 4 (245) is too close to white, and
    // black prints at alpha 64 but not at 63.
    EXPECT_EQ(opaque.toHex(), QByteArray("00007500"));
    // Close to a grey background: the luminance line alone decides.
    const QColor grey(215, 215, 215);
    EXPECT_EQ(raster(grey, {grey, QColor(203, 203, 203), QColor(212, 212, 212)}).toHex(), QByteArray("00004000"));
    const QByteArray transparent =
        raster(clear, {clear, QColor(255, 255, 255, 32), QColor(0, 0, 0, 31), QColor(250, 250, 250)});
    // 0x50 is 0101 0000, so on a transparent background opacity decides and not darkness: white at
    // alpha 32 prints in column 1, while black at alpha 31 stays blank in column 2.
    EXPECT_EQ(transparent.toHex(), QByteArray("00005000"));
}

TEST_F(PrintAssetEncoderTest, RasterCacheKeyAndEviction) {
    // The maximum width is part of the key, so one picture converted for two paper widths takes
    // two entries.
    EXPECT_EQ(PrintAssetEncoder::rasterCacheKey("abc", 320), QStringLiteral("3|5757636|320"));
    EXPECT_EQ(PrintAssetEncoder::rasterCacheKey(QByteArray(), 448), QStringLiteral("empty|448"));
    EXPECT_NE(PrintAssetEncoder::rasterCacheKey("abc", 320), PrintAssetEncoder::rasterCacheKey("abd", 320));
    EXPECT_EQ(PrintAssetEncoder::toEscPosRaster(QByteArray(), 320), std::nullopt);
    EXPECT_EQ(PrintAssetEncoder::toEscPosRaster("no image", 320), std::nullopt);
    const QByteArray whole = png(64, 64, Qt::black);
    // Half a PNG still starts with a valid signature, so looking at the first bytes is not enough
    // to refuse it.
    EXPECT_EQ(PrintAssetEncoder::toEscPosRaster(whole.left(whole.size() / 2), 320), std::nullopt);
    // The picture is whole this time, but seven dots don't fill the single byte that a row needs
    // at least.
    EXPECT_EQ(PrintAssetEncoder::toEscPosRaster(whole, 7), std::nullopt);

    std::vector<QByteArray> images;
    // Seventeen pictures, 8 to 24 dots wide, each with its own key. The loops below expect the
    // first to be gone and the other sixteen to remain, which sets the cache size at sixteen.
    for (int width = 8; width < 8 + 17; ++width) images.push_back(png(width, 8));
    for (const auto& bytes : images) ASSERT_TRUE(PrintAssetEncoder::toEscPosRaster(bytes, 320));
    EXPECT_FALSE(PrintAssetEncoder::isRasterCached(PrintAssetEncoder::rasterCacheKey(images[0], 320)));
    for (size_t index = 1; index < images.size(); ++index) {
        EXPECT_TRUE(PrintAssetEncoder::isRasterCached(PrintAssetEncoder::rasterCacheKey(images[index], 320)));
    }
    // A hit does not refresh an entry: the second image is still the next to go.
    ASSERT_TRUE(PrintAssetEncoder::toEscPosRaster(images[1], 320));
    // At 40 dots wide this picture is not among the seventeen, so it adds an entry and pushes out
    // the oldest one.
    ASSERT_TRUE(PrintAssetEncoder::toEscPosRaster(png(40, 8), 320));
    EXPECT_FALSE(PrintAssetEncoder::isRasterCached(PrintAssetEncoder::rasterCacheKey(images[1], 320)));
}

}  // namespace
}  // namespace korvala::testing
