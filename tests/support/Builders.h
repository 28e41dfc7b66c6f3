#pragma once
// Builders of the rows that tests of every subsystem start from: budget years, resolutions,
// units and their types, plan versions. Each writes through the given attachment, commits, and
// returns the new key where the row has one. Subsystems add their builders here rather than in
// their own test folders.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <initializer_list>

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
    QDate dataUod{};   // in force from; empty: DATA_U
    QDate dataRozp{};  // started on; empty: DATA_U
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
    bool emptyDates = false;  // DPOCZ and DKON left empty instead
    QString regon{};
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
    QDate dataZatw{};   // empty: not approved
    int idCompare = 0;  // 0: none
};
// Written to PB_BUDZET_J unless another version table (PB_WNIOSEK_J) is named; returns IDSPRAW.
int AddPlanVersion(db::Connection& conn, const PlanVersionSpec& v, const QString& table = QStringLiteral("PB_BUDZET_J"));

// A task version (PB_ZADANIA) of a unit, valid over the whole range of dates.
struct TaskSpec {
    int idJb = 0;
    QString kod{};
    QString nazwa{};
    int idZhist = 1;
    int idZadania = 0;  // 0: a new task (the trigger draws it); else a further version of that task
    QDate datahOd{2001, 1, 1};
    QDate datahDo{2080, 12, 31};
    int idUchwaly = 0;  // negative: a proposal
    int zadParent = 0;
    int zadLevel = 1;
    QString przeplyw = QStringLiteral("W");
    QString typRf = QStringLiteral("R");
    int grupaWzp = 0;  // the statutory group; 0: none
    QDate dataOd{2001, 1, 1};
    QDate dataDo{2080, 12, 31};
    QString rodzaj{};   // RODZAJ ('M' a property task); empty: none
    int statusWpi = 0;  // 1: a task of the multi-year investment programme
    int idProg = 0;     // the investment programme; 0: none
    int typWpf = 0;     // the multi-year forecast type (TYP_WPF); 0: none
    QString typPg{};    // 'G' a municipal, 'P' a district task; empty: none
    int idUe = 0;       // the EU project; 0: none
};
int AddTask(db::Connection& conn, const TaskSpec& t);
// Rows that name a task: a plan position (PB_BUDZET_J_POZ), a request position
// (PB_WNIOSEK_J_POZ), an amount of the task itself (PB_ZADANIA_K). Each returns nothing.
void AddPlanPosition(db::Connection& conn, int idSpraw, int idZadania);
void AddRequestPosition(db::Connection& conn, int idZadania);
void AddTaskAmount(db::Connection& conn, int idZadania, const QString& rokb);

// A position of a plan version (PB_BUDZET_J_POZ) or of a request version (PB_WNIOSEK_J_POZ);
// returns its IDD.
struct PositionSpec {
    int idSpraw = 0;
    int idZadania = 0;
    QString dzial{};
    QString rozdzial{};
    QString par{};
    QString par4 = QStringLiteral("0");
    double wartosc = 0;
    QString przeplyw = QStringLiteral("W");
    int idZrfin = 0;
    int idKontr = 0;
    QString statKontr{};
};
int AddPosition(db::Connection& conn, const PositionSpec& p, const QString& table = QStringLiteral("PB_BUDZET_J_POZ"));

// A financing row of a position (PB_ZADANIA_K with the position's IDD).
struct PositionSourceSpec {
    int idd = 0;
    int idZadania = 0;
    int idZf = 0;
    double kwota = 0;
    QString rok{};   // ROK and ROKB
    int idUchwaly = 0;
    QString rodzaj = QStringLiteral("P");
    QString rokb{};  // the budget year of the entry; empty: ROK
};
void AddPositionSource(db::Connection& conn, const PositionSourceSpec& s);
// A plan version with its positions, each with up to two financing rows under the version's
// resolution (none: the position has no financing row); returns IDSPRAW.
struct PlannedPosition {
    const char* dzial;
    const char* rozdzial;
    const char* par;
    int task;
    double amount;
    const char* flow;
    int source1 = 0;
    double amount1 = 0;
    int source2 = 0;
    double amount2 = 0;
    const char* par4 = "0";
};
int AddPlanWith(db::Connection& conn, const PlanVersionSpec& v, std::initializer_list<PlannedPosition> positions,
                const QString& table = QStringLiteral("PB_BUDZET_J"));
