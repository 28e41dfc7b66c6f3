/*
 * Runs the task dialog: filters and the task list on one page, the editors with texts, groups and
 * subtasks on the other. The filters write into choices_, from which OpenTaskList builds the
 * statement of qryPB_ZADANIA_GL; a TaskLink on that dataset answers row moves and edits with
 * RefreshTaskDetails and applyControls, which sets the widgets from the row and from Controls().
 * busy_ silences these reactions while the form itself reopens data. showZadania creates the form,
 * opens the module's queries, calls Prepare and only then runs the dialog. The datasets belong to
 * the shared TdtmSlwB, so the destructor has to unhook the form from them.
 */
#include "dictionaries/tasks/frmZadania.h"

#include "core/admin/ParamsPB.h"
#include "core/mainwindow/dmMain.h"
#include "dictionaries/dtmSlwB.h"
#include "dictionaries/units/frmWybJed.h"
#include "platform/data/TableModel.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DataWidgets.h"
#include "platform/ui/EscapeForgets.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/Guarded.h"
#include "platform/ui/NavigatorBar.h"
#include "platform/ui/RichTextEdit.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QTabWidget>
#include <QVBoxLayout>

namespace tarvo::dictionaries {

namespace {

QString s(const char* t) { return QString::fromUtf8(t); }

// Pairs a field of qryPB_ZADANIA with its tab title. The order matters: applyControls treats the
// first two entries as the texts that need materialTexts.
const char* const kTexts[][2] = {{"STAN_FP", "Stan formalno-prawny"}, {"STAN_DT", "Dok. techniczna"}, {"ZAAWANS", "Zaawansowanie"},
                                 {"ZAKRES_RB", "Zakres rzeczowy na rok bieżący"}, {"ZAKRES_N", "Zakres rzeczowy na lata następne"}};

// Stands at index 0 of the flow, kind and part filters; the kind and part handlers turn that index
// into an empty letter.
const QString kAll = QStringLiteral("-- wszystkie --");

data::Field& f(data::DataSet& ds, const char* name) { return ds.FieldByName(QLatin1String(name)); }

// Call it after the statement text is in q and before Open, since the values belong to that text.
void bindParams(data::QueryDataSet& q, const TSqlText& t)
{
    for (auto it = t.params.begin(); it != t.params.end(); ++it) q.SetParam(it.key(), it.value());
}

// A row in editing counts even when the dataset reports itself empty, so the first task being
// inserted into an empty list already drives the editors.
bool hasRow(const data::DataSet& ds) { return ds.Active() && (!ds.IsEmpty() || ds.IsEditing()); }

// A filter's choice list: "Wszystkie"/"Wybrana" (or "Wybrany") with the list beside it.
QComboBox* choiceBox(const QString& chosen)
{
    // Index 1 is the "chosen" entry; the filter handlers, facts() and applyControls all test for
    // that number.
    auto* c = new QComboBox;
    c->addItems({QStringLiteral("Wszystkie"), chosen});
    return c;
}

// Fills a plain list from a dataset: `text` shown, `key` as the item's data.
void fillList(QComboBox* box, data::DataSet& ds, const char* key, const char* text)
{
    // Refilling changes the current index, and without the block that would run the filter's
    // handler and reopen the task list.
    const QSignalBlocker block(box);
    const QVariant was = box->currentData();
    box->clear();
    if (!ds.Active()) return;
    const int k = f(ds, key).Index(), t = f(ds, text).Index();
    for (int r = 0; r < ds.RecordCount(); ++r) box->addItem(ds.ValueAt(r, t).toString(), ds.ValueAt(r, k));
    const int at = box->findData(was);
    // Keeps the earlier choice when its key is still in the list, otherwise takes the first item.
    // On an empty list nothing becomes current.
    box->setCurrentIndex(at >= 0 ? at : 0);
}

// The layout makes the given widgets children of the new one, so they are deleted with it; the
// stretch at the end keeps them to the left.
QWidget* row(std::initializer_list<QWidget*> widgets)
{
    auto* w = new QWidget;
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    for (QWidget* x : widgets) l->addWidget(x);
    l->addStretch();
    return w;
}

}  // namespace

// Follows the task list: another row or a reload refreshes the details, a changed field the controls.
class TfrmZadania::TaskLink : public data::DataLink {
public:
    // Holds a plain reference, so the link must be taken off the dataset before the form is gone;
    // the form's destructor does that.
    explicit TaskLink(TfrmZadania& form) : form_(form) {}
    void dataSetChanged() override { form_.taskMoved(); }
    void scrolled() override { form_.taskMoved(); }
    void recordChanged(int) override { form_.applyControls(); }
    void stateChanged() override { form_.applyControls(); }

private:
    TfrmZadania& form_;
};

TZadaniaOptions ZadaniaOptionsFromSettings(core::TdtmMain* main)
{
    // The callback sets just versioning and pobUmZZaa; the other options, such as today, keep
    // their defaults.
    TZadaniaOptions o;
    const auto take = [&o](const core::TParamsPB& p) {
        o.versioning = p.WnZad;
        o.pobUmZZaa = p.PobUmZZaa;
    };
    core::ReadSettings(main, take);
    return o;
}

TfrmZadania::TfrmZadania(TdtmSlwB& dm, const TZadaniaOptions& options, QWidget* parent)
    : ui::GuardedDialog(parent), dm_(dm), options_(options)
{
    setObjectName(QStringLiteral("frmZadania"));
    setWindowTitle(QStringLiteral("Zadania"));
    if (core::TRights* r = dm_.Rights()) {
        // A failed read of the rights is shown and the form still opens, with the flags not yet
        // read at their initial values.
        try {
            sZad_ = r->GetRightLevel(QStringLiteral("S_Zad")) == core::rlReadWrite;
            sZadO_ = r->GetRightLevel(QStringLiteral("S_ZadO")) == core::rlYes;
        } catch (const db::DbError& e) {
            ui::dialogs().error(e.text());
        }
    }
    const int year = dm_.Main().CurrentYear().toInt();
    // The first membership period starts on 1 January of the current year. If the year is not set,
    // toInt gives 0 and the year of options_.today is used.
    memberFrom_ = QDate(year > 0 ? year : options_.today.year(), 1, 1);
    memberTo_ = kOpenEnd;
    groupsStatement_ = std::make_unique<TReplacedStatement>(dm_.qryPB_SL_GRZ, dm_.qryPB_SL_GRZ.Sql());
    typesStatement_ = std::make_unique<TReplacedStatement>(dm_.qryPB_S_TYPY_WPF, dm_.qryPB_S_TYPY_WPF.Sql());
    build();
    // The module gets a pointer to a member of this form, so it must be set back to null in the
    // destructor. The two callbacks set below capture the form as well.
    dm_.ZadaniaWindow = &choices_;
    // Escape forgets a yearly text being typed; the task itself ends by "Zapisz" or "Anuluj".
    ui::ForgetTypedOnEscape(this, {}, [this] {
        // Returns true only if a yearly text was being edited and has just been dropped; an edit
        // of the task itself is left untouched.
        data::DataSet& texts = dm_.qryPB_ZADANIA;
        if (!texts.Active() || !texts.IsEditing()) return false;
        texts.Cancel();
        return true;
    });
    choices_.focusCode = [this] { edKod->setFocus(); };
    choices_.refreshParents = [this] { OpenParentList(); };
    // The membership period follows the dates last typed into a membership.
    dm_.qryPB_GRZ.OnDataChange = [this](data::DataSet& d, data::Field* field) {
        // Changes outside editing say nothing about what the user typed. A cleared date is ignored
        // too, so assignGroup always has a usable period to pass on.
        if (!field || !d.IsEditing()) return;
        const QDate v = field->AsDate();
        if (!v.isValid()) return;
        if (field->FieldName().compare(QLatin1String("DATA_OD"), Qt::CaseInsensitive) == 0) memberFrom_ = v;
        if (field->FieldName().compare(QLatin1String("DATA_DO"), Qt::CaseInsensitive) == 0) memberTo_ = v;
    };
}

TfrmZadania::~TfrmZadania()
{
    dm_.ZadaniaWindow = nullptr;
    dm_.qryPB_GRZ.OnDataChange = nullptr;
    // The link goes before the Cancel below, so the notifications of that cancel do not reach a
    // form that is half destroyed.
    if (taskLink_) dm_.qryPB_ZADANIA_GL.RemoveLink(taskLink_.get());
    taskLink_.reset();
    // An edit still open at this point is dropped, not posted; saving is the task of save().
    if (dm_.qryPB_ZADANIA_GL.Active() && dm_.qryPB_ZADANIA_GL.IsEditing()) dm_.qryPB_ZADANIA_GL.Cancel();
    listStatement_.reset();
    groupsStatement_.reset();
    typesStatement_.reset();
    // The unit datasets are closed only if Prepare found qryJB closed; a caller that had it open
    // keeps it open.
    if (openedJB_) {
        dm_.qryJB.Close();
        dm_.tblJB.Close();
    }
}

void TfrmZadania::build()
{
    auto* top = new QVBoxLayout(this);
    PageControl = new QTabWidget(this);
    top->addWidget(PageControl);

    tsZadania = new QWidget;
    auto* zl = new QVBoxLayout(tsZadania);
    zl->addWidget(buildFilters());
    gridZad = new ui::DataGrid(&dm_.qryPB_ZADANIA_GL, tsZadania);
    gridZad->setObjectName(QStringLiteral("gridZad"));
    gridZad->declareColumns({{s("KOD_JB"), s("Jednostka"), 10},
                             {s("KOD_Z"), s("Symbol zadania"), 14},
                             {s("ID_ZHIST"), s("Historia"), 8},
                             {s("NAZWA"), s("Nazwa zadania"), 50}});
    // The column is ignored, so a row outside its validity is grey across its full width. Other
    // roles get an empty answer.
    gridZad->tableModel()->cellRole = [this](int r, int, int role) -> QVariant {
        if (role == Qt::BackgroundRole && greyRow(r)) return QColor(Qt::lightGray);
        return {};
    };
    zl->addWidget(gridZad);
    PageControl->addTab(tsZadania, QStringLiteral("Zadania"));

    tsOpis = new QWidget;
    auto* ol = new QVBoxLayout(tsOpis);
    ol->addWidget(buildTaskEditors());
    pcOpis = new QTabWidget;
    reOpis = new ui::DBRichEdit;
    reOpis->bind(&dm_.qryPB_ZADANIA_GL, QStringLiteral("OPIS"));
    reCel = new ui::DBRichEdit;
    reCel->bind(&dm_.qryPB_ZADANIA_GL, QStringLiteral("CEL"));
    pcOpis->addTab(reOpis, QStringLiteral("Opis"));
    pcOpis->addTab(reCel, QStringLiteral("Cel Zadania"));
    // Unlike OPIS and CEL these texts are bound to qryPB_ZADANIA, a second dataset. They are
    // edited and posted apart from the task row, which is why CanClose handles them separately.
    for (const auto& t : kTexts) {
        auto* e = new ui::DBRichEdit;
        e->bind(&dm_.qryPB_ZADANIA, QLatin1String(t[0]));
        reYearly << e;
        pcOpis->addTab(e, s(t[1]));
    }
    tsGrupy = buildGroupsPage();
    pcOpis->addTab(tsGrupy, s("Grupy zadań"));
    tsPodrzedne = buildSubtasksPage();
    pcOpis->addTab(tsPodrzedne, s("Podrzędne"));
    lblRok = new QLabel(s("Rok budżetowy"));
    cbRok = new QComboBox;
    cbRok->setObjectName(QStringLiteral("cbRok"));
    ol->addWidget(row({lblRok, cbRok}));
    ol->addWidget(pcOpis, 1);
    PageControl->addTab(tsOpis, QStringLiteral("Opis"));

    auto* bottom = new QHBoxLayout;
    navZad = new ui::NavigatorBar;
    navZad->setDataSet(&dm_.qryPB_ZADANIA_GL);
    navZad->setButtonsVisible({ui::NavButton::First, ui::NavButton::Prior, ui::NavButton::Next, ui::NavButton::Last, ui::NavButton::Refresh});
    // Two navigators share one dataset: the first moves and refreshes, this one edits.
    // applyControls can therefore hide the editing buttons on the list page and leave the moving
    // ones.
    navEdit = new ui::NavigatorBar;
    navEdit->setDataSet(&dm_.qryPB_ZADANIA_GL);
    navEdit->setButtonsVisible({ui::NavButton::Insert, ui::NavButton::Delete, ui::NavButton::Edit, ui::NavButton::Post, ui::NavButton::Cancel});
    btnNowaWersja = new QPushButton(QStringLiteral("Nowa wersja"));
    btnZapisz = new QPushButton(QStringLiteral("Zapisz"));
    btnAnuluj = new QPushButton(QStringLiteral("Anuluj"));
    btnClose = new QPushButton(QStringLiteral("Zamknij"));
    bottom->addWidget(navZad);
    bottom->addWidget(navEdit);
    bottom->addWidget(btnNowaWersja);
    bottom->addStretch();
    bottom->addWidget(btnZapisz);
    bottom->addWidget(btnAnuluj);
    bottom->addWidget(btnClose);
    top->addLayout(bottom);
    btnZapisz->hide();
    btnAnuluj->hide();
    // The labels come first because they also fill cbFlowFilter. Handlers are connected last, so
    // the initial ticks and items set above do not open any list.
    relabelFlows();
    connectControls();
}

QWidget* TfrmZadania::buildFilters()
{
    auto* box = new QWidget;
    auto* g = new QGridLayout(box);
    g->setContentsMargins(0, 0, 0, 0);
    rbRzeczowe = new QRadioButton(QStringLiteral("Rzeczowe (dochody/wydatki)"));
    rbFinansowe = new QRadioButton(QStringLiteral("Finansowe (przychody/rozchody)"));
    rbRzeczowe->setChecked(true);
    // Radio buttons exclude each other within one parent widget. Each pair needs its own box, or
    // choosing "Finansowe" would clear the choice between parent and subordinate tasks.
    auto* rf = new QGroupBox;
    auto* rfl = new QVBoxLayout(rf);
    rfl->addWidget(rbRzeczowe);
    rfl->addWidget(rbFinansowe);
    rbPodrzedne = new QRadioButton(s("Zadania Podrzędne "));
    rbNadrzedne = new QRadioButton(s("Zadania Nadrzędne"));
    rbPodrzedne->setChecked(true);
    auto* lv = new QGroupBox;
    auto* lvl = new QVBoxLayout(lv);
    lvl->addWidget(rbPodrzedne);
    lvl->addWidget(rbNadrzedne);

    cbFlowFilter = new QComboBox;
    cbKindFilter = new QComboBox;
    cbKindFilter->addItems({kAll, s("M - majątkowe"), s("B - bieżące")});
    cbPartFilter = new QComboBox;
    cbPartFilter->addItems({kAll, QStringLiteral("G - gmina"), QStringLiteral("P - powiat")});
    cbUnitFilter = choiceBox(QStringLiteral("Wybrana"));
    cbUnitList = new QComboBox;
    cbGroupFilter = choiceBox(QStringLiteral("Wybrany"));
    cbGroupList = new QComboBox;
    cbProgFilter = choiceBox(QStringLiteral("Wybrany"));
    cbProgList = new QComboBox;
    cbUeFilter = choiceBox(QStringLiteral("Wybrany"));
    cbUeList = new QComboBox;
    // A list appears only once its filter stands on the chosen entry.
    for (QComboBox* l : {cbUnitList, cbGroupList, cbProgList, cbUeList}) l->hide();

    rbNaDzienUchwaly = new QRadioButton(s("Na dzień uchwały"));
    rbNaWybranyDzien = new QRadioButton(s("Na wybrany dzień"));
    rbNaWybranyDzien->setChecked(true);
    rbAktualne = new QRadioButton(QStringLiteral("Aktualne"));
    rbWszystkie = new QRadioButton(QStringLiteral("Wszystkie "));
    rbAktualne->setChecked(true);
    edHistDate = new ui::DateEdit(options_.today);
    edHistDate->setCalendarPopup(true);
    auto* hist = new QGroupBox(s("Historia zadań"));
    auto* hl = new QGridLayout(hist);
    // The day pair and the current/all pair get separate parent widgets for the same reason: they
    // are two independent choices in one group box.
    auto* day = new QWidget;
    auto* dl = new QVBoxLayout(day);
    dl->setContentsMargins(0, 0, 0, 0);
    dl->addWidget(rbNaDzienUchwaly);
    dl->addWidget(rbNaWybranyDzien);
    auto* which = new QWidget;
    auto* wl = new QVBoxLayout(which);
    wl->setContentsMargins(0, 0, 0, 0);
    wl->addWidget(rbAktualne);
    wl->addWidget(rbWszystkie);
    hl->addWidget(day, 0, 0);
    hl->addWidget(edHistDate, 1, 0);
    hl->addWidget(which, 0, 1, 2, 1);
    histBox = hist;
    // Without versioning the box is hidden, but its date still exists and HistoryDate goes on
    // returning it.
    hist->setVisible(options_.versioning);

    // Remembers which label belongs to which box, so applyControls can hide a caption together
    // with its filter.
    const auto caption = [this](const QString& text, QWidget* box) {
        auto* l = new QLabel(text);
        filterCaptions_.emplace_back(l, box);
        return l;
    };
    g->addWidget(rf, 0, 0, 2, 1);
    g->addWidget(lv, 0, 1, 2, 1);
    g->addWidget(new QLabel(s("Przepływ")), 0, 2);
    g->addWidget(cbFlowFilter, 1, 2);
    g->addWidget(caption(QStringLiteral("Rodzaj"), cbKindFilter), 0, 3);
    g->addWidget(cbKindFilter, 1, 3);
    g->addWidget(caption(s("Typ jedn.:"), cbPartFilter), 0, 4);
    g->addWidget(cbPartFilter, 1, 4);
    g->addWidget(hist, 0, 5, 4, 1);
    g->addWidget(caption(QStringLiteral("Jednostka"), cbUnitFilter), 2, 0);
    g->addWidget(row({cbUnitFilter, cbUnitList}), 3, 0);
    g->addWidget(caption(s("Grupa zadań"), cbGroupFilter), 2, 1);
    g->addWidget(row({cbGroupFilter, cbGroupList}), 3, 1);
    g->addWidget(caption(QStringLiteral("Program"), cbProgFilter), 2, 2);
    g->addWidget(row({cbProgFilter, cbProgList}), 3, 2);
    g->addWidget(caption(QStringLiteral("UE"), cbUeFilter), 2, 3);
    g->addWidget(row({cbUeFilter, cbUeList}), 3, 3);
    return box;
}

QWidget* TfrmZadania::buildTaskEditors()
{
    auto* box = new QWidget;
    auto* g = new QGridLayout(box);
    g->setContentsMargins(0, 0, 0, 0);
    edKod = new ui::DBLineEdit;
    edKod->bind(&dm_.qryPB_ZADANIA_GL, QStringLiteral("KOD_Z"));
    edNazwa = new ui::DBLineEdit;
    edNazwa->bind(&dm_.qryPB_ZADANIA_GL, QStringLiteral("NAZWA"));
    lblUnit = new QLabel;
    lblInwestor = new QLabel;
    lblDysp = new QLabel;
    btnUnit = new QPushButton(QStringLiteral("..."));
    btnInwestor = new QPushButton(QStringLiteral("..."));
    btnDysp = new QPushButton(QStringLiteral("..."));
    lblKonto = new QLabel(QStringLiteral("Konto"));
    edKonto = new ui::DBLineEdit;
    edKonto->bind(&dm_.qryPB_ZADANIA_GL, QStringLiteral("KONTO"));
    // Shows KOD_Z but stores ID_ZADANIA in ZAD_PARENT. The choices come from qryZADANIA_PARENT,
    // which OpenParentList reopens when the flow, the date or the unit changes.
    cbParent = new ui::DBLookupCombo;
    cbParent->setList(&dm_.qryZADANIA_PARENT, QStringLiteral("ID_ZADANIA"), QStringLiteral("KOD_Z"));
    cbParent->bind(&dm_.qryPB_ZADANIA_GL, QStringLiteral("ZAD_PARENT"));
    cbGroup = new ui::DBLookupCombo;
    cbGroup->setList(&dm_.tblS_GrupyZ, QStringLiteral("ID_GRZ"), QStringLiteral("KOD"));
    cbGroup->bind(&dm_.qryPB_ZADANIA_GL, QStringLiteral("GRUPA_WZP"));

    // The flow buttons get no text here, since relabelFlows names them according to the financial
    // choice, and the first letter of that text is the code stored in the task.
    rbFlow1 = new QRadioButton;
    rbFlow2 = new QRadioButton;
    rbKindM = new QRadioButton(s("M - majątkowe"));
    rbKindB = new QRadioButton(s("B - bieżące"));
    rbPartG = new QRadioButton(QStringLiteral("G - gmina"));
    rbPartP = new QRadioButton(QStringLiteral("P - powiat"));
    // These radios are not bound to a field: applyControls sets them from the row, and the click
    // handlers in connectControls write the user's choice back.
    auto radioBox = [](const QString& title, QRadioButton* a, QRadioButton* b) {
        auto* gb = new QGroupBox(title);
        auto* l = new QHBoxLayout(gb);
        l->addWidget(a);
        l->addWidget(b);
        return gb;
    };
    flowBox = radioBox(s("Przepływ"), rbFlow1, rbFlow2);
    kindBox = radioBox(QStringLiteral("Rodzaj"), rbKindM, rbKindB);
    partBox = radioBox(s("Część"), rbPartG, rbPartP);

    lblProg = new QLabel(QStringLiteral("Program WPI"));
    cbProg = new ui::DBLookupCombo;
    cbProg->setList(&dm_.qryPB_PROGRAMY_WPI, QStringLiteral("ID_PROG"), QStringLiteral("NAZWA"));
    cbProg->bind(&dm_.qryPB_ZADANIA_GL, QStringLiteral("ID_PROG"));
    cbWpi = new ui::DBCheckBox(QStringLiteral("WPI"));
    cbWpi->setValues(1, 0);
    cbWpi->bind(&dm_.qryPB_ZADANIA_GL, QStringLiteral("STATUS_WPI"));
    gbTypWpf = new QGroupBox(QStringLiteral("Typ WPF"));
    // The tick is not stored on its own. It stands for a TYP_WPF that is neither null nor 0, and
    // clearing it goes through typWpfToggled.
    gbTypWpf->setCheckable(true);
    cbTypWpf = new ui::DBLookupCombo;
    cbTypWpf->setList(&dm_.qryPB_S_TYPY_WPF, QStringLiteral("ID"), QStringLiteral("KOD"));
    cbTypWpf->bind(&dm_.qryPB_ZADANIA_GL, QStringLiteral("TYP_WPF"));
    (new QHBoxLayout(gbTypWpf))->addWidget(cbTypWpf);
    // A plain check box without a field. RefreshTaskDetails sets it from ID_UE, and facts()
    // reports it as ueTicked.
    cbUe = new QCheckBox(QStringLiteral("UE"));
    cbUeEdit = new ui::DBLookupCombo;
    cbUeEdit->setList(&dm_.qryProjektyUE, QStringLiteral("ID_UE"), QStringLiteral("KOD"));
    cbUeEdit->bind(&dm_.qryPB_ZADANIA_GL, QStringLiteral("ID_UE"));

    edDataOd = new ui::DBDateEdit;
    edDataOd->bind(&dm_.qryPB_ZADANIA_GL, QStringLiteral("DATA_OD"));
    edDataDo = new ui::DBDateEdit;
    edDataDo->bind(&dm_.qryPB_ZADANIA_GL, QStringLiteral("DATA_DO"));
    edDatahOd = new ui::DBDateEdit;
    edDatahOd->bind(&dm_.qryPB_ZADANIA_GL, QStringLiteral("DATAH_OD"));
    edDatahDo = new ui::DBDateEdit;
    edDatahDo->bind(&dm_.qryPB_ZADANIA_GL, QStringLiteral("DATAH_DO"));
    edWartosc = new ui::DBNumberEdit;
    edWartosc->bind(&dm_.qryPB_ZADANIA_GL, QStringLiteral("WARTOSC_K"));

    int r = 0;
    // Captures r by reference, so each ++r below moves the following editors one grid row down.
    // The label is returned for those captions that applyControls later hides.
    auto add = [&](const QString& label, QWidget* w, int col = 0) {
        auto* caption = new QLabel(label);
        g->addWidget(caption, r, col);
        g->addWidget(w, r, col + 1);
        return caption;
    };
    add(QStringLiteral("Symbol"), edKod);
    add(QStringLiteral("Nazwa"), edNazwa, 2);
    ++r;
    lblJednostkaR = add(s("Jednostka realizująca"), row({lblUnit, btnUnit}));
    lblParent = add(s("Zadanie nadrzędne"), cbParent, 2);
    ++r;
    add(QStringLiteral("Inwestor"), row({lblInwestor, btnInwestor}));
    add(QStringLiteral("Dysponent"), row({lblDysp, btnDysp}), 2);
    ++r;
    g->addWidget(lblKonto, r, 0);
    g->addWidget(edKonto, r, 1);
    lblGroup = add(s("Grupa zadań"), cbGroup, 2);
    ++r;
    g->addWidget(flowBox, r, 0, 1, 2);
    g->addWidget(kindBox, r, 2);
    g->addWidget(partBox, r, 3);
    ++r;
    g->addWidget(lblProg, r, 0);
    g->addWidget(cbProg, r, 1);
    g->addWidget(row({cbWpi, gbTypWpf, cbUe, cbUeEdit}), r, 2, 1, 2);
    ++r;
    add(QStringLiteral("Okres realizacji zadania"), row({edDataOd, edDataDo}));
    add(s("Obowiązuje"), row({edDatahOd, edDatahDo}), 2);
    ++r;
    add(s("Wartość kosztorysowa"), edWartosc);
    return box;
}

QWidget* TfrmZadania::buildGroupsPage()
{
    auto* page = new QWidget;
    auto* l = new QHBoxLayout(page);
    // The left grid holds the groups of the current task, the right one the groups to choose from.
    // "Przypisz" works on the row selected on the right, "Usuń" on the row selected on the left.
    gridGrz = new ui::DataGrid(&dm_.qryPB_GRZ);
    gridGrz->setObjectName(QStringLiteral("gridGrz"));
    gridSlGrz = new ui::DataGrid(&dm_.qryPB_SL_GRZ);
    gridSlGrz->setObjectName(QStringLiteral("gridSlGrz"));
    for (ui::DataGrid* g : {gridGrz, gridSlGrz})
        g->declareColumns({{s("KOD"), s("Kod grupy"), 10}, {s("NAZWA"), s("Nazwa grupy"), 30}});
    btnPrzypisz = new QPushButton(QStringLiteral("Przypisz"));
    btnUsunGrupe = new QPushButton(s("Usuń"));
    auto* buttons = new QVBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnPrzypisz);
    buttons->addWidget(btnUsunGrupe);
    buttons->addStretch();
    l->addWidget(gridGrz, 1);
    l->addLayout(buttons);
    l->addWidget(gridSlGrz, 1);
    return page;
}

