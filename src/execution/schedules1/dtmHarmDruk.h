#pragma once
// The print of the first-generation schedules (unit or organ). The window that prints hands over
// its month table (THarmPrintSource); this module builds the print table memPrint from it, adds
// the earlier adopted schedules on request, and marks with SHOW, SHOWZ and SHOWJ which rows the
// chosen paragraph groups, tasks, task groups and units select. Templates decide with those
// fields what appears. The options, the template list and the report variables are plain values.

#include "core/ErrorLog.h"
#include "execution/LoadedTable.h"
#include "platform/data/QueryDataSet.h"
#include "unit_budget/print/PrintOptions.h"

#include <QDate>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <array>
#include <functional>
#include <vector>

namespace tarvo::dictionaries {
class TdtmSlwB;
}

namespace tarvo::execution {

inline const QString kPrintWait = QStringLiteral("Przygotowywanie danych do wydruku...");
inline const QString kNoScheduleSource = QStringLiteral("Nie można znaleźć wszystkich elementów harmonogramu");
inline const QString kNoUnitsPrinted = QStringLiteral("Wydruk nie zawiera żadnych jednostek.");

// What the printing window hands over.
struct THarmPrintSource {
    enum class Kind { None, Unit, Organ };
    Kind kind = Kind::None;
    data::DataSet* lines = nullptr;  // the window's memHarmJPoz
    // Organ: the window's memHarmOPoz, the same lines summed by key alone; the general print of
    // every unit takes its rows from there instead of summing `lines` again.
    data::DataSet* organLines = nullptr;
    // Opens and returns the earlier adopted lines (the window's qryPrevJPoz); empty: none.
    std::function<data::DataSet*()> prevLines;
    int flow = 0;
    bool split = true;   // organ: "Rozdziel na poszczególne jednostki"
    QString typSpr;      // of the current resolution
    QString unitId;      // unit window: the unit printed
    QStringList keyFields, keyFieldsRozdz;  // PRZEPLYW and the key fields of HKlB
    QDate taskDate;  // the current resolution's DATA_U: the tasks' codes and names are those valid then
};

struct THarmDrukOptions {
    int flow = 0;                 // "Wydruk harmonogramu dla:"
    bool drukujZadania = false;   // "Drukuj zadania"
    int pokazPozycje = 1;         // "Pokaż pozycje planu:" 0 "wszystkie", 1 "tylko ostatnie zmiany"
    int budzetOrganu = 1;         // "Budżet organu:" 0 "ogólny", 1 "z podziałem na jednostki"
    bool grupyParWybrane = false; // "Grupy paragrafów:" "wybrane"
    bool zadaniaWybrane = false;  // "Zadania:"
    bool jednostkiWybrane = false;// "Jednostki:"
    bool grupyZadWybrane = false; // "Grupy zadań:"
    unit_budget::TPageNumberOptions pages;
};

// Which options the window shows.
struct THarmDrukView {
    bool drukujZadania = false;
    bool pokazPozycje = false;
    bool budzetOrganu = false;
    bool grupyPar = false;
    bool zadania = false;
    bool jednostki = false;
    bool grupyZad = false;
};
THarmDrukView HarmDrukView(const THarmPrintSource& source, const THarmDrukOptions& o);
// The options as the window starts (hidden "Pokaż pozycje planu:" reads "tylko ostatnie zmiany").
THarmDrukOptions InitialHarmDrukOptions(const THarmPrintSource& source);

// ---- Template list (frmH.ini) ----
struct THarmTemplate {
    int id = 0;
    QString file;  // without ".fr3"
    QString name;
};
// "FJ" from the unit window, else "FOJ" with "z podziałem na jednostki" and "FO" with "ogólny".
QString HarmTemplateSection(THarmPrintSource::Kind kind, int budzetOrganu);
// Rows Frf<n>/Frf_o<n> from n = 0 while the next Frf is not empty; the first row always.
std::vector<THarmTemplate> ReadHarmTemplateList(const QString& iniPath, const QString& section);
// PgFtNum_IsNum, PgFtNum_IsSep, PgFtNum_Format, PgFtNum_Text, PgFtNum_Align.
QVariantMap HarmPrintVariables(const THarmDrukOptions& o);

class TdtmHarmDruk {
    // Named in the error log's reports while the module exists.
    core::TDataModuleEntry moduleEntry_{QStringLiteral("dtmHarmDruk")};
public:
    TdtmHarmDruk(dictionaries::TdtmSlwB& slwB, THarmPrintSource source);
    ~TdtmHarmDruk();
    TdtmHarmDruk(const TdtmHarmDruk&) = delete;
    TdtmHarmDruk& operator=(const TdtmHarmDruk&) = delete;

