/*
 * Reads the budget positions of an organ version, folds them into four sections and writes these
 * as an XML plan document. ReadBestiaPositions streams sorted rows, TBestiaGrouping merges
 * neighbouring ones, DocumentBytesOf turns the sections into bytes and WriteDocumentOf saves them.
 * The grouping depends on the order of the rows, as it compares a position only with the one
 * before it in the same section. The page has to be set through TakeUnitData before grouping,
 * because the unit type decides whether budget parts are kept apart.
 */
#include "exchange/bestia/BestiaPlan.h"

#include "exchange/plan/PlanExportBuilder.h"
#include "exchange/transfer/JobList.h"
#include "platform/db/Connection.h"
#include "platform/text/Win1250.h"

#include <QBuffer>
#include <algorithm>
#include <unordered_map>

namespace tarvo::exchange {

const QStringList& BestiaCategories()
{
    // The page stores a position in this list, not the text, so reordering the entries changes the
    // meaning of the stored number.
    static const QStringList l{QStringLiteral("ProjektBudzetu"),  QStringLiteral("Autopoprawka"),
                               QStringLiteral("UchwalaBudzetowa"), QStringLiteral("UchwalaZmieniajaca"),
                               QStringLiteral("UkladWykonawczy"), QStringLiteral("ZarzadzenieZmieniajaceBudzet"),
                               QStringLiteral("PlanFinansowy"),   QStringLiteral("ZmianaPlanuFinansowego")};
    return l;
}

const QStringList& BestiaUnitTypes()
{
    // Entry i here must describe code i of BestiaUnitTypeCodes; kBestiaUnitTypeJB also relies on
    // JB standing at position 5.
    static const QStringList l{QStringLiteral("G - Gmina"),
                               QStringLiteral("M - Miasto na prawach powiatu"),
                               QStringLiteral("P - Powiat"),
                               QStringLiteral("W - Województwo"),
                               QStringLiteral("Z - Związek JST"),
                               QStringLiteral("JB - Jednostka budżetowa"),
                               QStringLiteral("ZB - Zakład budżetowy"),
                               QStringLiteral("GP - Gopsodarstwo pomocnicze"),
                               QStringLiteral("FC - Fundusz celowy"),
                               QStringLiteral("RDW - Rachunek dochodów własnych"),
                               QStringLiteral("ORG - Organ")};
    return l;
}

const QStringList& BestiaUnitTypeCodes()
{
    static const QStringList l{QStringLiteral("G"),  QStringLiteral("M"),  QStringLiteral("P"),  QStringLiteral("W"),
                               QStringLiteral("Z"),  QStringLiteral("JB"), QStringLiteral("ZB"), QStringLiteral("GP"),
                               QStringLiteral("FC"), QStringLiteral("RDW"), QStringLiteral("ORG")};
    return l;
}

const QStringList& BestiaOrgans()
{
    static const QStringList l{QStringLiteral("Rada"), QStringLiteral("Zarzad"), QStringLiteral("KierownikJednostki")};
    return l;
}

TOrganIdentity ReadOrganIdentity(db::Connection& conn)
{
    TOrganIdentity o;
    // When PARAMS has no row, every field of the identity stays empty. The values are taken by
    // column position, so the select list and the reads below change together.
    db::Statement q(conn, QStringLiteral("SELECT FIRST 1 NAZWA, REGON, WK, PK, GK, GT, PT FROM PARAMS"));
    q.execute();
    if (q.next()) {
        o.nazwa = q.value(0).toString();
        o.regon = q.value(1).toString();
        o.wk = q.value(2).toString();
        o.pk = q.value(3).toString();
        o.gk = q.value(4).toString();
        o.gt = q.value(5).toString();
        o.pt = q.value(6).toString();
    }
    return o;
}

int BestiaUnitTypeFor(const QString& pt, const QString& pk)
{
    // The results are positions in the unit type lists: 2 is P, 1 is M, 3 is W and 0 is G. PT is
    // tested first, so PT "1" with PK "00" still gives 2.
    if (pt == QLatin1String("1")) return 2;
    if (pt == QLatin1String("2")) return 1;
    if (pk == QLatin1String("00")) return 3;
    return 0;
}

TBestiaPage PrefillBestiaPage(const TOrganIdentity& organ, const QString& year, const QString& nrU, const QDate& dataUOd,
                              const QDate& dataU)
{
    // The symbol and the unit's ID are not prefilled, and the document leaves out their elements
    // while they are empty. Category 0 is "ProjektBudzetu" and organ 0 is "Rada".
    TBestiaPage p;
    p.nazwa = organ.nazwa;
    p.wk = organ.wk;
    p.pk = organ.pk;
    p.gk = organ.gk;
    p.gt = organ.gt;
    p.pt = organ.pt;
    p.regon = organ.regon;
    p.kategoria = 0;
    p.typJednostki = BestiaUnitTypeFor(organ.pt, organ.pk);
    p.rok = year;
    p.numer = nrU;
    p.dataWejscia = dataUOd;
    p.dataPodjecia = dataU;
    p.organ = 0;
    return p;
}

void ReadBestiaPositions(db::Connection& conn, const TBestiaSelection& sel, const std::function<void(const TBestiaPosition&)>& take)
{
    QVariantMap params{{QStringLiteral("ORG"), sel.organVersion}, {QStringLiteral("DATA_U"), sel.dataU}};
    // DISTINCT takes each unit version once, however many rows of PB_BUDZET_O_J name it.
    const QString units = QStringLiteral(
        "FROM (SELECT DISTINCT OJ.ID_BUD_J FROM PB_BUDZET_O_J OJ WHERE OJ.IDSPRAW = :ORG) oj "
        "JOIN PB_BUDZET_J bj ON bj.IDSPRAW = oj.ID_BUD_J JOIN PB_BUDZET_J_POZ poz ON poz.IDSPRAW = bj.IDSPRAW ");
    // The left joins keep a position whose task has no version valid on the date; its zad columns
    // are then null, which is how taskFound becomes false below.
    QString sql = QStringLiteral(
        "SELECT poz.IDD, poz.PRZEPLYW, poz.DZIAL, poz.ROZDZIAL, poz.PAR, poz.PAR4, poz.ID_ZADANIA, poz.ID_ZRFIN, "
        "poz.WARTOSC, zad.ID_ZADANIA, zad.ID_ZHIST, zad.TYP_PG, g.KOD_0 ") + units + QStringLiteral(
        "LEFT JOIN PB_ZADANIA zad ON zad.ID_ZADANIA = poz.ID_ZADANIA AND :DATA_U BETWEEN zad.DATAH_OD AND zad.DATAH_DO "
        "AND zad.ID_UCHWALY >= 0 "
        "LEFT JOIN PB_S_GRUPYZ g ON g.ID_GRZ = zad.GRUPA_WZP");
    // The units' table only when their types choose.
    if (!sel.types.isEmpty()) sql += QStringLiteral(" JOIN PB_S_JB jb ON jb.ID_JB = bj.ID_JB");
    // The unit and type filters add up with AND; with neither set, all units of the organ version
    // are read.
    QStringList where;
    if (sel.unit != 0) {
        where << QStringLiteral("bj.ID_JB = :JB");
        params.insert(QStringLiteral("JB"), sel.unit);
    }
    if (!sel.types.isEmpty()) {
        QStringList names;
        for (int i = 0; i < sel.types.size(); ++i) {
            const QString n = QStringLiteral("T%1").arg(i);
            // Two types give "CAST(:T0 AS VARCHAR(100)), CAST(:T1 AS VARCHAR(100))". The cast
            // fixes each parameter's type instead of leaving it to be taken from TYP_JB.
            names << QStringLiteral("CAST(:%1 AS VARCHAR(100))").arg(n);
            params.insert(n, sel.types[i]);
        }
        where << QStringLiteral("jb.TYP_JB IN (%1)").arg(names.join(QStringLiteral(", ")));
    }
    if (!where.isEmpty()) sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    // The grouping needs equal classifications next to each other. IDD before ID_ZHIST also puts
    // the task versions of one position side by side, so the loop can drop repeats by looking at
    // the last IDD only, keeping the lowest ID_ZHIST.
    sql += QStringLiteral(" ORDER BY poz.DZIAL, poz.ROZDZIAL, poz.PAR, poz.PAR4, poz.ID_ZADANIA, poz.IDD, zad.ID_ZHIST");

    // The tasks' names and codes are read apart, and only when the document carries them: a wide
    // name in the sorted rows makes the engine's sort many times larger than the rows it orders.
    struct TaskText {
        QString name, code;
    };
    std::unordered_map<qint64, TaskText> taskTexts;  // by ID_ZADANIA << 20 | ID_ZHIST
    // Task 3 with version 5 gives 3 * 1048576 + 5 = 3145733. Keys stay distinct as long as
    // ID_ZHIST is between 0 and 1048575.
    const auto taskKey = [](qint64 id, qint64 zhist) { return (id << 20) ^ zhist; };
    if (sel.ekspZadBestia) {
        // The conditions repeat those of the task join in the main query, so a version joined
        // there has its texts here.
        db::Statement t(conn, QStringLiteral(
            "SELECT ID_ZADANIA, ID_ZHIST, NAZWA, KOD_Z FROM PB_ZADANIA "
            "WHERE :DATA_U BETWEEN DATAH_OD AND DATAH_DO AND ID_UCHWALY >= 0"));
        t.bind(QStringLiteral("DATA_U"), sel.dataU);
        t.execute();
        while (t.next())
            taskTexts.emplace(taskKey(t.intValue(0), t.intValue(1)), TaskText{t.value(2).toString(), t.value(3).toString().trimmed()});
    }

    db::Statement q(conn, sql);
    q.bindAll(params);
    q.execute();
    // Text columns are taken as raw Windows-1250 bytes and decoded here. Trimming matters for the
    // comparisons later: a padded "D " would not match "D" in TBestiaGrouping::Add.
    const auto text = [&q](int i) { return text::decodeWin1250(q.textBytes(i).data(), q.textBytes(i).size()).trimmed(); };
    qint64 lastIdd = -1;
    // One object serves all rows, so every field must be set again for each row, and `take` must
    // copy whatever it wants to keep after it returns.
    TBestiaPosition p;
    while (q.next()) {
        const qint64 idd = q.intValue(0);
        if (idd == lastIdd) continue;  // a second task version valid on the same day
        lastIdd = idd;
        p.idd = idd;
        p.przeplyw = text(1);
        p.dzial = text(2);
        p.rozdzial = text(3);
        p.par = text(4);
        p.par4 = text(5);
        p.idZadania = q.isNull(6) ? 0 : q.intValue(6);
        // Null becomes 0, the value that lets income and expenditure into their sections.
        p.idZrfin = q.isNull(7) ? 0 : q.intValue(7);
        // Each position is brought to grosze before any summing, so the totals add up from the
        // amounts of the single positions.
        p.wartosc = Decimal::fromDouble(q.doubleValue(8), 2);
        std::optional<TPositionTask> task;
        p.taskFound = !q.isNull(9);
        // The names are filled only when a text is found, so without clearing them the previous
        // row's task would show through.
        p.taskName.clear();
        p.taskCode.clear();
        if (p.taskFound) {
            if (sel.ekspZadBestia) {
                const auto t = taskTexts.find(taskKey(q.intValue(9), q.intValue(10)));
                if (t != taskTexts.end()) {
                    p.taskName = t->second.name;
                    p.taskCode = t->second.code;
                }
            }
            // The order is the reverse of the select list: column 12 is the group's KOD_0 and
            // column 11 the task's TYP_PG. Without a valid task version the optional stays empty
            // and the kind is worked out without a task.
            task = TPositionTask{text(12), text(11)};
        }
        const TPositionKind k = PositionKindOf(task, p.przeplyw, p.par, sel.ekspZadBestia);
        p.rodzaj = k.rZadBest.trimmed();
        p.czesc = k.tPgBest.trimmed();
        take(p);
    }
}

std::vector<TBestiaPosition> PrepareBestiaPositions(db::Connection& conn, const TBestiaSelection& sel)
{
    std::vector<TBestiaPosition> out;
    ReadBestiaPositions(conn, sel, [&out](const TBestiaPosition& p) { out.push_back(p); });
    return out;
}

QString BestiaAmount(const Decimal& d)
{
    // Rescaling first fixes the number of decimals, so 1234.5 is written as 1234.50.
    return d.rescaled(2).toString();
}

QString BestiaRtfText(const QString& trescU)
{
    QString text = trescU;
    while (text.endsWith(QChar(0))) text.chop(1);
    // The pair is tested before the single characters so that it counts as one break: "a\r\n\r\n"
    // becomes "a\r\n". Trailing NULs are gone by now, otherwise they would hide the break.
    if (text.endsWith(QLatin1String("\r\n")))
        text.chop(2);
    else if (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r')))
        text.chop(1);
    return text;
}

QString TBestiaEksport::TypeCode() const
{
    const QStringList& codes = BestiaUnitTypeCodes();
    // A position outside the list gives an empty code, which leaves out the Typ element and counts
    // as not being a city.
    return page_.typJednostki >= 0 && page_.typJednostki < codes.size() ? codes[page_.typJednostki] : QString();
}

// Adds a position to one section. The group remembers the key of the section's last position and
// where that key's items begin, so a match is searched only from there to the end. Within one key,
// kind A with 10.00, kind B with 5.00 and kind A with 2.50 give two items, A 12.50 and B 5.00.
void TBestiaGrouping::add(std::vector<TBestiaItem>& items, Group& g, const TBestiaPosition& p, bool withChapter)
{
    // The kind is written (and compared) in income and expenditure only.
    const QString rodzaj = withChapter ? p.rodzaj : QString();
    // Outside a city the part is blanked before comparing, so positions that differ only in their
    // part merge.
    const QString czesc = city_ ? p.czesc : QString();
    // Chapters count only where they are written, and the task only when tasks are exported. A key
    // that comes back after a different one starts a new group.
    const bool sameKey = g.started && g.par == p.par && g.par4 == p.par4 &&
                         (!withChapter || (g.dzial == p.dzial && g.rozdzial == p.rozdzial)) &&
                         (!ekspZadBestia_ || g.task == p.idZadania);
    if (sameKey) {
        for (size_t i = g.first; i < items.size(); ++i) {
            if (items[i].rodzaj == rodzaj && items[i].czesc == czesc) {
                items[i].wartosc += p.wartosc;
                return;
            }
        }
    } else {
        g.started = true;
        g.dzial = p.dzial;
        g.rozdzial = p.rozdzial;
        g.par = p.par;
        g.par4 = p.par4;
        g.task = p.idZadania;
        // The index of the item pushed at the end of this method, so it must be taken before the
        // push.
        g.first = items.size();
    }
    TBestiaItem it;
    if (withChapter) {
        it.dzial = p.dzial;
        it.rozdzial = p.rozdzial;
    }
    it.par = p.par;
    it.par4 = p.par4;
    it.rodzaj = rodzaj;
    it.czesc = czesc;
    // The name and code come from the position that opens the item; this holds for later ones
    // because the task is part of the key whenever tasks are exported.
    it.hasTask = ekspZadBestia_ && p.taskFound;
    if (it.hasTask) {
        it.taskName = p.taskName;
        it.taskCode = p.taskCode;
    }
    it.wartosc = p.wartosc.rescaled(2);
    items.push_back(std::move(it));
}

void TBestiaGrouping::Add(const TBestiaPosition& p)
{
    // Income and expenditure with a non-zero idZrfin enter no section, while P and R are taken
    // whatever it holds. Each section has its own group, so flows mixed in the row order do not
    // break up each other's groups.
    if (p.przeplyw == QLatin1String("D") && p.idZrfin == 0) add(s_.dochody, gd_, p, true);
    else if (p.przeplyw == QLatin1String("W") && p.idZrfin == 0) add(s_.wydatki, gw_, p, true);
    else if (p.przeplyw == QLatin1String("P")) add(s_.przychody, gp_, p, false);
    else if (p.przeplyw == QLatin1String("R")) add(s_.rozchody, gr_, p, false);
}

TBestiaSections TBestiaEksport::Aggregate(const std::vector<TBestiaPosition>& positions) const
{
    TBestiaGrouping g(ekspZadBestia_, TypeCode() == QLatin1String("M"));
    for (const TBestiaPosition& p : positions) g.Add(p);
    return g.Take();
}

TBestiaSections TBestiaEksport::ReadSections(db::Connection& conn, const TBestiaSelection& sel) const
{
    // The selection has its own ekspZadBestia, which governs the reading of task names and the
    // kind, while the member governs the grouping. They need the same value: with only the member
    // set, task elements come out with empty names.
    TBestiaGrouping g(ekspZadBestia_, TypeCode() == QLatin1String("M"));
    ReadBestiaPositions(conn, sel, [&g](const TBestiaPosition& p) { g.Add(p); });
    return g.Take();
}

QByteArray TBestiaEksport::DocumentBytes(const std::vector<TBestiaPosition>& positions, const QString& trescU) const
{
    return DocumentBytesOf(Aggregate(positions), trescU);
}

QByteArray TBestiaEksport::DocumentBytesOf(const TBestiaSections& s, const QString& trescU) const
{
    // The byte-order mark is put in by hand, and Append makes the writer continue after it;
    // without that flag writing would start at position 0, over the mark.
    QByteArray bytes("\xEF\xBB\xBF");
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly | QIODevice::Append);
    TBestiaXmlWriter w(&buf);
    QXmlStreamWriter& x = w.xml();
    x.writeStartDocument(QStringLiteral("1.0"));
    x.writeStartElement(QStringLiteral("DokumentPlanistyczny"));
    x.writeAttribute(QStringLiteral("Wersja"), QStringLiteral("0.1"));
    x.writeStartElement(QStringLiteral("Naglowek"));
    x.writeStartElement(QStringLiteral("Jednostka"));
    // Name and territorial codes are written even when empty; type, symbol, REGON and ID only when
    // they hold something.
    w.text("Nazwa", page_.nazwa);
    const QString typ = TypeCode();
    if (!typ.trimmed().isEmpty()) w.text("Typ", typ);
    if (!page_.symbol.trimmed().isEmpty()) w.text("Symbol", page_.symbol);
    if (!page_.regon.trimmed().isEmpty()) w.text("Regon", page_.regon);
    w.text("WK", page_.wk);
    w.text("PK", page_.pk);
    w.text("GK", page_.gk);
    w.text("GT", page_.gt);
    w.text("PT", page_.pt);
    if (!page_.kodBestia.isEmpty()) w.text("ID", page_.kodBestia);
    x.writeEndElement();  // Jednostka
    // value() returns an empty string for a position outside the list, so a bad index gives an
    // empty element instead of an invalid access.
    w.text("Kategoria", BestiaCategories().value(page_.kategoria));
    w.text("RokBudzetowy", page_.rok);
    w.text("Numer", page_.numer);
    w.text("DataWejscia", BestiaIsoDate(page_.dataWejscia));
    w.text("DataPodjecia", BestiaIsoDate(page_.dataPodjecia));
    w.text("OrganPodejmujacy", BestiaOrgans().value(page_.organ));
    x.writeEndElement();  // Naglowek
    x.writeStartElement(QStringLiteral("Zalaczniki"));
    // The section's element is written even when it has no items. Without chapters, Dzial,
    // Rozdzial and Rodzaj are all left out.
    auto section = [&](const char* name, const std::vector<TBestiaItem>& items, bool withChapter) {
        x.writeStartElement(QLatin1String(name));
        for (const TBestiaItem& it : items) {
            x.writeStartElement(QStringLiteral("Pozycja"));
            if (withChapter && !it.dzial.isEmpty()) w.text("Dzial", it.dzial);
            if (withChapter && !it.rozdzial.isEmpty()) w.text("Rozdzial", it.rozdzial);
            w.text("Paragraf", it.par);
            // An empty fourth digit is written as "0", so this element is present in each item.
            w.text("P4", it.par4.isEmpty() ? QStringLiteral("0") : it.par4);
            if (withChapter && !it.rodzaj.isEmpty()) w.text("Rodzaj", it.rodzaj);
            // Decided by the flag, not by the texts, so a task with an empty code still gets both
            // elements.
            if (it.hasTask) {
                w.text("NazwaZadania", it.taskName);
                w.text("SymbolZadania", it.taskCode);
            }
            if (!it.czesc.isEmpty()) w.text("CzescBudzetu", it.czesc);
            w.text("Wartosc", BestiaAmount(it.wartosc));
            x.writeEndElement();
        }
        x.writeEndElement();
    };
    section("Dochody", s.dochody, true);
    section("Wydatki", s.wydatki, true);
    section("Przychody", s.przychody, false);
    section("Rozchody", s.rozchody, false);
    if (!trescU.isEmpty()) {
        x.writeStartElement(QStringLiteral("Tekst"));
        w.text("RTF", BestiaRtfText(trescU));
        x.writeEndElement();
    }
    x.writeEndElement();  // Zalaczniki
    x.writeEndElement();  // DokumentPlanistyczny
    x.writeEndDocument();
    // Checked after the document is closed and before the bytes are handed out, so an error the
    // stream writer recorded at any point keeps them from the caller.
    if (x.hasError()) throw TBestiaError(QStringLiteral("Nie można zbudować dokumentu."));
    return bytes;
}

void TBestiaEksport::WriteDocument(const QString& fileName, const std::vector<TBestiaPosition>& positions,
                                   const QString& trescU, const QString& jobListPath) const
{
    WriteDocumentOf(fileName, Aggregate(positions), trescU, jobListPath);
}

void TBestiaEksport::WriteDocumentOf(const QString& fileName, const TBestiaSections& sections, const QString& trescU,
                                     const QString& jobListPath) const
{
    // The bytes are complete before saving starts, so an error while building leaves the target
    // file untouched.
    SaveBestiaBytes(fileName, DocumentBytesOf(sections, trescU));
    // The job list follows the saved document and so does not name one that failed to save. If
    // writing the list fails, the document stays on disk although the call throws.
    if (!jobListPath.isEmpty()) {
        try {
            WriteLogLine(jobListPath, fileName);
        } catch (const TJobListError& e) {
            // Rethrown as TBestiaError, so callers handle a job list failure with the same catch
            // as a document failure.
            throw TBestiaError(e.message());
        }
    }
}

}  // namespace tarvo::exchange
