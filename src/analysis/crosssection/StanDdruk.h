#pragma once
// The print module of "Prezentacja przekrojowa budżetu". "Filtruj" hands it the chosen levels
// (table Grupy, one row per level with its statement pieces, and GrupyPola, the key fields of each
// level) and the pieces of the grid's statement; preparing a print sums the plan once per level in
// the database (G0 the grand total, G1 by the first level, ..., GL by all of them: the master the
// template walks) and, in budget mode, the expected execution and the execution the same way. The
// templates read a group's sums by positioning the level's dataset on the master row's group
// (LocateGrupa, through a key index built once per opening) and the columns of the value part
// from Kolumny. Every value of the statements is a bound parameter.

#include "analysis/crosssection/dtmStanD.h"
#include "platform/data/MemTable.h"
#include "platform/data/PackedRows.h"
#include "platform/data/QueryDataSet.h"
#include "platform/report/Report.h"

#include <QDate>
#include <QHash>
#include <array>
#include <unordered_map>
#include <functional>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

namespace tarvo::analysis {

class TStanDdruk;
class TStanDPrintRows;

// The pieces of the print's statements, stored without their leading keyword.
class TStanD_budowaSQL {
public:
    explicit TStanD_budowaSQL(TStanDdruk& owner) : owner_(owner) {}

    void UseZadJoin() { zadJoin = true; }
    void UseZadNadJoin() { zadNadJoin = true; }
    void UseJbJoin() { jbJoin = true; }
    void UseZrFinJoin() { zrFinJoin = true; }
    void UseGrParJoin() { grParJoin = true; }
    void Clear();

    // The plan over the first n levels (empty text when fewer levels are chosen). With every level
    // it gives the master's rows (as the grid's); above them each group sums the rows it holds, so
    // that its plan, increase and decrease are those of its rows ("Zmienione" or "Ukryj pozycje
    // zerowe" leave out of a group what they leave out of the rows).
    TStanDStatement GetSQL(int n) const;
    // The execution document (parameter DRUK_ID_PWYK) over the first n levels.
    TStanDStatement GetPWykSQL(int n) const;
    // The same over every level but the paragraph groups, without their join: each of the
    // document's positions counts once, as above the paragraph-group level.
    TStanDStatement GetPWykUnderSQL() const;

    bool zadJoin = false, zadNadJoin = false, jbJoin = false, zrFinJoin = false, grParJoin = false;
    QString columns;
    QString groupSums;  // the value columns of a group over its rows (alias r)
    QString fromBase;
    QString zadJoinText, zadNadJoinText, jbJoinText, zrFinJoinText, grParJoinText;
    QString where;
    QString grParDirect, grParSubquery;
    QString having;
    int idWyk = 0, idPwyk = 0;
    bool wyk = false, pwyk = false;
    QString pwykColumns, pwykFrom, pwykGrParJoin, pwykWhere;
    // The values every piece binds (names are unique across the pieces).
    QVariantMap params;

private:
    TStanDStatement build(int n, bool execution) const;
    TStanDdruk& owner_;
};

// Positions a level's dataset on the group of the master dataset's current row.
class TStanD_GrupaLocate {
public:
    // The keys are those of the current row of `keys` (the master where it is not given).
    TStanD_GrupaLocate(TStanDdruk& druk, int level, data::DataSet* dataset, data::DataSet* keys = nullptr);
    virtual ~TStanD_GrupaLocate() = default;
    TStanD_GrupaLocate(const TStanD_GrupaLocate&) = delete;
    TStanD_GrupaLocate& operator=(const TStanD_GrupaLocate&) = delete;

    // The key fields of this level and of all levels before it, in level order.
    virtual void PrepareKeys();
    // The master record's values of those fields.
    virtual void ReadKeyValues();
    // Whether the master record's group is in the level's dataset; on success it stands there.
    // The master is walked in the order of the level's rows (both ordered by the same keys), so
    // the group is looked for where the last one was found and in the row after it; the key
    // index is built only when the master moves elsewhere. A second call on the same master row
    // answers from the first.
    virtual bool Locate();

