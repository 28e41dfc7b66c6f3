#pragma once
// Builders of the rows that tests of every subsystem start from: budget years, resolutions,
// units and their types, plan versions. Each writes through the given attachment, commits, and
// returns the new key where the row has one. Subsystems add their builders here rather than in
// their own test folders.

#include <QDate>
#include <QString>

namespace tarvo::db {
class Connection;
}

namespace tarvo::test {

// A budget year (PB_LATA).
void AddYear(db::Connection& conn, const QString& rokb);

// A resolution; written to PB_UCHWALY (the view over PB_UCHWALY_N) unless another table is named.
struct ResolutionSpec {
    QString rokb{};
    int status = 1;
    QString typspr = QStringLiteral("PB");
    int podtyp = 0;
    QDate dataU;
    int kolejU = 1;
    QString nr{};
};
int AddResolution(db::Connection& conn, const ResolutionSpec& r, const QString& table = QStringLiteral("PB_UCHWALY"));

// Rows of the budget classification. Empty dates stay empty (null) in the row.
struct SectionSpec {
    QString dzial{};
    QString nazwa{};
    QDate dpocz{};
    QDate dkon{};
    int historia = 0;
};
void AddSection(db::Connection& conn, const SectionSpec& s);

struct ChapterSpec {
    QString dzial{};
    QString rozdzial{};
    int hist = 0;
    QString nazwa{};
    QDate dpocz{};
    QDate dkon{};
};
void AddChapter(db::Connection& conn, const ChapterSpec& c);

// An income (S_PARD) or expenditure (S_PARW) paragraph; GRUPA only for expenditure.
struct ParagraphSpec {
    QString par{};
    int hist = 0;
    QString nazwa{};
    QString gpw{};
    QString przeplyw{};
    QDate dpocz{};
    QDate dkon{};
    QString zawszeGpw{};
    int idGrppar = 0;  // 0: none
    QString grupa{};
};
void AddParagraph(db::Connection& conn, const ParagraphSpec& p, bool expenditure);

// A unit type (PB_S_JB_TYPY); RODZAJ 1 is a budget unit, BUDZET 0 counts in the forecast.
void AddUnitType(db::Connection& conn, const QString& typ, const QString& nazwa, int rodzaj = 1, int budzet = 0);

// A unit (PB_S_JB); a parent of 0 makes the unit its own parent, as the dictionary does.
struct UnitSpec {
    QString kod{};
    QString typ = QStringLiteral("JB");
    QString nazwa{};
    int parent = 0;
    QDate dpocz{};  // empty: the column's default
    QDate dkon{};
};
int AddUnit(db::Connection& conn, const UnitSpec& u);

// A plan version of a unit (PB_BUDZET_J).
struct PlanVersionSpec {
    int idJb = 0;
    QString rok{};
    int status = 0;
    int wersja = 1;
    QString przeplyw = QStringLiteral("W");
    int idUchwaly = 0;  // 0: none
};
int AddPlanVersion(db::Connection& conn, const PlanVersionSpec& v);

}  // namespace tarvo::test
