// Any bytes as an exchange file: the reader must give tables or one Polish error, never a fault;
// tables it gave must pass or fail every registered kind's check with a Polish error, and must
// survive writing and reading again. The same bytes as a job list of the transfer program: every
// line it parses must be written back as the same line.
#include "exchange/codec/ExchangeError.h"
#include "exchange/codec/KindSchema.h"
#include "exchange/codec/XMLDataset.h"
#include "exchange/transfer/JobList.h"

#include <cstdint>
#include <cstdlib>

using namespace tarvo::exchange;

namespace {

void requirePolish(const TExchangeError& e)
{
    if (!e.message().startsWith(QStringLiteral("Błąd: "))) std::abort();
}

void readAll(QByteArrayView bytes, bool base64)
{
    TExchangeTable tables[TXMLDataset::kSlotCount];
    TXMLDataset xml;
    xml.EncodeStrings = base64;
    for (int i = 0; i < TXMLDataset::kSlotCount; ++i) xml.SetDataSet(i, &tables[i], QStringLiteral("Z%1").arg(i));
    try {
        xml.ReadPackets(bytes);
    } catch (const TExchangeError& e) {
        requirePolish(e);
        return;
    }
    TSlotTables slotTables{};
    for (int i = 0; i < TXMLDataset::kSlotCount; ++i) slotTables[size_t(i)] = &tables[i];
    for (const TKindSchema& schema : KindSchemas()) {
        try {
            ValidateKind(schema, slotTables);
        } catch (const TExchangeError& e) {
            requirePolish(e);
        }
    }
    QByteArray written;
    try {
        written = xml.SaveToBytes();
    } catch (const TExchangeError& e) {
        requirePolish(e);  // a read text the writer refuses (a NUL, say)
        return;
    }
    TExchangeTable again[TXMLDataset::kSlotCount];
    TXMLDataset reader;
    reader.EncodeStrings = base64;
    for (int i = 0; i < TXMLDataset::kSlotCount; ++i) reader.SetDataSet(i, &again[i], xml.DataSetName(i));
    try {
        reader.ReadPackets(written);
    } catch (const TExchangeError&) {
        std::abort();  // what we wrote we must read
    }
    for (int i = 0; i < TXMLDataset::kSlotCount; ++i)
        if (again[i].RowCount() != tables[i].RowCount() || again[i].FieldCount() != tables[i].FieldCount()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    readAll(bytes, false);
    readAll(bytes, true);
    const QByteArray list(bytes.data(), bytes.size());
    for (const QString& line : ParseJobListLines(list)) {
        const std::optional<TJobLine> job = ParseJobLine(line);
        if (!job) continue;
        try {
            if (JobLineText(*job) != line && !(job->extra.isEmpty() && line.endsWith(QLatin1Char('|')))) std::abort();
        } catch (const TJobListError&) {
            std::abort();  // a parsed line holds nothing the writer refuses
        }
    }
    return 0;
}
