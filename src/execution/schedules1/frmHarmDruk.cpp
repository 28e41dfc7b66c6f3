/*
 * Runs the print dialog of a schedule, from picking the data source to showing or designing the
 * report. ShowHarmDruk takes a snapshot of the open schedule window as a THarmPrintSource, builds
 * the print module on it and opens TfrmHarmDruk modally. The dialog and the module share
 * dm.Options: OptionsChanged copies the controls into it, and the template list, the data
 * preparation and the report variables are then derived from it. Options must therefore be current
 * before LoadTemplateList or PreparePrint runs, which the order of the signal connections and the
 * first step of BtPrintClick ensure.
 */
#include "execution/schedules1/frmHarmDruk.h"

#include "core/admin/ParamsPB.h"
#include "core/mainwindow/dmMain.h"
#include "dictionaries/WindowSupport.h"
#include "dictionaries/dtmSlwB.h"
#include "execution/DataSetScope.h"
#include "execution/schedules1/dtmHarmJ.h"
#include "execution/schedules1/dtmHarmO.h"
#include "execution/schedules1/frmHarmJ.h"
#include "execution/schedules1/frmHarmO.h"
#include "platform/data/TableModel.h"
#include "platform/report/Report.h"
#include "platform/report/ReportError.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/Guarded.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace tarvo::execution {

namespace {

// Meant for plain ASCII names such as fields and object names. Polish captions go through
// QStringLiteral, because fromLatin1 would turn each byte of a UTF-8 letter into a separate
// character.
QString s(const char* latin) { return QString::fromLatin1(latin); }

// The position becomes the button id, so 1 is "wybrane"; OptionsChanged and the page switching
// both test for that 1.
const QStringList kAllSelected{QStringLiteral("wszystkie"), QStringLiteral("wybrane")};

}  // namespace

// Takes the template name without its extension and returns false once the user has seen the
// error. On success the report holds a pointer to dm.memPrint, so dm must outlive the report.
bool LoadHarmReport(report::Report& report, const QString& frmPath, const QString& file, TdtmHarmDruk& dm)
{
    const QString name = file + s(".fr3");
    const QString path = report::findFileNoCase(frmPath, name);
    // The path test comes before LoadFromFile, so loading is tried only with a file that was
    // found. The message uses the requested name, since the found path may be empty.
    if (file.trimmed().isEmpty() || path.isEmpty() || !report.LoadFromFile(path)) {
        ui::dialogs().error(QStringLiteral("Brak pliku szablonu \"%1\".").arg(QDir(frmPath).filePath(name)));
        return false;
    }
    report.SetDataSet(s("FrfDBPoz"), &dm.memPrint);
    // The lambda owns a copy of the variables, so a report already loaded keeps these values even
    // if Options changes afterwards.
    const QVariantMap vars = HarmPrintVariables(dm.Options);
    report.OnGetValue = [vars](const QString& n, QVariant& v) { return unit_budget::AnswerVariable(vars, n, v); };
    return true;
}

