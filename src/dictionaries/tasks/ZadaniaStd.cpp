/*
 * Reads and saves the settings for standard tasks and generates those tasks for one unit from the
 * groups with TYP_GR = 1. LoadStdSettings splits the CONF values into codes, kinds and name
 * supplements, FillStdGroups shows the groups with the chosen ones ticked, and ChosenStdCodes
 * turns the ticks back into the comma list that SaveStdSettings stores. GenerateStdZadania keeps
 * the state of one run in a local TStdRun, lends it out through stdRun_ and opens the groups in
 * qryRob. AppendStdZadania then walks those groups once per part and kind and posts the missing
 * tasks through qryPB_ZADANIA_GL, so it works only during a generation.
 */
#include "dictionaries/tasks/ZadaniaStd.h"

#include "core/SqlRoutines.h"
#include "dictionaries/dtmSlwB.h"
#include "platform/data/MemTable.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DialogService.h"

namespace tarvo::dictionaries {

using data::FieldDef;
using data::FieldType;

namespace {

// A value of the module's routine; a failed read is shown and gives nothing.
bool readValue(TdtmSlwB& m, const QString& sql, const QVariantMap& params, QVariant& out)
{
    const db::SqlResult r = m.QueryValue(sql, params);
    if (r.status == db::SqlResult::Status::Error) ui::dialogs().error(r.errorText);
    // A result that is neither ok nor an error ends here without a message; out is written only on
    // success.
    if (!r.ok()) return false;
    out = r.value;
    return true;
}

// A DbError becomes a message and false, so callers can chain several reads with || and stop at
// the first failure.
bool readConf(TdtmSlwB& m, const QString& code, QString& out)
{
    try {
        out = core::GetConfStr(m.DB(), code);
        return true;
    } catch (const db::DbError& e) {
        ui::dialogs().error(e.text());
        return false;
    }
}

// Only a trimmed TYPJST of exactly "M" sets out to true. When the read fails out is left alone, so
// the return value has to be checked first.
bool countyCity(TdtmSlwB& m, bool& out)
{
    QVariant typ;
    if (!readValue(m, QStringLiteral("SELECT TYPJST AS wartosc FROM PARAMS"), {}, typ)) return false;
    out = typ.toString().trimmed() == QLatin1String("M");
    return true;
}

}  // namespace

// What one generation carries from GenerateStdZadania into each AppendStdZadania.
struct TdtmSlwB::TStdRun {
    int idJb = 0;
    QString kind;  // RODZAJ of the tasks the next step appends
    QStringList codes;
    QString supplementG, supplementP;
    // Counts across the calls of one run, so a run that fails halfway still reports the tasks it
    // posted.
    int added = 0;
};

// Blank pieces are dropped: "A1, ,B2," gives A1 and B2. The trailing comma written by
// ChosenStdCodes therefore adds no empty code.
QStringList StdTokens(const QString& list)
{
    QStringList tokens;
    for (const QString& t : list.split(QLatin1Char(',')))
        if (!t.trimmed().isEmpty()) tokens << t.trimmed();
    return tokens;
}

// Compares whole codes and respects case: the tokens 1 and 12 do not match a group 2. The tokens
// must already be trimmed, as StdTokens leaves them.
bool IsStdGroup(const QString& kod, const QStringList& tokens) { return tokens.contains(kod.trimmed()); }

// Both flags give "BM" and neither gives an empty text, with which the generator appends nothing.
QString StdKinds(bool current, bool property)
{
    return QString(current ? QStringLiteral("B") : QString()) + (property ? QStringLiteral("M") : QString());
}

// On false, out may already hold a supplement that was read before the failure, so a caller should
// not use it.
bool LoadStdSettings(TdtmSlwB& m, TStdSettings& out)
{
    QString codes, kinds;
    if (!readConf(m, QStringLiteral("ZadStd"), codes) || !readConf(m, QStringLiteral("ZStdT"), kinds) ||
        !readConf(m, QStringLiteral("ZadS_G"), out.supplementG) || !readConf(m, QStringLiteral("ZadS_P"), out.supplementP) ||
        !countyCity(m, out.countyCity))
        return false;
    // A blank setting means the default codes, so saving with no group ticked brings the defaults
    // back at the next load.
    out.codes = StdTokens(codes.trimmed().isEmpty() ? kStdDefaultCodes : codes);
    out.current = kinds.contains(QLatin1Char('B'));
    out.property = kinds.contains(QLatin1Char('M'));
    return true;
}

// FillStdGroups opens the table and writes these fields by name, so the definition has to come
// before the first fill.
void DefineMemZadS(data::MemTable& memZadS)
{
    memZadS.Name = QStringLiteral("memZadS");
    memZadS.AddField(FieldDef::data(QStringLiteral("KOD_Z"), FieldType::String, 15));
    memZadS.AddField(FieldDef::data(QStringLiteral("Nazwa"), FieldType::String, 250));
    memZadS.AddField(FieldDef::data(QStringLiteral("ID_G"), FieldType::Integer));
    memZadS.AddField(FieldDef::data(QStringLiteral("IsStd"), FieldType::Boolean));
}

bool FillStdGroups(TdtmSlwB& m, data::MemTable& memZadS, const QStringList& codes)
{
    if (!memZadS.Active()) memZadS.Open();
    // Emptying first lets the same table be filled again without doubling the groups.
    memZadS.EmptyTable();
    try {
        db::Statement st(m.DB(), QStringLiteral(" SELECT ID_GRZ, KOD, NAZWA FROM PB_S_GRUPYZ WHERE TYP_GR = 1 ORDER BY KOD "));
        st.execute();
        while (st.next()) {
            // Columns are read by their place in the SELECT: 0 is ID_GRZ, 1 is KOD, 2 is NAZWA. A
            // change of the column list must change these numbers too.
            const QString kod = st.value(1).toString().trimmed();
            memZadS.Append();
            memZadS.FieldByName(QStringLiteral("KOD_Z")).SetValue(kod);
            memZadS.FieldByName(QStringLiteral("Nazwa")).SetValue(st.value(2).toString());
            memZadS.FieldByName(QStringLiteral("ID_G")).SetValue(st.value(0));
            memZadS.FieldByName(QStringLiteral("IsStd")).SetValue(IsStdGroup(kod, codes));
            memZadS.Post();
        }
        st.close();
    } catch (const db::DbError& e) {
        // Drops the row that was begun when the read failed; rows posted earlier stay in the
        // table.
        if (memZadS.IsEditing()) memZadS.Cancel();
        ui::dialogs().error(e.text());
        return false;
    }
    memZadS.First();
    return true;
}

QString ChosenStdCodes(data::DataSet& memZadS)
{
    QString codes;
    // The loop reads rows by number, so a tick still being edited is posted first. Ticked groups
    // A1 and B2 give "A1,B2,".
    if (memZadS.IsEditing()) memZadS.Post();
    for (int row = 0; row < memZadS.RecordCount(); ++row)
        if (memZadS.ValueAt(row, memZadS.FieldByName(QStringLiteral("IsStd")).Index()).toBool())
            codes += memZadS.ValueAt(row, memZadS.FieldByName(QStringLiteral("KOD_Z")).Index()).toString().trimmed() + QLatin1Char(',');
    return codes;
}

bool SaveStdSettings(TdtmSlwB& m, const QString& codes, const QString& kinds, const QString& supplementG,
                     const QString& supplementP)
{
    db::Connection& conn = m.DB();
    // Commits what is already pending on the connection, so the rollback below takes back only
    // these updates and the settings change together or not at all.
    conn.commit();
    const std::pair<const char*, const QString*> rows[] = {
        {"ZadStd", &codes}, {"ZStdT", &kinds}, {"ZadS_G", &supplementG}, {"ZadS_P", &supplementP}};
    for (const auto& [kod, value] : rows) {
        const db::SqlResult r = m.ExecSql(QStringLiteral("UPDATE CONF SET PARSTR = :PARSTR WHERE KOD = :KOD"),
                                          {{QStringLiteral("PARSTR"), *value}, {QStringLiteral("KOD"), QLatin1String(kod)}});
        if (!r.ok()) {
            conn.rollback();
            if (r.status == db::SqlResult::Status::Error) ui::dialogs().error(r.errorText);
            return false;
        }
    }
    conn.commit();
    return true;
}

// ---- the generator ----------------------------------------------------------------------------

bool TdtmSlwB::GenerateStdZadania(int idJb, const QString& codes, const QString& kinds, const QString& supplementG,
                                  const QString& supplementP, int* added)
{
    // Zeroed before the first early return, so the caller gets a valid count on failure as well.
    if (added) *added = 0;
    bool city = false;
    if (!countyCity(*this, city)) return false;
    QString pzB, pzM;
    if (!readConf(*this, QStringLiteral("pzB"), pzB) || !readConf(*this, QStringLiteral("pzM"), pzM)) return false;
    // A blank prefix falls back to a fixed one, which keeps the codes of the two kinds apart.
    if (pzB.trimmed().isEmpty()) pzB = QStringLiteral("SB_");
    if (pzM.trimmed().isEmpty()) pzM = QStringLiteral("SM_");

    TStdRun run;
    run.idJb = idJb;
    run.codes = StdTokens(codes.trimmed().isEmpty() ? kStdDefaultCodes : codes);
    run.supplementG = supplementG;
    run.supplementP = supplementP;
    // Points at a local variable, so it must be cleared before this method returns; the catch
    // below lets a failed run reach that line too.
    stdRun_ = &run;
    // Remembers who opened the task query: a list that the caller already had open stays open
    // afterwards.
    const bool opened = !qryPB_ZADANIA_GL.Active();
    bool done = true;
    try {
        if (opened) qryPB_ZADANIA_GL.Open();
        qryRob.Close();
        qryRob.SetSql(QStringLiteral(" SELECT ID_GRZ, KOD, NAZWA, KOD_0 FROM PB_S_GRUPYZ WHERE TYP_GR = 1 ORDER BY KOD "));
        qryRob.Open();
        // Commune part then county part in a city with county rights; current tasks before
        // property ones within each part.
        const QStringList parts = city ? QStringList{QStringLiteral("G"), QStringLiteral("P")} : QStringList{QString()};
        // A city with kinds "BM" takes four passes: G with B, G with M, P with B, P with M.
        // Elsewhere the single empty part leaves two.
        for (const QString& part : parts) {
            for (const auto& [kind, prefix] : {std::pair{QStringLiteral("B"), pzB}, std::pair{QStringLiteral("M"), pzM}}) {
                if (!kinds.contains(kind)) continue;
                run.kind = kind;
                // A failed pass ends both loops, and the tasks posted until then are kept and
                // counted.
                if (!(done = AppendStdZadania(prefix, part))) break;
            }
            if (!done) break;
        }
    } catch (const std::exception& e) {
        const auto* dbe = dynamic_cast<const db::DbError*>(&e);
        ui::dialogs().error(dbe ? dbe->text() : QString::fromUtf8(e.what()));
        done = false;
    }
    stdRun_ = nullptr;
    qryRob.Close();
    if (opened) qryPB_ZADANIA_GL.Close();
    if (added) *added = run.added;
    return done;
}

bool TdtmSlwB::AppendStdZadania(const QString& prefix, const QString& part)
{
    if (!stdRun_) return false;
    TStdRun& run = *stdRun_;
    data::QueryDataSet& gl = qryPB_ZADANIA_GL;
    // qryRob is opened once for the whole run, so each pass has to start again from its first row.
    for (qryRob.First(); !qryRob.Eof(); qryRob.Next()) {
        if (!IsStdGroup(qryRob.FieldByName(QStringLiteral("KOD_0")).AsString(), run.codes)) continue;
        // Prefix SB_, part G and group code 01 give SB_G01; without a part the code is SB_01. The
        // check below looks for this code within the unit.
        const QString kodZ = prefix.trimmed() + part + qryRob.FieldByName(QStringLiteral("KOD")).AsString().trimmed();
        QVariant exists;
        if (!readValue(*this, QStringLiteral("SELECT COUNT(*) AS wartosc FROM PB_ZADANIA WHERE KOD_Z = :KOD_Z AND ID_JB = :ID_JB"),
                       {{QStringLiteral("KOD_Z"), kodZ}, {QStringLiteral("ID_JB"), run.idJb}}, exists))
            return false;
        if (exists.toInt() > 0) continue;  // generating again adds only what is missing
        QString name = qryRob.FieldByName(QStringLiteral("NAZWA")).AsString().trimmed();
        // An empty part also lands on supplementP here, but the next line adds a supplement only
        // when there is a part.
        const QString& supplement = part == QLatin1String("G") ? run.supplementG : run.supplementP;
        if (!part.isEmpty() && !supplement.trimmed().isEmpty()) name += QLatin1Char(' ') + supplement.trimmed();
        const QVariant group = qryRob.FieldByName(QStringLiteral("ID_GRZ")).Value();
        const bool posted = ui::runDataAction([&] {
            gl.Append();
            auto set = [&gl](const char* f, const QVariant& v) { gl.FieldByName(QLatin1String(f)).SetValue(v); };
            // The period of realisation and the version's validity are the new-row defaults.
            set("ID_JB", run.idJb);
            set("ZAD_PARENT", 0);
            set("ZAD_LEVEL", 1);
            set("TYP_PG", part.isEmpty() ? QVariant() : QVariant(part));
            set("KOD_Z", kodZ);
            set("NAZWA", name);
            set("PRZEPLYW", QStringLiteral("W"));
            set("TYP_RF", QStringLiteral("R"));
            set("STATUS_WPI", 0);
            set("GRUPA_WZP", group);
            set("RODZAJ", run.kind);
            gl.Post();
        });
        if (!posted) {
            // A row whose post failed is cancelled, so the dataset is not left in editing for its
            // next user.
            if (gl.IsEditing()) gl.Cancel();
            return false;
        }
        ++run.added;
    }
    return true;
}

}  // namespace tarvo::dictionaries