QWidget* TfrmZadania::buildSubtasksPage()
{
    auto* page = new QWidget;
    auto* l = new QVBoxLayout(page);
    // The dataset behind this grid is reopened by OpenSubtaskList, and only while the parent tasks
    // are shown.
    gridPod = new ui::DataGrid(&dm_.qryZADANIA_POD);
    gridPod->setObjectName(QStringLiteral("gridPod"));
    gridPod->declareColumns({{s("KOD_Z"), s("Kod zadania"), 14}, {s("NAZWA"), s("Nazwa zadania"), 50}});
    btnUsunPrzypisanie = new QPushButton(s("Usuń przypisanie"));
    l->addWidget(gridPod, 1);
    l->addWidget(row({btnUsunPrzypisanie}));
    return page;
}

void TfrmZadania::connectControls()
{
    // A parent task's root code is the text of the code edit.
    ui::connectGuarded(edKod, &QLineEdit::textChanged, this, [this](const QString& text) { choices_.codeText = text; });
    // One change toggles both buttons of a pair, so just one of them is connected; with both, the
    // lists would be reopened twice.
    ui::connectGuarded(rbFinansowe, &QRadioButton::toggled, this, [this](bool) {
        choices_.financial = rbFinansowe->isChecked();
        relabelFlows();
        filtersChanged(false);
    });
    ui::connectGuarded(rbNadrzedne, &QRadioButton::toggled, this, [this](bool) { parentsToggled(); });
    ui::connectGuarded(cbFlowFilter, &QComboBox::currentIndexChanged, this, [this](int i) {
        // An emptied combo box reports index -1, which is taken as no filter.
        choices_.flow = qMax(0, i);
        filtersChanged(false);
    });
    ui::connectGuarded(cbKindFilter, &QComboBox::currentIndexChanged, this, [this](int i) {
        choices_.kind = i == 1 ? QStringLiteral("M") : i == 2 ? QStringLiteral("B") : QString();
        filtersChanged(false);
    });
    ui::connectGuarded(cbPartFilter, &QComboBox::currentIndexChanged, this, [this](int i) {
        choices_.part = i == 1 ? QStringLiteral("G") : i == 2 ? QStringLiteral("P") : QString();
        filtersChanged(false);
    });
    // "Wybrana"/"Wybrany" filters: the list shows, its value filters.
    struct Pick {
        QComboBox* filter;
        QComboBox* list;
        // A pointer to the member of choices_ that the filter fills, so one loop can serve the
        // four filters.
        int TZadaniaChoices::*value;
    };
    for (const Pick& p : {Pick{cbUnitFilter, cbUnitList, &TZadaniaChoices::unit}, Pick{cbGroupFilter, cbGroupList, &TZadaniaChoices::group},
                          Pick{cbProgFilter, cbProgList, &TZadaniaChoices::prog}, Pick{cbUeFilter, cbUeList, &TZadaniaChoices::ue}}) {
        // Captures p by value, because the handlers outlive the loop variable.
        auto apply = [this, p] {
            const bool chosen = p.filter->currentIndex() == 1;
            p.list->setVisible(chosen);
            // A filter that is not on its chosen entry passes 0, the same value an empty list
            // gives, so going back to "Wszystkie" also clears the previous id.
            choices_.*(p.value) = chosen ? p.list->currentData().toInt() : 0;
            filtersChanged(choices_.mode != 1);
        };
        ui::connectGuarded(p.filter, &QComboBox::currentIndexChanged, this, [apply](int) { apply(); });
        ui::connectGuarded(p.list, &QComboBox::currentIndexChanged, this, [apply](int) { apply(); });
    }
    // The day, the resolution's date and the current/all choice affect the task list, and the day
    // also feeds the subtask and parent lists, so they are all reopened. The date edit shows only
    // when the day is picked by hand.
    auto historyChanged = [this] {
        edHistDate->setVisible(rbNaWybranyDzien->isChecked());
        OpenTaskList();
        RefreshTaskDetails();
        OpenParentList();
    };
    ui::connectGuarded(rbNaDzienUchwaly, &QRadioButton::toggled, this, [historyChanged](bool) { historyChanged(); });
    ui::connectGuarded(rbWszystkie, &QRadioButton::toggled, this, [historyChanged](bool) { historyChanged(); });
    ui::connectGuarded(edHistDate, &QDateEdit::dateChanged, this, [historyChanged](QDate) { historyChanged(); });
    ui::connectGuarded(PageControl, &QTabWidget::currentChanged, this, [this](int) {
        // Prepare removes a page and switches to another while busy_ is set; reacting to that
        // would reopen the lists before they are ready.
        if (busy_) return;
        OpenTaskList();
        OpenParentList();
        RefreshTaskDetails();
    });
    ui::connectGuarded(pcOpis, &QTabWidget::currentChanged, this, [this](int) {
        if (!busy_) RefreshTaskDetails();
    });
    ui::connectGuarded(cbRok, &QComboBox::currentIndexChanged, this, [this](int) { yearChosen(); });

    // Uses clicked and not toggled: applyControls sets these radios in code on each row change,
    // and toggled would then write into the task that was merely shown.
    ui::connectGuarded(rbFlow1, &QRadioButton::clicked, this, [this] {
        // The label starts with the code: "D - dochody" gives D, and after relabelFlows "P -
        // przychody" gives P.
        ChooseTaskFlow(dm_, rbFlow1->text().left(1));
        OpenParentList();
    });
    ui::connectGuarded(rbFlow2, &QRadioButton::clicked, this, [this] {
        ChooseTaskFlow(dm_, rbFlow2->text().left(1));
        OpenParentList();
    });
    ui::connectGuarded(rbKindM, &QRadioButton::clicked, this, [this] { ChooseTaskKind(dm_, QStringLiteral("M")); });
    ui::connectGuarded(rbKindB, &QRadioButton::clicked, this, [this] { ChooseTaskKind(dm_, QStringLiteral("B")); });
    auto setPart = [this](const QString& letter) {
        data::DataSet& gl = dm_.qryPB_ZADANIA_GL;
        // A click on a task that is only being viewed first puts it into editing, and an error
        // from that step is handled inside the action.
        ui::runDataAction([&] {
            if (!gl.IsEditing()) gl.Edit();
            f(gl, "TYP_PG").SetValue(letter);
        });
    };
    ui::connectGuarded(rbPartG, &QRadioButton::clicked, this, [setPart] { setPart(QStringLiteral("G")); });
    ui::connectGuarded(rbPartP, &QRadioButton::clicked, this, [setPart] { setPart(QStringLiteral("P")); });
    // The tick changes no field; it only changes what facts() reports, so the controls are worked
    // out again.
    ui::connectGuarded(cbUe, &QCheckBox::toggled, this, [this](bool) { applyControls(); });
    ui::connectGuarded(gbTypWpf, &QGroupBox::clicked, this, [this](bool on) { typWpfToggled(on); });

    ui::connectGuarded(btnZapisz, &QPushButton::clicked, this, [this] { save(); });
    ui::connectGuarded(btnAnuluj, &QPushButton::clicked, this, [this] { cancel(); });
    ui::connectGuarded(btnClose, &QPushButton::clicked, this, [this] { close(); });
    ui::connectGuarded(btnNowaWersja, &QPushButton::clicked, this, [this] { newVersion(); });
    ui::connectGuarded(btnUnit, &QPushButton::clicked, this, [this] { pickUnit(QStringLiteral("ID_JB")); });
    ui::connectGuarded(btnInwestor, &QPushButton::clicked, this, [this] { pickUnit(QStringLiteral("ID_INWESTOR")); });
    ui::connectGuarded(btnDysp, &QPushButton::clicked, this, [this] { pickUnit(QStringLiteral("ID_DYSP")); });
    ui::connectGuarded(btnPrzypisz, &QPushButton::clicked, this, [this] { assignGroup(); });
    ui::connectGuarded(btnUsunGrupe, &QPushButton::clicked, this, [this] { removeGroup(); });
    ui::connectGuarded(btnUsunPrzypisanie, &QPushButton::clicked, this, [this] { unassignSubtask(); });
    ui::connectGuarded(gridSlGrz, &QTableView::doubleClicked, this, [this](const QModelIndex&) {
        // A double click does not pass through the button and its enabled state, so the permission
        // is checked again here. The key shortcuts below do the same.
        if (Controls().groupListActions) assignGroup();
    });
    ui::connectGuarded(gridGrz, &QTableView::doubleClicked, this, [this](const QModelIndex&) {
        if (Controls().groupListActions) removeGroup();
    });
    // Registers both the main and the keypad Enter key. With WidgetShortcut they work only while
    // the grid itself has the focus, so Enter keeps its meaning elsewhere in the dialog.
    for (auto [grid, act] : {std::pair{gridSlGrz, &TfrmZadania::assignGroup}, std::pair{gridGrz, &TfrmZadania::removeGroup}}) {
        for (auto key : {Qt::Key_Return, Qt::Key_Enter}) {
            auto* sc = new QShortcut(QKeySequence(key), grid, nullptr, nullptr, Qt::WidgetShortcut);
            // act is a structured binding, which a lambda cannot capture directly in C++17, hence
            // the copy under the same name.
            ui::connectGuarded(sc, &QShortcut::activated, this, [this, act = act] {
                if (Controls().groupListActions) (this->*act)();
            });
        }
    }
}