    // Opens the group and unit queries and fills the four selection lists, all unticked.
    void Create();

    const THarmPrintSource& Source() const { return source_; }
    THarmDrukOptions Options;

    data::QueryDataSet qryParGrp, qryZad, qryZadGrp, qryJedn;
    data::MemTable memParGrp, memZad, memZadGrp, memJedn;
    TLoadedTable memPrint;
    // Built when printing: the paragraphs and tasks the ticked groups select.
    QSet<QString> memParOK;
    QSet<int> memZadOK, memZadGOK;

    // The flow of the print: filters memPrint and the three group lists.
    void SetFlow(int flow);
    // A double click on a selection list: toggles the current row's tick.
    static void ToggleEdit(data::DataSet& list);
    // Ticks the row of `list` whose key field `keyField` is `id`.
    static bool SetEdit(data::DataSet& list, const QString& keyField, const QVariant& id, bool on);

    // "Drukuj" up to the template: false when nothing is to be printed (the message shown).
    bool PreparePrint();
    // Merges a source dataset into the print rows (chapterField "ROZDZ" or "ROZDZIAL", unitField
    // "ID_JEDN" or "ID_JB").
    void MergeScheduleRows(data::DataSet& source, const QString& chapterField, const QString& unitField);
    // Closes the print table and the selections.
    void ClosePrint();

private:
    void fillList(data::QueryDataSet& query, data::MemTable& list, const QString& keyField, const QStringList& fields);
    bool groupPasses(data::DataSet& d) const;
    bool unitTicked(const QString& unit) const;
    // Where a source dataset holds what the print rows take, found once per source.
    struct TSourceColumns {
        int harm = -1, flow = -1, wartosc = -1;
        std::array<int, 6> candidates{};  // by key candidate; -1: not a key or not in the source
        std::array<int, 12> months{};  // M1..M12
    };
    TSourceColumns columnsOf(const data::DataSet& source, const QString& chapterField) const;
    QString keyOf(const data::DataSet& source, int row, const std::vector<int>& keyIdx) const;
    void appendRow(const data::DataSet& source, const TSourceColumns& cols, int row, const QString& unit, const QString& locateKey);
    // The print row of a source row (data fields by index).
    void fillRow(std::vector<QVariant>& v, const data::DataSet& source, const TSourceColumns& cols, int row, const QString& unit) const;
    // Every row of `source` as a print row of its own, straight into the print table.
    void loadRows(data::DataSet& source);
    void addTo(int target, const data::DataSet& source, const TSourceColumns& cols, int row);
    // `prefix` starts every row's locate key; `byUnit`: the unit's code follows it.
    void copyRows(data::DataSet& source, const QString& prefix, bool byUnit);
    void flush();
    void buildSelections();

    dictionaries::TdtmSlwB& slwB_;
    THarmPrintSource source_;
    QSet<int> tickedUnits_;
    // The rows being built, and where each locate key stands.
    std::vector<std::vector<QVariant>> rows_;
    QHash<QString, int> at_;
    QHash<int, std::pair<QString, QString>> units_;  // ID_JB -> code, name
    QHash<int, std::pair<QString, QString>> tasks_;  // ID_ZADANIA -> code, name
};

}  // namespace tarvo::execution
