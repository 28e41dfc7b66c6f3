#include "support/Builders.h"

#include "platform/db/Connection.h"

namespace tarvo::test {

void AddYear(db::Connection& conn, const QString& rokb)
{
    conn.execute(QStringLiteral("INSERT INTO PB_LATA (ROKB) VALUES (:R)"), {{QStringLiteral("R"), rokb}});
    conn.commit();
}

int AddResolution(db::Connection& conn, const ResolutionSpec& r, const QString& table)
{
    // The table name comes from the test code only.
    const QVariant id = conn.scalar(
        QStringLiteral("INSERT INTO %1 (ID_UCHWALY, ROKB, STATUS, TYPSPR, DATAROZP, DATA_U, DATA_UOD, NR_U, PODTYP,"
                       " KOLEJ_U, STATUS_H) VALUES (GEN_ID(GEN_PB, 1), :ROKB, :STATUS, :TYPSPR, :DATA_U, :DATA_U, :DATA_U, :NR,"
                       " :PODTYP, :KOLEJ_U, 1) RETURNING ID_UCHWALY")
            .arg(table),
        {{QStringLiteral("ROKB"), r.rokb},
         {QStringLiteral("STATUS"), r.status},
         {QStringLiteral("TYPSPR"), r.typspr},
         {QStringLiteral("DATA_U"), r.dataU.isValid() ? QVariant(r.dataU) : QVariant()},
         {QStringLiteral("NR"), r.nr},
         {QStringLiteral("PODTYP"), r.podtyp},
         {QStringLiteral("KOLEJ_U"), r.kolejU}});
    conn.commit();
    return id.toInt();
}

namespace {

QVariant orNull(const QDate& d) { return d.isValid() ? QVariant(d) : QVariant(); }
QVariant orNull(const QString& s) { return s.isEmpty() ? QVariant() : QVariant(s); }

}  // namespace

void AddSection(db::Connection& conn, const SectionSpec& s)
{
    conn.execute(QStringLiteral("INSERT INTO S_DZIAL (DZIAL, HISTORIA, NAZWA, DPOCZ, DKON) VALUES (:D, :H, :N, :DP, :DK)"),
                 {{QStringLiteral("D"), s.dzial},
                  {QStringLiteral("H"), s.historia},
                  {QStringLiteral("N"), orNull(s.nazwa)},
                  {QStringLiteral("DP"), orNull(s.dpocz)},
                  {QStringLiteral("DK"), orNull(s.dkon)}});
    conn.commit();
}

void AddChapter(db::Connection& conn, const ChapterSpec& c)
{
    conn.execute(QStringLiteral("INSERT INTO S_ROZDZ (DZIAL, ROZDZIAL, HIST, NAZWA, DPOCZ, DKON) VALUES (:D, :R, :H, :N, :DP, :DK)"),
                 {{QStringLiteral("D"), c.dzial},
                  {QStringLiteral("R"), c.rozdzial},
                  {QStringLiteral("H"), c.hist},
                  {QStringLiteral("N"), orNull(c.nazwa)},
                  {QStringLiteral("DP"), orNull(c.dpocz)},
                  {QStringLiteral("DK"), orNull(c.dkon)}});
    conn.commit();
}

void AddParagraph(db::Connection& conn, const ParagraphSpec& p, bool expenditure)
{
    // The table name is chosen here, never taken from the caller.
    const QString table = expenditure ? QStringLiteral("S_PARW") : QStringLiteral("S_PARD");
    const QString grupa = expenditure ? QStringLiteral(", GRUPA") : QString();
    const QString grupaValue = expenditure ? QStringLiteral(", :G") : QString();
    QVariantMap values{{QStringLiteral("P"), p.par},
                       {QStringLiteral("H"), p.hist},
                       {QStringLiteral("N"), orNull(p.nazwa)},
                       {QStringLiteral("GPW"), orNull(p.gpw)},
                       {QStringLiteral("ZGPW"), orNull(p.zawszeGpw)},
                       {QStringLiteral("DP"), orNull(p.dpocz)},
                       {QStringLiteral("DK"), orNull(p.dkon)},
                       {QStringLiteral("GRP"), p.idGrppar ? QVariant(p.idGrppar) : QVariant()},
                       {QStringLiteral("PRZ"), orNull(p.przeplyw)}};
    if (expenditure) values.insert(QStringLiteral("G"), orNull(p.grupa));
    conn.execute(QStringLiteral("INSERT INTO %1 (PAR, HIST, NAZWA, GPW, ZAWSZEGPW, DPOCZ, DKON, ID_GRPPAR, PRZEPLYW%2)"
                                " VALUES (:P, :H, :N, :GPW, :ZGPW, :DP, :DK, :GRP, :PRZ%3)")
                     .arg(table, grupa, grupaValue),
                 values);
    conn.commit();
}

void AddUnitType(db::Connection& conn, const QString& typ, const QString& nazwa, int rodzaj, int budzet)
{
    conn.execute(QStringLiteral("INSERT INTO PB_S_JB_TYPY (TYP_JB, NAZWA, RODZAJ, BUDZET) VALUES (:T, :N, :R, :B)"),
                 {{QStringLiteral("T"), typ},
                  {QStringLiteral("N"), nazwa},
                  {QStringLiteral("R"), rodzaj},
                  {QStringLiteral("B"), budzet}});
    conn.commit();
}

int AddUnit(db::Connection& conn, const UnitSpec& u)
{
    const QString nazwa = u.nazwa.isEmpty() ? QStringLiteral("Jednostka ") + u.kod : u.nazwa;
    const int id = conn.scalar(QStringLiteral("INSERT INTO PB_S_JB (ID_JB, ID_PARENT, KOD_JB, TYP_JB, SKROT, NAZWA, DPOCZ, DKON)"
                                              " VALUES (0, :P, :K, :T, :S, :N, COALESCE(:DP, DATE '2001-01-01'),"
                                              " COALESCE(:DK, DATE '2080-12-31')) RETURNING ID_JB"),
                               {{QStringLiteral("P"), u.parent},
                                {QStringLiteral("K"), u.kod},
                                {QStringLiteral("T"), u.typ},
                                {QStringLiteral("S"), nazwa.left(25)},
                                {QStringLiteral("N"), nazwa},
                                {QStringLiteral("DP"), u.dpocz.isValid() ? QVariant(u.dpocz) : QVariant()},
                                {QStringLiteral("DK"), u.dkon.isValid() ? QVariant(u.dkon) : QVariant()}})
                       .toInt();
    if (u.parent == 0)
        conn.execute(QStringLiteral("UPDATE PB_S_JB SET ID_PARENT = ID_JB WHERE ID_JB = :ID"), {{QStringLiteral("ID"), id}});
    conn.commit();
    return id;
}

int AddPlanVersion(db::Connection& conn, const PlanVersionSpec& v)
{
    const int id = conn.scalar(QStringLiteral("INSERT INTO PB_BUDZET_J (IDSPRAW, ID_JB, ROK, STATUS, WERSJA, DATAROZP, PRZEPLYW,"
                                              " ID_UCHWALY) VALUES (0, :JB, :ROK, :ST, :W, CURRENT_DATE, :PRZ, :U) RETURNING IDSPRAW"),
                               {{QStringLiteral("JB"), v.idJb},
                                {QStringLiteral("ROK"), v.rok},
                                {QStringLiteral("ST"), v.status},
                                {QStringLiteral("W"), v.wersja},
                                {QStringLiteral("PRZ"), v.przeplyw},
                                {QStringLiteral("U"), v.idUchwaly ? QVariant(v.idUchwaly) : QVariant()}})
                       .toInt();
    conn.commit();
    return id;
}

}  // namespace tarvo::test