void TfrmZadania::relabelFlows()
{
    const bool fin = choices_.financial;
    rbFlow1->setText(fin ? QStringLiteral("P - przychody") : QStringLiteral("D - dochody"));
    rbFlow2->setText(fin ? QStringLiteral("R - rozchody") : QStringLiteral("W - wydatki"));
    const QSignalBlocker block(cbFlowFilter);
    // The choice is kept by position, not by letter: with "W - wydatki" at index 2, a switch to
    // financial leaves "R - rozchody" chosen. On the first call the box is empty, and its -1
    // becomes 0.
    const int at = qMax(0, cbFlowFilter->currentIndex());
    cbFlowFilter->clear();
    cbFlowFilter->addItems({kAll, rbFlow1->text(), rbFlow2->text()});
    cbFlowFilter->setCurrentIndex(at);
}

void TfrmZadania::Prepare(int mode, int idZadania, int idZhist, const QString& rf, int idJb, int idSpraw)
{
    // Stays set until the lists are open and the row is in place; handlers that check busy_ do
    // nothing in between.
    busy_ = true;
    choices_.mode = mode;
    idZadania_ = idZadania;
    idZhist_ = idZhist;
    idJb_ = idJb;
    idSpraw_ = idSpraw;
    if (rf == QLatin1String("F")) {
        // With the signals blocked the handler does not run, so its assignments are repeated here
        // without its reopening of the lists.
        const QSignalBlocker block(rbFinansowe);
        rbFinansowe->setChecked(true);
        choices_.financial = true;
        relabelFlows();
    }
    SetupWpfControls();
    if (mode >= 1 && mode <= 4) {
        // The resolution's date, not the picker's.
        data::DataSet& u = dm_.Main().qryUchwaly;
        if (u.Active() && !u.IsEmpty()) {
            // A date change would otherwise run historyChanged and open the task list before the
            // unit and the other lists are set up.
            const QSignalBlocker block(edHistDate);
            edHistDate->setDate(u.FieldByName(QStringLiteral("DATA_U")).AsDate());
        }
        choices_.unit = idJb;
    }
    // The lists the editors and filters choose from.
    ui::runDataAction([&] {
        // Has to be noted before the line that opens qryJB, because the destructor decides by it
        // whether to close the units.
        openedJB_ = !dm_.qryJB.Active();
        if (!dm_.qryJB.Active()) dm_.qryJB.Open();
        if (!dm_.tblJB.Active()) dm_.tblJB.Open();
        for (data::DataSet* ds : std::initializer_list<data::DataSet*>{&dm_.qryZ0, &dm_.qryPB_ZADANIA_LUK, &dm_.tblS_GrupyZ,
                                                                      &dm_.qryPB_PROGRAMY_WPI, &dm_.qryProjektyUE, &dm_.qryLataB})
            if (!ds->Active()) ds->Open();
    });
    fillList(cbUnitList, dm_.tblJB, "ID_JB", "KOD_JB");
    fillList(cbGroupList, dm_.tblS_GrupyZ, "ID_GRZ", "KOD");
    fillList(cbProgList, dm_.qryPB_PROGRAMY_WPI, "ID_PROG", "NAZWA");
    fillList(cbUeList, dm_.qryProjektyUE, "ID_UE", "KOD");
    fillList(cbRok, dm_.qryLataB, "ROKB", "ROKB");
    {
        // The year selector starts on the row where qryLataB stands, which need not be the first
        // one that fillList chose.
        const QSignalBlocker block(cbRok);
        if (dm_.qryLataB.Active() && !dm_.qryLataB.IsEmpty()) cbRok->setCurrentIndex(cbRok->findData(f(dm_.qryLataB, "ROKB").Value()));
    }
    // The task list must be open before the code below can locate a task in it.
    OpenTaskList();
    OpenParentList();
    // Modes 0 and 5 keep the list page; the others go straight to the editors of one task.
    const bool dictionary = mode == 0 || mode == 5;
    if (!dictionary) {
        // Removing a tab does not delete its page, so the filters on it live on and are still read
        // by OpenTaskList and HistoryDate.
        PageControl->removeTab(PageControl->indexOf(tsZadania));
        PageControl->setCurrentWidget(tsOpis);
        // The unit filter stands on the plan's unit.
        const QSignalBlocker b1(cbUnitFilter), b2(cbUnitList);
        // choices_.unit has been set above for modes 1 to 4. The blocked signals only bring the
        // visible filter in line with it, without another query.
        cbUnitFilter->setCurrentIndex(1);
        cbUnitList->setCurrentIndex(qMax(0, cbUnitList->findData(idJb)));
    }
    if (mode >= 1 && mode <= 3) {
        const int zhist = AppendTaskRow(dm_, mode, idZadania, idZhist, idSpraw, idJb);
        // The version number of the appended row is kept, so that a later OpenTaskList asks for
        // this version and not for the one it came from.
        if (mode != 1) idZhist_ = zhist;
    } else if (mode == 4) {
        dm_.qryPB_ZADANIA_GL.Locate(QStringLiteral("ID_ZADANIA;ID_ZHIST"), {idZadania, idZhist});
    }
    // The link is added only now, so the opening and appending above do not call back into a form
    // that is not yet filled.
    taskLink_ = std::make_unique<TaskLink>(*this);
    dm_.qryPB_ZADANIA_GL.AddLink(taskLink_.get());
    // Must be cleared before the next call, since RefreshTaskDetails returns at once while busy_
    // is set.
    busy_ = false;
    RefreshTaskDetails();
}