    const QStringList& KeyFields() const { return keyFields_; }
    const QVariantList& KeyValues() const { return keyValues_; }
    data::DataSet* DataSet() const { return dataset_; }

protected:
    TStanDdruk& druk_;
    int level_;
    QVariantList keyValues_;
    QStringList keyFields_;
    QString keyFieldsJoined_;
    data::DataSet* dataset_;
    data::DataSet* master_;
    int keyCount_ = 0;

private:
    // The fields of the keys in the master and in the level's dataset (-1: it has no such field).
    void resolveFields();
    // Whether row `row` of the level's dataset holds the keys of the master's row `masterRow`.
    bool sameKeys(int row, int masterRow) const;
    // The index is built when a group is not found by walking: a level walked in order needs none.
    void buildIndex();
    bool resolved_ = false, indexed_ = false;
    std::vector<int> masterFields_, ownFields_;
    std::vector<std::pair<size_t, int>> index_;  // the level dataset's rows by the hashes of their keys, in order
    // The last answer: for which master row (and row counts), and the row found (-1: none).
    int lastMasterRow_ = -1, lastMasterCount_ = -1, lastCount_ = -1, lastFound_ = -1;
    int hint_ = 0;  // where the walk looks first
};

class TStanD_LocateG : public TStanD_GrupaLocate {
public:
    TStanD_LocateG(TStanDdruk& druk, int level);
};
class TStanD_LocatePWykG : public TStanD_GrupaLocate {
public:
    TStanD_LocatePWykG(TStanDdruk& druk, int level);
};
class TStanD_LocateWykG : public TStanD_GrupaLocate {
public:
    TStanD_LocateWykG(TStanDdruk& druk, int level);
};

// A level's dataset: opened from its statement, or from the rows of a deeper level's dataset
// summed by the key fields of this level and of the levels before it. A group of a level is the
// run of the deeper rows that share its keys (the deeper dataset is ordered by them), so the sums
// are those its statement gives without reading the positions again.
class TStanDLevelQuery : public data::QueryDataSet {
public:
    // Only read: its rows stay packed (a county's master holds a row per task and unit).
    explicit TStanDLevelQuery(db::Connection& conn) : QueryDataSet(conn) { setPackLoadedRows(true); }
    // Opens with one row per group of `from`'s rows by `keyFields`: those fields, then the sums of
    // every data field of `from` that is not a key of any level (`deeperKeys` the keys of the
    // levels below; a sum is null where all of a group's values are null). Without key fields one
    // row of the totals, as a statement without grouping gives it. With `rowsMayAnswer`, where
    // every group holds exactly one of `from`'s rows the level keeps no rows of its own: it opens
    // with its fields only and AnsweredBy() names `from`, whose rows are its groups (a group of
    // one row sums to that row's values).
    void OpenSummed(const data::DataSet& from, const QStringList& keyFields, const QStringList& deeperKeys,
                    bool rowsMayAnswer = false);
    // Opens with `fields` and the rows `rows` holds (taken: `rows` is left empty), without reading
    // its statement; with `answeredBy` instead no rows of its own, AnsweredBy() naming that dataset.
    void OpenRows(const std::vector<data::FieldDef>& fields, data::PackedRows& rows);
    void OpenAnsweredBy(const std::vector<data::FieldDef>& fields, const data::DataSet& answeredBy);
    // The dataset whose rows are this level's groups in place of its own (null: its own rows).
    const data::DataSet* AnsweredBy() const { return answeredBy_; }

protected:
    void doOpen() override;
    void doClose() override;

private:
    const data::DataSet* from_ = nullptr;
    const data::DataSet* answeredBy_ = nullptr;
    QStringList keys_, deeperKeys_;
    bool summedFields_ = false, rowsMayAnswer_ = false;
    // OpenRows / OpenAnsweredBy while they open.
    const std::vector<data::FieldDef>* givenFields_ = nullptr;
    data::PackedRows* givenRows_ = nullptr;
    const data::DataSet* givenAnswer_ = nullptr;
};

// How a document's figures and sums keep a value in 8 bytes: amounts of one scale as their units,
// reals as their bits, and a mark of none that no amount or sum gives. Until the first amount or
// real decides the kind every cell is none; a value of another kind makes its holder keep values
// as they are (`Values`).
struct TStanDCells {
    enum class Kind { Nones, Units, Reals, Values };
    static constexpr qint64 kNone = std::numeric_limits<qint64>::min();
    static constexpr qint64 kNoReal = 0x7ff4000000000001;  // a NaN no sum gives
    Kind kind = Kind::Nones;
    int scale = 0;
    qint64 none() const { return kind == Kind::Reals ? kNoReal : kNone; }
    // Takes the kind of `value` while none is decided (false: it is neither an amount nor a real,
    // or the kind was decided before).
    bool settle(const QVariant& value);
    // The cell of `value`, null included (false: it does not fit cells of this kind).
    bool cellOf(const QVariant& value, qint64& cell) const;
    // The value of `cell`: null for none.
    QVariant valueOf(qint64 cell) const;
};

class TStanDGroupSums;

// One document's figure of a level for each master row, kept while the print lasts in place of
// the level's rows: runs of master rows that print the same figure, amounts of one scale or reals
// packed into 8 bytes a run. Rows are appended in the master's order; a row without a figure
// prints 0.
class TStanDFigures {
public:
    void Clear();
    // The figure of master row `row` (rows come in order, each once): null for none.
    void Append(int row, const QVariant& value);
    // The figure of master row `row`: 0 where it has none.
    QVariant At(int row) const;
    // The same as a real (a decimal by its value, another value as QVariant::toDouble gives it).
    double RealAt(int row) const;
    // True with the figure where At gives a double (0 for none), false where it gives another value.
    bool DoubleAt(int row, double& out) const;
    // Appends the sum of group `group` of `sums` (as Append(row, sums.Get(group))): a packed sum
    // goes over as its cell where both pack alike.
    void AppendSum(int row, const TStanDGroupSums& sums, size_t group);
    // The figures of a level whose groups are the master's rows one for one, in place of any
    // before: master row r prints the sum of group r. The sums' memory is taken over as it is.
    void TakeRowSums(TStanDGroupSums&& sums);
    // The figures of a level whose every group is one master row and whose sums are those of the
    // deeper level's groups: `deeper`'s, read from there (it stays where it is while these are read).
    void AnswerAs(const TStanDFigures& deeper);
    bool IsEmpty() const { return same_ ? same_->IsEmpty() : starts_.empty() && !perRow_; }
    // Room for `runs` runs of packed figures (a level's groups), taken at once.
    void Reserve(size_t runs)
    {
        starts_.reserve(runs);
        cells_.reserve(runs);
    }
    // The memory the runs hold.
    size_t HeldBytes() const;

private:
    // The cell of `value` in the runs (false: it does not fit them).
    bool cellOf(const QVariant& value, qint64& cell) const;
    void unpack();
    // The run that holds master row `row` (npos: before the first).
    size_t runOf(int row) const;
    // Runs of one row each, kept by their starts from here on (rows taken by TakeRowSums).
    void startRuns();
    // The rows taken by TakeRowSums.
    size_t rowsTaken() const { return packing_.kind == TStanDCells::Kind::Values ? values_.size() : cells_.size(); }
    const TStanDFigures* same_ = nullptr;  // the deeper level's figures, which answer for these
    bool perRow_ = false;           // run r is master row r alone; starts_ is empty then
    std::vector<int> starts_;       // first master row of each run
    std::vector<qint64> cells_;     // packed: a run's cell
    std::vector<QVariant> values_;  // unpacked: a run's value, null for none
    TStanDCells packing_;
    mutable size_t cursor_ = 0;     // the run last answered: the print asks in the master's order
};

// A document's sums by the plan's groups of one level, added as the document's rows are read:
// amounts of one scale or reals packed into 8 bytes a group, other values kept as they come.
// A group sums as a level summed from deeper rows does (the first value, then each added to it).
class TStanDGroupSums {
public:
    void Reset(size_t groups);
    // Adds a value that is not null to group `group`.
    void Add(size_t group, const QVariant& value);
    // The same for a real, added in place while the sums are reals.
    void AddReal(size_t group, double value);
    // The sum of group `group`: null where nothing was added.
    QVariant Get(size_t group) const;
    // How the sums are packed, and a group's cell (while they are packed).
    const TStanDCells& Packing() const { return packing_; }
    qint64 Cell(size_t group) const { return cells_[group]; }

private:
    friend class TStanDFigures;
    void unpack();
    std::vector<qint64> cells_;
    std::vector<QVariant> values_;
    TStanDCells packing_;
};

class TStanDdruk {
public:
    using VariableHandler = std::function<bool(const QString& name, QVariant& value)>;

