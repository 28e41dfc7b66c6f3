/*
 * Turns a database into sorted text lines that can be compared between installations, and prepares
 * the files an installation starts with. NaturalContents runs the queries of kContents in turn and
 * renders each value through cell; CompareContents takes two such lists and returns the lines by
 * which they differ. Constructing an Installation creates its export folder and writes an INI that
 * points to it.
 */
#include "support/TwoInstallations.h"

#include "platform/db/Connection.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <gtest/gtest.h>

namespace tarvo::test {
namespace {

// Each query gives one row per stored row, keyed by what names it in any installation.
const char* const kContents[] = {
    "SELECT 'JB', KOD_JB, REGON, REGON2, NAZWA, DPOCZ, DKON FROM PB_S_JB",
    "SELECT 'ZAD', j.REGON, z.KOD_Z, z.ID_ZHIST, z.NAZWA, z.OPIS, z.ZAD_LEVEL, z.PRZEPLYW, z.TYP_RF, z.DATA_OD, z.DATA_DO,"
    " z.DATAH_OD, z.DATAH_DO, z.STATUS_WPI, z.GRUPA_WZP,"
    " (SELECT FIRST 1 p.KOD_Z FROM PB_ZADANIA p WHERE p.ID_ZADANIA = z.ZAD_PARENT),"
    " (SELECT FIRST 1 u.KOD FROM PB_ZADANIA_UE u WHERE u.ID_UE = z.ID_UE),"
    " (SELECT FIRST 1 w.KOD FROM PB_S_PROGRAMY_WPI w WHERE w.ID_PROG = z.ID_PROG)"
    " FROM PB_ZADANIA z LEFT JOIN PB_S_JB j ON j.ID_JB = z.ID_JB",
    "SELECT 'TZF', KOD, NAZWA, RODZAJ FROM PB_S_TYPY_ZRFIN",
    "SELECT 'ZF', z.KOD_ZRFIN, z.PRZEPLYW, z.SKROT, z.NAZWA, t.KOD FROM PB_S_ZRFIN z LEFT JOIN PB_S_TYPY_ZRFIN t ON t.ID_TYP = z.ID_TYP",
    "SELECT 'GPAR', KOD_GRPAR, PRZEPLYW, NAZWA, RODZAJ, LEVEL_GRP, DATA_OD, DATA_DO FROM PB_S_GRUPY_PAR_X",
    "SELECT 'UE', KOD, NAZWA, DATA_OD, DATA_DO FROM PB_ZADANIA_UE",
    "SELECT 'WPI', KOD, NAZWA, DATA_OD, DATA_DO FROM PB_S_PROGRAMY_WPI",
    "SELECT 'MAP', m.ID_ZRODLA, m.ID_ZEWN, m.ID_ZHIST_Z, z.KOD_Z, m.ID_ZHIST_W, j.REGON, m.KOD_0, m.DATA_ZMIANY FROM PB_MAPOWANIE m"
    " LEFT JOIN PB_ZADANIA z ON z.ID_ZADANIA = m.ID_WLASNY AND z.ID_ZHIST = m.ID_ZHIST_W LEFT JOIN PB_S_JB j ON j.ID_JB = z.ID_JB",
    "SELECT 'MAPZF', m.ID_ZRODLA, m.ID_ZEWN, z.KOD_ZRFIN FROM PB_MAPOWANIE_ZF m LEFT JOIN PB_S_ZRFIN z ON z.ID_ZRFIN = m.ID_WLASNY",
    "SELECT 'MAPTZF', m.ID_ZRODLA, m.ID_ZEWN, t.KOD FROM PB_MAPOWANIE_TYP_ZF m LEFT JOIN PB_S_TYPY_ZRFIN t ON t.ID_TYP = m.ID_WLASNY",
    "SELECT 'MAPUE', m.ID_ZRODLA, m.ID_ZEWN, u.KOD FROM PB_MAPOWANIE_UE m LEFT JOIN PB_ZADANIA_UE u ON u.ID_UE = m.ID_WLASNY",
    "SELECT 'MAPWPI', m.ID_ZRODLA, m.ID_ZEWN, w.KOD FROM PB_MAPOWANIE_WPI m LEFT JOIN PB_S_PROGRAMY_WPI w ON w.ID_PROG = m.ID_WLASNY",
    "SELECT 'MAPGPAR', m.ID_ZRODLA, m.ID_ZEWN, g.KOD_GRPAR FROM PB_MAPOWANIE_GPAR m LEFT JOIN PB_S_GRUPY_PAR_X g ON g.ID_GRPAR = m.ID_WLASNY",
    "SELECT 'MAPJED', m.ID_ZRODLA, m.ID_ZEWN, j.REGON, j.KOD_JB FROM PB_MAPOWANIE_JED m LEFT JOIN PB_S_JB j ON j.ID_JB = m.ID_WLASNY",
    "SELECT 'POZ', j.REGON, b.ROK, b.STATUS, b.WERSJA, p.PRZEPLYW, p.DZIAL, p.ROZDZIAL, p.PAR, p.PAR4, p.WARTOSC, f.KOD_ZRFIN,"
    " (SELECT FIRST 1 z.KOD_Z FROM PB_ZADANIA z WHERE z.ID_ZADANIA = p.ID_ZADANIA)"
    " FROM PB_BUDZET_J_POZ p JOIN PB_BUDZET_J b ON b.IDSPRAW = p.IDSPRAW LEFT JOIN PB_S_JB j ON j.ID_JB = b.ID_JB"
    " LEFT JOIN PB_S_ZRFIN f ON f.ID_ZRFIN = p.ID_ZRFIN",
};

// Null gets a sign of its own, so a NULL and an empty string give different lines.
QString cell(const QVariant& v)
{
    // This test comes first because a null value still has a type: a NULL amount would otherwise
    // read as 0.
    if (v.isNull()) return QStringLiteral("∅");
    if (v.typeId() == QMetaType::QDate) return v.toDate().toString(Qt::ISODate);
    // 17 significant digits tell any two doubles apart, so 0.1 reads 0.10000000000000001.
    if (v.typeId() == QMetaType::Double) return QString::number(v.toDouble(), 'g', 17);
    return v.toString();
}

void writeIni(const Installation& i)
{
    QFile f(i.iniPath);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        ADD_FAILURE() << "cannot write " << i.iniPath.toStdString();
        return;
    }
    // For A this gives TYP_INST=JB and ID_SRC=1001. The path is filled in last, so a percent sign
    // in it is not taken for a placeholder.
    f.write(QStringLiteral("[Config]\r\nTYP_INST=%1\r\n[Settings]\r\nID_SRC=%2\r\n[Eksport wewn]\r\nExportDir=%3\r\n")
                .arg(i.typInst)
                .arg(i.idSrc)
                .arg(i.exportDir)
                .toUtf8());
}

}  // namespace