// An investment programme (PB_S_PROGRAMY_WPI); its ID_PROG. The second form with its validity.
int AddInvestmentProgramme(db::Connection& conn, const QString& kod, const QString& nazwa = QString());
int AddInvestmentProgramme(db::Connection& conn, const QString& kod, const QDate& od, const QDate& to);
// An EU project (PB_ZADANIA_UE) and a multi-year task type (PB_S_TYPY_WPF); each returns its key.
int AddEuProject(db::Connection& conn, const QString& kod, const QDate& od = QDate(2007, 1, 1), const QDate& to = QDate(2015, 12, 31));
int AddMultiYearTaskType(db::Connection& conn, const QString& kod, const QString& nazwa);
// A request for multi-year tasks (PB_WNIOSKI_WPI) of a unit and budget year as stored; its
// ID_WNIOSKU. Its item (PB_WNIOSKI_WPI_ZAD) of a kind (STAT_KONTR) on a task, with the item's
// proposal: a copy of the task's current version as version `zhist`, ID_UCHWALY the request's id
// negated. A financing change of an item (PB_WNIOSKI_WPI_ZF).
struct MultiYearRequestSpec {
    int idJb = 0;
    QString rokb{};
    QString nr{};
    int status = 1;
    QDate dataW{2010, 2, 1};
    QDate dataZatw{};
    QDateTime dataWeryf{};
    QDateTime decyzja{};  // DECYZJAJST
    int idUchwaly = 0;    // 0: none
};
int AddMultiYearRequest(db::Connection& conn, const MultiYearRequestSpec& r);
void AddMultiYearRequestItem(db::Connection& conn, int idWniosku, int idZadania, const QString& kind, int zhist,
                             const QDate& datahOd = QDate(2009, 1, 1));
void AddMultiYearRequestChange(db::Connection& conn, int idWniosku, int idZadania, int idZf, const QString& rok, double kwota);
// A task's description of a year (PB_ZADANIA_R) with its financial state text.
void AddTaskYear(db::Connection& conn, int idZadania, const QString& rok, const QString& stanFp);

// An organ plan version (PB_BUDZET_O) of a resolution, and its link to a unit's plan version
// (PB_BUDZET_O_J; the short form reads the unit and year from the unit's version).
struct OrganVersionSpec {
    int idUchwaly = 0;
    QString rok{};
    int status = 1;
    int wersja = 1;
    QDate dataZatw{};
};
int AddOrganVersion(db::Connection& conn, const OrganVersionSpec& o);
int AddOrganVersion(db::Connection& conn, int idUchwaly, const QString& rok, int status = 1, int wersja = 1);
void LinkOrganVersion(db::Connection& conn, int organVersion, int unitVersion, int idJb, const QString& rok);
void LinkOrganVersion(db::Connection& conn, int organVersion, int unitVersion);

// A multi-year forecast version (PB_WPF_PROG) of a resolution (0: detached); returns ID_WPF_PROG.
int AddForecastVersion(db::Connection& conn, int idUchwaly, int status, const QString& rok = QStringLiteral("2011"));
// The same with its horizon, order and approval dates.
struct ForecastVersionSpec {
    int idUchwaly = 0;
    int status = 1;
    QString rok = QStringLiteral("2011");
    QString rokOd{};  // empty: rok
    QString rokDo{};  // empty: rok
    int wersja = 1;
    QString nr = QStringLiteral("WPF");
    QDate dataZatw{};
    QDate dataWeryf{};
};
int AddForecastVersion(db::Connection& conn, const ForecastVersionSpec& v);
// An item of a forecast version (PB_WPF_PROG_POZ); its IDD. Its amount of a year
// (PB_WPF_PROG_WART) and its indicator of a year (PB_WPF_PROG_WSK).
int AddForecastPosition(db::Connection& conn, int idWpfProg, const QString& idSPoz);
void AddForecastAmount(db::Connection& conn, int idd, const QString& rok, double wartosc);
void AddForecastIndicator(db::Connection& conn, int idd, const QString& rok, double wartosc, int attr);
// A set of group indicators (PB_WPF_ZESTAWY_WSK), a group indicator of a set
// (PB_WPF_WSKAZNIK_GRUPOWY) and a forecast cell assigned to one (PB_WPF_WSKAZNIKI_W_GRUPIE); each
// returns its key.
int AddIndicatorSet(db::Connection& conn, const QString& name, const QString& rok);
int AddGroupIndicator(db::Connection& conn, int idZw, const QString& name, double value);
int AddGroupAssignment(db::Connection& conn, int idZw, int idWg, const QString& item, const QString& rok);

