#pragma once
// Two installations that exchange files, as a unit and its organ do: A a budget unit (TYP_INST JB,
// sender id 1001), B the local government (JST, sender id 2002). Each has its own copy of the
// template database, its own program INI and exchange folder; both share one transfer store, the
// folder the transfer program carries files through.
//
// What travelled is checked by comparing databases by natural keys (a unit's REGON, a task's code
// and version, classification, flow, a source's code, amounts as stored), never by ids, which
// differ between installations.

#include "support/TestDatabase.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

namespace tarvo::db {
class Connection;
}

namespace tarvo::test {

struct Installation {
    Installation(const QString& name, const QString& typInst, int idSrc);
    QString name;     // "A" or "B"
    QString typInst;  // [Config] TYP_INST
    int idSrc;        // [Settings] ID_SRC
    TestDatabase db;
    QString iniPath;    // the program INI: TYP_INST, ID_SRC and ExportDir
    QString exportDir;  // [Eksport wewn] ExportDir
    std::unique_ptr<db::Connection> connect() const { return db.connect(); }
};

class TwoInstallations {
public:
    TwoInstallations();
    Installation A{QStringLiteral("A"), QStringLiteral("JB"), 1001};
    Installation B{QStringLiteral("B"), QStringLiteral("JST"), 2002};
    // The shared transfer store.
    QString transferStore() const { return store_.path(); }

private:
    QTemporaryDir store_;
};

// The dictionaries, tasks, pairs and plan positions of a database as sorted lines of natural keys
// and values, one line a row, each line headed by its table's short name.
QStringList NaturalContents(db::Connection& conn);
// The lines only in `before` ("- …") and only in `after` ("+ …"); empty when both are equal.
QStringList CompareContents(const QStringList& before, const QStringList& after);

}  // namespace tarvo::test