// The dialog keeps a reference to dm, and its grids point at tables inside it, so dm must outlive
// the dialog. Options supplies the initial state of the controls, apart from the four
// "wszystkie/wybrane" groups.
TfrmHarmDruk::TfrmHarmDruk(TdtmHarmDruk& dm, QString frmPath, QWidget* parent)
    : ui::GuardedDialog(parent), dm_(dm), frmPath_(std::move(frmPath))
{
    setObjectName(s("frmHarmDruk"));
    setWindowTitle(QStringLiteral("Drukuj harmonogram"));
    resize(700, 540);
    const THarmDrukOptions& o = dm_.Options;
    auto* layout = new QVBoxLayout(this);
    auto* body = new QHBoxLayout;
    layout->addLayout(body, 1);

    auto* left = new QVBoxLayout;
    left->addWidget(choice(QStringLiteral("Wydruk harmonogramu dla:"),
                           {QStringLiteral("dochody"), QStringLiteral("wydatki"), QStringLiteral("przychody"), QStringLiteral("rozchody")},
                           rgFlow, o.flow));
    cbZadania = new QCheckBox(QStringLiteral("Drukuj zadania"), this);
    cbZadania->setObjectName(s("cbZadania"));
    cbZadania->setChecked(o.drukujZadania);
    left->addWidget(cbZadania);
    left->addWidget(gbPokaz = choice(QStringLiteral("Pokaż pozycje planu:"),
                                     {QStringLiteral("wszystkie"), QStringLiteral("tylko ostatnie zmiany")}, rgPokaz, o.pokazPozycje));
    left->addWidget(gbOrgan = choice(QStringLiteral("Budżet organu:"),
                                     {QStringLiteral("ogólny"), QStringLiteral("z podziałem na jednostki")}, rgOrgan, o.budzetOrganu));
    // These four groups start at "wszystkie" whatever Options holds; the OptionsChanged call at
    // the end of the constructor writes that state back.
    left->addWidget(gbGrupyPar = choice(QStringLiteral("Grupy paragrafów:"), kAllSelected, rgGrupyPar, 0));
    left->addWidget(gbZadania = choice(QStringLiteral("Zadania:"), kAllSelected, rgZadania, 0));
    left->addWidget(gbJednostki = choice(QStringLiteral("Jednostki:"), kAllSelected, rgJednostki, 0));
    left->addWidget(gbGrupyZad = choice(QStringLiteral("Grupy zadań:"), kAllSelected, rgGrupyZad, 0));
    left->addStretch(1);
    body->addLayout(left);

    Pages = new QTabWidget(this);
    Pages->setObjectName(s("Pages"));
    auto list = [this](data::MemTable& t, const QStringList& cols, const QString& title) {
        auto* g = new ui::DataGrid(&t, Pages);
        g->declareColumns({{cols[0], QStringLiteral("Kod"), 10}, {cols[1], QStringLiteral("Nazwa"), 40}});
        // Rows whose EDIT is true are painted green. The range check guards against a view asking
        // for a row the table no longer has.
        g->tableModel()->cellRole = [&t](int row, int, int role) -> QVariant {
            if (role != Qt::BackgroundRole || row < 0 || row >= t.RecordCount()) return {};
            return t.ValueAt(row, t.FieldByName("EDIT").Index()).toBool() ? QVariant(QColor(Qt::green)) : QVariant();
        };
        g->horizontalHeader()->setStretchLastSection(true);
        // ToggleEdit receives just the table, not the clicked index, so it depends on the table's
        // own state to know which record is meant.
        ui::connectGuarded(g, &QAbstractItemView::doubleClicked, this, [this, &t] {
            ui::RunGuarded(this, [&t] { TdtmHarmDruk::ToggleEdit(t); });
        });
        Pages->addTab(g, title);
        return g;
    };
    // The pg constants address the tabs by position, so a page added or moved here must be matched
    // there.
    gridParGrp = list(dm_.memParGrp, {s("KOD_GRPAR"), s("NAZWA")}, QStringLiteral("Grupy paragrafów"));
    gridZad = list(dm_.memZad, {s("KOD"), s("NAZWA")}, QStringLiteral("Zadania"));
    gridZadGrp = list(dm_.memZadGrp, {s("KOD"), s("NAZWA")}, QStringLiteral("Grupy zadań"));
    gridJedn = list(dm_.memJedn, {s("KOD_JB"), s("NAZWA")}, QStringLiteral("Jednostki"));
    // Also creates cbSeparator, rgFormat, rgText and rgAlign, which the connections below need to
    // exist.
    Pages->addTab(buildFormatka(), QStringLiteral("Formatka"));
    body->addWidget(Pages, 1);

    auto* bottom = new QHBoxLayout;
    BtDesign = new QToolButton(this);
    BtDesign->setObjectName(s("BtDesign"));
    BtDesign->setText(QStringLiteral("▣"));
    BtDesign->setAutoRaise(true);
    BtPrint = new QPushButton(QStringLiteral("Drukuj"), this);
    BtPrint->setObjectName(s("BtPrint"));
    BtClose = new QPushButton(QStringLiteral("&Zamknij"), this);
    BtClose->setObjectName(s("BtClose"));
    bottom->addWidget(BtDesign);
    bottom->addStretch(1);
    bottom->addWidget(BtPrint);
    bottom->addWidget(BtClose);
    layout->addLayout(bottom);

    // idClicked answers user clicks and not setChecked, so changing a radio button from code does
    // not come back here. The toggled signal of the check boxes fires in both cases.
    for (QButtonGroup* g : {rgFlow, rgPokaz, rgOrgan, rgGrupyPar, rgZadania, rgJednostki, rgGrupyZad, rgFormat, rgText, rgAlign})
        ui::connectGuarded(g, &QButtonGroup::idClicked, this, [this](int) { OptionsChanged(); });
    ui::connectGuarded(cbZadania, &QCheckBox::toggled, this, [this](bool) { OptionsChanged(); });
    ui::connectGuarded(cbSeparator, &QCheckBox::toggled, this, [this](bool) { OptionsChanged(); });
    // Choosing "wybrane" brings its list forward.
    const std::pair<QButtonGroup*, int> pages[] = {{rgGrupyPar, pgParGrp}, {rgZadania, pgZad}, {rgGrupyZad, pgZadGrp}, {rgJednostki, pgJedn}};
    // OptionsChanged was connected to the same signal earlier and so runs first, which means the
    // tab is already visible when it is selected. The init-capture of page is needed because a
    // structured binding cannot portably be captured by name.
    for (const auto& [g, page] : pages)
        ui::connectGuarded(g, &QButtonGroup::idClicked, this, [this, page = page](int id) {
            if (id == 1) Pages->setCurrentIndex(page);
        });
    // The ini section depends on budzetOrganu. The earlier connection to OptionsChanged has stored
    // the new value by the time the list is read.
    ui::connectGuarded(rgOrgan, &QButtonGroup::idClicked, this, [this](int) { LoadTemplateList(); });
    ui::connectGuarded(BtDesign, &QToolButton::clicked, this, &TfrmHarmDruk::BtDesignClick);
    ui::connectGuarded(BtPrint, &QPushButton::clicked, this, &TfrmHarmDruk::BtPrintClick);
    ui::connectGuarded(BtClose, &QPushButton::clicked, this, [this] { reject(); });
    // The first pass hides what does not apply to this source and settles Options, which
    // LoadTemplateList then reads. The template page is selected last, as the list pages may be
    // hidden by then.
    OptionsChanged();
    LoadTemplateList();
    Pages->setCurrentIndex(pgFormatka);
}

