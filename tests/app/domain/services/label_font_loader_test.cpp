/*
 * Checks how the font loader picks a family from an ordered list of paths, and what it reports
 * when no path yields a font. A scoped log swaps in a Qt message handler and gathers the loader's
 * lines in one static list, which each new log empties. Each test therefore creates its log before
 * it runs a loader.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "domain/services/label_font_loader.h"
#include "support/temp_dir.h"

namespace korvala {
namespace {

const QString liberationSans = QStringLiteral("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf");

// Collects the debug lines of the loader while alive.
class WarningLog {
public:
    WarningLog() {
        lines().clear();
        // A Qt message handler is a plain function pointer, so this lambda can capture nothing;
        // that is why the list it fills is static.
        previous_ = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& message) {
            if (message.startsWith(QStringLiteral("[TsplCanvasLabelEngine]"))) lines() << message;
        });
    }
    // Puts the earlier handler back, so messages after the scope go where they went before.
    ~WarningLog() { qInstallMessageHandler(previous_); }
    static QStringList& lines() {
        static QStringList collected;
        return collected;
    }

private:
    QtMessageHandler previous_ = nullptr;
};

TEST(LabelFontLoaderTest, MissingWindowsFontFallsBackToItsMetricTwin) {
    ASSERT_TRUE(QFile::exists(liberationSans));
    WarningLog log;
    // The first path does not exist on Linux, so the loader has to go on to the second one.
    LabelFontLoader loader({QStringLiteral("C:/Windows/Fonts/arial.ttf"), liberationSans});
    const auto family = loader.ensureLoaded();
    ASSERT_TRUE(family);
    EXPECT_EQ(*family, QStringLiteral("Liberation Sans"));
    EXPECT_EQ(loader.ensureLoaded(), family);
    // A skipped path is no reason to warn as long as a later one loads.
    EXPECT_TRUE(WarningLog::lines().isEmpty());
}

TEST(LabelFontLoaderTest, NoFontGivesTheDefaultFamilyOnceWithOneWarning) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString later = folder.path() + QStringLiteral("/arial.ttf");
    const QString notAFont = folder.path() + QStringLiteral("/broken.ttf");
    ASSERT_TRUE(testing::writeFile(notAFont, "not a font"));
    struct Case {
        const char* name;
        QStringList paths;
    };
    const Case cases[] = {
        {"both missing", {QStringLiteral("C:/Windows/Fonts/arial.ttf"), later}},
        {"unreadable font file", {notAFont}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WarningLog log;
        LabelFontLoader loader(c.paths);
        EXPECT_EQ(loader.ensureLoaded(), std::nullopt);
        // ASSERT ends the test on a wrong size, because the next check reads element 0.
        ASSERT_EQ(WarningLog::lines().size(), 1);
        EXPECT_TRUE(WarningLog::lines()[0].startsWith(QStringLiteral("[TsplCanvasLabelEngine] Font loader warning: ")));
        // A font appearing afterwards is not picked up: the load is never retried.
        QFile::copy(liberationSans, later);
        EXPECT_EQ(loader.ensureLoaded(), std::nullopt);
        EXPECT_EQ(WarningLog::lines().size(), 1);
        // QFile::copy does not overwrite, so the file has to go before the next case copies it
        // again.
        QFile::remove(later);
    }
}

}  // namespace
}  // namespace korvala
