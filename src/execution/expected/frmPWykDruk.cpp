/*
 * Turns the user's choices into a scope, a set of variables and a template, then shows the report
 * built from them. TPWykDrukLogic holds every choice: the print and its entry are written to it as
 * they are clicked, while the other controls are copied in by ReadControls when a print starts.
 * PrintClick then keeps a fixed order: the scope, the queries prepared for it, a new report with
 * its template, and BindPWykReport to join data and variables to it. ShowPWykDruk works on a
 * module that is already there and holds the print data for as long as the modal window lives.
 */
#include "execution/expected/frmPWykDruk.h"

#include "core/Flows.h"
#include "execution/expected/dtmPrzewidWykon.h"
#include "execution/expected/frmPrzewidWykon.h"
#include "platform/report/Report.h"
#include "platform/report/ReportError.h"
#include "platform/ui/CollapsibleBand.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/Guarded.h"
#include "platform/ui/WaitWindow.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace tarvo::execution {

namespace {
// The captions hold Polish letters, so the literals are decoded as UTF-8 and not left to a
// default.
QString s(const char* t) { return QString::fromUtf8(t); }
}  // namespace

const QStringList& PWykPrintItems()
{
    // A caption's position is its radio button's id and so TPWykDrukLogic::item, which is compared
    // with idPos of the entries: "Wydatki" is 1 and lists the entries with idPos 1. Changing the
    // order here would tie captions to other entries.
    static const QStringList items{s("Dochody"), s("Wydatki"), s("Dochody i Wydatki"), s("Przychody i Rozchody")};
    return items;
}

