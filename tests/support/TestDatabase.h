#pragma once
// Test fixtures shared by every test folder: temporary folders and fresh copies of the one
// template database that the test run builds first (base schema plus the full upgrade).

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

namespace tarvo::db {
class Connection;
}

namespace tarvo::test {

// The source tree ($TARVO_SOURCE_DIR when set, else the tree this build came from).
QString sourceDir();

// The shipped report folder's files (templates and their INI lists) copied into `dir`, as a
// program's report folder; returns its path with a trailing slash.
QString CopyShippedReports(const QTemporaryDir& dir);

// The build folder (two levels above the test executable): where tests keep screenshots and PDFs.
QString buildDir();

// Path of the template database of this test run ($TARVO_TEMPLATE_DB, else the build's default).
QString templateDatabasePath();

// A temporary folder that holds a private copy of the template database and, for tests of
// configuration, the WIN.INI stand-in ($TARVO_WININI points into it for the fixture's life).
class TestDatabase {
public:
    TestDatabase();   // copies the template; fails the test (ADD_FAILURE) when it is missing
    // Copies another database file instead of the template (for tests that make their own).
    explicit TestDatabase(const QString& source);
    ~TestDatabase();
    const QString& path() const { return path_; }
    QString dir() const { return dir_.path(); }
    // A new attachment to the copy (embedded engine, SYSDBA); throws tarvo::db::DbError.
    std::unique_ptr<db::Connection> connect() const;

private:
    QTemporaryDir dir_;
    QString path_;
};

// Opens an embedded attachment to a database file; throws tarvo::db::DbError.
std::unique_ptr<db::Connection> openDatabase(const QString& path);

// "TABLE n" for every table of the database, in name order: what a refused operation must leave
// as it found it. Read in the connection's transaction.
QStringList TableRowCounts(db::Connection& conn);

// A temporary HOME-like folder with $TARVO_WININI set into it; restores the environment after.
class TempConfig {
public:
    TempConfig();
    ~TempConfig();
    QString dir() const { return dir_.path(); }
    QString winIni() const;

private:
    QTemporaryDir dir_;
    QByteArray oldWinIni_;
    bool hadWinIni_;
};

}  // namespace tarvo::test