TfrmHarmDruk::~TfrmHarmDruk() = default;

// Creates the group and hands it back through the reference, with button ids equal to the
// positions in items. A checked value outside the list selects nothing, and checkedId() then gives
// -1.
QGroupBox* TfrmHarmDruk::choice(const QString& title, const QStringList& items, QButtonGroup*& group, int checked)
{
    auto* box = new QGroupBox(title, this);
    auto* l = new QGridLayout(box);
    l->setContentsMargins(4, 2, 4, 2);
    group = new QButtonGroup(box);
    // Two choices a line keep the options column within the window.
    const int perLine = items.size() > 3 ? 2 : items.size() == 3 ? 1 : 2;
    // With four items there are two per line, so item 3 lands in row 1, column 1; three items
    // stand one below another, and two share a line.
    for (int i = 0; i < items.size(); ++i) {
        auto* b = new QRadioButton(items[i], box);
        group->addButton(b, i);
        l->addWidget(b, i / perLine, i % perLine);
    }
    if (QAbstractButton* b = group->button(checked)) b->setChecked(true);
    return box;
}

// The template table starts empty here; LoadTemplateList fills it once the options are settled.
QWidget* TfrmHarmDruk::buildFormatka()
{
    auto* page = new QWidget(Pages);
    auto* l = new QVBoxLayout(page);
    memFrm.Name = s("memFrm");
    memFrm.AddField(data::FieldDef::data(s("ID"), data::FieldType::Integer));
    memFrm.AddField(data::FieldDef::data(s("FILE"), data::FieldType::String, 50));
    memFrm.AddField(data::FieldDef::data(s("NAME"), data::FieldType::String, 120));
    LabelFields(memFrm, {{"ID", "Lp."}, {"FILE", "Plik"}, {"NAME", "Opis"}});
    memFrm.Open();
    gridFrm = new ui::DataGrid(&memFrm, page);
    gridFrm->setObjectName(s("gridFrm"));
    gridFrm->horizontalHeader()->setStretchLastSection(true);
    l->addWidget(gridFrm, 1);
    auto* numbering = new QGroupBox(QStringLiteral("Numeracja stron (stopka strony):"), page);
    auto* nl = new QHBoxLayout(numbering);
    cbSeparator = new QCheckBox(QStringLiteral("Kreska oddzielająca"), numbering);
    cbSeparator->setChecked(dm_.Options.pages.separator);
    nl->addWidget(cbSeparator);
    // The schedule print names the page count in full; the indexes are those of the other prints.
    static const QStringList formats{QStringLiteral("brak numeracji"), QStringLiteral("<nr strony>"),
                                     QStringLiteral("<nr strony> / <ilość stron>")};
    nl->addWidget(choice(QStringLiteral("Postać:"), formats, rgFormat, dm_.Options.pages.format));
    nl->addWidget(choice(QStringLiteral("Tekst:"), unit_budget::PageNumberTexts(), rgText, dm_.Options.pages.text));
    nl->addWidget(choice(QStringLiteral("Wyrównanie:"), unit_budget::PageNumberAligns(), rgAlign, dm_.Options.pages.align));
    l->addWidget(numbering);
    return page;
}