// The member db is built before this body runs, so its folder can be asked for here. writeIni
// reads the paths from the object and therefore comes last.
Installation::Installation(const QString& name, const QString& typInst, int idSrc) : name(name), typInst(typInst), idSrc(idSrc)
{
    iniPath = db.dir() + QStringLiteral("/tarvo.ini");
    exportDir = db.dir() + QStringLiteral("/eksport");
    QDir().mkpath(exportDir);
    writeIni(*this);
}

TwoInstallations::TwoInstallations()
{
    QDir().mkpath(store_.path());
}

// A PB_S_TYPY_ZRFIN row with KOD BG, NAZWA Budget and a NULL RODZAJ becomes TZF|BG|Budget|∅.
QStringList NaturalContents(db::Connection& conn)
{
    QStringList lines;
    for (const char* sql : kContents) {
        db::Statement q(conn, QString::fromLatin1(sql));
        q.execute();
        while (q.next()) {
            QStringList row;
            for (int i = 0; i < q.columnCount(); ++i) row << cell(q.value(i));
            lines << row.join(QLatin1Char('|'));
        }
    }
    // The queries have no ORDER BY, so sorting is what makes two equal databases give equal lists.
    lines.sort();
    return lines;
}

QStringList CompareContents(const QStringList& before, const QStringList& after)
{
    // Multisets: a row twice in one and once in the other differs too.
    QHash<QString, int> count;
    // Lines of before count up and lines of after count down, so equal numbers cancel to 0. A line
    // found twice before and once after ends at 1 and is reported once with a minus.
    for (const QString& l : before) ++count[l];
    for (const QString& l : after) --count[l];
    QStringList diff;
    for (auto it = count.cbegin(); it != count.cend(); ++it)
        for (int n = it.value(); n != 0; n += n > 0 ? -1 : 1) diff << (n > 0 ? QStringLiteral("- ") : QStringLiteral("+ ")) + it.key();
    // The hash has no fixed order. After sorting, the plus lines stand before the minus lines.
    diff.sort();
    return diff;
}

}  // namespace tarvo::test
