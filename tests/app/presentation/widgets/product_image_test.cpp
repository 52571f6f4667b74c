/*
 * Checks how a product picture is found, fetched and shown. A reference and a barcode go through
 * resolve(), which answers with a local file, a network address or a placeholder; fetch() then
 * loads an address through the event loop, and the widget draws the outcome. The tests work in a
 * temporary folder whose product_images subfolder holds the pictures, and they share a barcode
 * cache that outlives single lookups, so it is emptied before each test.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QImage>
#include <QTest>

#include "presentation/widgets/product_image.h"
#include "support/fake_http_server.h"
#include "support/temp_dir.h"
#include "support/test_paths.h"

namespace korvala::testing {
namespace {

// Reads device-image addresses the way the picture exchange names them, for the branch the
// element takes once that service answers.
class DeviceImageLookup : public ProductImagePeerLookup {
public:
    bool isDeviceImageUri(const QString& text) const override {
        return text.trimmed().toLower().startsWith(QLatin1String("device-image://"));
    }
    std::optional<QString> imageIdFromUri(const QString& text) const override {
        const QString id = text.trimmed().mid(15);
        // 68 is 64 characters of name plus the 4 of ".jpg". "foto.jpg" has 8 characters and so
        // yields no id, which the barcode case below depends on.
        if (id.size() == 68 && id.endsWith(QLatin1String(".jpg"))) return id;
        return std::nullopt;
    }
};

class ProductImageTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        // A barcode remembered as having no picture would otherwise carry over into the next test
        // and hide a file that test has just written.
        product_image::clearCache();
        // QImage::save does not create folders, so picture() would fail without this one.
        QDir(path()).mkpath(QStringLiteral("product_images"));
    }
    void picture(const QString& relative, QColor colour = Qt::darkGreen) {
        QImage image(120, 80, QImage::Format_RGB32);
        image.fill(colour);
        // The assertion leaves only this helper when it fails; the calling test records the
        // failure and runs on.
        ASSERT_TRUE(image.save(path() + QLatin1Char('/') + relative, "JPG"));
    }
    ProductImageSource resolve(const std::optional<QString>& reference, const QString& barcode,
                               const ProductImagePeerLookup& peers = ProductImagePeerLookup()) {
        return product_image::resolve(reference, barcode, path(), api_, peers);
    }
    QString inFolder(const QString& relative) const { return QDir(path()).filePath(relative); }

    // Carries a port and a path on purpose: resolved addresses must keep the host and port 8443
    // but replace /api/v1 with the path of the reference.
    const QUrl api_{QStringLiteral("https://bulut.korvala.test:8443/api/v1")};
};

// Each row is resolved with an empty barcode, so no barcode picture can stand in for a refused
// reference. Absolute paths from elsewhere are matched by file name alone:
// "/mnt/usb/fotolar/p1.jpg" leads to p1.jpg in product_images, while "yok.jpg" has no such file
// and gives the empty source.
TEST_F(ProductImageTest, WhereEachFormOfReferenceLeads) {
    picture(QStringLiteral("product_images/p1.jpg"));
    QDir(path()).mkpath(QStringLiteral("disari"));
    // This file really exists, so the rows naming it come back empty because of where it lies and
    // not because nothing is there.
    picture(QStringLiteral("disari/gizli.jpg"));
    using Kind = ProductImageSource::Kind;
    struct Case {
        const char* name;
        std::optional<QString> reference;
        ProductImageSource source;
    };
    for (const Case& c : std::vector<Case>{
             {"nothing", std::nullopt, {}},
             {"web", "https://cdn.test/a.png", {Kind::network, "https://cdn.test/a.png"}},
             {"uploads", "uploads/a.png", {Kind::network, "https://bulut.korvala.test:8443/uploads/a.png"}},
             {"api path", " /api/v1/img/7 ", {Kind::network, "https://bulut.korvala.test:8443/api/v1/img/7"}},
             {"relative", "product_images/p1.jpg", {Kind::file, inFolder("product_images/p1.jpg")}},
             {"other computer", "C:/Users/eski/AppData/Roaming/korvala/product_images/p1.jpg",
              {Kind::file, inFolder("product_images/p1.jpg")}},
             {"other folder", "/mnt/usb/fotolar/p1.jpg", {Kind::file, inFolder("product_images/p1.jpg")}},
             {"missing", "/mnt/usb/fotolar/yok.jpg", {}},
             {"absolute inside the folder", inFolder("product_images/p1.jpg"), {Kind::file, inFolder("product_images/p1.jpg")}},
             // Whatever a reference names, no file outside the picture folder is read.
             {"climbing out", "../../etc/passwd", {}},
             {"system file", "/etc/passwd", {}},
             {"file address", "file:///etc/passwd", {}},
             {"support folder file", "disari/gizli.jpg", {}},
             {"same file absolute", inFolder("disari/gizli.jpg"), {}},
             {"out through the folder", "product_images/../disari/gizli.jpg", {}},
             {"parent as name", "product_images/..", {}}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(resolve(c.reference, QString()), c.source);
    }
    // 443 is the default port of https, so it is dropped from the result, unlike 8443 above.
    EXPECT_EQ(product_image::toAbsoluteUrl(QStringLiteral("/x"), QUrl(QStringLiteral("https://h.test:443/api/v1"))),
              QStringLiteral("https://h.test/x"));
}

TEST_F(ProductImageTest, SharedPicturesPreferTheLocalFileAndBarcodePicturesAreCached) {
    const DeviceImageLookup peers;
    // 64 letters and ".jpg" make the 68 characters that imageIdFromUri accepts.
    const QString id = QString(64, u'a') + QStringLiteral(".jpg");
    picture(QStringLiteral("product_images/") + id);
    const QString uri = QStringLiteral("device-image://") + id;
    EXPECT_EQ(resolve(uri, QString(), peers).kind, ProductImageSource::Kind::file);
    // With the local copy gone, the same address must now lead to the server's
    // uploads/product-images folder.
    QFile::remove(inFolder(QStringLiteral("product_images/") + id));
    EXPECT_EQ(resolve(uri, QString(), peers),
              (ProductImageSource{ProductImageSource::Kind::network,
                                  "https://bulut.korvala.test:8443/uploads/product-images/" + id}));
    // No id after the scheme: the barcode-named picture, found missing once and remembered.
    EXPECT_EQ(resolve(QStringLiteral("device-image://foto.jpg"), QStringLiteral("869001"), peers).kind,
              ProductImageSource::Kind::placeholder);
    picture(QStringLiteral("product_images/869001.jpg"));
    // The file exists by now, yet the answer is still the placeholder, because the earlier miss
    // for 869001 was remembered. Only clearing the cache makes the next lookup look at the folder
    // again.
    EXPECT_EQ(resolve(std::nullopt, QStringLiteral("869001")).kind, ProductImageSource::Kind::placeholder);
    ProductImage::clearCache();
    EXPECT_EQ(resolve(std::nullopt, QStringLiteral("869001")),
              (ProductImageSource{ProductImageSource::Kind::file, inFolder("product_images/869001.jpg")}));
}

// A picture from an address is read to its cap: a larger answer shows nothing and is cut off.
TEST_F(ProductImageTest, AFetchedPictureIsReadOnlyUpToItsCap) {
    FakeHttpServer server;
    ASSERT_TRUE(server.listen());
    QImage small(40, 30, QImage::Format_RGB32);
    small.fill(Qt::darkGreen);
    QByteArray png;
    QBuffer buffer(&png);
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
    ASSERT_TRUE(small.save(&buffer, "PNG"));
    // The same picture padded past the cap still decodes: only the cap refuses it.
    QByteArray padded = png;
    // Brings the body to exactly one byte over the cap, the smallest size that must be refused.
    padded.append(QByteArray(product_image::kFetchedPictureBytes + 1 - png.size(), '\0'));
    ASSERT_FALSE(QImage::fromData(padded).isNull());

    // With a declared length the size can be known before the body arrives; without one it shows
    // only by counting the bytes received. Both ways must end in the same refusal.
    const struct {
        const char* what;
        QByteArray body;
        bool isLengthDeclared;
        bool isShown;
    } cases[] = {
        {"a small picture", png, true, true},
        {"past the cap, declared", padded, true, false},
        {"past the cap, undeclared", padded, false, false},
    };
    QObject context;
    for (const auto& item : cases) {
        SCOPED_TRACE(item.what);
        ScriptedResponse answer;
        answer.headers = {{"Content-Type", "image/png"}};
        answer.body = item.body;
        if (!item.isLengthDeclared) {
            ScriptedResponse::Streaming unmeasured;
            unmeasured.omitLength = true;
            answer.streaming = unmeasured;
        }
        // Each case gets a path made from its name, so its scripted answer is kept apart from
        // those of the other cases.
        const QString path = QStringLiteral("/%1.png").arg(QString::number(qHash(QByteArray(item.what))));
        server.script("GET", path, answer);
        // The optional tells a callback that has not run yet from one that ran with a null image,
        // which is how a refused picture is reported.
        std::optional<QImage> shown;
        product_image::fetch(server.url(path), &context, [&](const QImage& image) { shown = image; });
        // Runs the event loop so that server and client, both in this process, can make progress.
        // It also keeps `shown` in scope until the callback, which holds it by reference, has
        // written to it.
        ASSERT_TRUE(QTest::qWaitFor([&] { return shown.has_value(); }, 60000));
        EXPECT_EQ(!shown->isNull(), item.isShown);
    }
}

// Pairs a barcode without a picture with one that has one at each size. Apart from two checks on
// single elements, the result is a saved picture to look at; nothing compares it.
TEST_F(ProductImageTest, TheElementAsShownAtItsSizes) {
    picture(QStringLiteral("product_images/869002.jpg"), QColor(0xD9, 0x77, 0x06));
    QWidget row;
    auto* layout = new QHBoxLayout(&row);
    for (const double size : {44.0, 52.0, 72.0, 46.0}) {
        layout->addWidget(new ProductImage(std::nullopt, QStringLiteral("yok"), size, path(), &row));
        layout->addWidget(new ProductImage(std::nullopt, QStringLiteral("869002"), size, path(), &row));
    }
    // Right after construction the source is still a placeholder, although resolve() with api_
    // turns this same reference into a network address.
    auto* pending = new ProductImage(QStringLiteral("uploads/a.png"), QString(), 52, std::nullopt, &row);
    layout->addWidget(pending);
    auto* empty = new ProductImage(std::nullopt, QString(), 52, std::nullopt, &row);
    layout->addWidget(empty);
    EXPECT_EQ(pending->source().kind, ProductImageSource::Kind::placeholder);
    EXPECT_EQ(empty->size(), QSize(52, 52));
    row.show();
    // Lets pending events run, so the row is laid out and drawn before it is grabbed.
    QTest::qWait(20);
    const QString folder = korvala::testing::buildDir() + QStringLiteral("/screens");
    QDir().mkpath(folder);
    row.grab().save(folder + QStringLiteral("/product_images.png"));
}

}  // namespace
}  // namespace korvala::testing
