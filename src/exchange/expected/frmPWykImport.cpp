#include "exchange/expected/frmPWykImport.h"

#include "core/admin/ParamsPB.h"
#include "core/mainwindow/dmMain.h"
#include "exchange/folders/ExchangeFolders.h"
#include "exchange/plan/WizardWidgets.h"
#include "execution/expected/dtmPrzewidWykon.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/WaitCursor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tarvo::exchange {
namespace {

QString s(const char* text) { return QString::fromUtf8(text); }

// A file value as its cell shows it: dates by day (the zero date empty), others as text.
QString valueText(const QVariant& v)
{
    if (v.typeId() != QMetaType::QDateTime && v.typeId() != QMetaType::QDate) return v.toString();
    const QDate d = v.toDate();
    return d.isValid() && d.year() > 1900 ? d.toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

const char* const kCaptions[] = {"Przewidywane Wykonanie Import", "Wybór pliku", "Ngłówek Przewidywanego wykonania", "Wykonania jednostkowe",
                                 "Podsumowanie i Informacje", "Import"};
const char* const kSubtitles[] = {"", "Wybierz plik XML który chcesz zaimportować", "", "", "", ""};

}  // namespace

TfrmPWykImport::TfrmPWykImport(core::TdtmMain& dm, core::TParamsPB& params, const QString& login, QWidget* parent)
    : TWizardDialog(parent), dialogs_(dm.DB, {s("PWyk"), QString(), false, false, false, s("ID_INWESTOR"), this}),
      ctrl_(dm, params, dialogs_, login)
{
    setObjectName(s("frmPWykImport"));
    setWindowTitle(s("Import Wykonania"));
    resize(720, 520);
    const TWizardFrame& frame = frame_;

    {  // welcome, with the transfer's choices
        QVBoxLayout* l = frame.AddPage();
        QWidget* p = l->parentWidget();
        l->addWidget(new QLabel(s("Import Przewidywanego Wykonania z pliku\n\nWybierz plik XML z wykonaniem jednostki "
                                  "lub nagłówkiem dokumentu; dane zostaną dołączone do dokumentu z tego samego dnia."),
                                p));
        auto* panel = new QGroupBox(s("Wybierz jednostkę budżetową dla ktorej  chcesz zaimportować dokument"), p);
        panel->setObjectName(s("pnlJednostka"));
        auto* pl = new QVBoxLayout(panel);
        cbJednostka = new QComboBox(panel);
        cbJednostka->setObjectName(s("cbJednostka"));
        pl->addWidget(cbJednostka);
        btnSprawdzFTP = new QPushButton(s("Sprawdź  nowe pliki na serwerze FTP"), p);
        btnSprawdzFTP->setAutoDefault(false);
        l->addWidget(panel);
        l->addWidget(btnSprawdzFTP);
        l->addStretch();
        const bool transfer = ctrl_.TransferOn();
        panel->setVisible(transfer);
        btnSprawdzFTP->setVisible(transfer);
        if (transfer) {
            db::Statement q(dm.DB, s("SELECT KOD_JB, NAZWA FROM PB_S_JB ORDER BY KOD_JB, NAZWA"));
            q.execute();
            while (q.next()) cbJednostka->addItem(q.value(0).toString() + s(" - ") + q.value(1).toString(), q.value(0));
        }
    }
    {  // the file
        QVBoxLayout* l = frame.AddPage();
        QWidget* p = l->parentWidget();
        l->addWidget(new QLabel(s("Plik XML z danymi"), p));
        auto* row = new QHBoxLayout;
        edPlik = new QLineEdit(p);
        edPlik->setObjectName(s("edPlik"));
        btnPlik = new QPushButton(s("..."), p);
        btnPlik->setAutoDefault(false);
        row->addWidget(edPlik, 1);
        row->addWidget(btnPlik);
        l->addLayout(row);
        l->addStretch();
    }
    {  // the file's document
        QVBoxLayout* l = frame.AddPage();
        QWidget* p = l->parentWidget();
        grdNaglowek = MakeWizardGrid(p, "grdNaglowek", {s("Na dzień"), s("Rok"), s("Status"), s("Rozpoczęcie"), s("Zatwierdzenie")});
        l->addWidget(grdNaglowek, 1);
        auto* status = new QGroupBox(s("Status"), p);
        auto* sl = new QVBoxLayout(status);
        rbRobocze = new QRadioButton(s("Importuj Wykonanie ze statusem Robocze (Import z Jednostki Budżetowej)"), status);
        rbJakWPliku = new QRadioButton(s("Status Wykonania jak w importowanym pliku"), status);
        rbRobocze->setChecked(true);
        sl->addWidget(rbRobocze);
        sl->addWidget(rbJakWPliku);
        l->addWidget(status);
    }
    {  // the file's unit part
        QVBoxLayout* l = frame.AddPage();
        QWidget* p = l->parentWidget();
        l->addWidget(new QLabel(s("Wykonanie jednostkowe z pliku"), p));
        grdJednostka = MakeWizardGrid(p, "grdJednostka", {s("Jednostka"), s("Rok"), s("Status"), s("Rozpoczęcie"), s("Zatwierdzenie")});
        l->addWidget(grdJednostka, 1);
        chkMapZad = new QCheckBox(s("Pokaż formatkę mapowanie zadań"), p);
        chkMapZad->setObjectName(s("chkMapZad"));
        l->addWidget(chkMapZad);
    }
    {  // summary
        QVBoxLayout* l = frame.AddPage();
        QWidget* p = l->parentWidget();
        lblPodsumowanie = new QLabel(p);
        lblPodsumowanie->setObjectName(s("lblPodsumowanie"));
        l->addWidget(lblPodsumowanie);
        l->addStretch();
    }
    {  // import
        QVBoxLayout* l = frame.AddPage();
        QWidget* p = l->parentWidget();
        lblImport = new QLabel(p);
        lblImport->setObjectName(s("lblImport"));
        l->addWidget(lblImport);
        l->addStretch();
    }
    connect(btnWstecz, &QPushButton::clicked, this, [this] {
        ctrl_.Back();
        showPage();
    });
    connect(btnDalej, &QPushButton::clicked, this, &TfrmPWykImport::next);
    connect(btnPlik, &QPushButton::clicked, this, [this, &params] {
        QFileDialog d(this, s("Plik XML z danymi"), params.ExportDir);
        d.setObjectName(s("dlgOtworz"));
        d.setOption(QFileDialog::DontUseNativeDialog);
        d.setNameFilters({s("Pliki XML (*.xml)")});
        if (d.exec() == QDialog::Accepted && !d.selectedFiles().isEmpty()) edPlik->setText(d.selectedFiles().first());
    });
    connect(btnSprawdzFTP, &QPushButton::clicked, this, [this] {
        ui::WaitCursor wait;
        ctrl_.FetchAll();
    });
    connect(rbJakWPliku, &QRadioButton::toggled, this, [this](bool on) {
        ctrl_.ChooseFileStatus(on);
        if (on && !ctrl_.FileStatusChosen()) rbRobocze->setChecked(true);
    });
    ctrl_.Open();
    showPage();
}

void TfrmPWykImport::showPage()
{
    const int page = ctrl_.Page();
    if (page == kPWykImportSummary) lblPodsumowanie->setText(ctrl_.SummaryLines().join(QLatin1Char('\n')));
    frame_.Show(page, page == kPWykImportRun, kCaptions[page], kSubtitles[page]);
    if (page == kPWykImportFile) edPlik->setFocus();
}

void TfrmPWykImport::fillFilePages()
{
    auto fill = [](QTableWidget* g, const TExchangeTable& t, std::initializer_list<const char16_t*> fields) {
        g->setRowCount(t.RowCount() > 0 ? 1 : 0);
        if (t.RowCount() == 0) return;
        int c = 0;
        for (const char16_t* f : fields) {
            QVariant v = t.Value(0, QStringView(f));
            if (QStringView(f) == u"STATUS") v = execution::PWykStatusText(v.toInt());
            g->setItem(0, c++, WizardCell(valueText(v)));
        }
    };
    fill(grdNaglowek, ctrl_.FileTable(kPWykDocument), {u"DATA_PWYK", u"ROKB", u"STATUS", u"DATAROZP", u"DATAZATW"});
    fill(grdJednostka, ctrl_.FileTable(kPWykUnitPart), {u"ID_JB", u"ROK", u"STATUS", u"DATAROZP", u"DATAZATW"});
    if (ctrl_.FileTable(kPWykUnit).RowCount() > 0 && grdJednostka->rowCount() > 0)
        grdJednostka->item(0, 0)->setText(ctrl_.FileTable(kPWykUnit).Value(0, u"NAZWA").toString());
    const QSignalBlocker block(rbJakWPliku);
    rbRobocze->setChecked(true);
}

void TfrmPWykImport::next()
{
    const int page = ctrl_.Page();
    if (page == kPWykImportIntro && ctrl_.TransferOn() && cbJednostka->currentIndex() >= 0) {
        ui::WaitCursor wait;
        if (ctrl_.FetchForUnit(cbJednostka->currentData().toString())) edPlik->setText(ctrl_.fileName);
    }
    ctrl_.fileName = edPlik->text();
    ctrl_.showTaskMapping = chkMapZad->isChecked();
    bool moved = false;
    {
        ui::WaitCursor wait;
        moved = ctrl_.Next();
    }
    if (!moved) return;
    if (page == kPWykImportFile) fillFilePages();
    showPage();
    if (ctrl_.Page() == kPWykImportRun) {
        lblImport->setText(kPWykImporting);
        QString result;
        {
            ui::WaitCursor wait;
            result = ctrl_.Run();
        }
        lblImport->setText(result);
    }
}

void ShowPWykImport(core::TdtmMain& dm, core::TParamsPB& params, const QString& login, QWidget* parent)
{
    std::optional<ui::WaitCursor> wait(std::in_place);
    if (!execution::AcquireDtmPrzewidWykon()) return;
    wait.reset();
    {
        TfrmPWykImport f(dm, params, login, parent);
        f.exec();
    }
    execution::ReleaseDtmPrzewidWykon();
}

}  // namespace tarvo::exchange