void TfrmZadania::SetupWpfControls()
{
    const TZadaniaControls c = Controls();
    lblProg->setText(c.progLabel);
    cbWpi->setText(c.wpLabel);
    const int year = dm_.Main().CurrentYear().toInt();
    if (!WpfTypesExcludeContracts(year, options_.pobUmZZaa, true)) return;
    // The documents table is asked only when it could matter.
    if (DocumentsTableExists(dm_)) ui::runDataAction([&] { OpenWpfTypes(dm_, true); });
}

// The resolution's date applies only if there is an open resolution; without one the date from the
// picker is used, so the lists still get a day to work with.
QDate TfrmZadania::HistoryDate() const
{
    if (rbNaDzienUchwaly->isChecked()) {
        data::DataSet& u = dm_.Main().qryUchwaly;
        if (u.Active() && !u.IsEmpty()) return u.FieldByName(QStringLiteral("DATA_U")).AsDate();
    }
    return edHistDate->date();
}

void TfrmZadania::filtersChanged(bool parentsToo)
{
    // Handlers change choices_ before calling this. The details come last because they depend on
    // the row on which the reopened list stands.
    OpenTaskList();
    if (parentsToo) OpenParentList();
    RefreshTaskDetails();
}

void TfrmZadania::parentsToggled()
{
    choices_.parents = rbNadrzedne->isChecked();
    if (choices_.parents) {
        // Parent tasks have no unit or part, so these filters are cleared. The block avoids one
        // reopening per box, and switching back does not bring the old choices back.
        const QSignalBlocker b1(cbUnitFilter), b2(cbPartFilter);
        cbUnitFilter->setCurrentIndex(0);
        cbUnitList->hide();
        cbPartFilter->setCurrentIndex(0);
        choices_.unit = 0;
        choices_.part.clear();
    }
    OpenTaskList();
    OpenParentList();
    RefreshTaskDetails();
}