// Moves the controls' state into Options, then lets HarmDrukView decide from the source and those
// options which controls and pages apply. The copying must come first, or the view would be judged
// on the previous choices.
void TfrmHarmDruk::OptionsChanged()
{
    // Stops a nested call, should a signal arrive while the controls are being changed, from
    // running the body again on a half-updated state.
    if (applying_) return;
    applying_ = true;
    THarmDrukOptions& o = dm_.Options;
    const int flow = rgFlow->checkedId();
    o.drukujZadania = cbZadania->isChecked();
    o.pokazPozycje = rgPokaz->checkedId();
    o.budzetOrganu = rgOrgan->checkedId();
    o.grupyParWybrane = rgGrupyPar->checkedId() == 1;
    o.zadaniaWybrane = rgZadania->checkedId() == 1;
    o.jednostkiWybrane = rgJednostki->checkedId() == 1;
    o.grupyZadWybrane = rgGrupyZad->checkedId() == 1;
    o.pages.separator = cbSeparator->isChecked();
    o.pages.format = rgFormat->checkedId();
    o.pages.text = rgText->checkedId();
    o.pages.align = rgAlign->checkedId();
    const THarmDrukView v = HarmDrukView(dm_.Source(), o);
    cbZadania->setVisible(v.drukujZadania);
    gbPokaz->setVisible(v.pokazPozycje);
    // A hidden choice is forced to "tylko ostatnie zmiany". The button is set along with the
    // option, because the next call reads the button back and would otherwise restore the old
    // value.
    if (!v.pokazPozycje) {
        o.pokazPozycje = 1;
        rgPokaz->button(1)->setChecked(true);
    }
    gbOrgan->setVisible(v.budzetOrganu);
    gbGrupyPar->setVisible(v.grupyPar);
    gbZadania->setVisible(v.zadania);
    gbJednostki->setVisible(v.jednostki);
    gbGrupyZad->setVisible(v.grupyZad);
    // A list page needs both conditions: its group applies to this print and "wybrane" is chosen.
    // The option flag itself stays set while the group is hidden.
    Pages->setTabVisible(pgParGrp, v.grupyPar && o.grupyParWybrane);
    Pages->setTabVisible(pgZad, v.zadania && o.zadaniaWybrane);
    Pages->setTabVisible(pgZadGrp, v.grupyZad && o.grupyZadWybrane);
    Pages->setTabVisible(pgJedn, v.jednostki && o.jednostkiWybrane);
    // The flow is not copied with the other options above, since this comparison needs the old
    // value; an unchanged flow skips SetFlow. It runs last, with the other options already stored.
    if (flow != o.flow) dm_.SetFlow(flow);
    applying_ = false;
}

