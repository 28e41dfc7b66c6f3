#pragma once
// The organ's plan document for the Ministry's Bestia system: the data page's choices and its
// prefill from PARAMS, the positions of the unit versions an organ version includes (types and
// unit codes bound, never pasted), their aggregation into the four sections and the document
// itself. Sums are kept in whole grosze and written with a point whatever the workstation's
// locale; a text holding a character XML 1.0 forbids stops the document with the element named.
// The document is written whole or not at all.

#include "exchange/bestia/BestiaXml.h"
#include "platform/db/Decimal.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

namespace tarvo::db {
class Connection;
}

namespace tarvo::exchange {

// The choices of the data page, in their order.
const QStringList& BestiaCategories();     // "ProjektBudzetu" ... "ZmianaPlanuFinansowego"
const QStringList& BestiaUnitTypes();      // "G - Gmina" ... "ORG - Organ"
const QStringList& BestiaUnitTypeCodes();  // "G" ... "ORG", by the position of the type
const QStringList& BestiaOrgans();         // "Rada", "Zarzad", "KierownikJednostki"
inline constexpr int kBestiaUnitTypeJB = 5;

// The local government's identity (PARAMS).
struct TOrganIdentity {
    QString nazwa, regon, wk, pk, gk, gt, pt;
};
TOrganIdentity ReadOrganIdentity(db::Connection& conn);

// The data page.
struct TBestiaPage {
    QString nazwa;
    QString wk, pk, gk, gt, pt;
    QString regon;
    QString symbol;
    int kategoria = 0;     // into BestiaCategories()
    int typJednostki = 0;  // into BestiaUnitTypes()
    QString rok;
    QString numer;
    QDate dataWejscia;
    QDate dataPodjecia;
    int organ = 0;  // into BestiaOrgans()
    QString kodBestia;  // the unit's ID (units written one by one)
    bool operator==(const TBestiaPage&) const = default;
};
// The type by the GUS codes: PT "1" a county, "2" a city with county rights, otherwise PK "00" a
// voivodeship, otherwise a commune.
int BestiaUnitTypeFor(const QString& pt, const QString& pk);
TBestiaPage PrefillBestiaPage(const TOrganIdentity& organ, const QString& year, const QString& nrU, const QDate& dataUOd,
                              const QDate& dataU);

// One position as the document takes it.
struct TBestiaPosition {
    qint64 idd = 0;
    QString przeplyw, dzial, rozdzial, par, par4;
    qint64 idZadania = 0;  // 0: no task
    qint64 idZrfin = 0;
    Decimal wartosc;       // in grosze (scale 2)
    QString rodzaj;        // R_ZAD_BEST
    QString czesc;         // T_PG_BEST
    bool taskFound = false;
    QString taskName, taskCode;
};

// Which units' versions: all of the organ version, those of the given types, or one unit.
struct TBestiaSelection {
    int organVersion = 0;  // PB_BUDZET_O.IDSPRAW
    QDate dataU;           // the resolution's date: the task versions taken
    QStringList types;     // non-empty: only units of these types
    int unit = 0;          // non-zero: only this unit
    bool ekspZadBestia = false;
};
// The positions in the document's order (classification, then task), each handed to `take` as
// its row arrives and none kept: an organ's hundreds of thousands of positions never stand in
// memory together. Throws db::DbError.
void ReadBestiaPositions(db::Connection& conn, const TBestiaSelection& sel, const std::function<void(const TBestiaPosition&)>& take);
// The same positions gathered into one list.
std::vector<TBestiaPosition> PrepareBestiaPositions(db::Connection& conn, const TBestiaSelection& sel);

// A section's element, as built from the positions.
struct TBestiaItem {
    QString dzial, rozdzial, par, par4, rodzaj, czesc, taskName, taskCode;
    bool hasTask = false;
    Decimal wartosc;
    bool operator==(const TBestiaItem&) const = default;
};
struct TBestiaSections {
    std::vector<TBestiaItem> dochody, wydatki, przychody, rozchody;
};

// The four sections built position by position, in the document's order: a position joins the
// element of its kind and part in the group of the same classification (and task) it follows,
// or opens a new element.
class TBestiaGrouping {
public:
    TBestiaGrouping(bool ekspZadBestia, bool city) : ekspZadBestia_(ekspZadBestia), city_(city) {}
    void Add(const TBestiaPosition& p);
    const TBestiaSections& Sections() const { return s_; }
    TBestiaSections Take() { return std::move(s_); }

private:
    struct Group {
        bool started = false;
        QString dzial, rozdzial, par, par4;
        qint64 task = 0;
        size_t first = 0;
    };
    void add(std::vector<TBestiaItem>& items, Group& g, const TBestiaPosition& p, bool withChapter);

    bool ekspZadBestia_, city_;
    TBestiaSections s_;
    Group gd_, gw_, gp_, gr_;
};

class TBestiaEksport {
public:
    explicit TBestiaEksport(bool ekspZadBestia) : ekspZadBestia_(ekspZadBestia) {}

    // The page's data (name, codes, type, category, ...).
    void TakeUnitData(const TBestiaPage& page) { page_ = page; }
    const TBestiaPage& Page() const { return page_; }
    QString TypeCode() const;

    // The four sections by the grouping rules.
    TBestiaSections Aggregate(const std::vector<TBestiaPosition>& positions) const;
    // The four sections of the selection's positions, grouped as they are read (the page's type
    // taken first: a city keeps its budget parts apart). Throws db::DbError.
    TBestiaSections ReadSections(db::Connection& conn, const TBestiaSelection& sel) const;
    // The document's bytes: UTF-8 with its byte-order mark. Throws TBestiaError naming the element
    // whose text holds a character XML forbids.
    QByteArray DocumentBytes(const std::vector<TBestiaPosition>& positions, const QString& trescU) const;
    QByteArray DocumentBytesOf(const TBestiaSections& sections, const QString& trescU) const;
    // Builds the document and writes it whole under `fileName` (temporary file, then rename), then
    // writes its path as the only line of the job list `jobListPath` (when given). Throws
    // TBestiaError.
    void WriteDocument(const QString& fileName, const std::vector<TBestiaPosition>& positions, const QString& trescU,
                       const QString& jobListPath = {}) const;
    void WriteDocumentOf(const QString& fileName, const TBestiaSections& sections, const QString& trescU,
                         const QString& jobListPath = {}) const;

private:
    bool ekspZadBestia_;
    TBestiaPage page_;
};

// "0.00" with a point and no grouping: 1234.50, -12.00.
QString BestiaAmount(const Decimal& d);
// The resolution's text as the document's RTF element carries it: a terminating NUL and one line
// break the stored text ends with are dropped; every other character, the last one too, is kept.
QString BestiaRtfText(const QString& trescU);

}  // namespace tarvo::exchange
