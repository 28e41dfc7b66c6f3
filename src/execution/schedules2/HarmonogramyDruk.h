#pragma once
// The print of the second-generation schedules without widgets: the report list of frm_Harm.ini,
// the header rows, the report query composed from the list entry's SQL fragments, and the
// paragraph-group paths a report may join.
//
// The fragments come from a file anyone with access to the report folder can change, so the
// statement built from them is prepared, accepted only as one SELECT and read in a read-only
// transaction of its own; the versions and the flow are bound. The group paths live in a global
// temporary table whose rows each connection sees alone: concurrent prints never meet, and
// nothing is created or dropped while the program runs.

#include "execution/schedules2/IHarmonogramy.h"
#include "platform/data/MemTable.h"
#include "platform/data/QueryDataSet.h"

#include <QString>
#include <QStringList>
#include <vector>

class QWidget;

namespace tarvo::db {
class Connection;
}
namespace tarvo::report {
class Report;
}

namespace tarvo::execution {

inline const QString kHarmReportIni = QStringLiteral("frm_Harm.ini");
inline const QString kBrakDanychHarm = QStringLiteral("Brak danych dla harmonogramów.");
// Our own texts for what the list file and the paths may do wrong.
inline const QString kGroupPathFailed = QStringLiteral(
    "Nie można ustalić ścieżek grup paragrafów (grupy nadrzędne tworzą cykl albo są zbyt głęboko zagnieżdżone): ");

// One entry of the list (section "FJ" of frm_Harm.ini).
struct THarmReportEntry {
    int idPos = 0;
    int lp = 0;
    QString fmt;         // "Frf<n>", at most 50 characters
    QString opis;        // "Frf_o<n>", at most 120
    QString klasB;       // "Frf_f<n>"
    QString sqlColumns;  // "Frf_sql_col<n>" (255 each)
    QString sqlTables;   // "Frf_sql_tbl<n>"
    QString sqlGroup;    // "Frf_sql_grp<n>"
    QString sqlOrder;    // "Frf_sql_ord<n>"
};
struct THarmReportList {
    std::vector<THarmReportEntry> entries;
    QString error;  // a file that cannot be read: the message naming it
};
// Reads the entries n = 0, 1, ... up to the first empty "Frf<n>" (at most 1,000).
THarmReportList ReadHarmReportList(const QString& iniPath);

// The page footer: the prefix of "Tekst", the number of "Postać" and the suffix of "Tekst";
// empty with "brak numeracji" (postac 0).
QString HarmFooterText(int postac, int tekst);
// Registers PageNumberText(text, Page, TotalPages): a footer text of HarmFooterText holds the
// engine's page expressions ("[Page]"); the template hands it over with the page numbers to have
// them put in.
void AddPageNumberTextFunction(report::Report& r);
// Items of the window's radio groups "Postać", "Tekst" and "Wyrównanie".
const QStringList& HarmFooterFormats();
const QStringList& HarmFooterTexts();
const QStringList& HarmFooterAligns();
// "DOCHODY", "WYDATKI", "PRZYCHODY", "ROZCHODY" by the flow index.
QString HarmFlowTitle(int flowIndex);

// The report query of an entry: the fragments between the fixed lines, the versions and the flow
// as the parameters the caller binds (:ID_HARM_WERSJE, or the generated list; :PRZEPLYW).
// `versionCondition` is the program's own condition on pl.ID_HARM_WERSJE. Empty when a fragment
// names a parameter of its own (the reason in `error`).
QString BuildHarmReportSql(const THarmReportEntry& e, const QString& versionCondition, QString* error = nullptr);

// Fills this connection's rows of TEMP_PAR_IN_GRP: for every paragraph group of kind 1 with
// paragraphs, itself and each group on its path to the root. One transaction; on failure the
// message is shown, no rows are left and false is returned.
bool CreateParGroupPathTable(db::Connection& conn);
// Empties this connection's rows again.
void DropParGroupPathTable(db::Connection& conn);

// What the print reads of the program.
struct THarmDrukEnv {
    db::Connection* DB = nullptr;
    QString FrmPath;           // the report folder
    bool ServiceMode = false;  // the service word and the right to administer operators
};

class THarmonogramyDruk : public IHarmonogramyDataClient, public IHarmonogramyODataClient {
public:
    explicit THarmonogramyDruk(THarmDrukEnv env);
    ~THarmonogramyDruk() override;

    void AttachData(IHarmonogramyData& data) override;
    void AttachOrganData(IHarmonogramyOData& data);
    void AttachData(IHarmonogramyOData& data) override { AttachOrganData(data); }

    const THarmDrukEnv& Env() const { return env_; }
    // Reads the list from the report folder; its first entry becomes current. A file that cannot
    // be read shows its message and leaves the list empty.
    void LoadReportList();
    const std::vector<THarmReportEntry>& Entries() const { return entries_; }
    int Current = 0;
    const THarmReportEntry* CurrentEntry() const;

    // The window's choices.
    int FlowIndex = 0;
    bool FooterHLine = true;  // "Kreska oddzielająca"
    int FooterPostac = 0;
    int FooterTekst = 0;
    int FooterAlign = 2;
    QString Nag[3];

    data::MemTable FrxDBHead{QStringLiteral("FrxDBHead")};
    data::MemTable FrxDBHeader{QStringLiteral("FrxDBHeader")};
    data::QueryDataSet FrxDBHarmPos;

    // Both steps of "&Drukuj"; false when the print stops (its message shown).
    bool PrepareHead(report::Report& r);
    bool PreparePositions();
    // Loads the template, fills the datasets and binds them; false when nothing is to be shown.
    bool Prepare(report::Report& r);
    // "&Projektuj" is offered: the service word and the right to administer operators.
    bool DesignerAllowed() const { return env_.ServiceMode; }

private:
    THarmDrukEnv env_;
    IHarmonogramyData* unit_ = nullptr;
    IHarmonogramyOData* organ_ = nullptr;
    std::vector<THarmReportEntry> entries_;
};

// The openers: the group paths, the window modal with the interface, the paths emptied again
// (also when an error passes). Return the modal result (0 when the paths failed).
int PrintHarmonogramy(IHarmonogramyData& data, const THarmDrukEnv& env, QWidget* parent = nullptr);
int PrintHarmonogramyO(IHarmonogramyOData& data, const THarmDrukEnv& env, QWidget* parent = nullptr);

}  // namespace tarvo::execution