// Refills the template grid from the ini section for the source kind and the organ budget choice,
// replacing the earlier rows.
void TfrmHarmDruk::LoadTemplateList()
{
    const QString section = HarmTemplateSection(dm_.Source().kind, dm_.Options.budzetOrganu);
    // The name is looked up regardless of case; if nothing is found, the literal path is passed on
    // instead of an empty one.
    const QString ini = report::findFileNoCase(frmPath_, s("frmH.ini"));
    memFrm.EmptyTable();
    for (const THarmTemplate& t : ReadHarmTemplateList(ini.isEmpty() ? QDir(frmPath_).filePath(s("frmH.ini")) : ini, section)) {
        memFrm.Append();
        memFrm.FieldByName("ID").SetValue(t.id);
        memFrm.FieldByName("FILE").SetValue(t.file);
        memFrm.FieldByName("NAME").SetValue(t.name);
        memFrm.Post();
    }
    // Appending leaves the cursor on the last row, while BtPrintClick prints the current one, so
    // this makes the first template the default.
    memFrm.First();
}

// Counts clicks until DesignArmed() holds; the pencil then shows that the next print opens the
// designer.
void TfrmHarmDruk::BtDesignClick()
{
    ++clicks_;
    BtDesign->setText(DesignArmed() ? QStringLiteral("✎") : QStringLiteral("▣"));
}

void TfrmHarmDruk::BtPrintClick()
{
    // Brings Options in line with the controls once more before the data is prepared from it.
    OptionsChanged();
    // Calls ClosePrint on every way out, including a failed PreparePrint. Being declared before
    // report, it is destroyed after it, so the print data stays open as long as the report exists.
    struct Close {
        TdtmHarmDruk& dm;
        ~Close() { dm.ClosePrint(); }
    } close{dm_};
    {
        // The inner block ends the hourglass before an error message or the report window can
        // appear.
        dictionaries::THourglass wait;
        if (!dm_.PreparePrint()) return;
    }
    // An empty template list gives an empty name, which LoadHarmReport rejects with its message.
    const QString file = memFrm.IsEmpty() ? QString() : memFrm.FieldByName("FILE").AsString().trimmed();
    report::Report report;
    if (!LoadHarmReport(report, frmPath_, file, dm_)) return;
    if (DesignArmed()) {
        // Disarmed before the designer opens, so design mode lasts for one print.
        clicks_ = 0;
        BtDesign->setText(QStringLiteral("▣"));
        report.DesignReport(this);
    } else {
        report.ShowReport(this);
    }
}

// ---- opener ------------------------------------------------------------------------------------

namespace {

// The date of the current resolution (DATA_U), at which the print reads the tasks.
QDate ResolutionDate(core::TdtmMain& main)
{
    // A null date is returned when the query is closed or empty.
    data::DataSet& u = main.qryUchwaly;
    return u.Active() && !u.IsEmpty() ? u.FieldByName("DATA_U").Value().toDate() : QDate();
}

}  // namespace