    // ---- operations in their order ----
    virtual void SetGrupaOpis(const QString& kind);
    virtual void BuildGrupyPola();
    virtual bool GoToGrupa(int k);
    TStanDdruk(TdtmStanD& dtm, VariableHandler windowVariables);
    virtual void Reset();
    virtual bool BeginGrupa(const QString& kind);
    virtual bool PostGrupa();
    virtual bool PrepareData();
    virtual void CloseData();
    virtual bool GetVariable(const QString& upperName, QVariant& value);
    virtual void CallFunction(const QString& upperName, const QVariantList& args, QVariant& result);
    virtual void ClearKolumny(const QString& fontSize);
    virtual void SortKolumny();
    virtual void AddKolumna(int order, const QString& column, const QString& header);
    virtual QString OneLine(const QString& text) const;
    virtual ~TStanDdruk();
    TStanDdruk(const TStanDdruk&) = delete;
    TStanDdruk& operator=(const TStanDdruk&) = delete;

    void RegisterFunctions();
    void AddGrupaPole(const QString& field);
    void SetKolumnaWidth();
    // Widens each value column to the widest figure it prints (the master's rows, the groups above
    // them and the totals, amounts in `amountFormat`) in the bold face of the font size: no figure
    // is cut or runs into its neighbour. Called once the data is prepared.
    void FitKolumny(const QString& amountFormat);
    bool LocateKolumna(const QString& column);
    // The preview, or the designer when `design`.
    void ShowOrDesign(bool design, QWidget* parent = nullptr);

