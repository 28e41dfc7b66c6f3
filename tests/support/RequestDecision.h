#pragma once
// The organ's decision on a unit's request as a file: the unit's own request file read back and
// written again with the header's and the request's status (and its versions') set as the organ
// sends them ("WnJST").
#include "exchange/codec/RequestFile.h"
#include "exchange/codec/XMLDataset.h"
#include "exchange/requests/RequestImport.h"
#include "platform/db/Connection.h"

#include <gtest/gtest.h>

namespace tarvo::test {

inline QString WriteDecisionFile(core::TdtmMain& dm, core::TParamsPB& params, exchange::IReconcileUi& ui, const QString& requestFile,
                                 int status, const QString& path)
{
    using namespace exchange;
    TRequestImporter reader(dm, params, ui);
    EXPECT_TRUE(reader.LoadImportFile(requestFile, nullptr));
    TRequestTables t = reader.File();
    t[kRequestHeader].SetValue(0, u"status", status);
    t[kRequestHeader].SetValue(0, u"Typ_Eksport", QStringLiteral("WnJST"));
    t[kRequestRequest].SetValue(0, u"STATUS", status);
    t[kRequestVersion].SetValue(0, u"STATUS", status);  // the versions follow the request
    TXMLDataset xml;
    xml.SetDataSet(0, &t[0], RequestHeaderName());
    for (const TPlanDatasetDef& d : RequestFileDatasets()) xml.SetDataSet(d.slot, &t[size_t(d.slot)], QLatin1String(d.name));
    xml.SaveToFile(path);
    return path;
}

// The organ's decision on a request it holds, as its decision stores it: the request of the unit
// (by REGON) and number and every version of it take `status` (9 accepted, 11 rejected).
inline void DecideRequest(db::Connection& c, const QString& regon, const QString& nr, int status)
{
    const QVariantMap p{{QStringLiteral("S"), status}, {QStringLiteral("R"), regon}, {QStringLiteral("NR"), nr}};
    const QString request = QStringLiteral("SELECT w.ID_WNIOSKU FROM PB_WNIOSKI w JOIN PB_S_JB b ON b.ID_JB = w.ID_JB WHERE b.REGON = :R AND w.NR_W = :NR");
    c.execute(QStringLiteral("UPDATE PB_WNIOSEK_J SET STATUS = :S WHERE ID_UCHWALY IN (") + request + QLatin1Char(')'), p);
    c.execute(QStringLiteral("UPDATE PB_WNIOSKI SET STATUS = :S WHERE ID_WNIOSKU IN (") + request + QLatin1Char(')'), p);
    c.commit();
}

}  // namespace tarvo::test