// The organ window takes precedence when both windows are open; with neither, a default source is
// returned. The result holds pointers into the window and its module, so that window must stay
// alive as long as the source is used.
THarmPrintSource CurrentHarmPrintSource()
{
    THarmPrintSource src;
    if (TfrmHarmO* o = frmHarmO()) {
        TdtmHarmO& dm = o->Module();
        src.kind = THarmPrintSource::Kind::Organ;
        src.lines = &dm.memHarmJPoz;
        src.organLines = &dm.memHarmOPoz;
        // The query is opened when the print asks for the earlier lines, not when the source is
        // built.
        src.prevLines = [&dm]() -> data::DataSet* {
            dm.OpenPrevLines();
            return &dm.qryPrevJPoz;
        };
        src.flow = dm.Flow();
        src.split = o->cbSplit->isChecked();
        src.typSpr = dm.TypSpr();
        src.keyFields = dm.KeyFields();
        src.keyFieldsRozdz = dm.KeyFieldsRozdz();
        src.taskDate = ResolutionDate(dm.SlwB().Main());
        return src;
    }
    if (TfrmHarmJ* j = frmHarmJ()) {
        TdtmHarmJ& dm = j->Module();
        core::TdtmMain& main = dm.Main();
        data::DataSet& u = main.qryUchwaly;
        src.kind = THarmPrintSource::Kind::Unit;
        src.lines = &j->memHarmJPoz;
        // Without an open unit plan this stays an invalid QVariant, and unitId becomes an empty
        // string.
        const QVariant unit = dm.qryBudzetJ.Active() && !dm.qryBudzetJ.IsEmpty() ? dm.qryBudzetJ.FieldByName("ID_JB").Value() : QVariant();
        src.unitId = unit.toString();
        QVariant dataUod = u.FieldByName("DATA_UOD").Value();
        // DATA_UOD limits the earlier schedules; a resolution without one is limited by its DATA_U
        // instead.
        if (dataUod.isNull()) dataUod = u.FieldByName("DATA_U").Value();
        // The unit and date are captured by value and stay those of the moment the source was
        // built, while the year is read on each call.
        src.prevLines = [&dm, &main, unit, dataUod]() -> data::DataSet* {
            // Closed first so that a repeated call runs again with fresh parameters.
            // PrevLinesSql(true) contains :ID_JB, hence the third parameter.
            dm.qryPrevJPoz.Close();
            dm.qryPrevJPoz.SetSql(PrevLinesSql(true));
            dm.qryPrevJPoz.SetParam(s("ROKB"), main.CurrentYear());
            dm.qryPrevJPoz.SetParam(s("DATA_UOD"), dataUod);
            dm.qryPrevJPoz.SetParam(s("ID_JB"), unit);
            dm.qryPrevJPoz.Open();
            return &dm.qryPrevJPoz;
        };
        src.flow = dm.Flow();
        src.typSpr = u.FieldByName("TYPSPR").AsString().trimmed();
        src.keyFields = dm.KeyFields();
        core::TMainConf conf(main);
        // Skipping empty parts keeps a stray semicolon from yielding a nameless field:
        // "DZIAL;ROZDZIAL;" gives two names.
        src.keyFieldsRozdz = core::HKlBKeyFieldsRozdz(conf).split(QLatin1Char(';'), Qt::SkipEmptyParts);
        src.taskDate = ResolutionDate(main);
    }
    return src;
}

// Returns silently if the holder cannot provide the dictionary module. The declaration order
// matters: the form is destroyed before dm, and dm before the holder whose module it uses.
void ShowHarmDruk(QWidget* parent)
{
    dictionaries::TDtmSlwBHolder hold;
    if (!hold) return;
    dictionaries::TdtmSlwB& slw = *dictionaries::dtmSlwB();
    dictionaries::THourglass wait;
    TdtmHarmDruk dm(slw, CurrentHarmPrintSource());
    dm.Create();
    TfrmHarmDruk form(dm, slw.Main().FrmPath(), parent);
    // The normal cursor must be back before exec(), which blocks until the dialog closes while
    // wait is still in scope.
    wait.restore();
    form.exec();
}

}  // namespace tarvo::execution
