#pragma once
// The rows of the EU expenditure report ("Wydatki"): the projects' planned expenditure of the
// budget year by origin of the money (national budget, European Union), split into loans, bonds,
// pre-financing and the rest by the sources the user ticked, rolled up over the structural-funds
// classification, with a grand total, and each project's amounts of the later years. Built from
// the two grouped statements' rows without a database, so that every rule can be tried alone.

#include "platform/db/Decimal.h"

#include <QSet>
#include <QDate>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace tarvo::db {
class Connection;
}

namespace tarvo::multiyear {

// Row levels of the report (KOLEJ).
enum class TEuExpenditureRowLevel : int { Year = 1, Project = 0, Classification = -1, Total = -2 };

// The ticked sources of the five lists (ID_ZRFIN).
struct TEuSourceLists {
    QSet<int> bkLoans, bkBonds, uePre, ueLoans, ueBonds;
};

// The budget-year column a source's amount goes to.
enum class TEuColumn { BkPozyczki, BkObligacje, BkInne, UePre, UePozyczki, UeObligacje, UeInne, SrodkiInne, None };
// `pochodzenie` 1 national budget, 2 European Union, 3 other funds, anything else none. A source
// ticked in several lists goes to the first of them: loans before bonds, pre-financing before
// loans before bonds. Other funds are the project's planned expenditure in the budget year as in
// the later years: they go to "Inne środki" and into the total.
TEuColumn EuColumnOf(int pochodzenie, int idZrFin, const TEuSourceLists& lists);

// A row of the budget-year statement (ROK = the budget year), grouped by project, task and source,
// or of the later-years statement (ROK after it), grouped by project, task, year and origin.
struct TEuAmount {
    int idUe = 0;
    int idZadania = 0;
    QString nazwa;    // the task's name
    QString nazwaP;   // the project's name
    int idKlasUE = 0; // the project's classification position
    int idZrFin = 0;  // budget year only
    QString rok;      // later years only
    int pochodzenie = 0;
    Decimal kwota;
};

// A position of the structural-funds classification.
struct TEuKlasItem {
    int id = 0;
    int parent = 0;
    QString kod;
    QString nazwa;
};
using TEuKlasLookup = std::function<std::optional<TEuKlasItem>(int id)>;

struct TEuExpenditureRow {
    TEuExpenditureRowLevel kolej = TEuExpenditureRowLevel::Project;
    QString nazwaP;  // the label: the project's name, the position's name, "Wydatki" or the year
    int idUe = 0;
    int idKlasUE = 0;
    QString nazwa;
    QString rok;
    QString ueKolej;          // classification rows: the ids root to self, each followed by a blank
    QString klasyfikacjaUE;   // the project's position's code and its ancestors', cut to 20
    Decimal bkPozyczki, bkObligacje, bkInne, uePre, uePozyczki, ueObligacje, ueInne;
    Decimal bkRazem, ueRazem, srodkiInne, razem;
};

// The longest classification text a row keeps.
constexpr int kEuKlasyfikacjaWidth = 20;
// The codes of `id` and of each of its ancestors, each followed by a blank, cut to the width; the
// walk stops at a position not found or met twice.
QString EuKlasyfikacja(int id, const TEuKlasLookup& klas);

// The report's rows in print order: the grand total "Wydatki", then each classification row in the
// order of its path followed by the projects of that position, each project followed by its later
// years. `budgetYear` as text ("2010").
std::vector<TEuExpenditureRow> BuildEuExpenditureRows(const QString& budgetYear, const std::vector<TEuAmount>& budgetYearAmounts,
                                                      const std::vector<TEuAmount>& laterAmounts, const TEuSourceLists& lists,
                                                      const TEuKlasLookup& klas);

// The resolution the prints count the limits as at, as the EU projects window does: the
// resolutions of every kind started on or before it, itself among them.
struct TEuAsAt {
    int idUchwaly = 0;
    QDate dataRozp;
};

// The rows of the two statements for `budgetYear` as at `r`: task-level limits only (IDD 0; the
// financing rows of plan positions repeat every plan version) of each task's current version (the
// largest ID_ZHIST that is not a proposal).
std::vector<TEuAmount> ReadEuBudgetYearAmounts(db::Connection& conn, const QString& budgetYear, const TEuAsAt& r);
// Their statements (parameters ROK the budget year, ID_UCHWALY and DATAROZP the resolution):
// project, task, task name, project name, position, source (budget year) or year (later), origin,
// amount.
QString EuBudgetYearAmountsSql();
QString EuLaterAmountsSql();
std::vector<TEuAmount> ReadEuLaterAmounts(db::Connection& conn, const QString& budgetYear, const TEuAsAt& r);

}  // namespace tarvo::multiyear
