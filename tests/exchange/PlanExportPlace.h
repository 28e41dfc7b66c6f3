#pragma once
// Where the plan export writes in tests: a program folder with its INI, the exchange and Bestia
// folders and the recording stand-in of the transfer program; and a written plan file read back
// through the reader and checked against the kind "bud".
#include "ExchangeTestFiles.h"
#include "core/Profile.h"
#include "core/admin/ParamsPB.h"
#include "exchange/codec/ExchangeBytes.h"
#include "exchange/codec/KindSchema.h"
#include "exchange/codec/PlanFile.h"
#include "exchange/codec/XMLDataset.h"
#include "support/FileBytes.h"
#include "support/ScopedEnv.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <array>

namespace tarvo::test {

// Where a wizard writes: the program folder, its INI, the exchange and Bestia folders, and the
// recording stand-in of the transfer program.
struct ExportPlace {
    QTemporaryDir dir;
    ScopedEnv winIni{"TARVO_WININI", dir.filePath(QStringLiteral("win.ini"))};
    QString main = dir.path() + QLatin1Char('/');
    core::TParamsPB params{dir.filePath(QStringLiteral("Tarvo.ini")), nullptr, main};
    QString program = dir.filePath(QStringLiteral("fake_transfer.sh"));
    QString record = dir.filePath(QStringLiteral("record.txt"));

    explicit ExportPlace(bool transfer)
    {
        QFile::copy(sourceDir() + QStringLiteral("/tests/exchange/fake_transfer.sh"), program);
        QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::WriteOwner);
        params.Load();
        params.ExportDir = dir.filePath(QStringLiteral("Eksport"));
        params.BestiaDir = dir.filePath(QStringLiteral("Bestia"));
        params.WysFTP = transfer;
        params.Save();
        // The program's path is only read by the settings: written as an installer would.
        core::TProfile ini;
        ini.SetFileName(params.IniFileName);
        ini.SetSection(QStringLiteral("Settings"));
        ini.SetEntry(QStringLiteral("ProgFTP"));
        ini.SetText(program);
        params.Load();
    }
    QString exportDir() const { return dir.filePath(QStringLiteral("Eksport")); }
    QStringList filesUnder(const QString& folder) const
    {
        QStringList out;
        QDirIterator it(folder, {QStringLiteral("*.xml")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) out << it.next();
        out.sort();
        return out;
    }
    QStringList recorded() const
    {
        return QString::fromUtf8(readFileBytes(record)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
};

// The versions (IDSPRAW) and the unit code a written file carries.
struct FileContents {
    QList<int> versions;
    QString unitCode;
};
inline FileContents readPlanFile(const QString& file)
{
    std::array<exchange::TExchangeTable, exchange::TXMLDataset::kSlotCount> back;
    exchange::TXMLDataset reader;
    exchange::TSlotTables slotTables{};
    for (const exchange::TPlanDatasetDef& d : exchange::PlanFileDatasets()) {
        reader.SetDataSet(d.slot, &back[size_t(d.slot)], QLatin1String(d.name));
        slotTables[size_t(d.slot)] = &back[size_t(d.slot)];
    }
    reader.ReadPackets(exchange::LoadExchangeBytes(file));
    exchange::ValidateKind(*exchange::FindKindSchema(QStringLiteral("bud")), slotTables);
    FileContents c;
    const exchange::TExchangeTable& v = back[exchange::kPlanVersions];
    for (int r = 0; r < v.RowCount(); ++r) c.versions << v.Value(r, u"IDSPRAW").toInt();
    std::sort(c.versions.begin(), c.versions.end());
    if (back[exchange::kPlanUnit].RowCount() > 0) c.unitCode = back[exchange::kPlanUnit].Value(0, u"KOD_JB").toString();
    return c;
}

}  // namespace tarvo::test
