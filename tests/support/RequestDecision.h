#pragma once
// The organ's decision on a unit's request as a file: the unit's own request file read back and
// written again with the header's and the request's status (and its versions') set as the organ
// sends them ("WnJST").
#include "exchange/codec/RequestFile.h"
#include "exchange/codec/XMLDataset.h"
#include "exchange/requests/RequestImport.h"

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

}  // namespace tarvo::test
