// Prepared pages in memory or, past a size, in a private temporary file read back page by page.
#include "platform/report/Report.h"
#include "platform/report/ReportError.h"
#include <utility>
#include <QDir>
#include <QTemporaryFile>
#include <algorithm>
#include <cstring>
#include <list>
#include <mutex>
#include <stdexcept>

namespace tarvo::report {

namespace {

// A page in the file: its texts once each (in the order first met, the empty text first), then
// its items, each field written only where it differs from the item before.
enum ItemField : quint16 {
    // Each bit says that the field follows in the item's bytes. The fields follow in the order of
    // these bits, so writePage() and readPage() must test them in the same order.
    FontField = 1,
    ImageField = 2,
    AlignField = 4,
    LineWidthField = 8,
    ColorField = 16,
    FillField = 32,
    LeftField = 64,
    TopField = 128,
    WidthField = 256,
    HeightField = 512,
    TextField = 1024,
};

// Writes into room made beforehand (see writePage for its bound).
class Writer {
public:
    // No write is checked against the end of the room, so a wrong bound in writePage() would run
    // past the buffer.
    explicit Writer(char* at) : p_(at) {}
    // The value's bytes are taken as they lie in memory, in the machine's own byte order, which is
    // enough for pages read back by the same Store. T must be trivially copyable and have the same
    // size in the matching Reader::raw().
    template <typename T>
    void raw(const T& v)
    {
        std::memcpy(p_, &v, sizeof(T));
        p_ += sizeof(T);
    }
    // Seven bits to a byte, lowest first, the top bit set while more follow: 5 takes one byte, 300
    // becomes 0xAC 0x02. The largest quint64 takes ten bytes.
    void count(quint64 v)
    {
        while (v >= 0x80) {
            *p_++ = char(quint8(v) | 0x80);
            v >>= 7;
        }
        *p_++ = char(v);
    }
    void text(const QString& s)
    {
        count(quint64(s.size()));
        const size_t bytes = size_t(s.size()) * sizeof(QChar);
        if (bytes) std::memcpy(p_, s.constData(), bytes);
        p_ += bytes;
    }
    char* at() const { return p_; }

private:
    char* p_;
};

// Reads what Writer wrote, in the same order. Every read is checked against the end of the page,
// and bytes that do not fit throw std::runtime_error, which Store::read() turns into a
// ReportError.
class Reader {
public:
    Reader(const char* p, const char* end) : p_(p), end_(end) {}
    template <typename T>
    T raw()
    {
        need(sizeof(T));
        T v;
        std::memcpy(&v, p_, sizeof(T));
        p_ += sizeof(T);
        return v;
    }
    quint64 count()
    {
        quint64 v = 0;
        // Ten bytes at most (shifts 0 to 63). A tenth byte that still announces another one means
        // the bytes are not a count.
        for (int shift = 0; shift < 64; shift += 7) {
            const quint8 b = raw<quint8>();
            v |= quint64(b & 0x7f) << shift;
            if (!(b & 0x80)) return v;
        }
        throw std::runtime_error("bad count");
    }
    QString text()
    {
        const quint64 n = count();
        // The room left is divided rather than n multiplied, as n * 2 could overflow for a damaged
        // length and pass the test.
        if (n > quint64(end_ - p_) / sizeof(QChar)) throw std::runtime_error("bad text");
        // The characters are copied into the string, so the page does not depend on the buffer,
        // which the next read reuses.
        QString s(reinterpret_cast<const QChar*>(p_), qsizetype(n));
        p_ += n * sizeof(QChar);
        return s;
    }

private:
    void need(size_t n) const
    {
        if (size_t(end_ - p_) < n) throw std::runtime_error("short page");
    }
    const char* p_;
    const char* end_;
};

// Equality of the bits, not of the value: 0.0 and -0.0 differ and a NaN equals its own copy, so
// what is read back is exactly what was written.
bool sameDouble(double a, double b) { return std::memcmp(&a, &b, sizeof(double)) == 0; }

// What writing a page needs besides its bytes, kept from page to page.
struct Scratch {
    std::vector<std::pair<const QChar*, quint32>> table;  // open addressing by the text's data
    std::vector<const QString*> texts;
    // For each item the number of its text, counted from 1; 0 is the empty text.
    std::vector<quint32> textOf;
};

// Appends the page to out[used...), growing `out` as needed; returns the new end.
size_t writePage(const PreparedPage& page, std::vector<char>& out, size_t used, Scratch& scratch)
{
    // Texts by their data: the pages share the texts that repeat, so one text is one pointer.
    size_t capacity = 16;
    while (capacity < page.items.size() * 2) capacity *= 2;
    // The capacity is a power of two, so the mask below picks a slot, and at least twice the
    // number of items, so a free slot is always there to end the search. 100 items give 256 slots.
    std::vector<std::pair<const QChar*, quint32>>& table = scratch.table;
    // Cleared for each page: a text of an earlier page may be gone and its address used by another
    // one.
    table.assign(capacity, {nullptr, 0});
    std::vector<const QString*>& texts = scratch.texts;
    texts.clear();
    std::vector<quint32>& textOf = scratch.textOf;
    textOf.assign(page.items.size(), 0);
    for (size_t i = 0; i < page.items.size(); ++i) {
        const QString& t = page.items[i].text;
        if (t.isEmpty()) continue;
        // Equal texts held in separate buffers get separate numbers; that costs bytes in the file,
        // nothing else.
        const QChar* data = t.constData();
        // Different texts that fall on one slot are kept apart by stepping to the next slot, past
        // the last one back to the first.
        size_t slot = (std::hash<const void*>()(data) * 0x9E3779B97F4A7C15ull >> 20) & (capacity - 1);
        while (table[slot].first && table[slot].first != data) slot = (slot + 1) & (capacity - 1);
        if (!table[slot].first) {
            texts.push_back(&t);
            table[slot] = {data, quint32(texts.size())};
        }
        textOf[i] = table[slot].second;
    }
    // The most a page can take: its header, each text with its length, each item with every field.
    constexpr size_t kCount = 10, kItem = 1 + 2 + 4 + 4 + 4 + 4 + 5 + 5 + 4 * 8 + kCount;
    // An item takes at most 71 bytes and a page without items at most 37, so one item with a text
    // of five characters is bounded by 37 + 71 + 10 + 10 = 128. A field added to the format must
    // be added to kItem as well.
    size_t bound = 2 * 8 + 1 + 2 * kCount + page.items.size() * kItem;
    for (const QString* t : texts) bound += kCount + size_t(t->size()) * sizeof(QChar);
    // Growing may move the buffer, so the Writer is made only after it. Growing at least to the
    // double keeps the copying rare.
    if (out.size() < used + bound) out.resize(std::max(used + bound, out.size() * 2));
    Writer w(out.data() + used);
    w.raw(page.sizeMm.width());
    w.raw(page.sizeMm.height());
    w.raw(quint8(page.orientation));
    w.count(texts.size());
    for (const QString* t : texts) w.text(*t);
    w.count(page.items.size());
    // The first item is compared with a default one; readPage() starts from the same default, and
    // the two must stay alike.
    static const PreparedItem first;
    const PreparedItem* before = &first;
    quint32 prevText = 0;
    for (size_t i = 0; i < page.items.size(); ++i) {
        const PreparedItem& it = page.items[i];
        const PreparedItem& prev = *before;
        // The kind is in bits 0 and 1, wrap is 4, totalPages is 8, the frame is in the upper four
        // bits: kind 2, wrapped, with frame 5 gives 0x56. A kind above 3 would run into the flags,
        // a frame above 15 would lose its upper bits.
        w.raw(quint8(quint8(it.kind) | (it.wrap ? 4 : 0) | (it.totalPages ? 8 : 0) | quint8(it.frame << 4)));
        quint16 fields = 0;
        if (it.font != prev.font) fields |= FontField;
        if (it.image != prev.image) fields |= ImageField;
        if (it.align != prev.align) fields |= AlignField;
        if (std::memcmp(&it.lineWidth, &prev.lineWidth, sizeof(float)) != 0) fields |= LineWidthField;
        if (!(it.color == prev.color)) fields |= ColorField;
        if (!(it.fill == prev.fill)) fields |= FillField;
        if (!sameDouble(it.rect.x(), prev.rect.x())) fields |= LeftField;
        if (!sameDouble(it.rect.y(), prev.rect.y())) fields |= TopField;
        if (!sameDouble(it.rect.width(), prev.rect.width())) fields |= WidthField;
        if (!sameDouble(it.rect.height(), prev.rect.height())) fields |= HeightField;
        // Texts are compared by number, so a text repeated from item to item is not even referred
        // to again.
        if (textOf[i] != prevText) fields |= TextField;
        w.raw(fields);
        if (fields & FontField) w.raw(qint32(it.font));
        if (fields & ImageField) w.raw(qint32(it.image));
        if (fields & AlignField) w.raw(qint32(it.align.toInt()));
        if (fields & LineWidthField) w.raw(it.lineWidth);
        if (fields & ColorField) {
            w.raw(quint32(it.color.rgba()));
            // Whether the colour is valid is kept in a byte of its own beside the rgba value.
            w.raw(quint8(it.color.isValid()));
        }
        if (fields & FillField) {
            w.raw(quint32(it.fill.rgba()));
            w.raw(quint8(it.fill.isValid()));
        }
        if (fields & LeftField) w.raw(it.rect.x());
        if (fields & TopField) w.raw(it.rect.y());
        if (fields & WidthField) w.raw(it.rect.width());
        if (fields & HeightField) w.raw(it.rect.height());
        if (fields & TextField) w.count(textOf[i]);
        before = &it;
        prevText = textOf[i];
    }
    // The end is counted from the start of `out`, not of this page; write() takes the difference
    // as the page's size.
    return size_t(w.at() - out.data());
}

// The reverse of writePage(). A mark that is not empty is replaced by `total` in the items that
// carry totalPages; with an empty one they stay as written.
PreparedPage readPage(const char* data, size_t size, const QString& mark, const QString& total)
{
    Reader r(data, data + size);
    PreparedPage page;
    // Read into variables one after the other, as the order in which a call's arguments are
    // evaluated is not fixed.
    const double width = r.raw<double>();
    const double height = r.raw<double>();
    page.sizeMm = QSizeF(width, height);
    page.orientation = QPageLayout::Orientation(r.raw<quint8>());
    const quint64 textCount = r.count();
    // Each text takes at least the byte of its length, so a greater count can only be damage; it
    // is refused before room is made for it. The same holds for the items below.
    if (textCount > size) throw std::runtime_error("bad text count");
    // Place 0 stays an empty text, so the numbers from the file, which start at 1, are used as
    // they are.
    std::vector<QString> texts(size_t(textCount) + 1);
    for (size_t t = 1; t < texts.size(); ++t) texts[t] = r.text();
    const quint64 itemCount = r.count();
    if (itemCount > size) throw std::runtime_error("bad item count");
    page.items.reserve(size_t(itemCount));
    static const PreparedItem first;
    const PreparedItem* before = &first;  // the items are reserved: the pointer stays valid
    // Kept from item to item: an item without TextField has the text of the one before.
    quint64 text = 0;
    for (quint64 i = 0; i < itemCount; ++i) {
        const PreparedItem& prev = *before;
        PreparedItem it;
        it.font = prev.font;
        it.image = prev.image;
        it.align = prev.align;
        it.lineWidth = prev.lineWidth;
        it.color = prev.color;
        it.fill = prev.fill;
        const quint8 head = r.raw<quint8>();
        it.kind = PreparedItem::Kind(head & 3);
        it.wrap = head & 4;
        it.totalPages = head & 8;
        it.frame = quint8(head >> 4);
        const quint16 fields = r.raw<quint16>();
        if (fields & FontField) it.font = r.raw<qint32>();
        if (fields & ImageField) it.image = r.raw<qint32>();
        if (fields & AlignField) it.align = Qt::Alignment::fromInt(r.raw<qint32>());
        if (fields & LineWidthField) it.lineWidth = r.raw<float>();
        if (fields & ColorField) {
            const QRgb rgba = r.raw<quint32>();
            it.color = PreparedColor::fromRgba(rgba, r.raw<quint8>() != 0);
        }
        if (fields & FillField) {
            const QRgb rgba = r.raw<quint32>();
            it.fill = PreparedColor::fromRgba(rgba, r.raw<quint8>() != 0);
        }
        QRectF rect = prev.rect;
        // moveLeft and moveTop leave the width and height alone; setLeft and setTop would change
        // them, and the sizes not written for this item would come out wrong.
        if (fields & LeftField) rect.moveLeft(r.raw<double>());
        if (fields & TopField) rect.moveTop(r.raw<double>());
        if (fields & WidthField) rect.setWidth(r.raw<double>());
        if (fields & HeightField) rect.setHeight(r.raw<double>());
        it.rect = rect;
        if (fields & TextField) {
            text = r.count();
            if (text >= texts.size()) throw std::runtime_error("bad text index");
        }
        it.text = texts[size_t(text)];
        if (it.totalPages && !mark.isEmpty()) {
            // Changes only this item's own copy; `texts` keeps the mark for other items that share
            // the text.
            it.text.replace(mark, total);
            it.totalPages = false;
        }
        page.items.push_back(std::move(it));
        before = &page.items.back();
    }
    return page;
}

// What a finished page costs in memory, about.
qint64 bytesOf(const PreparedPage& page)
{
    // The capacity is counted and not the size, since the unused room is held too.
    qint64 bytes = qint64(sizeof(PreparedPage)) + qint64(page.items.capacity() * sizeof(PreparedItem));
    // A text is counted for each item that has it, even where items share one buffer.
    for (const PreparedItem& it : page.items)
        if (!it.text.isEmpty()) bytes += 24 + qint64(it.text.size()) * qint64(sizeof(QChar));
    return bytes;
}

}  // namespace

// Holds the pages in order: the older ones as extents of the file, the newer ones whole. Pages
// pass from `memory` through `pending` to the file, and read() makes them into pages again.
struct PreparedPages::Store {
    struct Extent {
        // Counted as if `pending` already stood behind the file's written bytes.
        qint64 offset;
        qint64 size;
    };
    struct Kept {
        size_t index;
        std::unique_ptr<PreparedPage> page;
    };

