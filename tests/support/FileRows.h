#pragma once
// Rows of a sender's file tables as the exchange tests build them: a task version, the sender's
// unit and a resolution. Each appends one row to a table made from the file's kind (MakePlanTable) and
// returns its index; fields the table lacks are left out.

#include "exchange/codec/ExchangeTable.h"

#include <QDate>
#include <QString>
#include <QVariant>

namespace tarvo::test {

struct FileTaskSpec {
    int id = 0;
    QString kod{};
    int zhist = 1;
    QString nazwa = QStringLiteral("Z pliku");
    int level = 1;
    QDate datahOd{2001, 1, 1};  // invalid: none
    QDate datahDo{2080, 12, 31};
    int idUchwaly = 0;
    int parent = 0;  // 0: none
};

inline int AddFileTask(exchange::TExchangeTable& t, const FileTaskSpec& f)
{
    const int r = t.AppendRow();
    t.SetValue(r, u"ID_ZADANIA", f.id);
    t.SetValue(r, u"KOD_Z", f.kod);
    t.SetValue(r, u"ID_ZHIST", f.zhist);
    t.SetValue(r, u"NAZWA", f.nazwa);
    t.SetValue(r, u"ZAD_LEVEL", f.level);
    t.SetValue(r, u"PRZEPLYW", QStringLiteral("W"));
    t.SetValue(r, u"TYP_RF", QStringLiteral("R"));
    t.SetValue(r, u"DATA_OD", QDate(2001, 1, 1));
    t.SetValue(r, u"DATA_DO", QDate(2080, 12, 31));
    t.SetValue(r, u"DATAH_OD", f.datahOd.isValid() ? QVariant(f.datahOd) : QVariant());
    t.SetValue(r, u"DATAH_DO", f.datahDo.isValid() ? QVariant(f.datahDo) : QVariant());
    t.SetValue(r, u"ID_UCHWALY", f.idUchwaly);
    t.SetValue(r, u"STATUS_WPI", 0);
    if (f.parent) t.SetValue(r, u"ZAD_PARENT", f.parent);
    return r;
}

struct FileUnitSpec {
    int idSrc = 0;  // the sender
    QString nazwa{};
    QString regon{};
    QString kod = QStringLiteral("SP9");
    int idJb = 17;  // the sender's id of the unit
    QString typ = QStringLiteral("JB");
};

inline int AddFileUnit(exchange::TExchangeTable& t, const FileUnitSpec& u)
{
    const int r = t.AppendRow();
    t.SetValue(r, u"ID_JB", u.idJb);
    t.SetValue(r, u"ID_SRC", u.idSrc);
    t.SetValue(r, u"KOD_JB", u.kod);
    t.SetValue(r, u"TYP_JB", u.typ);
    t.SetValue(r, u"NAZWA", u.nazwa);
    t.SetValue(r, u"REGON", u.regon);
    return r;
}

struct FileResolutionSpec {
    int id = 0;
    int status = 1;
    QString typspr = QStringLiteral("PB");
    QDate dataU{2011, 1, 20};
    QString rokb = QStringLiteral("2011");
    QVariant statusH = 0;  // NULL: a file of an installation that lacks it
};

inline int AddFileResolution(exchange::TExchangeTable& t, const FileResolutionSpec& f)
{
    const int r = t.AppendRow();
    t.SetValue(r, u"ID_UCHWALY", f.id);
    t.SetValue(r, u"ROKB", f.rokb);
    t.SetValue(r, u"STATUS", f.status);
    t.SetValue(r, u"TYPSPR", f.typspr);
    t.SetValue(r, u"PODTYP", 0);
    t.SetValue(r, u"STATUS_H", f.statusH);
    t.SetValue(r, u"DATAROZP", QDate(2011, 1, 2));
    t.SetValue(r, u"DATAZATW", QDate(2011, 1, 25));
    t.SetValue(r, u"DATA_U", f.dataU);
    t.SetValue(r, u"NR_U", QStringLiteral("III/%1/2011").arg(f.id));
    return r;
}

}  // namespace tarvo::test