// A budget request of a unit (PB_WNIOSKI); returns ID_WNIOSKU.
struct RequestSpec {
    int idJb = 0;
    QString rokb{};
    QString nr{};
    int status = 1;
    int podtyp = 2;
    QDate dataW{};
    int idUchwaly = 0;  // 0: included in none
    QDate dataZatw{};
    QDate dataWys{};
    QDateTime dataWeryf{};
    QDate dataWysJst{};
};
int AddRequest(db::Connection& conn, const RequestSpec& r);
// A version of a request (PB_WNIOSEK_J, its ID_UCHWALY holding the request's ID_WNIOSKU) of the
// request's unit; returns IDSPRAW. Its positions: AddPosition with the table PB_WNIOSEK_J_POZ.
int AddRequestVersion(db::Connection& conn, int idWniosku, int idJb, const QString& rok, int wersja = 1);

// A remark (PB_UWAGI) of a version: a flow's justification when idd is 0, a position's remark
// when idZf is 0, else a remark to a financing source of the position.
struct RemarkSpec {
    int idSpraw = 0;
    QString kod{};
    QString przeplyw{};
    int idd = 0;
    int idZf = 0;
    QString text{};
};
void AddRemark(db::Connection& conn, const RemarkSpec& r);

// Expected execution of a year (PB_PWYK), its unit part (PB_PWYK_J) and a position of it
// (PB_PWYK_J_POZ); each returns its key.
int AddExpectedExecution(db::Connection& conn, const QString& rokb, const QDate& dataPwyk, int status = 9);
int AddExpectedExecutionUnit(db::Connection& conn, int idPwyk, int idJb, const QString& rok);
struct ExpectedPositionSpec {
    int idPwykJ = 0;
    QString przeplyw = QStringLiteral("W");
    QString dzial{}, rozdzial{}, par{};
    QString par4 = QStringLiteral("0");
    int idZadania = 0;
    double wartosc = 0;
};
int AddExpectedExecutionPosition(db::Connection& conn, const ExpectedPositionSpec& p);

// A plan position by its classification (PB_BUDZET_J_POZ, task 0 written as none); its IDD.
// The expected-execution form writes the same classification and amount (idSpraw not used).
struct PlanPositionSpec {
    int idSpraw = 0;
    QString dzial = QStringLiteral("600");
    QString rozdzial = QStringLiteral("60016");
    QString par = QStringLiteral("430");
    QString par4 = QStringLiteral("0");
    int idZadania = 0;  // 0: none (null)
    double wartosc = 0;
    QString przeplyw = QStringLiteral("W");
};
int AddPlanPosition(db::Connection& conn, const PlanPositionSpec& p);
void AddExpectedExecutionPosition(db::Connection& conn, int idPwykJ, const PlanPositionSpec& p);