    // Pages [0, extents.size()) are in the file, the rest in `memory`.
    std::vector<PreparedPage> memory;
    std::vector<Extent> extents;
    qint64 limit = kDefaultMemoryLimit;
    // Estimated size of the finished pages in memory, counted only while there is no file.
    qint64 bytes = 0;
    QString folder;
    std::unique_ptr<QTemporaryFile> file;
    // Bytes already handed to the file; `used` counts those still waiting in `pending`.
    qint64 fileSize = 0;
    static constexpr size_t kWriteBytes = size_t(1) << 20;
    std::vector<char> pending;
    std::vector<PreparedItem> spare;   // the items' room of a page written to the file, empty
    size_t used = 0;
    Scratch scratch;
    QString mark, total;
    // Guards `kept`, `readBuffer` and the file's position during read(). Adding and finishing do
    // not take it, so they must not run at the same time as a read.
    mutable std::mutex mutex;
    mutable std::list<Kept> kept;   // most recently read first
    mutable QByteArray readBuffer;

    [[noreturn]] void failWrite() const
    {
        // The system's reason says little here (a short write leaves none): the disk is full or the
        // file may grow no more.
        throw ReportError(QStringLiteral("Nie można zapisać stron wydruku w pliku tymczasowym \"%1\": brak miejsca na dysku lub błąd zapisu.")
                              .arg(QDir::toNativeSeparators(file->fileName())));
    }

