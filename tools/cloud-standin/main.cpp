// The shop cloud's local stand-in: a development and test tool, never a server for a shop.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

#include "cloud_standin.h"
#include "standin_options.h"
#include "support/fake_earsiv_portal/fake_earsiv_portal.h"

// Exit codes tell a caller what went wrong: 2 for an option value that cannot be used, an
// unreadable catalogue included, and 1 when the data file or a port cannot be had. The order is
// options, data file, seeding and faults, cloud port, portal, and last the "listening" line, so
// whoever waits for that line finds everything set up.
int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    // Must come before pathOption() below: the name is part of the AppDataLocation folder where
    // the default data file lives.
    QCoreApplication::setApplicationName(QStringLiteral("korvala-cloud-standin"));
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("The shop cloud's stand-in on 127.0.0.1, for development and tests only. Prints\n"
                       "\"listening <base address>\" once it answers."));
    parser.addHelpOption();
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Port to listen on; 0 or taken: a free one."),
                                  QStringLiteral("port"), QStringLiteral("0"));
    const QCommandLineOption data(QStringLiteral("data"), QStringLiteral("SQLite file the cloud keeps its state in."),
                                  QStringLiteral("file"));
    const QCommandLineOption seed(
        QStringLiteral("seed-shop"),
        QStringLiteral("Opens the shop \"%1\": %2 with the password %3.")
            .arg(korvala::standin::CloudStandin::kSeedShop, korvala::standin::CloudStandin::kSeedEmail,
                 korvala::standin::CloudStandin::kSeedPassword));
    const QCommandLineOption drop(QStringLiteral("drop-push-answers"),
                                  QStringLiteral("Stores the first <count> pushes and drops their answers."),
                                  QStringLiteral("count"), QStringLiteral("0"));
    const QCommandLineOption dropRate(
        QStringLiteral("drop-push-answer-rate"),
        QStringLiteral("Stores every push and drops <percent> of their answers (0 to 100), as --seed draws them."),
        QStringLiteral("percent"), QStringLiteral("0"));
    const QCommandLineOption drawSeed(QStringLiteral("seed"),
                                      QStringLiteral("Starts the draws of --drop-push-answer-rate, so a run repeats."),
                                      QStringLiteral("n"), QStringLiteral("1"));
    // Has no default value, unlike --port, so the portal stays off unless the option is given.
    const QCommandLineOption earsivPort(
        QStringLiteral("earsiv-portal-port"),
        QStringLiteral("Also serves the e-Arşiv portal on this port (0 or taken: a free one), for both modes:\n"
                       "user %1, password %2, SMS code %3. Prints \"earsiv-portal <base address>\".")
            .arg(korvala::testing::FakeEArsivPortal::kTestUser, korvala::testing::FakeEArsivPortal::kTestPassword,
                 korvala::testing::FakeEArsivPortal::kDefaultSmsCode),
        QStringLiteral("port"));
    const QCommandLineOption readyCatalog(
        QStringLiteral("ready-catalog"),
        QStringLiteral("Offers this ZIP file as the ready cloud catalogue; without it none is offered."),
        QStringLiteral("file"));
    parser.addOptions({port, data, seed, drop, dropRate, drawSeed, earsivPort, readyCatalog});
    // Ends the program itself on --help or an unknown option; nothing has been opened by then.
    parser.process(application);

    QTextStream out(stdout);
    QTextStream err(stderr);
    const std::optional<quint16> asked = korvala::standin::portOption(parser, port);
    // portOption() has already printed the reason.
    if (!asked) return 2;
    bool isRate = false;
    // toInt() gives 0 for text that is no number, so the flag is what tells "abc" from a real 0.
    // Both ends count: 0 and 100 pass, 101 and -1 are refused.
    const int rate = parser.value(dropRate).toInt(&isRate);
    if (!isRate || rate < 0 || rate > 100) {
        err << "--drop-push-answer-rate needs a number from 0 to 100" << Qt::endl;
        return 2;
    }
    bool isSeed = false;
    // Checked even when the rate is 0 and the seed goes unused, so a mistyped value never passes
    // silently.
    const quint32 draws = parser.value(drawSeed).toUInt(&isSeed);
    if (!isSeed) {
        err << "--seed needs a number from 0 to 4294967295" << Qt::endl;
        return 2;
    }
    const QString file = korvala::standin::pathOption(parser, data, QStringLiteral("cloud.sqlite"));

    std::unique_ptr<korvala::standin::CloudStandin> standin;
    try {
        standin = std::make_unique<korvala::standin::CloudStandin>(file);
    } catch (const std::exception& error) {
        err << "cannot open " << file << ": " << error.what() << Qt::endl;
        return 1;
    }
    // Seeding and the catalogue come before listen(), so the first client already finds them.
    if (parser.isSet(seed)) standin->seedShop();
    if (parser.isSet(readyCatalog) && !standin->offerReadyCatalog(parser.value(readyCatalog))) {
        err << "cannot read " << parser.value(readyCatalog) << Qt::endl;
        return 2;
    }
    standin->dropPushAnswers(parser.value(drop).toInt());
    // A rate of 0 leaves the random drops unset; the count set above works on its own.
    if (rate > 0) standin->dropPushAnswersAtRate(rate, draws);
    const std::optional<quint16> listening = standin->listen(*asked);
    if (!listening) {
        err << "no port to listen on" << Qt::endl;
        return 1;
    }
    // Asked for 8080 and given 8093, this prints both numbers. With 0 any port is what was asked
    // for, so nothing is said.
    if (*asked != 0 && *listening != *asked) out << "port " << *asked << " is taken; using " << *listening << Qt::endl;
    // The portal keeps its documents in memory only: a restart starts an empty portal.
    std::unique_ptr<korvala::testing::FakeEArsivPortal> portal;
    if (parser.isSet(earsivPort)) {
        // Read only when the option is set: an unset one has an empty value, which portOption()
        // would refuse.
        const std::optional<quint16> portalPort = korvala::standin::portOption(parser, earsivPort);
        if (!portalPort) return 2;
        portal = std::make_unique<korvala::testing::FakeEArsivPortal>();
        // One user and password are added once per mode, so the same login works in test mode and
        // outside it.
        for (const bool isTestMode : {true, false}) {
            portal->addAccount(korvala::testing::FakeEArsivPortal::kTestUser,
                               korvala::testing::FakeEArsivPortal::kTestPassword, isTestMode);
        }
        // The same fallback as the cloud's: a taken port gives way to a free one, and a failed 0
        // ends the run.
        if (!portal->listen(*portalPort) && !(*portalPort != 0 && portal->listen(0))) {
            err << "no port for the e-Arşiv portal" << Qt::endl;
            return 1;
        }
        // Printed after listen(), since the address depends on which port was had.
        out << "earsiv-portal " << portal->baseUrl() << Qt::endl;
    }
    // Goes to stderr, which leaves stdout to the lines a script reads.
    err << (standin->wasFound() ? "cloud read from " : "new cloud in ") << file << Qt::endl;
    // Qt::endl flushes, so a script reading through a pipe gets the line at once and not when the
    // buffer fills.
    out << "listening " << standin->baseUrl() << Qt::endl;
    return application.exec();
}
