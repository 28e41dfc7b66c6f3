/*
 * Builds the schedules' print dialog, passes its choices to a report logic object, and runs it
 * modally for two kinds of data. The constructor creates the widgets, fills the list of templates
 * and selects the first; a template choice goes to the logic at once, the other choices only when
 * Print copies them over. Print then has the logic prepare a report and shows it as a preview or
 * in the designer. Both entry functions share one template, which creates a path table before the
 * window exists, attaches the data and drops the table after the window is gone.
 */
#include "execution/schedules2/frmHarmonogramyDruk.h"

#include "dictionaries/WindowSupport.h"
#include "platform/report/Report.h"
#include "platform/ui/Guarded.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace tarvo::execution {

namespace {

// The button ids are the positions in `items`, so checkedId() is an index into the texts.
// `checked` must be a valid position, because the button found for it is used without a null test.
// The group belongs to its box, so it needs no deleting by hand.
QButtonGroup* radioGroup(const QString& title, const QStringList& items, int checked, QWidget* parent, QLayout* into)
{
    auto* box = new QGroupBox(title, parent);
    auto* l = new QVBoxLayout(box);
    auto* group = new QButtonGroup(box);
    for (int i = 0; i < items.size(); ++i) {
        auto* b = new QRadioButton(items[i], box);
        group->addButton(b, i);
        l->addWidget(b);
    }
    group->button(checked)->setChecked(true);
    into->addWidget(box);
    return group;
}

}  // namespace

TfrmHarmonogramyDruk::TfrmHarmonogramyDruk(const THarmDrukEnv& env, QWidget* parent) : ui::GuardedDialog(parent), logic_(env)
{
    setObjectName(QStringLiteral("frmHarmonogramyDruk"));
    setWindowTitle(QStringLiteral("Harmonogramy - wydruk"));
    auto* root = new QVBoxLayout(this);
    auto* body = new QHBoxLayout;
    // The ids 0 to 3 follow the order of these texts and reach the logic as FlowIndex, so the
    // texts cannot be reordered on their own.
    rgPrzeplyw = radioGroup(QStringLiteral("Przepływ:"),
                            {QStringLiteral("dochody"), QStringLiteral("wydatki"), QStringLiteral("przychody"), QStringLiteral("rozchody")}, 0,
                            this, body);
    // radioGroup returns the group and not the box, so the box is taken back from the layout; it
    // is item 0 because nothing was added to `body` before it.
    body->itemAt(0)->widget()->setMaximumWidth(130);
    body->setAlignment(body->itemAt(0)->widget(), Qt::AlignTop);

    Pages = new QTabWidget(this);
    auto* head = new QWidget;
    auto* hl = new QVBoxLayout(head);
    auto* fmtBox = new QGroupBox(QStringLiteral("Format wydruku"), head);
    auto* fl = new QHBoxLayout(fmtBox);
    edFmt = new QLineEdit(fmtBox);
    edOpis = new QLineEdit(fmtBox);
    for (QLineEdit* e : {edFmt, edOpis}) e->setReadOnly(true);
    fl->addWidget(edFmt, 1);
    fl->addWidget(edOpis, 3);
    hl->addWidget(fmtBox);
    auto* nagBox = new QGroupBox(QStringLiteral("Nagłówek"), head);
    auto* nl = new QVBoxLayout(nagBox);
    // A reference to the pointer, so that the class's array receives the new editors.
    for (auto*& m : memNag) {
        m = new QPlainTextEdit(nagBox);
        m->setFixedHeight(40);
        nl->addWidget(m);
    }
    hl->addWidget(nagBox);
    auto* footBox = new QGroupBox(QStringLiteral("Numeracja stron (stopka strony)"), head);
    auto* ftl = new QVBoxLayout(footBox);
    chKreska = new QCheckBox(QStringLiteral("Kreska oddzielająca"), footBox);
    chKreska->setChecked(true);
    ftl->addWidget(chKreska);
    auto* radios = new QHBoxLayout;
    rgPostac = radioGroup(QStringLiteral("Postać"), HarmFooterFormats(), 0, footBox, radios);
    rgTekst = radioGroup(QStringLiteral("Tekst"), HarmFooterTexts(), 0, footBox, radios);
    // Starts on id 2, the third alignment, so HarmFooterAligns() must give at least three texts.
    rgAlign = radioGroup(QStringLiteral("Wyrównanie"), HarmFooterAligns(), 2, footBox, radios);
    ftl->addLayout(radios);
    hl->addWidget(footBox);
    hl->addStretch();
    Pages->addTab(head, QStringLiteral("Nagłówek"));

    auto* list = new QWidget;
    auto* ll = new QVBoxLayout(list);
    ll->addWidget(new QLabel(QStringLiteral("Formatka wydruku (opis)"), list));
    lstFormatki = new QListWidget(list);
    ll->addWidget(lstFormatki, 1);
    lblOpis = new QLabel(list);
    lblFmt = new QLabel(list);
    ll->addWidget(lblOpis);
    ll->addWidget(lblFmt);
    Pages->addTab(list, QStringLiteral("Formatka"));
    body->addWidget(Pages, 1);
    root->addLayout(body, 1);

    auto* buttons = new QHBoxLayout;
    btnProjektuj = new QPushButton(QStringLiteral("&Projektuj"), this);
    btnDrukuj = new QPushButton(QStringLiteral("&Drukuj"), this);
    btnZamknij = new QPushButton(QStringLiteral("&Zamknij"), this);
    buttons->addWidget(btnProjektuj);
    buttons->addStretch();
    buttons->addWidget(btnDrukuj);
    buttons->addWidget(btnZamknij);
    root->addLayout(buttons);
    btnProjektuj->setVisible(logic_.DesignerAllowed());
    // The template's file name is for whoever designs the prints; a user chooses by its description.
    edFmt->setVisible(logic_.DesignerAllowed());
    lblFmt->setVisible(logic_.DesignerAllowed());
    // At least 550 x 410, and never narrower than the page-number choices side by side need: a
    // window opened on a small screen, or made smaller, keeps them whole.
    setMinimumSize(QSize(550, 410).expandedTo(minimumSizeHint()));
    ui::connectGuarded(btnProjektuj, &QPushButton::clicked, this, [this] { Print(true); });
    ui::connectGuarded(btnDrukuj, &QPushButton::clicked, this, [this] { Print(false); });
    ui::connectGuarded(btnZamknij, &QPushButton::clicked, this, [this] { accept(); });
    // Connected before the list gets its selection, so that choosing row 0 below runs entryChosen
    // and fills the format and description fields.
    ui::connectGuarded(lstFormatki, &QListWidget::currentRowChanged, this, [this](int row) { entryChosen(row); });

    logic_.LoadReportList();
    // entryChosen stores the list row as the logic's Current, so the rows must keep the order of
    // Entries(), none skipped or sorted. The number shown comes from lp: lp 0 reads "1. " and the
    // description.
    for (const THarmReportEntry& e : logic_.Entries()) lstFormatki->addItem(QStringLiteral("%1. %2").arg(e.lp + 1).arg(e.opis));
    if (!logic_.Entries().empty()) lstFormatki->setCurrentRow(0);
}