// A first-generation schedule version (PB_HARM_J) of a plan version; returns ID_HARM.
struct ScheduleVersionSpec {
    int idBudzetJ = 0;
    int status = 1;
    int wersja = 1;
    QDate dataZatw{};
};
int AddScheduleVersion(db::Connection& conn, const ScheduleVersionSpec& v);
// A schedule line (PB_HARM_J_POZ) of a version and a plan position: months, scheme, cells.
struct ScheduleLineSpec {
    int idHarm = 0;
    int idd = 0;
    double months[12] = {};
    int schema = 6;
    QString cells[12] = {QStringLiteral("r"), QStringLiteral("r"), QStringLiteral("r"), QStringLiteral("r"),
                         QStringLiteral("r"), QStringLiteral("r"), QStringLiteral("r"), QStringLiteral("r"),
                         QStringLiteral("r"), QStringLiteral("r"), QStringLiteral("r"), QStringLiteral("r")};
};
void AddScheduleLine(db::Connection& conn, const ScheduleLineSpec& l);
// The classification level of the schedule lines (CONF row HKlB).
void SetScheduleLevel(db::Connection& conn, int level);

// The local government's own row (PARAMS) and its row in the register (S_JSTWYK).
struct ParamsSpec {
    int idJst = 1;
    QString typJst = QStringLiteral("G");
    QString nazwa = QStringLiteral("Gmina Testowa");
    QString regon = QStringLiteral("123456785");
    QString wk = QStringLiteral("02"), pk = QStringLiteral("11"), gk = QStringLiteral("05"), gt = QStringLiteral("2"),
            pt = QStringLiteral("1");
};
void AddParams(db::Connection& conn, const ParamsSpec& p);
// A register row; the local government's own when its id is PARAMS.IDJST.
void AddJstWyk(db::Connection& conn, const ParamsSpec& p, const QDate& dataZak = QDate(2010, 1, 1));

// A task group (PB_S_GRUPYZ); TYP_GR 1 marks the statutory groups.
int AddTaskGroup(db::Connection& conn, const QString& kod, const QString& nazwa, int typGr = 1);
// The same with its flow (empty: none), validity and category code (KOD_0; empty: the code).
struct TaskGroupSpec {
    QString kod{};
    QString nazwa = QStringLiteral("Grupa");
    int typGr = 0;
    QString przeplyw = QStringLiteral("W");
    QDate dataOd{2001, 1, 1};
    QDate dataDo{2080, 12, 31};
    QString kod0{};
};
int AddTaskGroup(db::Connection& conn, const TaskGroupSpec& g);
// A task's membership of a group (PB_GRUPY_Z) over a period.
void AddTaskMembership(db::Connection& conn, int idZadania, int idGrz, const QDate& od = QDate(2010, 1, 1),
                       const QDate& to = QDate(2080, 12, 31));

// An operator with function rights strings (read, write) and no profile; returns USER_.ID.
int AddOperator(db::Connection& conn, const QString& login, const QByteArray& read, const QByteArray& write);
// The operator's own rights row for one unit: read gives level 3, read and write 5.
void SetUnitRight(db::Connection& conn, int userId, int unitId, bool read, bool write);

// A decision maker (PB_DECYDENCI) valid from 2001 to 2080.
int AddDecisionMaker(db::Connection& conn, const QString& kod);
// A resolution's decision maker, written into PB_UCHWALY_N whatever its kind.
void SetResolutionDecisionMaker(db::Connection& conn, int idUchwaly, int idDecyd);
// A financing source, direction or income source (PB_S_ZRFIN) of the type with code `typKod`.
int AddFinancingSource(db::Connection& conn, const QString& kod, const QString& przeplyw = QStringLiteral("Z"),
                       const QString& typKod = QStringLiteral("BG"));
// A financing-source type (PB_S_TYPY_ZRFIN) defined by users.
int AddFinancingSourceType(db::Connection& conn, const QString& kod);
// A contractor type (PB_S_KONTR_TYPY) and a contractor (PB_S_KONTR).
void AddContractorType(db::Connection& conn, const QString& typ, const QString& nazwa);
struct ContractorSpec {
    QString kod{};
    QString nip{};
    QString nazwa{};
    QString typ{};
    QString konto{};
};
int AddContractor(db::Connection& conn, const ContractorSpec& c);