void TfrmZadania::OpenTaskList()
{
    data::QueryDataSet& gl = dm_.qryPB_ZADANIA_GL;
    // Reopening would lose a row in editing, so it is posted first. If the post fails the list
    // stays as it is and the user can correct the row.
    if (gl.Active() && gl.IsEditing() && !ui::runDataAction([&] { gl.Post(); })) return;
    QVariantList key;
    // Task and version together identify a row; with ID_ZADANIA alone the search could end on
    // another version of the same task.
    if (gl.Active() && !gl.IsEmpty()) key = {f(gl, "ID_ZADANIA").Value(), f(gl, "ID_ZHIST").Value()};
    TTaskListSpec spec;
    spec.mode = choices_.mode;
    spec.versioning = options_.versioning;
    spec.current = rbAktualne->isChecked();
    spec.historyDate = HistoryDate();
    spec.idZadania = idZadania_;
    spec.idZhist = idZhist_;
    spec.idJb = idJb_;
    spec.choices = choices_;
    const TSqlText t = BuildTaskList(spec);
    // Prepare calls this with busy_ already set, so the earlier value is put back at the end, not
    // simply false.
    const bool wasBusy = busy_;
    busy_ = true;
    // Released before the new one is made. A plain assignment would construct the new replacement
    // first and destroy the old one afterwards, while both deal with the same query.
    listStatement_.reset();
    listStatement_ = std::make_unique<TReplacedStatement>(gl, t.sql);
    bindParams(gl, t);
    ui::runDataAction([&] {
        gl.Open();
        // Returns to the row that was current before, or to the first one if the new filters leave
        // it out.
        if (key.isEmpty() || !gl.Locate(QStringLiteral("ID_ZADANIA;ID_ZHIST"), key)) gl.First();
    });
    busy_ = wasBusy;
    gridZad->viewport()->update();
}

