/*
 * Finds and copies byte ranges in a file mapped read-only, or in bytes lent by the caller, behind
 * one common view. SetFileName or SetBytes comes first and replaces what was open; Search then
 * gives offsets into the view and CopyRange takes bytes out of it. Letter case is settled by a
 * table of 256 bytes built once, so a comparison costs two lookups and no decoding.
 */
#include "exchange/codec/SeekInXMLFile.h"

#include "exchange/codec/ExchangeError.h"
#include "platform/text/Win1250.h"

#include <array>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvo::exchange {
namespace {

// Each byte starts as its own fold and is replaced only if its small letter encodes back to
// exactly one byte. So 'A' (65) becomes 97, while digits and '<' stay as they are.
std::array<unsigned char, 256> buildFoldTable()
{
    std::array<unsigned char, 256> fold{};
    for (int b = 0; b < 256; ++b) {
        fold[size_t(b)] = static_cast<unsigned char>(b);
        const char c = char(b);
        const QString lower = text::decodeWin1250(&c, 1).toLower();
        const std::optional<QByteArray> back = text::encodeWin1250(lower);
        if (back && back->size() == 1) fold[size_t(b)] = static_cast<unsigned char>(back->at(0));
    }
    return fold;
}

const std::array<unsigned char, 256>& foldTable()
{
    // Built on first use; the language makes this initialisation thread-safe.
    static const std::array<unsigned char, 256> table = buildFoldTable();
    return table;
}

// For each folded byte, another byte that folds to it (-1: none), so that a search whose first
// byte has one form only can run on memchr.
const std::array<int, 256>& otherCaseTable()
{
    static const std::array<int, 256> table = [] {
        std::array<int, 256> t{};
        t.fill(-1);
        const auto& fold = foldTable();
        for (int b = 0; b < 256; ++b)
            if (fold[size_t(b)] != b) t[fold[size_t(b)]] = b;
        return t;
    }();
    return table;
}

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd()
    {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }

private:
    int fd_;
};

}  // namespace

unsigned char TSeekInXMLFile::Fold(unsigned char c) { return foldTable()[c]; }

void TSeekInXMLFile::SetFileName(const QString& fileName, qint64 maxSize)
{
    // Comes before the checks, so after a throw the object is empty and does not still show the
    // previous file.
    CloseFile();
    if (fileName.isEmpty()) throw TExchangeError(QStringLiteral("Błąd: Nie podano nazwy pliku!"));
    const QByteArray path = fileName.toLocal8Bit();
    struct stat st {};
    if (::stat(path.constData(), &st) != 0) throw TExchangeError(QStringLiteral("Błąd: Plik nie istnieje!"), fileName);
    // Checked again on the opened descriptor: the name may have changed hands in between.
    if (!S_ISREG(st.st_mode)) throw TExchangeError(QStringLiteral("Błąd: To nie jest zwykły plik!"), fileName);
    // O_NONBLOCK keeps the open from hanging if the name has become a FIFO since the stat.
    Fd fd(::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (fd.get() < 0) throw TExchangeError(QStringLiteral("Błąd: Nie można otworzyć pliku do odczytu!"), fileName);
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        throw TExchangeError(QStringLiteral("Błąd: To nie jest zwykły plik!"), fileName);
    // Uses the size from fstat, that of the file really opened. A file of exactly maxSize passes.
    if (st.st_size > maxSize) throw TExchangeError(QStringLiteral("Błąd: Plik jest zbyt duży!"), fileName);
    if (st.st_size == 0) throw TExchangeError(QStringLiteral("Błąd: Plik jest pusty!"), fileName);
    // The mapping outlives the descriptor, which Fd closes on return. Length zero would make mmap
    // fail, hence the earlier check.
    void* map = ::mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_PRIVATE, fd.get(), 0);
    if (map == MAP_FAILED) throw TExchangeError(QStringLiteral("Błąd: Nie można otworzyć pliku do odczytu!"), fileName);
    map_ = map;
    mapSize_ = st.st_size;
    view_ = QByteArrayView(static_cast<const char*>(map), qsizetype(st.st_size));
    fileName_ = fileName;
}

void TSeekInXMLFile::SetBytes(QByteArrayView bytes)
{
    CloseFile();
    view_ = bytes;
}

void TSeekInXMLFile::CloseFile()
{
    // map_ is set for mapped files only, so bytes from SetBytes are never unmapped. Calling this
    // twice does no harm.
    if (map_) ::munmap(map_, size_t(mapSize_));
    map_ = nullptr;
    mapSize_ = 0;
    view_ = {};
    fileName_.clear();
}

qint64 TSeekInXMLFile::Search(QByteArrayView text, qint64 begin, qint64 end) const
{
    const qint64 size = view_.size();
    const qint64 n = text.size();
    if (n == 0 || view_.isNull()) return -1;
    if (end > size) end = size;
    if (begin < 0) begin = 0;
    if (begin >= end || end - begin < n) return -1;
    const auto* hay = reinterpret_cast<const unsigned char*>(view_.data());
    const auto* pat = reinterpret_cast<const unsigned char*>(text.data());
    const auto& fold = foldTable();
    const unsigned char first = CaseSensitive ? pat[0] : fold[pat[0]];
    // The tags all start with a byte that has no other case, so the first byte is found with
    // memchr and the rest compared through the fold table.
    const int otherCase = CaseSensitive ? -1 : otherCaseTable()[first];
    // With end 10 and a text of 3 bytes the last start is 7, so the comparison below cannot run
    // past end.
    const qint64 last = end - n;  // last possible start
    qint64 p = begin;
    while (p <= last) {
        qint64 hit;
        if (otherCase < 0) {
            const void* q = std::memchr(hay + p, first, size_t(last - p + 1));
            if (!q) return -1;
            hit = static_cast<const unsigned char*>(q) - hay;
        } else {
            hit = p;
            while (hit <= last && fold[hay[hit]] != first) ++hit;
            if (hit > last) return -1;
        }
        qint64 i = 1;
        if (CaseSensitive) {
            while (i < n && hay[hit + i] == pat[i]) ++i;
        } else {
            while (i < n && fold[hay[hit + i]] == fold[pat[i]]) ++i;
        }
        if (i == n) return hit;
        // Moves on by one byte, not by the matched length: in "<<a" the search for "<a" fails at 0
        // and succeeds at 1.
        p = hit + 1;
    }
    return -1;
}

// The end is inclusive here but exclusive in Search: a hit at h of n bytes is copied with end h +
// n - 1. The result is a deep copy and stays valid after CloseFile.
QByteArray TSeekInXMLFile::CopyRange(qint64 begin, qint64 end) const
{
    if (begin < 0) begin = 0;
    if (end >= view_.size()) end = view_.size() - 1;
    if (end < begin) return {};
    return QByteArray(view_.data() + begin, qsizetype(end - begin + 1));
}

}  // namespace tarvo::exchange

