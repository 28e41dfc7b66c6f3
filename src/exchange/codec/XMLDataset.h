#pragma once
// The exchange file component: writes up to 21 tables into one exchange file and reads them back.
// The file is plain Windows-1250 text with CR LF line ends that looks like XML but is written and
// read as literal lines and tags, so a peer installation reads it only when the layout is kept
// byte for byte (see the writer). No XML library, no DTD, no entities.
//
// Reading is all or nothing: every packet is read into fresh tables, which replace the slots'
// tables only after the last packet was read; a failed read leaves every slot as it was. A file
// with fewer packets than assigned slots fills the first slots and leaves the others alone.
//
// Writing goes to a temporary name in the target folder, piece by piece, and renames it when
// complete: a half-written or refused file never carries the name and its temporary file is
// removed. Texts the reader would cut or the peer would change are refused, naming dataset, field
// and row.

#include "exchange/codec/ExchangeTable.h"
#include "exchange/codec/SeekInXMLFile.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>
#include <array>
#include <functional>

class QIODevice;

namespace tarvo::exchange {

inline constexpr int kMaxFieldDefs = 256;
inline constexpr int kMaxAttributes = 256;

class TXMLDataset {
public:
    static constexpr int kSlotCount = 21;

    TXMLDataset();

    // ---- Slots (the tables are the caller's; they must outlive their use here) ----
    void SetDataSet(int slot, TExchangeTable* table, const QString& name);
    void ClearSlot(int slot) { SetDataSet(slot, nullptr, QString()); }
    TExchangeTable* DataSet(int slot) const { return slots_[size_t(slot)].table; }
    const QString& DataSetName(int slot) const { return slots_[size_t(slot)].name; }
    bool AnyAssigned() const;

    // The format version written and accepted.
    static constexpr float FileVersion = 2.0f;
    // Base64 for texts; every exchange form leaves it off.
    bool EncodeStrings = false;
    // The moment stamped on the packets (tests fix it).
    std::function<QDateTime()> Clock = [] { return QDateTime::currentDateTime(); };

    // ---- Writing ----
    // Throws TExchangeError: nothing assigned, a refused text or field, a file that cannot be written.
    void SaveToFile(const QString& fileName);
    void SaveToStream(QIODevice* stream);
    QByteArray SaveToBytes();

    // ---- Reading ----
    // Throws TExchangeError with a Polish message (and the file's name).
    void LoadFromFile(const QString& fileName);
    void ReadPackets(QByteArrayView bytes);

    // ---- About the last file and packet ----
    QString FileName;
    QString TableName;  // while writing: the slot being written
    float PacketVersion = 0;
    QDateTime PacketTime;
    int RecordCount = 0;
    int FieldDefCount = 0;
    int IndexDefCount = 0;
    bool HasFieldDefs = false;
    bool HasIndexDefs = false;
    bool HasRecordData = false;
    bool HasChanges = false;

private:
    struct Slot {
        TExchangeTable* table = nullptr;
        QString name;
    };
    std::array<Slot, kSlotCount> slots_;
};

}  // namespace tarvo::exchange
