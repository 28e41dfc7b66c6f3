#pragma once
// The list of undertakings of the multi-year forecast as the print shows it: per part (EU tasks,
// public-private partnership, other tasks, contracts, guarantees) the source rows of every task
// and year, the task totals, the programme totals, the current and capital expenditure, the
// category and section totals and the grand total, each row keyed so that one sort (programme
// key, year, task, row kind) puts the grand total first, then section 1, its categories a), b),
// c), then sections 2 and 3, each opening with its totals and followed by its programmes in id
// order and the tasks without a programme last. The rows are built from plain inputs that the
// data module reads; nothing here touches the database.

#include "platform/db/Decimal.h"

#include <QDate>
#include <QMap>
#include <QString>
#include <optional>
#include <vector>

namespace tarvo::multiyear {

// Row kinds (S_ZRODLO).
enum TUndertakingRowKind {
    ukSource = 1,
    ukTask = 0,
    ukProgramme = -1,
    ukCategory = -2,
    ukCategoryExpenditure = -3,
    ukExpenditure = -4,
    ukSection = -5,
};

struct TUndertakingRow {
    int idJb = 0;
    int id = 0;
    QString kodZrfin;
    qint64 idProg = 0;
    QString rok;
    QString nazwaZf;
    QDate dataOd, dataDo;
    QString nazwaZ;
    Decimal wartoscK = Decimal(0, 2);
    QString kodZ;
    QString nazwaJb;
    std::optional<Decimal> kwotaP;
    QString nazwaP;
    QString cLataR, cRok;
    Decimal cPoniesione = Decimal(0, 2);
    QString cZrfin, cKlasB;
    int sZrodlo = ukSource;
    QString sNazwa;
    int sIdGrpar = 0;
    QString cel;
    Decimal lim = Decimal(0, 2);
};

// A task of a part as the list filter let it through.
struct TUndertakingTask {
    int id = 0;
    int idJb = 0;
    QString nazwaJb;  // the unit's name, or its parent's where the print asks for it
    QString kodZ, nazwaZ;
    QDate dataOd, dataDo;
    Decimal wartoscK = Decimal(0, 2);
    qint64 idProg = 0;  // 0: no programme
    QString nazwaP;
    QString cel;        // plain text; empty unless the print asks for it
    QString klasB;      // classification lines; empty unless asked
    Decimal lim = Decimal(0, 2);  // the liability limit (LiabilityLimit)
    std::optional<Decimal> budzet;  // the task's unit-plan total of the budget year
    // An accounting module's contract (id: its first document, kodZ and nazwaZ: its number,
    // wartoscK: its largest posting): no outlays, and no budget-year row of its own.
    bool contract = false;
};

// The limit of one financing source of a task in a year, as at the resolution (and, for the
// budget year, with the unit plans' amount of the source added).
struct TUndertakingSource {
    int id = 0;
    QString rok;
    QString kodZrfin, nazwaZf;
    Decimal kwota = Decimal(0, 2);
};

struct TUndertakingPart {
    std::vector<TUndertakingTask> tasks;
    std::vector<TUndertakingSource> sources;
    // Per year: the current and the capital expenditure of the group split.
    QMap<QString, std::pair<Decimal, Decimal>> groups;
};

struct TUndertakingInput {
    int rok = 0;           // the budget year B
    qint64 n = 0;          // the programme key of the tasks without one, and the base of the offsets
    int g1 = 0, g2 = 0;    // the groups of current and capital expenditure
    TUndertakingPart ue, ppp, inne, umowy, gwarancje;
    bool dropProgrammes = false;  // "Zadania WPI"
};

inline const QString kUndertakingsCategoryA =
    QStringLiteral("a) programy, projekty lub zadania związane z programami realizowanymi z udziałem ue");
inline const QString kUndertakingsCategoryB =
    QStringLiteral("b) programy, projekty lub zadania związane z umowami partnerstwa publiczno-prywatnego");
inline const QString kUndertakingsCategoryC = QStringLiteral("c) programy, projekty lub zadania pozostałe");
inline const QString kUndertakingsSection1 = QStringLiteral("1) Programy, projekty lub zadania razem");
inline const QString kUndertakingsSection2 = QStringLiteral(
    "2) umowy, których realizacja w roku budżetowym i w latach następnych jest niezbędna dla zapewnienia ciągłości działania jednostki"
    " i których płatności przypadają w okresie dłuższym niż rok");
inline const QString kUndertakingsSection3 = QStringLiteral("3) gwarancje i poręczenia udzielane przez jednostki samorządu terytorialnego");

// The liability limit of a task: its forecast limit p; computed ("Limity zobowiązań wyliczane")
// p − the limits after the budget year, or without p the estimate − the limits from the budget
// year − the costs incurred before it.
Decimal LiabilityLimit(const Decimal& p, bool computed, const Decimal& wartoscK, const Decimal& poAfterB, const Decimal& poFromB,
                       const Decimal& naklady);

// The whole list, sorted.
std::vector<TUndertakingRow> BuildUndertakingsTable(const TUndertakingInput& in);

// The steps, each on one part's table.
void AddPartRows(std::vector<TUndertakingRow>& t, const TUndertakingPart& part, int rok, qint64 n);
void AddGroupRows(std::vector<TUndertakingRow>& t, const TUndertakingPart& part, int kind, int rok, int g1, int g2);
void AddCategoryTotal(std::vector<TUndertakingRow>& t, const QString& title, int rok);
void AddSectionTotal(std::vector<TUndertakingRow>& t, const QString& title, int rok);
void AddSectionOneTotal(std::vector<TUndertakingRow>& t, const QString& title, int rok, int g1, int g2);
void AddGrandTotal(std::vector<TUndertakingRow>& t, int rok, int g1, int g2);
void ShiftProgrammeIds(std::vector<TUndertakingRow>& t, qint64 offset);
void DropProgrammeRows(std::vector<TUndertakingRow>& t);
void SortUndertakings(std::vector<TUndertakingRow>& t);
// The rows in the order of the printed lines: each line (programme key, task, row kind, group,
// source) with its years in order. The print makes its lines in the order they first appear, so
// a source first paid in a later year stays under its own task instead of under the last task of
// the budget year.
std::vector<const TUndertakingRow*> PrintOrder(const std::vector<TUndertakingRow>& t);

}  // namespace tarvo::multiyear