QString PWykTemplatePath(const QString& frmPath, const QString& fmt)
{
    const QString name = fmt.trimmed();
    // The dots are looked for anywhere in the name, so "a..b" is turned down as well, although it
    // names no other folder.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name.contains(s("..")))
        return {};
    QDir root(frmPath);
    QString folder;
    // The folder is listed and compared by hand because the file system may tell case apart. If
    // both "PWYK" and "pwyk" exist there, the last one listed wins, while the file loop below
    // takes the first match.
    for (const QString& d : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (d.compare(s("PWYK"), Qt::CaseInsensitive) == 0) folder = root.filePath(d);
    if (folder.isEmpty()) return {};
    const QString wanted = name + s(".fr3");
    for (const QString& f : QDir(folder).entryList(QDir::Files))
        if (f.compare(wanted, Qt::CaseInsensitive) == 0) return QDir(folder).filePath(f);
    return {};
}

// ---- Logic ----

TPWykDrukLogic::TPWykDrukLogic(int kind, QString jst) : windowKind(kind), typJst(std::move(jst)) {}

void TPWykDrukLogic::ReadEntries(const QString& iniPath)
{
    // The 4 is the number of items in PWykPrintItems(); a fifth print needs both changed.
    entries = unit_budget::ReadReportList(iniPath, s("F"), 4).rows;
    // An index kept from an earlier list could point past the end of the new one.
    entry = 0;
}

std::vector<unit_budget::TReportListRow> TPWykDrukLogic::Entries() const
{
    // The order of the file's entries is kept, so a row of the window's list is also the index
    // that Current() expects in entry.
    std::vector<unit_budget::TReportListRow> out;
    for (const auto& r : entries)
        if (r.idPos == item) out.push_back(r);
    return out;
}

// Finds the chosen entry without building the list of Entries(). The pointer leads into the
// entries vector and holds until ReadEntries replaces it; null means that the chosen print has no
// entry at that index.
const unit_budget::TReportListRow* TPWykDrukLogic::Current() const
{
    int n = 0;
    // The counter moves on matching rows alone, because && skips n++ for the others. With idPos 0,
    // 1, 1, item 1 and entry 1, the first row is passed over, the second compares 0 with 1, and
    // the third compares 1 with 1 and is returned.
    for (const auto& r : entries)
        if (r.idPos == item && n++ == entry) return &r;
    return nullptr;
}

bool TPWykDrukLogic::GroszeShown() const
{
    const auto* r = Current();
    // The letter's case counts, here and in OrderByTask. No current entry gives false.
    return r && r->param.contains(QLatin1Char('g'));
}

bool TPWykDrukLogic::OrderByTask() const
{
    const auto* r = Current();
    return r && r->param.contains(QLatin1Char('Z'));
}

QString TPWykDrukLogic::BudgetPart() const { return unit_budget::TypPGFilter(typJst, gminna, powiatowa); }

QVariantMap TPWykDrukLogic::Variables() const
{
    static const QStringList kinds{s("Przewidywane Wykonanie"), s("Wykonanie"), s("Zaangażowanie")};
    // The tick alone is not enough: the box is hidden for an entry without "g" but keeps its
    // state, so a tick left from another entry must not reach this template.
    QVariantMap v{{s("Grosze"), grosze && GroszeShown()},
                  {s("TypWykonania"), kinds.value(windowKind)},
                  {s("UkryjPozZerowe"), ukryjZerowe},
                  {s("DrukujKodZ"), false},
                  {s("DrukujPar"), true},
                  {s("PgFtIsText"), footerIsText},
                  {s("Nag0"), header[0]},
                  {s("Nag1"), header[1]},
                  {s("Nag2"), header[2]},
                  {s("PgFtText"), footerText}};
    unit_budget::AddPageNumberVariables(pages, v);
    return v;
}

TPWykPrintScope TPWykDrukLogic::Scope(const TdtmPrzewidWykon& dm) const
{
    TPWykPrintScope p;
    p.idPwykJ = dm.CurrentUnitDocument();
    // The fields are read only with a current unit document; without one, idPwykJ is 0 and the
    // unit and the year are left as the scope was created.
    if (p.idPwykJ) {
        p.idJb = dm.qryPB_PWYK_J.FieldByName("ID_JB").AsInteger();
        p.rok = dm.qryPB_PWYK_J.FieldByName("ROK").AsString();
    }
    // The date belongs to the document above the unit documents, so it has its own check and its
    // own data set.
    if (dm.CurrentDocument()) p.date = dm.qryPB_PWYK.FieldByName("DATA_PWYK").Value().toDate();
    p.flows = Flows();
    p.part = BudgetPart();
    p.byTask = OrderByTask();
    return p;
}

bool TPWykDrukLogic::ImageDoubleClick(bool serviceMode)
{
    if (serviceMode) {
        // Four is the count TakeDesigner asks for, so in the service mode a single double click is
        // enough.
        imageClicks = 4;
        return true;
    }
    ++imageClicks;
    return false;
}

bool TPWykDrukLogic::TakeDesigner()
{
    // A count that is too low is kept. Three double clicks and a print give the preview and leave
    // 3; one more double click and the next print opens the designer and starts again from 0.
    if (imageClicks < 4) return false;
    imageClicks = 0;
    return true;
}

void BindPWykReport(report::Report& r, TdtmPWykDruk& data, const QVariantMap& vars)
{
    r.SetDataSet(s("frdsWykPoz_O"), &data.qryWykPoz_O);
    r.SetDataSet(s("frdsWykPoz_P"), &data.qryWykPoz_P);
    r.SetDataSet(s("frdsWykPoz_Z"), &data.qryWykPoz_Z);
    r.SetDataSet(s("frdsPlanPierw"), &data.qryPlanPierw);
    // The dictionary details follow every row of the positions: opened only for a template that
    // names them.
    const QString text = r.TemplateText();
    const std::pair<const char*, data::QueryDataSet*> details[] = {
        {"tblDzial", &data.tblDzial}, {"tblRozdz", &data.tblRozdz}, {"tblParD", &data.tblParD}, {"tblParW", &data.tblParW},
        {"tblParD4", &data.tblParD4}, {"tblParW4", &data.tblParW4}, {"tblZadania", &data.tblZadania}};
    for (const auto& [name, ds] : details) {
        // The name is searched as a piece of text, so a template that names just "tblParD4" also
        // opens tblParD. The test can open more than is needed, but it does not miss a name that
        // is written in the template.
        if (!text.contains(s(name), Qt::CaseInsensitive)) continue;
        // A set left open by an earlier print is used as it is.
        if (!ds->Active()) ds->Open();
        r.SetDataSet(s(name), ds);
    }
    // The map is copied into the handler because the report asks for values while it runs, after
    // the caller's temporary map is gone.
    r.OnGetValue = [vars](const QString& name, QVariant& value) { return unit_budget::AnswerVariable(vars, name, value); };
    core::AddFlowNameFunction(r);
}

// ---- Window ----

TfrmPWykDruk::TfrmPWykDruk(int windowKind, TdtmPrzewidWykon& dm, TdtmPWykDruk& data, QWidget* parent)
    : ui::GuardedDialog(parent), logic_(windowKind, PWykEnv().typJst ? PWykEnv().typJst() : QString()), dm_(dm), data_(data),
      report_(std::make_unique<report::Report>())
{
    setObjectName(s("frmPWykDruk"));
    setWindowTitle(s("Wydruki"));
    // Each callback of the environment may be unset, and calling an empty one would throw.
    const QString frmPath = PWykEnv().frmPath ? PWykEnv().frmPath() : QString();
    logic_.ReadEntries(QDir(frmPath).filePath(s("frmPWYK.ini")));

    auto* root = new QVBoxLayout(this);
    auto* head = new QHBoxLayout;
    head->addWidget(new QLabel(s("Jednostka:"), this));
    lblJednostka = new QLabel(dm_.CurrentUnitDocument() ? dm_.qryPB_PWYK_J.FieldByName("sNazwa").AsString() : QString(), this);
    head->addWidget(lblJednostka, 1);
    root->addLayout(head);

    auto* body = new QHBoxLayout;
    auto* wydruk = new QGroupBox(s("Wydruk"), this);
    auto* wl = new QVBoxLayout(wydruk);
    rgWydruk = new QButtonGroup(wydruk);
    for (int i = 0; i < PWykPrintItems().size(); ++i) {
        auto* r = new QRadioButton(PWykPrintItems()[i], wydruk);
        rgWydruk->addButton(r, i);
        wl->addWidget(r);
    }
    // Checking a button from code does not send idClicked, so the first list is filled by the
    // WydrukChanged(0) at the end of the constructor.
    rgWydruk->button(0)->setChecked(true);
    wl->addStretch(1);
    body->addWidget(wydruk);

    pages = new QTabWidget(this);
    // "Formatka"
    auto* formatka = new QWidget(pages);
    auto* fl = new QVBoxLayout(formatka);
    lstEntries = new QListWidget(formatka);
    fl->addWidget(lstEntries, 1);
    edOpis = new QLineEdit(formatka);
    edOpis->setReadOnly(true);
    edFmt = new QLineEdit(formatka);
    edFmt->setReadOnly(true);
    fl->addWidget(new QLabel(s("Opis"), formatka));
    fl->addWidget(edOpis);
    fl->addWidget(edFmt);
    cbGrosze = new QCheckBox(s("w groszach"), formatka);
    cbUkryj = new QCheckBox(s("ukryj pozycje zerowe"), formatka);
    fl->addWidget(cbGrosze);
    fl->addWidget(cbUkryj);
    // "Nagłówek"
    auto* naglowek = new QWidget(pages);
    auto* nl = new QVBoxLayout(naglowek);
    auto* bandFormat = new ui::CollapsibleBand(s("Format wydruku"), naglowek);
    auto* opis2 = new QLabel(bandFormat->content());
    bandFormat->contentLayout()->addWidget(opis2);
    bandFormat->setExpanded(false);
    nl->addWidget(bandFormat);
    auto* bandNag = new ui::CollapsibleBand(s("Nagłówek"), naglowek);
    for (int i = 0; i < 3; ++i) {
        edNag[i] = new QLineEdit(logic_.header[i], bandNag->content());
        bandNag->contentLayout()->addWidget(edNag[i]);
    }
    nl->addWidget(bandNag);
    auto* bandNum = new ui::CollapsibleBand(s("Numeracja stron (stopka strony)"), naglowek);
    cbKreska = new QCheckBox(s("Kreska oddzielająca"), bandNum->content());
    cbKreska->setChecked(true);
    cbPostac = new QComboBox(bandNum->content());
    cbPostac->addItems(unit_budget::PageNumberFormats());
    cbTekst = new QComboBox(bandNum->content());
    cbTekst->addItems(unit_budget::PageNumberTexts());
    cbWyrownanie = new QComboBox(bandNum->content());
    cbWyrownanie->addItems(unit_budget::PageNumberAligns());
    cbWyrownanie->setCurrentIndex(cbWyrownanie->count() - 1);
    edStopka = new QLineEdit(bandNum->content());
    cbTekstStopki = new QCheckBox(s("Tekst stopki"), bandNum->content());
    bandNum->contentLayout()->addWidget(cbKreska);
    for (auto [caption, w] : {std::pair<const char*, QWidget*>{"Postać", cbPostac}, {"Tekst", cbTekst}, {"Wyrównanie", cbWyrownanie}}) {
        auto* row = new QHBoxLayout;
        row->addWidget(new QLabel(s(caption), bandNum->content()));
        row->addWidget(w, 1);
        bandNum->contentLayout()->addLayout(row);
    }
    bandNum->contentLayout()->addWidget(edStopka);
    bandNum->contentLayout()->addWidget(cbTekstStopki);
    bandNum->setExpanded(false);
    nl->addWidget(bandNum);
    nl->addStretch(1);
    // "Parametry"
    auto* parametry = new QWidget(pages);
    auto* pl = new QVBoxLayout(parametry);
    pnlParts = new QGroupBox(s("Części budżetu"), parametry);
    auto* partsLayout = new QVBoxLayout(pnlParts);
    cbGminna = new QCheckBox(s("Część gminna"), pnlParts);
    cbPowiatowa = new QCheckBox(s("Część powiatowa"), pnlParts);
    cbGminna->setChecked(true);
    cbPowiatowa->setChecked(true);
    partsLayout->addWidget(cbGminna);
    partsLayout->addWidget(cbPowiatowa);
    pl->addWidget(pnlParts);
    pl->addStretch(1);
    pnlParts->setVisible(logic_.PartsShown());

    pages->addTab(naglowek, s("Nagłówek"));
    pages->addTab(formatka, s("Formatka"));
    pages->addTab(parametry, s("Parametry"));
    // The page holds the budget parts alone: without them (a commune, a county) it is not offered.
    pages->setTabVisible(pages->indexOf(parametry), logic_.PartsShown());
    pages->setCurrentWidget(formatka);
    body->addWidget(pages, 1);
    root->addLayout(body, 1);

    auto* footer = new QHBoxLayout;
    imgLogo = new QLabel(this);
    imgLogo->setFixedSize(48, 48);
    imgLogo->setFrameShape(QFrame::Box);
    // QLabel has no signal for a double click, so eventFilter catches it.
    imgLogo->installEventFilter(this);
    footer->addWidget(imgLogo);
    footer->addStretch(1);
    btnDrukuj = new QPushButton(s("Drukuj"), this);
    btnZamknij = new QPushButton(s("&Zamknij"), this);
    footer->addWidget(btnDrukuj);
    footer->addWidget(btnZamknij);
    root->addLayout(footer);

    ui::connectGuarded(rgWydruk, &QButtonGroup::idClicked, this, [this](int id) { WydrukChanged(id); });
    // The template's file name is for whoever designs the prints (the service mode); a user chooses
    // by its description.
    const bool designer = PWykEnv().serviceMode && PWykEnv().serviceMode();
    edFmt->setVisible(designer);
    ui::connectGuarded(lstEntries, &QListWidget::currentRowChanged, this, [this, opis2, designer](int row) {
        EntryChanged(row);
        // EntryChanged has to run first: this caption is put together from the two boxes it fills.
        opis2->setText(designer ? edOpis->text() + s("  (") + edFmt->text() + s(")") : edOpis->text());
    });
    ui::connectGuarded(btnDrukuj, &QPushButton::clicked, this, [this] { PrintClick(); });
    ui::connectGuarded(btnZamknij, &QPushButton::clicked, this, [this] { accept(); });
    // Called after the connections, since the choice of row 0 reaches EntryChanged through
    // currentRowChanged.
    WydrukChanged(0);
    resize(760, 480);
}

TfrmPWykDruk::~TfrmPWykDruk() = default;

void TfrmPWykDruk::WydrukChanged(int item)
{
    // The item is set before the list is cleared, because clearing can itself send a row change,
    // and the handler already reads the logic.
    logic_.item = item;
    lstEntries->clear();
    for (const auto& r : logic_.Entries()) lstEntries->addItem(r.opis);
    // Filling the details is left to the signal when there are rows. An empty list may send none,
    // so the boxes are then emptied by a direct call.
    if (lstEntries->count() > 0) lstEntries->setCurrentRow(0);
    else EntryChanged(-1);
}

void TfrmPWykDruk::EntryChanged(int row)
{
    // No row still leaves a valid index of 0 in the logic; the boxes are emptied through the null
    // entry below.
    logic_.entry = row < 0 ? 0 : row;
    const auto* r = row < 0 ? nullptr : logic_.Current();
    edOpis->setText(r ? r->opis : QString());
    edFmt->setText(r ? r->fmt : QString());
    cbGrosze->setVisible(logic_.GroszeShown());
}

void TfrmPWykDruk::ReadControls()
{
    logic_.grosze = cbGrosze->isChecked();
    logic_.ukryjZerowe = cbUkryj->isChecked();
    for (int i = 0; i < 3; ++i) logic_.header[i] = edNag[i]->text();
    // The values are matched to the members of the page options by position, so this order must
    // follow their declaration.
    logic_.pages = {cbKreska->isChecked(), cbPostac->currentIndex(), cbTekst->currentIndex(), cbWyrownanie->currentIndex()};
    logic_.footerText = edStopka->text();
    logic_.footerIsText = cbTekstStopki->isChecked();
    logic_.gminna = cbGminna->isChecked();
    logic_.powiatowa = cbPowiatowa->isChecked();
}

void TfrmPWykDruk::PrintClick()
{
    // This comes before Scope(), which works out the budget part from the two boxes copied here.
    ReadControls();
    ui::ShowWaitMessage(QString());
    try {
        data_.PrepareAll(logic_.Scope(dm_));
    } catch (...) {
        // The wait window is taken down before the error travels on to the guarded handler, so
        // that it does not stay up over the message.
        ui::HideWaitMessage();
        throw;
    }
    ui::HideWaitMessage();
    const auto* entry = logic_.Current();
    // An entry without a template name ends here, with the data already prepared but no report
    // made and the count of double clicks untouched.
    if (!entry || entry->fmt.trimmed().isEmpty()) return;
    const QString frmPath = PWykEnv().frmPath ? PWykEnv().frmPath() : QString();
    const QString path = PWykTemplatePath(frmPath, entry->fmt);
    // A new report for each print keeps data sets and handlers bound for the previous template out
    // of this one.
    report_ = std::make_unique<report::Report>();
    if (!path.isEmpty()) report_->LoadFromFile(path);
    BindPWykReport(*report_, data_, logic_.Variables());
    // Asked before showReports is looked at, so the count is used up even when nothing is shown.
    if (logic_.TakeDesigner()) {
        if (showReports) report_->DesignReport(this);
        return;
    }
    if (showReports) report_->ShowReport(this);
}

void TfrmPWykDruk::ImageDoubleClick()
{
    const bool service = PWykEnv().serviceMode && PWykEnv().serviceMode();
    if (logic_.ImageDoubleClick(service)) {
        PrintClick();
        // PrintClick may return before TakeDesigner, when the entry names no template. The 4 would
        // then remain and send the next plain "Drukuj" to the designer.
        logic_.imageClicks = 1;
    }
}

bool TfrmPWykDruk::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == imgLogo && event->type() == QEvent::MouseButtonDblClick)
        return ui::GuardedEvent(this, [&] {
            ImageDoubleClick();
            return true;
        });
    return QDialog::eventFilter(watched, event);
}

void ShowPWykDruk(int windowKind, QWidget* parent)
{
    TdtmPrzewidWykon* dm = dtmPrzewidWykon();
    // The print data is not acquired without the module, and a failed acquire returns before the
    // releasing object exists, so each release has its acquire.
    if (!dm || !AcquireDtmPWykDruk()) return;
    struct Release {
        ~Release() { ReleaseDtmPWykDruk(); }
    } release;
    // Declared after the releasing object and so destroyed before it: the window holds references
    // to the print data to its end.
    TfrmPWykDruk form(windowKind, *dm, *dtmPWykDruk(), parent);
    form.exec();
}

}  // namespace tarvo::execution
