#include "multiyear/euprint/dtmUEDruk.h"

#include "core/mainwindow/dmMain.h"
#include "execution/schedules2/HarmonogramyDruk.h"
#include "multiyear/euprint/EuProjectReport.h"
#include "platform/db/Connection.h"
#include "platform/report/Report.h"
#include "unit_budget/print/PrintOptions.h"

#include <QDir>
#include <QHash>

namespace tarvo::multiyear {

using data::FieldDef;
using data::FieldType;

namespace {

QString s(const char* t) { return QString::fromUtf8(t); }

void addFields(data::MemTable& t, std::initializer_list<std::tuple<const char*, FieldType, int>> fields)
{
    for (const auto& [name, type, size] : fields) t.AddField(FieldDef::data(QLatin1String(name), type, size));
}

void set(data::DataSet& t, const char* field, const QVariant& v) { t.FieldByName(field).SetValue(v); }

// The classification as stored, by id.
QHash<int, TEuPathItem> readKlas(db::Connection& conn)
{
    QHash<int, TEuPathItem> out;
    db::Statement st(conn, s("SELECT ID_KLAS_UE, ID_PARENT, POZIOM, ID_POZIOM, KOD, NAZWA FROM PB_S_KLAS_UE"));
    st.execute();
    while (st.next())
        out.insert(int(st.intValue(0)), {int(st.intValue(0)), st.isNull(1) ? 0 : int(st.intValue(1)), int(st.intValue(2)), int(st.intValue(3)),
                                         st.value(4).toString().trimmed(), st.value(5).toString().trimmed()});
    return out;
}

}  // namespace

QVariantMap EuFooterVariables(const TEuFooterOptions& footer)
{
    return {{s("FOOT"), execution::HarmFooterText(footer.postac, footer.tekst)},
            {s("FOOT_ALIGN"), footer.wyrownanie},
            {s("FOOT_HLINE"), footer.kreska}};
}

TdtmUEDruk::TdtmUEDruk(core::TdtmMain& main, QString frmPath)
    : qryZadaniaK(main.DB), qrySumyK(main.DB), main_(main), frmPath_(std::move(frmPath)), year_(main.CurrentYear())
{
    // The limits as at the current resolution, as the EU projects window counts them.
    const data::DataSet& u = main.qryUchwaly;
    if (u.Active() && !u.IsEmpty()) {
        asAt_.idUchwaly = u.FieldByName("ID_UCHWALY").AsInteger();
        const data::Field& rozp = u.FieldByName("DATAROZP");
        asAt_.dataRozp = rozp.IsNull() ? QDate() : rozp.AsDate();
    }
    qryZadaniaK.Name = s("qryZadaniaK");
    qrySumyK.Name = s("qrySumyK");
    qryZadaniaK.SetReadOnly(true);
    qrySumyK.SetReadOnly(true);
    setupFields();
    readList();
    fillInfo();
    fillUnitTypes();
}

TdtmUEDruk::~TdtmUEDruk() = default;

void TdtmUEDruk::setupFields()
{
    addFields(memFrf, {{"ID", FieldType::Integer, 0}, {"PLIK", FieldType::String, 255}, {"OPIS", FieldType::String, 255}, {"TYP", FieldType::Integer, 0}});
    addFields(memInfo, {{"HEAD0", FieldType::Memo, 0},
                        {"HEAD1", FieldType::Memo, 0},
                        {"HEAD2", FieldType::Memo, 0},
                        {"PREV", FieldType::String, 4},
                        {"CURR", FieldType::String, 4},
                        {"NEXT1", FieldType::String, 4},
                        {"NEXT2", FieldType::String, 4},
                        {"KLAS_UE", FieldType::Memo, 0}});
    addFields(memJBGrp, {{"CHECKED", FieldType::Boolean, 0}, {"KOD", FieldType::String, 2}, {"NAZWA", FieldType::String, 40}});
    addFields(memProgramy, {{"ID_KLAS_UE", FieldType::Integer, 0}, {"KOD", FieldType::String, 20}, {"NAZWA", FieldType::String, 150}});
    addFields(memZadania, {{"KOD_Z", FieldType::String, 15},
                           {"NAZWA", FieldType::String, 250},
                           {"RODZAJ", FieldType::String, 1},
                           {"ID_KLAS_UE", FieldType::Integer, 0},
                           {"ID_KAT", FieldType::Integer, 0},
                           {"ROZDZIAL", FieldType::Memo, 0},  // the task's chapters
                           {"TYP_JB", FieldType::String, 2},
                           {"ID_ZADANIA", FieldType::Integer, 0},
                           {"C_PROGRAM_UE", FieldType::Integer, 0},
                           {"C_KLAS_UE", FieldType::String, 255},
                           {"C_KOD_KAT", FieldType::String, 15},
                           {"LU_NAZWA_KAT", FieldType::String, 150}});
    addFields(memSumy, {{"NAZWA", FieldType::String, 250}, {"RODZAJ", FieldType::String, 1}});
    addFields(memKlas, {{"ID_KLAS_UE", FieldType::Integer, 0},
                        {"POZIOM", FieldType::Float, 0},
                        {"ILOSC", FieldType::Integer, 0},
                        {"ID_POZIOM", FieldType::Integer, 0},
                        {"KOD", FieldType::String, 20},
                        {"NAZWA", FieldType::String, 150},
                        {"LU_KOD_POZIOM", FieldType::String, 15}});
    addFields(memLegenda, {{"ID_KLAS_UE", FieldType::Integer, 0},
                           {"ID_POZIOM", FieldType::Integer, 0},
                           {"KOD", FieldType::String, 100},
                           {"NAZWA", FieldType::String, 200},
                           {"ID_PARENT", FieldType::Integer, 0}});
    for (data::MemTable* t : {&memRaport_1, &memRaport_1b}) {
        addFields(*t, {{"KOLEJ", FieldType::Integer, 0},
                       {"NAZWA_P", FieldType::String, 255},
                       {"ID_UE", FieldType::Integer, 0},
                       {"ID_KLAS_UE", FieldType::Integer, 0},
                       {"NAZWA", FieldType::String, 255},
                       {"DZIAL", FieldType::String, 20},
                       {"ROZDZIAL", FieldType::String, 20},
                       {"RAZEM", FieldType::Float, 0},
                       {"ROK", FieldType::String, 20},
                       {"BK_RAZEM", FieldType::Float, 0},
                       {"UE_KOLEJ", FieldType::String, 255},
                       {"SRODKI_INNE", FieldType::Float, 0}});
        for (const char* f : {"BK_POZYCZKI", "BK_OBLIGACJE", "BK_INNE", "UE_RAZEM", "UE_PRE", "UE_POZYCZKI", "UE_OBLIGACJE", "UE_INNE"})
            t->AddField(FieldDef::data(QLatin1String(f), FieldType::Float));
        t->AddField(FieldDef::data(s("KLASYFIKACJA_UE"), FieldType::String, kEuKlasyfikacjaWidth));
    }
    for (data::MemTable* t : {&memFrf, &memInfo, &memJBGrp, &memProgramy, &memZadania, &memSumy, &memKlas, &memLegenda, &memRaport_1, &memRaport_1b})
        t->Open();
    memFrf.OnFilterRecord = [this](data::DataSet& d) { return d.FieldByName("TYP").AsInteger() == int(kind_); };
    memFrf.SetFiltered(true);
}

void TdtmUEDruk::readList()
{
    for (const TEuReportListRow& r : ReadEuReportList(QDir(frmPath_).filePath(s("frmUE.ini")))) {
        memFrf.Append();
        set(memFrf, "ID", r.id);
        set(memFrf, "PLIK", r.plik);
        set(memFrf, "OPIS", r.opis);
        set(memFrf, "TYP", int(r.typ));
        memFrf.Post();
    }
    memFrf.First();
}

void TdtmUEDruk::fillInfo()
{
    const int y = year_.toInt();
    memInfo.Append();
    set(memInfo, "PREV", QString::number(y - 1));
    set(memInfo, "CURR", year_);
    set(memInfo, "NEXT1", QString::number(y + 1));
    set(memInfo, "NEXT2", QString::number(y + 2));
    memInfo.Post();
}

void TdtmUEDruk::fillUnitTypes()
{
    db::Statement st(main_.DB, s("SELECT TYP_JB, NAZWA FROM PB_S_JB_TYPY ORDER BY TYP_JB"));
    st.execute();
    while (st.next()) {
        memJBGrp.Append();
        set(memJBGrp, "CHECKED", false);
        set(memJBGrp, "KOD", st.value(0).toString().trimmed());
        set(memJBGrp, "NAZWA", st.value(1).toString().trimmed());
        memJBGrp.Post();
    }
    memJBGrp.First();
}

void TdtmUEDruk::SetReportKind(TEuReportKind kind)
{
    kind_ = kind;
    memFrf.Refilter();
    memFrf.First();
}

QString TdtmUEDruk::CurrentTemplate() const
{
    if (memFrf.IsEmpty()) return {};
    return EuTemplatePath(frmPath_, memFrf.FieldByName("PLIK").AsString());
}

QStringList TdtmUEDruk::TickedUnitTypes() const
{
    QStringList out;
    const int kod = memJBGrp.FieldByName("KOD").Index(), checked = memJBGrp.FieldByName("CHECKED").Index();
    for (int i = 0; i < memJBGrp.RecordCount(); ++i)
        if (memJBGrp.ValueAt(i, checked).toBool()) out << memJBGrp.ValueAt(i, kod).toString();
    return out;
}

void TdtmUEDruk::ToggleUnitType()
{
    if (memJBGrp.IsEmpty()) return;
    const bool now = memJBGrp.FieldByName("CHECKED").AsBoolean();
    memJBGrp.Edit();
    set(memJBGrp, "CHECKED", !now);
    memJBGrp.Post();
}

void TdtmUEDruk::PrepareProjects(bool allTypes)
{
    QHash<QString, QString> typeParams;
    const QString unitCondition = EuUnitTypeCondition(allTypes, TickedUnitTypes(), typeParams);

    std::vector<TEuTaskRow> tasks;
    {
        db::Statement st(main_.DB, EuTaskListSql(unitCondition));
        for (auto it = typeParams.cbegin(); it != typeParams.cend(); ++it) st.bind(it.key(), it.value());
        st.execute();
        while (st.next())
            tasks.push_back({st.value(0).toString().trimmed(), st.value(1).toString().trimmed(), st.value(2).toString().trimmed(),
                             st.isNull(3) ? 0 : int(st.intValue(3)), st.isNull(4) ? 0 : int(st.intValue(4)), st.value(5).toString().trimmed(),
                             st.value(6).toString().trimmed(), int(st.intValue(7))});
    }
    tasks = EuTasksOnce(tasks);
    const QHash<int, TEuPathItem> klas = readKlas(main_.DB);
    QHash<int, QString> levels;
    {
        db::Statement st(main_.DB, s("SELECT ID_POZIOM, KOD FROM PB_S_POZ_KLAS_UE"));
        st.execute();
        while (st.next()) levels.insert(int(st.intValue(0)), st.value(1).toString());
    }
    QHash<int, TEuCategory> categories;
    {
        db::Statement st(main_.DB, s("SELECT ID_KAT, KOD, NAZWA FROM PB_S_KATEGORIE_UE"));
        st.execute();
        while (st.next()) categories.insert(int(st.intValue(0)), {st.value(1).toString(), st.value(2).toString()});
    }
    const TEuProjectReportData data = BuildEuProjectReport(
        tasks,
        [&klas](int id) { return klas.contains(id) ? std::optional<TEuPathItem>(klas.value(id)) : std::nullopt; },
        [&levels](int id) { return levels.value(id); },
        [&categories](int id) { return categories.contains(id) ? std::optional<TEuCategory>(categories.value(id)) : std::nullopt; });

    for (data::MemTable* t : {&memProgramy, &memZadania, &memSumy, &memKlas, &memLegenda}) t->EmptyTable();
    for (const TEuProgramRow& p : data.programy) {
        memProgramy.Append();
        set(memProgramy, "ID_KLAS_UE", p.idKlasUE);
        set(memProgramy, "KOD", p.kod);
        set(memProgramy, "NAZWA", p.nazwa);
        memProgramy.Post();
    }
    for (const TEuKlasRow& k : data.klas) {
        memKlas.Append();
        set(memKlas, "ID_KLAS_UE", 0);
        set(memKlas, "POZIOM", k.poziom);
        set(memKlas, "ILOSC", k.ilosc);
        set(memKlas, "ID_POZIOM", k.idPoziom);
        set(memKlas, "KOD", k.kod);
        set(memKlas, "NAZWA", k.nazwa);
        set(memKlas, "LU_KOD_POZIOM", k.kodPoziom);
        memKlas.Post();
    }
    for (const TEuLegendRow& l : data.legenda) {
        memLegenda.Append();
        set(memLegenda, "ID_KLAS_UE", l.idKlasUE);
        set(memLegenda, "ID_POZIOM", l.idPoziom);
        set(memLegenda, "KOD", l.kod);
        set(memLegenda, "NAZWA", l.nazwa);
        set(memLegenda, "ID_PARENT", l.idParent);
        memLegenda.Post();
    }
    for (const TEuTaskPrintRow& r : data.zadania) {
        memZadania.Append();
        set(memZadania, "KOD_Z", r.task.kodZ);
        set(memZadania, "NAZWA", r.task.nazwa);
        set(memZadania, "RODZAJ", r.task.rodzaj);
        set(memZadania, "ID_KLAS_UE", r.task.idKlasUE);
        set(memZadania, "ID_KAT", r.task.idKat);
        set(memZadania, "ROZDZIAL", r.task.rozdzial);
        set(memZadania, "TYP_JB", r.task.typJb);
        set(memZadania, "ID_ZADANIA", r.task.idZadania);
        set(memZadania, "C_PROGRAM_UE", r.programUE);
        set(memZadania, "C_KLAS_UE", r.klasUE);
        set(memZadania, "C_KOD_KAT", r.kodKat);
        set(memZadania, "LU_NAZWA_KAT", r.nazwaKat);
        memZadania.Post();
    }
    memInfo.Edit();
    set(memInfo, "KLAS_UE", data.infoKlasUE);
    memInfo.Post();
    for (const auto& [nazwa, rodzaj] : {std::pair<const char*, const char*>{" bieżące", "B"}, {" majątkowe", "M"}, {"", "S"}}) {
        memSumy.Append();
        set(memSumy, "NAZWA", s(nazwa));
        set(memSumy, "RODZAJ", s(rodzaj));
        memSumy.Post();
    }

    const int y = year_.toInt();
    qryZadaniaK.SetSql(EuTaskAmountsSql());
    qrySumyK.SetSql(EuTotalsSql(unitCondition));
    for (data::QueryDataSet* q : {&qryZadaniaK, &qrySumyK}) {
        q->SetParam(s("ROK"), year_);
        q->SetParam(s("ROKN1"), QString::number(y + 1));
        q->SetParam(s("ROKN2"), QString::number(y + 2));
        q->SetParam(s("ID_UCHWALY"), asAt_.idUchwaly);
        q->SetParam(s("DATAROZP"), asAt_.dataRozp.isValid() ? QVariant(asAt_.dataRozp) : QVariant());
    }
    for (auto it = typeParams.cbegin(); it != typeParams.cend(); ++it) qrySumyK.SetParam(it.key(), it.value());
    qryZadaniaK.Open();
    qrySumyK.Open();
    for (data::DataSet* d : std::initializer_list<data::DataSet*>{&memProgramy, &memZadania, &memSumy, &memKlas, &memLegenda, &memInfo}) d->First();
}

void TdtmUEDruk::CloseProjects()
{
    qrySumyK.Close();
    qryZadaniaK.Close();
    for (data::MemTable* t : {&memProgramy, &memZadania, &memKlas, &memLegenda}) t->EmptyTable();
}

void TdtmUEDruk::PrepareExpenditure(const TEuSourceLists& lists)
{
    const QHash<int, TEuPathItem> klas = readKlas(main_.DB);
    const std::vector<TEuExpenditureRow> rows =
        BuildEuExpenditureRows(year_, ReadEuBudgetYearAmounts(main_.DB, year_, asAt_), ReadEuLaterAmounts(main_.DB, year_, asAt_), lists,
                               [&klas](int id) {
            if (!klas.contains(id)) return std::optional<TEuKlasItem>();
            const TEuPathItem& p = klas[id];
            return std::optional<TEuKlasItem>(TEuKlasItem{p.id, p.parent, p.kod, p.nazwa});
        });
    memRaport_1.EmptyTable();
    for (const TEuExpenditureRow& r : rows) {
        memRaport_1.Append();
        set(memRaport_1, "KOLEJ", int(r.kolej));
        set(memRaport_1, "NAZWA_P", r.nazwaP);
        set(memRaport_1, "ID_UE", r.idUe);
        set(memRaport_1, "ID_KLAS_UE", r.idKlasUE);
        set(memRaport_1, "NAZWA", r.nazwa);
        set(memRaport_1, "ROK", r.rok);
        set(memRaport_1, "UE_KOLEJ", r.ueKolej);
        set(memRaport_1, "KLASYFIKACJA_UE", r.klasyfikacjaUE);
        const std::pair<const char*, const Decimal*> amounts[] = {
            {"BK_POZYCZKI", &r.bkPozyczki}, {"BK_OBLIGACJE", &r.bkObligacje}, {"BK_INNE", &r.bkInne},       {"UE_PRE", &r.uePre},
            {"UE_POZYCZKI", &r.uePozyczki}, {"UE_OBLIGACJE", &r.ueObligacje}, {"UE_INNE", &r.ueInne},        {"BK_RAZEM", &r.bkRazem},
            {"UE_RAZEM", &r.ueRazem},       {"SRODKI_INNE", &r.srodkiInne},   {"RAZEM", &r.razem}};
        for (const auto& [field, value] : amounts) set(memRaport_1, field, value->toDouble());
        memRaport_1.Post();
    }
    memRaport_1.First();
}

std::vector<std::pair<int, QString>> TdtmUEDruk::Sources(int pochodzenie) const
{
    std::vector<std::pair<int, QString>> out;
    db::Statement st(main_.DB, s("SELECT ID_ZRFIN, NAZWA, KOD_ZRFIN FROM PB_S_ZRFIN WHERE POCHODZENIE = :P ORDER BY KOD_ZRFIN, ID_ZRFIN"));
    st.bind(s("P"), pochodzenie);
    st.execute();
    while (st.next()) out.emplace_back(int(st.intValue(0)), st.value(1).toString().trimmed());
    return out;
}

void TdtmUEDruk::Bind(report::Report& r, const TEuFooterOptions& footer)
{
    const std::pair<const char*, data::DataSet*> sets[] = {
        {"Info", &memInfo},          {"Programy", &memProgramy}, {"Zadania", &memZadania}, {"ZadaniaK", &qryZadaniaK},
        {"Sumy", &memSumy},          {"SumyK", &qrySumyK},       {"Klas", &memKlas},       {"Legenda", &memLegenda},
        {"WydrukUEWydatki", &memRaport_1}, {"WydrukUEWydatki_b", &memRaport_1b}};
    for (const auto& [name, d] : sets) r.SetDataSet(s(name), d);
    QVariantMap vars = EuFooterVariables(footer);
    vars.insert(s("rok"), year_);
    r.OnGetValue = [vars](const QString& name, QVariant& value) { return unit_budget::AnswerVariable(vars, name, value); };
    execution::AddPageNumberTextFunction(r);
}

}  // namespace tarvo::multiyear
