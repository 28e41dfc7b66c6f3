#include "exchange/expected/frmPWykImport.h"
#include "platform/ui/Guarded.h"

#include "core/admin/ParamsPB.h"
#include "core/mainwindow/dmMain.h"
#include "exchange/folders/ExchangeFolders.h"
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
    return v.typeId() != QMetaType::QDateTime && v.typeId() != QMetaType::QDate ? v.toString() : DayText(v);
}

const char* const kCaptions[] = {"Przewidywane Wykonanie Import", "Wybór pliku", "Ngłówek Przewidywanego wykonania", "Wykonania jednostkowe",
                                 "Podsumowanie i Informacje", "Import"};
const char* const kSubtitles[] = {"", "Wybierz plik XML który chcesz zaimportować", "", "", "", ""};

}  // namespace

TfrmPWykImport::TfrmPWykImport(core::TdtmMain& dm, core::TParamsPB& params, const QString& login, QWidget* parent)
    : TImportWizard(params, dm.DB, ctrl_,
                    {{"frmPWykImport", s("Import Wykonania"), {720, 520},
                      s("Import Przewidywanego Wykonania z pliku\n\nWybierz plik XML z wykonaniem jednostki "
                        "lub nagłówkiem dokumentu; dane zostaną dołączone do dokumentu z tego samego dnia."),
                      kCaptions, kSubtitles, kPWykImportSummary, kPWykImportRun, "lblPodsumowanie", false, kPWykImporting},
                     s("PWyk"),
                     true,
                     {.edit = "edPlik"}},
                    parent),
      ctrl_(dm, params, Dialogs(), login)
{
    cbJednostka = welcome_->units;
    btnSprawdzFTP = btnListaFTP;
    edPlik = edtPlik;
    {  // the file's document
        QVBoxLayout* l = AddKindPage();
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
        QVBoxLayout* l = AddKindPage();
        QWidget* p = l->parentWidget();
        l->addWidget(new QLabel(s("Wykonanie jednostkowe z pliku"), p));
        grdJednostka = MakeWizardGrid(p, "grdJednostka", {s("Jednostka"), s("Rok"), s("Status"), s("Rozpoczęcie"), s("Zatwierdzenie")});
        l->addWidget(grdJednostka, 1);
        show_ = MakeShowBoxes(l, {.tasks = TShowBox{s("Pokaż formatkę mapowanie zadań"), "chkMapZad"}});
        chkMapZad = show_.tasks;
    }
    ui::connectGuarded(rbJakWPliku, &QRadioButton::toggled, this, [this](bool on) {
        ctrl_.ChooseFileStatus(on);
        if (on && !ctrl_.FileStatusChosen()) rbRobocze->setChecked(true);
    });
    ctrl_.Open();
    FinishPages();
    lblPodsumowanie = summary_.label;
}

void TfrmPWykImport::Entered(int from)
{
    if (from != kPWykImportFile) return;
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

void ShowPWykImport(core::TdtmMain& dm, core::TParamsPB& params, const QString& login, QWidget* parent, core::TRights* rights)
{
    std::optional<ui::WaitCursor> wait(std::in_place);
    if (!execution::AcquireDtmPrzewidWykon()) return;
    wait.reset();
    {
        TfrmPWykImport f(dm, params, login, parent);
        f.Controller().SetRights(rights);
        f.exec();
    }
    execution::ReleaseDtmPrzewidWykon();
}

}  // namespace tarvo::exchange
