// Every import window given, by hand on its file page, a file it cannot take: one that declares
// UTF-8, one that declares windows-1252, one in UTF-16 with its byte order mark, one whose first
// dataset is not the kind's header. Each window answers with one message: its own words for a bad
// file, then on the next line what is wrong (the encoding by its name, the header dataset by its
// name); the file page stays and nothing is stored.
#include "../PWykFixture.h"
#include "exchange/codec/Hrm0File.h"
#include "exchange/codec/HrmFile.h"
#include "exchange/codec/RequestFile.h"
#include "exchange/codec/WPFPgFile.h"
#include "exchange/codec/WPFWnFile.h"
#include "exchange/codec/XMLDataset.h"
#include "exchange/expected/frmPWykImport.h"
#include "exchange/forecast/frmWPFImport.h"
#include "exchange/plan/frmImport.h"
#include "exchange/requests/frmWnImport.h"
#include "exchange/schedules1/frmHrm0Import.h"
#include "exchange/schedules2/frmHrmImport.h"
#include "exchange/wpf_requests/frmWPFWnioskiImport.h"
#include "support/FileBytes.h"
#include "support/ReadOnlyWalk.h"
#include "support/WindowHands.h"

#include <QLineEdit>
#include <QPushButton>
#include <QStringEncoder>

using namespace tarvo;
using namespace tarvo::exchange;
namespace hands = tarvo::test::hands;

namespace {

QString q(const char* text) { return QString::fromUtf8(text); }

// An import window as the hands meet it: its "Dalej" and its file field.
struct Opened {
    std::unique_ptr<QDialog> window;
    QPushButton* next = nullptr;
    QLineEdit* file = nullptr;
};

template <typename Form>
Opened opened(std::unique_ptr<Form> f)
{
    Opened o;
    o.next = f->btnDalej;
    o.file = f->edtPlik;
    o.window = std::move(f);
    return o;
}

}  // namespace

class ImportBadFiles : public test::PWykExchange {};

