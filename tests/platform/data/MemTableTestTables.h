#pragma once
// The tables the memory-table tests share: a position table with the plan editor's eight-field
// unique key, and the hands that fill and post its rows.
#include "platform/data/MemTable.h"

#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

namespace tarvo::test::memtable {

using namespace tarvo::data;


inline const QStringList kKey = {"DZIAL", "ROZDZIAL", "PAR", "PAR4", "ID_ZADANIA", "ID_ZHIST", "ID_ZRFIN", "ID_KONTR"};

// The typed setters give a position of section 801 its whole key (the typed-write tables' index).
inline void setPositionKey(DataSet& t, const QString& rozdzial, int zadanie)
{
    t.FieldByName("DZIAL").SetAsString("801");
    t.FieldByName("ROZDZIAL").SetAsString(rozdzial);
    t.FieldByName("PAR").SetAsString("421");
    t.FieldByName("PAR4").SetAsString("0");
    t.FieldByName("ID_ZADANIA").SetAsInteger(zadanie);
    for (const char* f : {"ID_ZHIST", "ID_ZRFIN", "ID_KONTR"}) t.FieldByName(f).SetAsInteger(0);
}

// A post that a unique index must refuse as a repeated key.
inline void expectPostRefusedAsDuplicate(DataSet& t)
{
    try {
        t.Post();
        ADD_FAILURE() << "a repeated key posted";
    } catch (const DataError& e) {
        EXPECT_EQ(e.kind(), ErrorKind::UniqueViolation);
    }
}

// A position table with the eight-field unique key of the plan editor.
inline void definePositions(MemTable& t)
{
    t.AddField(FieldDef::data("DZIAL", FieldType::String, 3));
    t.AddField(FieldDef::data("ROZDZIAL", FieldType::String, 5));
    t.AddField(FieldDef::data("PAR", FieldType::String, 3));
    t.AddField(FieldDef::data("PAR4", FieldType::String, 1));
    t.AddField(FieldDef::data("ID_ZADANIA", FieldType::Integer));
    t.AddField(FieldDef::data("ID_ZHIST", FieldType::Integer));
    t.AddField(FieldDef::data("ID_ZRFIN", FieldType::Integer));
    t.AddField(FieldDef::data("ID_KONTR", FieldType::Integer));
    t.AddField(FieldDef::data("PLAN", FieldType::Float));
    t.AddField(FieldDef::data("idd", FieldType::AutoInc));
    t.AddUniqueIndex("IX_POZ", kKey.join(';'));
}

inline void addPosition(MemTable& t, const QString& dzial, const QString& rozdzial, int zadanie, double plan)
{
    t.Append();
    t.FieldByName("DZIAL").SetAsString(dzial);
    t.FieldByName("ROZDZIAL").SetAsString(rozdzial);
    t.FieldByName("PAR").SetAsString("421");
    t.FieldByName("PAR4").SetAsString("0");
    t.FieldByName("ID_ZADANIA").SetAsInteger(zadanie);
    t.FieldByName("ID_ZHIST").SetAsInteger(0);
    t.FieldByName("ID_ZRFIN").SetAsInteger(0);
    t.FieldByName("ID_KONTR").SetAsInteger(0);
    t.FieldByName("PLAN").SetAsFloat(plan);
    t.Post();
}

// Posts the row being entered: false, the row cancelled, where the table refuses it.
inline bool postOrCancel(MemTable& t)
{
    try {
        t.Post();
        return true;
    } catch (const DataError&) {
        t.Cancel();
        return false;
    }
}

}  // namespace tarvo::test::memtable