void TfrmZadania::OpenParentList()
{
    // Follows the flow of the task in the editors, not the flow filter above the list; with
    // neither button set the text is empty.
    const QString flow = rbFlow1->isChecked() ? rbFlow1->text() : rbFlow2->isChecked() ? rbFlow2->text() : QString();
    const TSqlText t = BuildParentList(options_.versioning, HistoryDate(), flow);
    data::QueryDataSet& p = dm_.qryZADANIA_PARENT;
    p.SetSql(t.sql);
    bindParams(p, t);
    ui::runDataAction([&] { p.Open(); });
}

void TfrmZadania::OpenSubtaskList()
{
    if (!choices_.parents) return;
    data::DataSet& gl = dm_.qryPB_ZADANIA_GL;
    // Without a row the id 0 is passed, so the statement is still run and the grid does not keep
    // the subtasks of the previous task.
    const int id = hasRow(gl) ? f(gl, "ID_ZADANIA").AsInteger() : 0;
    const TSqlText t = BuildSubtaskList(options_.versioning, HistoryDate(), id);
    data::QueryDataSet& q = dm_.qryZADANIA_POD;
    q.SetSql(t.sql);
    bindParams(q, t);
    ui::runDataAction([&] { q.Open(); });
}

void TfrmZadania::taskMoved()
{
    if (busy_) return;
    RefreshTaskDetails();
}

void TfrmZadania::RefreshTaskDetails()
{
    if (busy_) return;
    // Opening the groups and subtasks must not start this method again. It is cleared before
    // applyControls, which does nothing while busy_ is set.
    busy_ = true;
    data::DataSet& gl = dm_.qryPB_ZADANIA_GL;
    ui::runDataAction([&] { OpenTaskGroups(dm_); });
    OpenSubtaskList();
    dm_.HasSubtasks = false;
    if (choices_.parents && hasRow(gl)) {
        // Tasks without a parent hold 0 in ZAD_PARENT. The second condition keeps a task whose own
        // id is 0 from counting all of those as its subtasks. A failed query counts as no
        // subtasks.
        const db::SqlResult r = dm_.QueryValue(
            QStringLiteral("select Count(*) as wartosc from PB_ZADANIA where ZAD_PARENT=:ZAD_PARENT and ZAD_PARENT<>0"),
            {{QStringLiteral("ZAD_PARENT"), f(gl, "ID_ZADANIA").Value()}});
        dm_.HasSubtasks = r.ok() && r.value.toInt() > 0;
    }
    {
        // "UE" shows whether the task has a project; a tick of the user's stays until the next task.
        const QSignalBlocker block(cbUe);
        cbUe->setChecked(hasRow(gl) && f(gl, "ID_UE").AsInteger() != 0);
    }
    busy_ = false;
    applyControls();
}

TZadaniaFacts TfrmZadania::facts() const
{
    data::DataSet& gl = dm_.qryPB_ZADANIA_GL;
    const bool has = hasRow(gl);
    TZadaniaFacts x;
    x.mode = choices_.mode;
    x.year = dm_.Main().CurrentYear().toInt();
    x.sZad = sZad_;
    x.sZadO = sZadO_;
    x.parents = choices_.parents;
    x.financial = choices_.financial;
    x.flowFilter = choices_.flow;
    x.kindFilterAll = choices_.kind.isEmpty();
    x.partFilterAll = choices_.part.isEmpty();
    x.unitChosen = cbUnitFilter->currentIndex() == 1;
    x.groupChosen = cbGroupFilter->currentIndex() == 1;
    x.progChosen = cbProgFilter->currentIndex() == 1;
    x.ueChosen = cbUeFilter->currentIndex() == 1;
    // Without a row the facts about the task keep the defaults of TZadaniaFacts.
    if (has) {
        const QString flow = f(gl, "PRZEPLYW").AsString();
        // D and P map to 1 and W and R to 2, the same pairs as rbFlow1 and rbFlow2; any other
        // value gives 0.
        x.flowItem = flow == QLatin1String("D") || flow == QLatin1String("P") ? 1 : flow == QLatin1String("W") || flow == QLatin1String("R") ? 2 : 0;
        // Anything except F counts as material, including an empty value in a new row.
        x.rowMaterial = f(gl, "TYP_RF").AsString() != QLatin1String("F");
        data::DataSet& luk = dm_.qryPB_ZADANIA_LUK;
        x.inPlan = luk.Active() && !luk.IsEmpty() && f(luk, "ZAPISY").AsInteger() > 0;
        x.hasDisposer = f(gl, "ID_DYSP").AsInteger() != 0;
        x.ueTicked = cbUe->isChecked();
        x.wpiTicked = f(gl, "STATUS_WPI").AsInteger() == 1;
        x.hasTypWpf = !f(gl, "TYP_WPF").IsNull() && f(gl, "TYP_WPF").AsInteger() != 0;
    }
    // Comes from the last RefreshTaskDetails, so it is not counted again for each change of a
    // field.
    x.hasSubtasks = dm_.HasSubtasks;
    return x;
}