TfrmHarmonogramyDruk::~TfrmHarmonogramyDruk() = default;

void TfrmHarmonogramyDruk::AttachData(IHarmonogramyData& data) { logic_.AttachData(data); }

void TfrmHarmonogramyDruk::AttachOrganData(IHarmonogramyOData& data) { logic_.AttachOrganData(data); }

// Qt reports row -1 when no row is current, and that is stored as it is. Whenever the logic has no
// current entry, all four fields are emptied instead of keeping the previous template's texts.
void TfrmHarmonogramyDruk::entryChosen(int row)
{
    logic_.Current = row;
    const THarmReportEntry* e = logic_.CurrentEntry();
    edFmt->setText(e ? e->fmt : QString());
    edOpis->setText(e ? e->opis : QString());
    lblOpis->setText(e ? e->opis : QString());
    lblFmt->setText(e ? e->fmt : QString());
}

void TfrmHarmonogramyDruk::ReadControls()
{
    // checkedId() is -1 when no button is checked; the maximum turns that into 0, the first
    // choice, here and in the footer groups below.
    logic_.FlowIndex = std::max(0, rgPrzeplyw->checkedId());
    logic_.FooterHLine = chKreska->isChecked();
    logic_.FooterPostac = std::max(0, rgPostac->checkedId());
    logic_.FooterTekst = std::max(0, rgTekst->checkedId());
    logic_.FooterAlign = std::max(0, rgAlign->checkedId());
    for (int i = 0; i < 3; ++i) logic_.Nag[i] = memNag[size_t(i)]->toPlainText();
}

void TfrmHarmonogramyDruk::Print(bool design)
{
    // Hiding the button does not cover direct calls, as Print is public, so the permission is
    // tested here too.
    if (design && !logic_.DesignerAllowed()) return;
    // Must come before Prepare, which is handed only the report: the choices reach it through the
    // logic's fields.
    ReadControls();
    report::Report r;
    if (!logic_.Prepare(r)) return;
    if (design) r.DesignReport(this);
    else r.ShowReport(this);
}

namespace {

// Returns 0, the same value as QDialog::Rejected, without opening the window when there is no
// connection or the path table is not created; otherwise the dialog's result. `attach` hands over
// the data, the one step in which the two callers differ.
template <typename Data, typename Attach>
int runPrint(Data& data, const THarmDrukEnv& env, QWidget* parent, Attach attach)
{
    if (!env.DB || !CreateParGroupPathTable(*env.DB)) return 0;
    // The paths go however the window ends.
    struct Paths {
        db::Connection& conn;
        ~Paths()
        {
            // Destructors are noexcept by default, so a DbError leaving this one would end the
            // program.
            try {
                DropParGroupPathTable(conn);
            } catch (const db::DbError&) {
                // the rows go with the connection in any case
            }
        }
    } paths{*env.DB};
    dictionaries::THourglass hourglass;
    // Declared after `paths`: locals are destroyed in reverse order, so the window and its logic
    // are gone before the table is dropped.
    TfrmHarmonogramyDruk frm(env, parent);
    attach(frm, data);
    // exec() returns only when the window closes, so the cursor is restored first; otherwise it
    // would stay busy while the user works.
    hourglass.restore();
    return frm.exec();
}

}  // namespace

int PrintHarmonogramy(IHarmonogramyData& data, const THarmDrukEnv& env, QWidget* parent)
{
    return runPrint(data, env, parent, [](TfrmHarmonogramyDruk& f, IHarmonogramyData& d) { f.AttachData(d); });
}

int PrintHarmonogramyO(IHarmonogramyOData& data, const THarmDrukEnv& env, QWidget* parent)
{
    return runPrint(data, env, parent, [](TfrmHarmonogramyDruk& f, IHarmonogramyOData& d) { f.AttachOrganData(d); });
}

}  // namespace tarvo::execution
