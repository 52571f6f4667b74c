#pragma once

#include <QDir>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace korvala::testing {

// A fresh folder per test, removed afterwards.
class TempDirTest : public ::testing::Test {
public:
    // A child process that a test starts from its own program works in the parent's folder.
    static constexpr const char* kChildFolderVariable = "KORVALA_TEST_CHILD_FOLDER";

protected:
    void SetUp() override { ASSERT_TRUE(!dir_ || dir_->isValid()); }
    // A fixture's SetUp goes on after the base's failed assertion: without a folder, files would
    // land in the suite's working folder, so the test stops here instead.
    QString path() const {
        if (dir_ && !dir_->isValid()) throw std::runtime_error("no temporary folder: " + dir_->errorString().toStdString());
        return dir_ ? dir_->path() : parentFolder_;
    }
    QString file(const QString& name) const { return QDir(path()).filePath(name); }

private:
    const QString parentFolder_ = qEnvironmentVariable(kChildFolderVariable);
    // None in a child: a killed child leaves nothing behind.
    const std::unique_ptr<QTemporaryDir> dir_ = parentFolder_.isEmpty() ? std::make_unique<QTemporaryDir>() : nullptr;
};

// Writes bytes to a file (folders made as needed); returns false on failure.
bool writeFile(const QString& path, const QByteArray& bytes);
QByteArray readFile(const QString& path);
// The permission bits (st_mode & 0777) of a path; -1 when it does not exist.
int fileMode(const QString& path);

}  // namespace korvala::testing
