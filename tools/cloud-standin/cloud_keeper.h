#pragma once

#include <QString>
#include <map>
#include <memory>

namespace korvala {
class SqliteConnection;
}

namespace korvala::testing {
class FakeCloud;
class FakeRegistration;
}  // namespace korvala::testing

namespace korvala::standin {

// Keeps a cloud's state in a SQLite file of its own: the accounts, tokens and records as one
// JSON document per part, the sync log row by row. save() writes in one transaction, so a
// kill between requests loses nothing and a kill during one leaves the state before it.
class CloudKeeper {
public:
    // Opens (or creates, owner-only) the file; throws SqliteError when it cannot.
    explicit CloudKeeper(const QString& path);
    ~CloudKeeper();

    // Puts what the file holds into the cloud; false for a new, empty file.
    bool load(testing::FakeCloud& cloud, testing::FakeRegistration& registration);
    void save(testing::FakeCloud& cloud, const testing::FakeRegistration& registration);

private:
    std::unique_ptr<SqliteConnection> database_;
    // The newest revision in the file, per company: later ones are appended by save().
    std::map<QString, std::int64_t> savedRevisions_;
};

}  // namespace korvala::standin