    void open()
    {
        const QString dir = folder.isEmpty() ? QDir::tempPath() : folder;
        file = std::make_unique<QTemporaryFile>(QDir(dir).filePath(QStringLiteral("tarvo-wydruk-XXXXXX.tmp")));
        if (!file->open()) {
            // The reason is taken before the reset destroys the file object that holds it.
            const QString why = file->errorString();
            file.reset();
            throw ReportError(QStringLiteral("Nie można utworzyć pliku tymczasowego na strony wydruku w folderze \"%1\": %2")
                                  .arg(QDir::toNativeSeparators(dir), why));
        }
    }

    // Pages gather in `pending` and go to the file about a megabyte at a time.
    void write(const PreparedPage& page)
    {
        const size_t start = used;
        used = writePage(page, pending, used, scratch);
        // Recorded before writePending(), which moves fileSize on: with fileSize 1000, a page at
        // 200 to 350 of `pending` gets offset 1200 and size 150.
        extents.push_back({fileSize + qint64(start), qint64(used - start)});
        if (used >= kWriteBytes) writePending();
    }

    void writePending()
    {
        if (used && file->write(pending.data(), qint64(used)) != qint64(used)) failWrite();
        // Moved on only after the whole write succeeded, and together with `used`, so that each
        // byte is counted once, as written or as waiting.
        fileSize += qint64(used);
        used = 0;
    }