// The dictionaries every later test starts from: PARAMS and its register row, unit types JB and
// ZB, units with the date cases of the unit list, the years 2009-2011, one PB and one PW
// resolution of 2010 and the statutory task groups 10, 100 and 200.
struct DictionarySeed {
    int unitAll = 0;       // JB01, exists from 2001 to 2080
    int unitMarch05 = 0;   // JB02, DPOCZ 2005-03-01
    int unitDec05 = 0;     // JB03, DKON 2005-12-30
    int unitNoDates = 0;   // JB04, DPOCZ and DKON empty
    int resolutionPB = 0;
    int resolutionPW = 0;
    int group10 = 0, group100 = 0, group200 = 0;
};
DictionarySeed SeedDictionaries(db::Connection& conn);

// A paragraph group (PB_S_GRUPY_PAR_X) as stored, depth and root code as given; its id.
struct ParagraphGroupSpec {
    QString kod{};
    QString przeplyw = QStringLiteral("W");
    int rodzaj = 0;
    int parent = 0;
    int level = 0;
    QString kodR{};  // empty: the code
    QString rokOd = QStringLiteral("2010");
    QString rokDo = QStringLiteral("2080");
    QDate dataOd = QDate(2010, 1, 1);
    QDate dataDo = QDate(2080, 12, 31);
    QString nazwa = QStringLiteral("Grupa");
    QString kod0{};  // top-level code (KOD_0); empty: none
    QString par4Gset = QStringLiteral("0123456789");
    int par4G = 0;  // the fourth digits joined: 0 every digit, 1 the digit 0, 2 digits 1-9, 3 digits 8 and 9
};
int AddParagraphGroup(db::Connection& conn, const ParagraphGroupSpec& g);
// A paragraph of a group (PB_GRUPY_PAR) from 2010 to 2080.
void AddGroupParagraph(db::Connection& conn, int group, const QString& par, int hist = 0);

// Second-generation schedules: a detail level of a year and flow (PB_HARM_KLAS_B), a schedule
// (PB_HARMONOGRAMY), a version (PB_HARM_WERSJE) and a line (PB_HARM_POS); each returns its key.
void AddHarmKlasB(db::Connection& conn, const QString& rokb, const QString& przeplyw, const QString& klasB, int status);
struct HarmonogramSpec {
    QString rokb{};
    int idJb = 0;
    QDate dataH{};
    int idUchwaly = 0;  // 0: a schedule as of a date
};
int AddHarmonogram(db::Connection& conn, const HarmonogramSpec& h);
struct HarmWersjaSpec {
    int idHarmonogramy = 0;
    int wersja = 1;
    int status = 1;
    QDate zatwDate{};
    QDate wysDate{};
};
int AddHarmWersja(db::Connection& conn, const HarmWersjaSpec& w);
struct HarmPosSpec {
    int idWersji = 0;
    QString przeplyw = QStringLiteral("W");
    QString dzial{};
    QString rozdzial{};
    QString par{};
    QString par4{};
    int idZadania = 0;
    int idZf = 0;
    double m1 = 0;  // January; the other months 0 unless given below
    int idGrPar = 0;
    double m12 = 0;  // December
};
int AddHarmPos(db::Connection& conn, const HarmPosSpec& p);


// ---- Demands for funds and transfers ----
// A demand header (PB_ZAPOTRZEB) of a unit for a month; its key.
struct DemandSpec {
    int idJb = 0;
    QString rok{};
    int okres = 1;
    int status = 20;
    QString numer{};
    QString prefix{};
    QString postfix{};
};
int AddDemand(db::Connection& conn, const DemandSpec& d);
// A demand line (PB_ZAPOTRZEB_POZ); its key.
int AddDemandLine(db::Connection& conn, int idZapotrzeb, const QString& dzial, const QString& rozdzial, const QDate& dzien,
                  double wartosc, const QString& przeplyw = QStringLiteral("W"));
// A transfer (PB_PRZELEWY) from `idOd` to `idDo`; its key.
int AddTransfer(db::Connection& conn, int idOd, int idDo, const QString& rok, int status = 20, const QDate& data = QDate(2011, 3, 25));
// The part of a demand line a transfer pays (PB_PRZELEWY_ZAPOTRZEB); its key.
int AddTransferLine(db::Connection& conn, int idPrzelew, int idZapotrzebPoz, double wartosc);

}  // namespace tarvo::test