    // What "Filtruj" hands over: the levels, the dates and the statement pieces of the last
    // successful "Filtruj" of `dtm`.
    void TakeOver();
    // Where a print's rows come from. The grids "Filtruj" read hold the plan of every master row
    // and each document's rows by the keys the grid shows, which name the print's keys one for
    // one; the preparation takes them from there and reads by statement only what the grids do
    // not hold (the levels above the paragraph groups, where a paragraph of two groups counts
    // once), or everything when the dictionaries do not name each unit, paragraph group or source
    // by one code and name. False: every level read by its statement.
    bool ReadFromGrid = true;
    // Whether the last preparation took the master's rows from the grid.
    bool MasterFromGrid() const { return masterFromGrid_; }

    TdtmStanD& Dtm() const { return dtm_; }
    int LevelCount() const { return Grupy.Active() ? Grupy.RecordCount() : 0; }
    int GrParPosition() const { return grParPos_; }
    // The k-th of G0 ... G7, PWykG0 ..., WykG0 ... The execution levels are open only while the
    // data is prepared: their figures are then folded into one per master row and level
    // (ExecutionFigure) and the datasets closed, keeping their statements.
    data::QueryDataSet& G(int k) { return *g_[size_t(k)]; }
    // The rows of level k's groups: G(k)'s own, or the master's where each of the level's groups
    // is one master row (G(k) then holds the level's fields without rows). The templates, the
    // group locates and the column widths read a level here.
    data::DataSet& LevelRows(int k);
    data::QueryDataSet& PWykG(int k) { return *pwykG_[size_t(k)]; }
    data::QueryDataSet& WykG(int k) { return *wykG_[size_t(k)]; }
    // What PWyk(k) (`expected`) or Wyk(k) prints on master row `masterRow`: the level's group
    // figure of that row, 0 where the document has none, null when the document is not printed.
    QVariant ExecutionFigure(bool expected, int k, int masterRow) const;
    // The same as a real, 0 where the print shows none.
    double ExecutionReal(bool expected, int k, int masterRow) const;

