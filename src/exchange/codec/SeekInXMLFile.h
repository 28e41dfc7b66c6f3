#pragma once
// A read-only view of an exchange file (mapped into memory, or bytes the caller holds) with the
// case-insensitive search the reader finds its elements by. Letters fold through a Windows-1250
// table, so Polish capitals match their small letters too.
//
// Opening refuses anything but a regular file (a FIFO or a device would block or never end) and
// files above the size cap, before a byte is read.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace tarvo::exchange {

inline constexpr qint64 kMaxExchangeFileSize = qint64(256) * 1024 * 1024;

class TSeekInXMLFile {
public:
    TSeekInXMLFile() = default;
    ~TSeekInXMLFile() { CloseFile(); }
    TSeekInXMLFile(const TSeekInXMLFile&) = delete;
    TSeekInXMLFile& operator=(const TSeekInXMLFile&) = delete;

    // Maps the file; throws TExchangeError with a Polish message naming the file.
    void SetFileName(const QString& fileName, qint64 maxSize = kMaxExchangeFileSize);
    const QString& FileName() const { return fileName_; }
    // A view of bytes the caller keeps alive (no file).
    void SetBytes(QByteArrayView bytes);
    void CloseFile();

    bool CaseSensitive = false;

    QByteArrayView Bytes() const { return view_; }
    qint64 FileSize() const { return view_.size(); }

    // The first occurrence of `text` lying wholly in [begin, end) (end clipped to the size, a
    // negative begin read as 0), or -1; also -1 for an empty text or nothing mapped.
    qint64 Search(QByteArrayView text, qint64 begin, qint64 end) const;
    // The bytes from `begin` to `end`, both inclusive (clipped to the view).
    QByteArray CopyRange(qint64 begin, qint64 end) const;

    // The fold of a byte: its Windows-1250 small letter, or itself.
    static unsigned char Fold(unsigned char c);

private:
    QString fileName_;
    QByteArrayView view_;
    void* map_ = nullptr;
    qint64 mapSize_ = 0;
};

}  // namespace tarvo::exchange
