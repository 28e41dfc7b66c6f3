#pragma once
// The plan positions of the versions a condition over PB_BUDZET_J j chooses, their cost rows and
// remarks, as sorted lines of natural keys: classification, flow, amount, task and source codes.
// What an import stored is compared with what the sender holds through these lines, never by ids.
#include "platform/db/Connection.h"

#include <QStringList>
#include <QVariantMap>

namespace tarvo::test {

inline QStringList PlanRows(db::Connection& c, const QString& where, const QVariantMap& p)
{
    const QString position = QStringLiteral("p.PRZEPLYW || '|' || p.DZIAL || '|' || p.ROZDZIAL || '|' || p.PAR || '|' || COALESCE(p.PAR4, '') || '|'"
                                            " || CAST(p.WARTOSC AS NUMERIC(18, 2)) || '|' || COALESCE(z.KOD_Z, '-') || '|' || COALESCE(f.KOD_ZRFIN, '-')");
    const QString from = QStringLiteral(" FROM PB_BUDZET_J j JOIN PB_BUDZET_J_POZ p ON p.IDSPRAW = j.IDSPRAW"
                                        " LEFT JOIN PB_ZADANIA z ON z.ID_ZADANIA = p.ID_ZADANIA AND z.ID_ZHIST = 1"
                                        " LEFT JOIN PB_S_ZRFIN f ON f.ID_ZRFIN = p.ID_ZRFIN");
    const QString selects[] = {
        QStringLiteral("SELECT 'poz ' || ") + position + from + QStringLiteral(" WHERE ") + where,
        QStringLiteral("SELECT 'koszt ' || ") + position +
            QStringLiteral(" || ' ' || COALESCE(z2.KOD_Z, '-') || '|' || COALESCE(f2.KOD_ZRFIN, '-') || '|' || k.ROK || '|' || CAST(k.KWOTA AS NUMERIC(18, 2))") +
            from +
            QStringLiteral(" JOIN PB_ZADANIA_K k ON k.IDD = p.IDD LEFT JOIN PB_ZADANIA z2 ON z2.ID_ZADANIA = k.ID_ZADANIA AND z2.ID_ZHIST = 1"
                           " LEFT JOIN PB_S_ZRFIN f2 ON f2.ID_ZRFIN = k.ID_ZF WHERE ") +
            where,
        QStringLiteral("SELECT 'uwaga ' || ") + position + QStringLiteral(" || ' ' || u.KOD || '|' || CAST(u.UWAGI AS VARCHAR(4000))") + from +
            QStringLiteral(" JOIN PB_UWAGI u ON u.IDD = p.IDD WHERE ") + where,
    };
    QStringList out;
    for (const QString& sql : selects) {
        db::Statement q(c, sql);
        q.bindAll(p);
        q.execute();
        while (q.next()) out << q.value(0).toString();
    }
    c.commit();
    out.sort();
    return out;
}

}  // namespace tarvo::test