TEST_F(ImportBadFiles, EveryKindNamesWhatIsWrongWithTheFileAndStaysOnItsFilePage)
{
    const auto place = [&](const char* name) { return B.place.filePath(QLatin1String(name)); };
    // A header-like first packet the encoding refusals never reach.
    const QByteArray packets = [] {
        exchange::TExchangeTable t;
        t.AddField(QStringLiteral("Typ_Eksport"), exchange::TFieldType::String, 5);
        t.SetValue(t.AppendRow(), 0, QStringLiteral("Jedn"));
        exchange::TXMLDataset xml;
        xml.SetDataSet(0, &t, QStringLiteral("NAGLOWEK"));
        const QByteArray bytes = xml.SaveToBytes();
        return bytes.mid(bytes.indexOf("<datapacket"));
    }();
    const QString utf8 = place("utf8.xml"), win1252 = place("win1252.xml"), utf16 = place("utf16.xml"), noHeader = place("bez_naglowka.xml");
    test::writeFileBytes(utf8, "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n" + packets);
    test::writeFileBytes(win1252, "<?xml version=\"1.0\" encoding=\"windows-1252\" standalone=\"yes\"?>\r\n" + packets);
    {
        QStringEncoder toUtf16(QStringEncoder::Utf16LE);
        const QByteArray text = toUtf16(QString::fromLatin1("<?xml version=\"1.0\" standalone=\"yes\"?>\r\n" + packets));
        test::writeFileBytes(utf16, QByteArray("\xFF\xFE", 2) + text);
    }
    {
        // The unit's dataset first, where the header belongs.
        exchange::TExchangeTable unit;
        unit.AddField(QStringLiteral("ID_JB"), exchange::TFieldType::Integer);
        unit.AddField(QStringLiteral("NAZWA"), exchange::TFieldType::String, 40);
        const int r = unit.AppendRow();
        unit.SetValue(r, 0, 7);
        unit.SetValue(r, 1, QStringLiteral("Szkoła Podstawowa nr 12"));
        exchange::TXMLDataset xml;
        xml.SetDataSet(0, &unit, QStringLiteral("pb_s_jb"));
        xml.SaveToFile(noHeader);
    }
    const struct {
        const char* file;
        QString path;
        QString fault;  // what the second line names
        bool reading;   // refused while the file is read (the kinds with words of their own for it)
    } files[] = {
        {"declaring UTF-8", utf8, q("UTF-8"), true},
        {"declaring windows-1252", win1252, q("windows-1252"), true},
        {"UTF-16 with its byte order mark", utf16, q("UTF-16"), true},
        {"without its header dataset", noHeader, {}, false},
    };
    B.start();
    const struct {
        const char* kind;
        std::function<Opened()> open;
        QString words;        // the kind's words for a file it cannot take
        QString readingWords;  // for one it cannot read
        QString header;       // its header dataset
    } kinds[] = {
        {"plan", [&] { return opened(std::make_unique<TfrmImport>(*B.dm, *B.params, q("JAN"))); }, kImportBadFormat, kImportBadFormat, q("Naglowek")},
        {"request", [&] { return opened(std::make_unique<TfrmWnImport>(*B.dm, *B.params)); }, kBadFormat, kBadFormat, RequestHeaderName()},
        {"expected execution", [&] { return opened(std::make_unique<TfrmPWykImport>(*B.dm, *B.params, q("JAN"))); }, kPWykBadFormat, kPWykReadError,
         kPWykHeaderName},
        {"schedule", [&] { return opened(std::make_unique<TfrmHrmImport>(*B.dm, *B.params, q("JAN"))); }, kHrmBadFormat, kHrmBadFormat, kHrmHeaderName},
        {"first-generation schedule", [&] { return opened(std::make_unique<TfrmHrm0Import>(*B.dm, *B.params, q("JAN"))); }, kHrm0BadFormat,
         kHrm0BadFormat, kHrm0HeaderName},
        {"multi-year request", [&] { return opened(std::make_unique<TfrmWPFWnioskiImport>(*B.dm, *B.params, q("JAN"))); }, kWPFWnBadFormat,
         kWPFWnBadFormat, WPFWnHeaderName()},
        {"forecast", [&] { return opened(std::make_unique<TfrmWPFImport>(*B.dm, *B.params)); }, kWPFBadFormat, kWPFBadFormat, kWPFPgHeaderName},
    };
    auto committed = B.desk();
    const auto before = test::TableChecksums(*committed);
    for (const auto& k : kinds) {
        for (const auto& f : files) {
            SCOPED_TRACE(std::string(k.kind) + ", " + f.file);
            Opened w = k.open();
            w.window->show();
            hands::Activate(*w.window);
            hands::Click(w.next);
            ASSERT_TRUE(w.file->isVisible());
            hands::TypeInto(w.file, f.path);
            B.dialogs.clear();
            hands::Click(w.next);
            // One message; the file page stays.
            EXPECT_TRUE(w.file->isVisible());
            ASSERT_EQ(B.dialogs.texts().size(), 1) << B.dialogs.texts().join(QLatin1Char('|')).toStdString();
            const QStringList lines = B.dialogs.texts()[0].split(QLatin1Char('\n'));
            ASSERT_GE(lines.size(), 2) << lines.join(QLatin1Char('|')).toStdString();
            EXPECT_EQ(lines[0].toStdString(), (f.reading ? k.readingWords : k.words).toStdString());
            const QString named = f.fault.isEmpty() ? k.header : f.fault;
            EXPECT_TRUE(lines[1].contains(named)) << lines[1].toStdString() << " names not " << named.toStdString();
            w.window->reject();
        }
    }
    EXPECT_EQ(test::ChangedTables(before, test::TableChecksums(*committed)).join(QLatin1Char(' ')).toStdString(), "");
    committed->close();
    B.stop();
}