    data::MemTable Grupy{QStringLiteral("Grupy")};
    data::MemTable GrupyPola{QStringLiteral("GrupyPola")};
    data::MemTable Kolumny{QStringLiteral("Kolumny")};
    data::QueryDataSet GrParParent;
    data::QueryDataSet PB_S_GRUPY_PAR_X;
    data::QueryDataSet PB_S_JB;
    data::QueryDataSet PB_S_ZRFIN;
    data::DataSet* MasterSource = nullptr;
    report::Report frxReport;
    TStanD_budowaSQL Sql{*this};

    // ---- state in its order ----
    const QString PB = QStringLiteral("PB");
    int FontSize = 10;
    static const std::array<const char*, 8>& KindNames();   // DZIAL ... ZRFIN
    static const std::array<const char*, 8>& ColumnNames(); // TARVOR ... PLANR_2
    QDate DATA_U, DATA_UOD;
    bool PodgrupaFiltr = false;
    int workLevel = 0;
    QString workSelect, workGroupBy, workOrderBy;
    bool dictGrPar = false, dictJB = false, dictZrFin = false;
    // Titles with names: section, chapter, paragraph group, paragraph, task, unit, source.
    std::array<bool, 7> TitleNames{};
    bool EndDocMessage = false;

private:
    int grParPos_ = 0;
    // The paragraph level's position (0: not chosen).
    int parPos_ = 0;
    // The paragraphs of the sub-groups while the sub-group filter is on: by paragraph, each
    // sub-group's parent group and fourth-digit rule.
    struct TSubGroup {
        int parent = 0;
        int rule = 0;
    };
    QHash<QString, std::vector<TSubGroup>> subGroups_;
    // Whether the master row's paragraph, with its fourth digit, belongs to a sub-group of the
    // master row's paragraph group.
    bool inSubGroup() const;
    bool masterFromGrid_ = false;
    std::array<std::unique_ptr<TStanD_LocateG>, 8> locG_;
    // Each document's figures by level (0: the total, one run), folded while preparing. Where
    // both columns show one document, its figures are kept once, in the first.
    std::array<std::array<TStanDFigures, 8>, 2> figures_;
    bool oneDocument_ = false;
    const std::array<TStanDFigures, 8>& figuresOf(bool expected) const { return figures_[expected || oneDocument_ ? 0 : 1]; }
    VariableHandler window_;
    TdtmStanD& dtm_;
    std::array<std::unique_ptr<TStanDLevelQuery>, 8> g_, pwykG_, wykG_;

    void freeLocates();
    // The master's rows from the grid of the last "Filtruj" (null where it cannot give them, or
    // ReadFromGrid is off).
    std::unique_ptr<TStanDPrintRows> gridRows();
    // The key fields of the first k levels, in level order.
    QStringList keysOfLevels(int k);
    QVariant masterValue(const char* field) const;
    QVariant execution(int k, bool expected);
    // The same where it is a double (false: a null or another value).
    bool executionDouble(int k, bool expected, double& out);
    QVariant locateGrupa(int k);
    static int levelOf(const QVariantList& args);
    // The name a dictionary gives the master row's code, for the variables that name one
    // (GRPAR_KOD ... PAR_NAZWA): while the pages are laid out, the master's field is found once
    // and the name of the code the row before had is given again without a search (the rows come
    // in the order of their groups, so a code repeats over many rows).
    // A code held as a whole number keeps its name for the rest of the preparation: the master's
    // codes of a deep level change on every row, and the dictionary does not change meanwhile.
    enum class NameOf { GrParKod, GrParNazwa, JbKod, JbNazwa, ZrFinKod, ZrFinNazwa, DzialNazwa, RozdzialNazwa, ParNazwa, Count };
    QVariant nameOf(NameOf which, data::DataSet& dict, const char* masterField, const char* key, const char* result);
    struct KeptName {
        quint64 preparation = 0;
        const data::DataSet* master = nullptr;
        const data::Field* field = nullptr;
        bool held = false;
        QVariant code, name;
        std::unordered_map<qint64, QVariant> byWhole;
    };
    // The variables the print answers itself, by their place in kVariables.
    static const std::array<const char*, 16> kVariables;
    QVariant variable(size_t which);
    std::array<KeptName, size_t(NameOf::Count)> keptNames_;
};

// The kinds as the print names them, in their fixed order (TStanDKind).
QString StanDKindName(TStanDKind kind);

}  // namespace tarvo::analysis