void TfrmZadania::applyControls()
{
    // While data is being reopened the row may be between two states; RefreshTaskDetails calls
    // this again once it has finished.
    if (busy_) return;
    const TZadaniaControls c = Controls();
    data::DataSet& gl = dm_.qryPB_ZADANIA_GL;
    const bool has = hasRow(gl);

    // The row's values into the unbound controls.
    const QString flow = has ? f(gl, "PRZEPLYW").AsString() : QString();
    const QString kind = has ? f(gl, "RODZAJ").AsString() : QString();
    const QString part = has ? f(gl, "TYP_PG").AsString() : QString();
    for (auto [r, on] : {std::pair{rbFlow1, flow == QLatin1String("D") || flow == QLatin1String("P")},
                         std::pair{rbFlow2, flow == QLatin1String("W") || flow == QLatin1String("R")}, std::pair{rbKindM, kind == QLatin1String("M")},
                         std::pair{rbKindB, kind == QLatin1String("B")}, std::pair{rbPartG, part == QLatin1String("G")},
                         std::pair{rbPartP, part == QLatin1String("P")}}) {
        // A checked button in an exclusive group cannot be unchecked by itself. The exclusion is
        // lifted for a moment so that an empty field can leave both buttons of a pair clear.
        r->setAutoExclusive(false);
        r->setChecked(on);
        r->setAutoExclusive(true);
    }
    {
        const QSignalBlocker block(gbTypWpf);
        gbTypWpf->setChecked(has && !f(gl, "TYP_WPF").IsNull() && f(gl, "TYP_WPF").AsInteger() != 0);
    }
    auto unitName = [&](const char* field) {
        // No row, an id of 0 or closed units give an empty name, so the label does not keep the
        // unit of the previous task.
        if (!has || f(gl, field).AsInteger() == 0 || !dm_.tblJB.Active()) return QString();
        return dm_.tblJB.Lookup(QStringLiteral("ID_JB"), {f(gl, field).Value()}, QStringLiteral("SKROT")).toString();
    };
    lblUnit->setText(unitName("ID_JB"));
    lblInwestor->setText(unitName("ID_INWESTOR"));
    lblDysp->setText(unitName("ID_DYSP"));

    // Multi-year controls.
    lblProg->setText(c.progLabel);
    cbWpi->setText(c.wpLabel);
    // The WPI tick and the WPF type share one place: wpiCheckKind decides which of them shows, and
    // without prog neither does.
    cbWpi->setVisible(c.prog && c.wpiCheckKind);
    gbTypWpf->setVisible(c.prog && !c.wpiCheckKind);
    lblProg->setVisible(c.prog);
    cbProg->setVisible(c.prog);
    cbUe->setVisible(c.ueCheck);
    cbUeEdit->setVisible(c.ueCheck);

    // Pages and buttons.
    const bool editPage = PageControl->currentWidget() != tsZadania;
    // With saveCancel the dialog deals with one task: "Zapisz" and "Anuluj" replace "Zamknij", and
    // both navigators go, so the user cannot move away from the row being edited.
    btnZapisz->setVisible(c.saveCancel);
    btnAnuluj->setVisible(c.saveCancel);
    btnClose->setVisible(!c.saveCancel);
    navZad->setVisible(!c.saveCancel);
    navEdit->setVisible(!c.saveCancel && editPage);
    navEdit->setEditingAllowed(c.editing);
    btnNowaWersja->setVisible(!c.saveCancel && c.levelOne);
    btnNowaWersja->setEnabled(c.editing);
    for (int i = 0; i < reYearly.size(); ++i) {
        // The first two entries of kTexts, STAN_FP and STAN_DT, need materialTexts in addition to
        // tasksPage.
        const bool materialOnly = i < 2;
        pcOpis->setTabVisible(pcOpis->indexOf(reYearly[i]), c.tasksPage && (!materialOnly || c.materialTexts));
    }
    pcOpis->setTabVisible(pcOpis->indexOf(tsGrupy), c.tasksPage);
    pcOpis->setTabVisible(pcOpis->indexOf(tsPodrzedne), c.subtasksPage);
    // Read after the tabs have been shown or hidden, because hiding the current tab selects
    // another one. The year matters only to the yearly texts.
    const bool yearly = reYearly.contains(pcOpis->currentWidget());
    lblRok->setVisible(yearly);
    cbRok->setVisible(yearly);

    // Filters.
    for (QWidget* w : {static_cast<QWidget*>(cbUnitFilter), static_cast<QWidget*>(cbPartFilter), static_cast<QWidget*>(cbGroupFilter)})
        w->setVisible(c.levelOne);
    cbUnitList->setVisible(c.levelOne && cbUnitFilter->currentIndex() == 1);
    cbGroupList->setVisible(c.levelOne && cbGroupFilter->currentIndex() == 1);
    cbKindFilter->setVisible(c.kindFilter);
    cbKindFilter->setEnabled(c.kindFilterEnabled);
    cbProgFilter->setVisible(c.wpiFilter);
    cbProgList->setVisible(c.wpiFilter && cbProgFilter->currentIndex() == 1);
    cbUeFilter->setVisible(c.ueFilter);
    cbUeList->setVisible(c.ueFilter && cbUeFilter->currentIndex() == 1);
    // Asks isHidden and not isVisible: as long as the dialog or its page is not on screen
    // isVisible is false for each box, and the captions would vanish.
    for (const auto& [label, box] : filterCaptions_) label->setVisible(!box->isHidden());

    // Editors.
    // A parent task has no parent, unit, part or group: the editors go with their captions.
    for (QWidget* w : {static_cast<QWidget*>(cbParent), static_cast<QWidget*>(partBox), static_cast<QWidget*>(cbGroup),
                       static_cast<QWidget*>(lblParent), static_cast<QWidget*>(lblGroup), static_cast<QWidget*>(lblJednostkaR)})
        w->setVisible(c.levelOne);
    for (QWidget* w : {static_cast<QWidget*>(lblUnit), static_cast<QWidget*>(btnUnit)}) w->setVisible(c.levelOne);
    kindBox->setVisible(c.kind);
    // The code can be locked by codeReadOnly even when the rest of the task may be edited.
    edKod->setReadOnly(!c.editing || c.codeReadOnly);
    edNazwa->setReadOnly(!c.editing);
    edKonto->setReadOnly(!c.editing);
    lblKonto->setVisible(c.account);
    edKonto->setVisible(c.account);
    rbFlow1->setEnabled(c.flowRadio);
    rbFlow2->setEnabled(c.flowRadio);
    rbKindM->setEnabled(c.kindRadio);
    rbKindB->setEnabled(c.kindRadio);
    rbPartG->setEnabled(c.partRadio);
    rbPartP->setEnabled(c.partRadio);
    btnUnit->setEnabled(c.unitEditor);
    btnInwestor->setEnabled(c.editing);
    btnDysp->setEnabled(c.editing);
    cbParent->setEnabled(c.editing);
    cbGroup->setEnabled(c.groupEditor);
    cbProg->setEnabled(c.progEditor);
    cbUeEdit->setEnabled(c.ueEditor);
    cbUe->setEnabled(c.editing);
    cbWpi->setEnabled(c.editing);
    gbTypWpf->setEnabled(c.editing);
    for (QWidget* w : {static_cast<QWidget*>(edDataOd), static_cast<QWidget*>(edDataDo), static_cast<QWidget*>(edDatahOd),
                       static_cast<QWidget*>(edDatahDo), static_cast<QWidget*>(edWartosc)})
        w->setEnabled(c.editing);
    btnPrzypisz->setEnabled(c.editing);
    btnUsunGrupe->setEnabled(c.editing);
    btnUsunPrzypisanie->setEnabled(c.editing);
    // The long texts follow their own permission, texts, and not editing, so the two can differ.
    reOpis->setUserReadOnly(!c.texts);
    reCel->setUserReadOnly(!c.texts);
    for (ui::DBRichEdit* e : reYearly) e->setUserReadOnly(!c.texts);
}