    // The pages in memory but the last go to the file.
    void spill(size_t keep)
    {
        if (!file) open();
        // `keep` is the number of newest pages that stay in memory and must not exceed the pages
        // there; with 0 all of them go.
        const size_t n = memory.size() - keep;
        for (size_t i = 0; i < n; ++i) {
            write(memory[i]);
            std::vector<PreparedItem>& items = memory[i].items;
            // The largest item room met is kept for freeItems(). The items are cleared only here,
            // after write() has encoded them.
            if (items.capacity() > spare.capacity()) {
                items.clear();
                spare.swap(items);
            }
        }
        memory.erase(memory.begin(), memory.begin() + qsizetype(n));
        // Gives back the room of the many pages held before the file was opened. Later, with room
        // for a single page, the test is 0 < 0 and that room is reused for the next one.
        if (memory.size() < memory.capacity() / 2) memory.shrink_to_fit();
        bytes = 0;
    }

    // The reference lasts until as many other pages of the file as kKeptPages have been read after
    // it; then the page is dropped.
    const PreparedPage& read(size_t i) const
    {
        std::lock_guard lock(mutex);
        for (auto k = kept.begin(); k != kept.end(); ++k)
            if (k->index == i) {
                // Moves the list's node without copying, so references to the page stay valid.
                kept.splice(kept.begin(), kept, k);
                return *kept.front().page;
            }
        const Extent& e = extents[i];
        auto fail = [&](const QString& why) {
            throw ReportError(QStringLiteral("Nie można odczytać stron wydruku z pliku tymczasowego \"%1\": %2")
                                  .arg(QDir::toNativeSeparators(file->fileName()), why));
        };
        const char* bytes = nullptr;
        // A page lies wholly on one side, as `pending` is always written as a whole. With fileSize
        // 1000 an offset of 1200 is found at 200 in `pending`.
        if (e.offset >= fileSize) {
            bytes = pending.data() + (e.offset - fileSize);  // not written yet
        } else {
            if (!file->flush() || !file->seek(e.offset)) fail(file->errorString());
            readBuffer.resize(e.size);
            if (file->read(readBuffer.data(), e.size) != e.size) fail(file->errorString());
            bytes = readBuffer.constData();
        }
        // Decoded apart from the list, so that a damaged page throws before anything is dropped
        // from `kept`.
        auto page = std::make_unique<PreparedPage>();
        try {
            *page = readPage(bytes, size_t(e.size), mark, total);
        } catch (const std::runtime_error&) {
            fail(QStringLiteral("plik jest uszkodzony."));
        }
        if (kept.size() >= size_t(kKeptPages)) kept.pop_back();
        kept.push_front({i, std::move(page)});
        return *kept.front().page;
    }
};

PreparedPages::PreparedPages() : s_(std::make_shared<Store>()) {}

size_t PreparedPages::size() const { return s_->extents.size() + s_->memory.size(); }

bool PreparedPages::inFile() const { return s_->file != nullptr; }

// Includes the bytes that still wait to be written.
qint64 PreparedPages::fileBytes() const { return s_->fileSize + qint64(s_->used); }

const PreparedPage& PreparedPages::operator[](size_t i) const
{
    const size_t inFile = s_->extents.size();
    // With 10 pages in the file, index 10 is the first one in memory and index 3 is read back. The
    // index is not checked here; at() does that.
    return i >= inFile ? s_->memory[i - inFile] : s_->read(i);
}

const PreparedPage& PreparedPages::at(size_t i) const
{
    if (i >= size()) throw std::out_of_range("PreparedPages::at");
    return (*this)[i];
}

void PreparedPages::setMemoryLimit(qint64 bytes, const QString& folder)
{
    // The limit is looked at when the next page is added; the folder only when the file is opened.
    s_->limit = bytes;
    s_->folder = folder;
}

// The page returned may still be filled: it is counted or written only when the next one is added
// or at finish(). The reference is good until then.
PreparedPage& PreparedPages::add(PreparedPage page)
{
    Store& s = *s_;
    if (!s.memory.empty()) {
        if (!s.file) s.bytes += bytesOf(s.memory.back());
        // With a limit of 100 and pages of 40, the fourth add() finds 120 and sends the first
        // three to the file. Once there is a file, each page goes to it as soon as the next one is
        // added.
        if (s.file || s.bytes > s.limit) s.spill(0);
    }
    s.memory.push_back(std::move(page));
    return s.memory.back();
}

// Needs a page in memory; after a finish() with a file there is none.
PreparedPage& PreparedPages::last() { return s_->memory.back(); }

// The room is handed over once: `spare` is left empty until a spill fills it again.
std::vector<PreparedItem> PreparedPages::freeItems() { return std::exchange(s_->spare, {}); }

void PreparedPages::finish(const QString& mark, const QString& total)
{
    Store& s = *s_;
    if (!s.memory.empty()) s.memory.back().items.shrink_to_fit();
    if (s.file) {
        s.mark = mark;
        s.total = total;
        s.spill(0);
        s.writePending();
        // Bytes still buffered by QFile go out now, so that a full disk is reported here and not
        // when a page is read.
        if (!s.file->flush()) s.failWrite();
        // A new vector, as clear() would keep the room. All extents now lie below fileSize, so
        // read() no longer looks here.
        s.pending = std::vector<char>();
        return;
    }
    for (PreparedPage& p : s.memory)
        for (PreparedItem& it : p.items)
            if (it.totalPages) {
                it.text.replace(mark, total);
                // The flag is cleared with the replacement, so the item is not gone through again.
                it.totalPages = false;
            }
}

}  // namespace tarvo::report
