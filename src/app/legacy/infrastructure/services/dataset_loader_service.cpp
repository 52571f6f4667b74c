/*
 * Finds, checks and opens one product database per version folder and remembers which one is in
 * use. The constructor reads the stored choice, init hands it to mountVersion, and mountVersion
 * puts the opened connection into database_. A successful mount updates activeVersion_ and then
 * the preferences entry, while unmountActiveVersion resets both to the "None" marker. The
 * constructor opens nothing, so a mount must succeed before database() has a connection to return.
 */
#include "infrastructure/services/dataset_loader_service.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include "infrastructure/database/database_manager.h"
#include "platform/errors.h"
#include "platform/known_folders.h"
#include "platform/shared_preferences.h"
#include "platform/sqlite.h"

namespace korvala {

namespace {

// SQLite opens any file lazily: only a statement shows whether it is a dataset at all.
void checkIsDataset(SqliteConnection& connection) {
    // LIMIT 0 asks for no rows but still makes SQLite read the schema and compile the statement,
    // so a missing table or column, or a file that is no database, shows up here.
    connection.query(QStringLiteral("SELECT barcode, name, brand, category, vat_rate FROM products LIMIT 0"));
    connection.query(QStringLiteral("SELECT barcode, market_name, price FROM prices LIMIT 0"));
}

}  // namespace

DatasetLoaderService::DatasetLoaderService(std::shared_ptr<SharedPreferences> preferences, const DatabaseManager& manager,
                                           std::function<QString()> documentsFolder)
    : preferences_(std::move(preferences)),
      manager_(manager),
      documentsFolder_(documentsFolder ? std::move(documentsFolder) : std::function<QString()>(&KnownFolders::documents)),
      activeVersion_(preferences_->getString(activeVersionKey).value_or(noVersion)),
      selectedMarket_(preferences_->getString(selectedMarketKey).value_or(defaultMarket)) {}

DatasetLoaderService::~DatasetLoaderService() = default;

bool DatasetLoaderService::isPlainVersion(const QString& version) {
    // The first character class lacks the dot, so "." and ".." are refused while "2.1" passes.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_-][A-Za-z0-9._-]*$"));
    return plain.match(version).hasMatch();
}

QString DatasetLoaderService::datasetsDirectory() const {
    const QString folder = QDir(documentsFolder_()).filePath(QStringLiteral("datasets"));
    if (!QDir().mkpath(folder)) throw StateError(AppErrorCode::io, QStringLiteral("datasets_folder_unavailable"));
    return folder;
}

void DatasetLoaderService::init() {
    if (activeVersion_ == noVersion) return;
    mountVersion(activeVersion_);
}

bool DatasetLoaderService::mountVersion(const QString& version) {
    lastError_.clear();
    // A stored version is the preferences file's text: it must never lead outside the folder.
    if (!isPlainVersion(version)) {
        lastError_ = QStringLiteral("dataset version is not a folder name: ") + version;
        return false;
    }
    QString path;
    try {
        path = QDir(QDir(datasetsDirectory()).filePath(version)).filePath(datasetFileName);
    } catch (const std::exception& error) {
        lastError_ = QString::fromUtf8(error.what());
        return false;
    }
    if (!QFileInfo(path).isFile()) return false;
    database_.reset();
    try {
        std::unique_ptr<SqliteConnection> opened = manager_.openDatabaseConnection(path);
        checkIsDataset(*opened);
        // The connection stays in the local pointer until the check has passed, so a throw
        // destroys it and database_ stays empty.
        database_ = std::move(opened);
    } catch (const std::exception& error) {
        lastError_ = QStringLiteral("dataset %1 unreadable: %2").arg(version, QString::fromUtf8(error.what()));
        return false;
    }
    activeVersion_ = version;
    // A failed write is only logged: the dataset stays mounted for this session.
    if (!preferences_->setString(activeVersionKey, version)) {
        qDebug().noquote() << "[DatasetLoader] Mounted version not remembered:" << preferences_->lastError();
    }
    return true;
}

void DatasetLoaderService::unmountActiveVersion() {
    std::unique_ptr<SqliteConnection> taken = std::move(database_);
    activeVersion_ = noVersion;
    preferences_->setString(activeVersionKey, noVersion);
    // Closing comes last, so a throw finds the members already reset.
    if (taken) taken->close();
}

}  // namespace korvala