bool TfrmZadania::greyRow(int r) const
{
    const data::DataSet& gl = dm_.qryPB_ZADANIA_GL;
    if (!options_.versioning || !gl.Active()) return false;
    const auto value = [&](const char* name) { return gl.ValueAt(r, gl.FieldByName(QLatin1String(name)).Index()); };
    const QDate from = value("DATAH_OD").toDate();
    // A row without a start date is not marked, whatever its other values are.
    if (!from.isValid()) return false;
    const QDate to = value("DATAH_DO").toDate();
    const QDate d = HistoryDate();
    // With validity from 1 January to 31 December 2024, the day 31 December is still normal and 1
    // January 2025 is grey. A missing end date sets no limit, and a negative ID_UCHWALY greys the
    // row on any day.
    return d < from || (to.isValid() && d > to) || value("ID_UCHWALY").toInt() < 0;
}

void TfrmZadania::save()
{
    data::DataSet& gl = dm_.qryPB_ZADANIA_GL;
    if (!gl.Active()) return;
    data::DataSet& u = dm_.Main().qryUchwaly;
    // Without an open resolution the check below gets 0.
    const int idUchwaly = u.Active() && !u.IsEmpty() ? u.FieldByName(QStringLiteral("ID_UCHWALY")).AsInteger() : 0;
    // Checked before the post, so a refused date leaves the row in editing with what the user
    // typed.
    if (hasRow(gl) && !CheckVersionDate(dm_, idUchwaly, f(gl, "ID_ZADANIA").AsInteger(), f(gl, "DATAH_OD").AsDate())) return;
    if (gl.IsEditing() && !ui::runDataAction([&] { gl.Post(); })) return;
    // The task's own id, as its post gave it.
    if (choices_.mode == 1 && !gl.IsEmpty()) idZadania_ = f(gl, "ID_ZADANIA").AsInteger();
    // showZadania returns an id only if this flag is set and the dialog was accepted, so it is set
    // before accept().
    confirmed_ = true;
    accept();
}

void TfrmZadania::cancel()
{
    data::DataSet& gl = dm_.qryPB_ZADANIA_GL;
    // The edit has to end before reject(), since CanClose refuses a rejected close while the task
    // is still being edited.
    if (gl.Active() && gl.IsEditing()) gl.Cancel();
    confirmed_ = false;
    reject();
}

void TfrmZadania::newVersion()
{
    data::DataSet& gl = dm_.qryPB_ZADANIA_GL;
    // A task with changes not yet posted cannot be the base of a new version; the user has to post
    // or cancel it first.
    if (!gl.Active() || gl.IsEmpty() || gl.IsEditing()) return;
    PageControl->setCurrentWidget(tsOpis);
    AppendTaskRow(dm_, 3, f(gl, "ID_ZADANIA").AsInteger(), f(gl, "ID_ZHIST").AsInteger(), 0, 0);
    // 3 is used only for appending the row. The form itself goes on in mode 5, which both facts()
    // and the next OpenTaskList then see.
    choices_.mode = 5;
    applyControls();
}

void TfrmZadania::pickUnit(const QString& field)
{
    const int unit = ShowWybJed(0, this);
    // 0 means that no unit was chosen, and the task keeps the one it has.
    if (!unit) return;
    SetTaskUnit(dm_, field, unit);
    // The parent list is reopened for the task's own unit only; investor and disposer leave it as
    // it is.
    if (field == QLatin1String("ID_JB")) OpenParentList();
    applyControls();
}

void TfrmZadania::typWpfToggled(bool on)
{
    // Ticking just opens the way to the list and writes nothing, so without a choice the next
    // applyControls takes the tick away again.
    if (on) return;  // a type is chosen in the list
    if (!ClearTypWpf(dm_)) {
        // The type is still in the task, so the tick is put back to match it.
        const QSignalBlocker block(gbTypWpf);
        gbTypWpf->setChecked(true);
    }
    applyControls();
}

void TfrmZadania::assignGroup()
{
    data::DataSet& sl = dm_.qryPB_SL_GRZ;
    const int grz = sl.Active() && !sl.IsEmpty() ? f(sl, "ID_GRZ").AsInteger() : 0;
    // For a task being inserted the call goes ahead even without a selected group, passing 0; for
    // an existing task it needs a group.
    if (dm_.qryPB_ZADANIA_GL.State() != data::DataSetState::Insert && !grz) return;
    AssignGroupToTask(dm_, grz, memberFrom_, memberTo_);
    applyControls();
}

void TfrmZadania::removeGroup()
{
    data::DataSet& grz = dm_.qryPB_GRZ;
    if (!grz.Active() || grz.IsEmpty()) return;
    RemoveGroupOfTask(dm_, f(grz, "ID_GRZ").AsInteger());
    applyControls();
}

void TfrmZadania::unassignSubtask()
{
    data::DataSet& pod = dm_.qryZADANIA_POD;
    if (!pod.Active() || pod.IsEmpty()) return;
    // Passes the version along with the task id, so the selected version is the one addressed.
    UnassignSubtask(dm_, f(pod, "ID_ZADANIA").AsInteger(), f(pod, "ID_ZHIST").AsInteger());
    OpenSubtaskList();
    RefreshTaskDetails();
}

void TfrmZadania::yearChosen()
{
    const QString year = cbRok->currentData().toString();
    // An empty year means the selector has no current item, for example when qryLataB had no rows.
    if (year.isEmpty()) return;
    if (!SetTextsYear(dm_, year)) {
        // The texts stayed with their year: so does the selector.
        const QSignalBlocker block(cbRok);
        if (dm_.qryLataB.Active() && !dm_.qryLataB.IsEmpty()) cbRok->setCurrentIndex(cbRok->findData(f(dm_.qryLataB, "ROKB").Value()));
    }
}

bool TfrmZadania::CanClose(int result)
{
    // Yearly texts are posted however the dialog is closed, also after "Anuluj", which takes back
    // only the task row. An open edit of the task stops a rejected close until the user posts or
    // cancels it.
    data::DataSet& texts = dm_.qryPB_ZADANIA;
    if (texts.Active() && texts.IsEditing()) ui::runDataAction([&] { texts.Post(); });
    data::DataSet& gl = dm_.qryPB_ZADANIA_GL;
    // "Zapisz" has posted the task and "Anuluj" cancelled it before they close.
    if (result != QDialog::Rejected || !(gl.Active() && gl.IsEditing())) return true;
    ui::dialogs().warning(s("Zatwierdź albo porzuć zmiany przed zamknięciem formatki!"));
    return false;
}

namespace {

int showZadania(int mode, int idZadania, int idZhist, const QString& rf, int idJb, int idSpraw, const TZadaniaOptions* options,
                QWidget* parent)
{
    // Declared before the form and therefore destroyed after it: the form's destructor still works
    // on the module's datasets. If the module cannot be held, 0 is returned and no dialog opens.
    TDtmSlwBHolder hold;
    if (!hold) return 0;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const TZadaniaOptions chosen = options ? *options : ZadaniaOptionsFromSettings(&dtmSlwB()->Main());
    auto form = std::make_unique<TfrmZadania>(*dtmSlwB(), chosen, parent);
    ui::runDataAction([] { dtmSlwB()->OpenQryZadania(); });
    // Has to run before exec(), since it fills the lists, places the row and links the form to the
    // task dataset.
    form->Prepare(mode, idZadania, idZhist, rf, idJb, idSpraw);
    QApplication::restoreOverrideCursor();
    const int r = form->exec();
    // 0 stands for every ending except a confirmed "Zapisz", so a caller can treat any other value
    // as the id of the saved task.
    return r == QDialog::Accepted && form->Confirmed() ? form->ResultId() : 0;
}

}  // namespace

int ShowZadania(int mode, int idZadania, int idZhist, const QString&, const QString& rf, int idJb, int idSpraw, QWidget* parent)
{
    // Passing no options makes showZadania read them from the settings. The unnamed text parameter
    // is accepted but has no effect here.
    return showZadania(mode, idZadania, idZhist, rf, idJb, idSpraw, nullptr, parent);
}

int ShowZadania(int mode, int idZadania, int idZhist, const QString&, const QString& rf, int idJb, int idSpraw,
                const TZadaniaOptions& options, QWidget* parent)
{
    // The caller's options replace the settings completely, so versioning and the day are taken
    // from them.
    return showZadania(mode, idZadania, idZhist, rf, idJb, idSpraw, &options, parent);
}

}  // namespace tarvo::dictionaries
