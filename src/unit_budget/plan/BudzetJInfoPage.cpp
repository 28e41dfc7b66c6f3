/*
 * Builds the text boxes and header panels of the unit plan window and runs the editing behind
 * their "Edytuj" buttons. The controls are stored in the window `w_` and read the datasets of
 * `dm_`. buildMemoEditors() has to run before buildInfoHeaders(), which inserts its panels into
 * the page layouts the first one creates. Each click handler takes the id of the current row and
 * hands editMemo() the text, a save callback and a reread callback. editMemo() then opens either
 * the replacement editor, when one is set, or the shared rich-text editor.
 */
#include "unit_budget/plan/BudzetJInfoPage.h"

#include "unit_budget/plan/BudzetJPageSupport.h"
#include "unit_budget/plan/frmBudzetJ.h"
#include "platform/ui/DataGrid.h"
#include "core/mainwindow/dmMain.h"
#include "platform/ui/DataWidgets.h"
#include "core/editor/frmRichEditor.h"
#include "platform/ui/Guarded.h"
#include "platform/ui/RichTextEdit.h"
#include "unit_budget/plan/dtmBudzetJ.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <vector>

namespace tarvo::unit_budget {

using namespace budzetj;

namespace {

// One editor for the whole process, shared by every window. While it is empty, editMemo() opens
// the shared rich-text editor instead.
TfrmBudzetJ::TMemoEditor g_memoEditor;

// The caption of the justification editor for a flow.
QString JustificationCaption(const QString& flow)
{
    // The flow is compared exactly, without trimming. "W" has no line of its own: it reaches the
    // last return, as does any unknown or empty flow.
    if (flow == QLatin1String("D")) return QStringLiteral("Uzasadnienie dochodów");
    if (flow == QLatin1String("S")) return QStringLiteral("Uzasadnienie stanu środków");
    if (flow == QLatin1String("P")) return QStringLiteral("Uzasadnienie przychodów");
    if (flow == QLatin1String("R")) return QStringLiteral("Uzasadnienie rozchodów");
    return QStringLiteral("Uzasadnienie wydatków");
}

// A picker of one person field: the user's name from the program's users, never typed.
ui::DBLookupCombo* PersonPicker(data::DataSet& ds, const char* column, data::DataSet& users, QWidget* parent)
{
    // The bound column holds the user's ID while the control shows NAME; the drop-down adds
    // USERID, which tells apart two users of the same name. The object name comes from the column,
    // so STARTOPER gives "lcSTARTOPER". Both person boxes have such a column, so a search by that
    // name has to start from the right box.
    auto* picker = new ui::DBLookupCombo(parent);
    picker->setObjectName(QStringLiteral("lc") + QLatin1String(column));
    picker->setList(&users, QStringLiteral("ID"), QStringLiteral("NAME"));
    picker->setListColumns({QStringLiteral("NAME"), QStringLiteral("USERID")});
    picker->bind(&ds, QLatin1String(column));
    return picker;
}

// The person fields of a page: (caption, person column, date column) one per row.
struct TPersonRow {
    // The three pointers are not copied. They are given string literals, the caption in UTF-8 for
    // its Polish letters and the column names in plain Latin-1, and each is decoded accordingly
    // below.
    const char* caption;
    const char* person;
    const char* date;
};

// Makes one grid row per entry: caption, picker, date. Every picker is also appended to `pickers`
// with its column name, so the window can reach it later. Those pointers do not own the controls,
// whose parent is the box, and the vector is not cleared first, so a second call with the same
// vector would add to the old entries.
QWidget* PersonBox(data::DataSet& ds, data::DataSet& users, std::initializer_list<TPersonRow> rows, QWidget* parent,
                   std::vector<std::pair<QString, ui::DBLookupCombo*>>& pickers)
{
    auto* box = new QGroupBox(QStringLiteral("Osoby"), parent);
    auto* g = new QGridLayout(box);
    int r = 0;
    for (const TPersonRow& row : rows) {
        g->addWidget(new QLabel(QString::fromUtf8(row.caption), box), r, 0);
        ui::DBLookupCombo* picker = PersonPicker(ds, row.person, users, box);
        g->addWidget(picker, r, 1);
        pickers.emplace_back(QLatin1String(row.person), picker);
        auto* date = new ui::DBLineEdit(box);
        date->setObjectName(QStringLiteral("ed") + QLatin1String(row.date));
        date->bind(&ds, QLatin1String(row.date));
        g->addWidget(date, r, 2);
        ++r;
    }
    // Spare width goes to the names, while captions and dates keep the width they ask for.
    g->setColumnStretch(1, 1);
    // The commands stamp these fields; here they are only shown.
    box->setEnabled(false);
    return box;
}

}  // namespace

// Takes effect from the next editMemo() call; passing an empty editor brings the shared rich-text
// editor back.
void TfrmBudzetJ::SetMemoEditor(TMemoEditor editor) { g_memoEditor = std::move(editor); }

// Keeps references and builds nothing yet, so the window and the data module must outlive the
// page, and the two build methods are called separately once the tabs exist.
TBudzetJInfoPage::TBudzetJInfoPage(TfrmBudzetJ& w, TdtmBudzetJ& dm) : w_(w), dm_(dm) {}

// First build step. The tabs and the version grid must already exist, and tabWersionInfo and
// TabWnioskiInfo must not have a layout yet, as theirs are created here.
void TBudzetJInfoPage::buildMemoEditors()
{
    // The version's remarks: read-only in place (their text, as the rich-text editor keeps it),
    // edited in the rich-text editor.
    {
        auto* box = new QGroupBox(QStringLiteral("Uwagi:"), w_.tabPlany);
        auto* l = new QHBoxLayout(box);
        w_.edUwagiDoWersji = new ui::DBRichEdit(box);
        w_.edUwagiDoWersji->setObjectName(QStringLiteral("edUwagiDoWersji"));
        w_.edUwagiDoWersji->setUserReadOnly(true);
        // Keeps the remarks to a low strip, so that the version grid in the same column holds on
        // to its height.
        w_.edUwagiDoWersji->setMaximumHeight(60);
        w_.edUwagiDoWersji->bind(&dm_.qryBudzetJ, QStringLiteral("UWAGI"));
        l->addWidget(w_.edUwagiDoWersji, 1);
        w_.btnEdPodstP = Button(QStringLiteral("Edytuj"), "btnEdPodstP", box, l);
        // The cast is unchecked: the parent of the version grid must have a QVBoxLayout, otherwise
        // this call works on an object of the wrong type.
        static_cast<QVBoxLayout*>(w_.dbgrBudzetJ->parentWidget()->layout())->addWidget(box);
        // The lambda holds `this`, so the page object has to live as long as the button can be
        // clicked. The same goes for the other connections of this method.
        ui::connectGuarded(w_.btnEdPodstP, &QPushButton::clicked, &w_, [this] { btnEdPodstPClick(); });
    }
    {
        auto* l = new QVBoxLayout(w_.tabWersionInfo);
        auto* box = new QGroupBox(QStringLiteral("Uwagi"), w_.tabWersionInfo);
        auto* bl = new QHBoxLayout(box);
        // A second view of the same UWAGI field. No member keeps it; it lives through its parent
        // box and follows the dataset, so a refresh of qryBudzetJ serves both views.
        auto* memo = new ui::DBRichEdit(box);
        memo->setUserReadOnly(true);
        memo->bind(&dm_.qryBudzetJ, QStringLiteral("UWAGI"));
        bl->addWidget(memo, 1);
        auto* edit = Button(QStringLiteral("Edytuj"), "SpeedButton1", box, bl);
        l->addWidget(box, 1);
        ui::connectGuarded(edit, &QPushButton::clicked, &w_, [this] { btnEdPodstPClick(); });
        // The unit's requests included in the resolution (the request list of plan mode), which a
        // version made with the drop-down's "Nowa wersja" receives and "Usuń z uchwały" takes back.
        auto* included = new QGroupBox(QStringLiteral("Wnioski włączone do uchwały"), w_.tabWersionInfo);
        auto* il = new QVBoxLayout(included);
        // The grid stands on qryWnioski, the dataset the request page binds to, and not on a copy
        // of it.
        w_.dbgrWnioskiWersji = new ui::DataGrid(&dm_.qryWnioski, included);
        w_.dbgrWnioskiWersji->setObjectName(QStringLiteral("dbgrWnioskiWersji"));
        w_.dbgrWnioskiWersji->declareColumns({{QStringLiteral("NR_W"), QStringLiteral("Numer wniosku"), 14},
                                              {QStringLiteral("DATA_W"), QStringLiteral("Data wniosku"), 12},
                                              {QStringLiteral("C_PODTYP"), QStringLiteral("Rodzaj"), 12},
                                              {QStringLiteral("C_STATUS"), QStringLiteral("Status"), 24},
                                              {QStringLiteral("LU_DECYDENT"), QStringLiteral("Decydent"), 16},
                                              {QStringLiteral("DATAZATW"), QStringLiteral("Data zatwierdzenia"), 12}});
        il->addWidget(w_.dbgrWnioskiWersji);
        l->addWidget(included, 1);
    }
    // The request's texts on its "Informacje dodatkowe".
    auto* l = new QVBoxLayout(w_.TabWnioskiInfo);
    // The first two entries of a tuple are the addresses of the window's own pointers, so the
    // assignments through `*memo` and `*button` fill its members. The second pass, for example,
    // sets w_.Ed_Uwagi to a control on UWAGI of qryWnioski, which is a different field from the
    // UWAGI of qryBudzetJ above.
    for (auto [memo, button, caption, field, name] :
         {std::tuple{&w_.Ed_Tresc, &w_.SpeedButtonTrescEdit, "Treść wniosku (uzasadnienie)", "TRESC_W", "SpeedButtonTrescEdit"},
          std::tuple{&w_.Ed_Uwagi, &w_.SpeedButtonUwagiEdit, "Uwagi", "UWAGI", "SpeedButtonUwagiEdit"},
          std::tuple{&w_.Ed_UwagiJST, &w_.SpeedButtonUwagiJSTEdit, "Uwagi JST", "UWAGIJST", "SpeedButtonUwagiJSTEdit"}}) {
        auto* box = new QGroupBox(QString::fromUtf8(caption), w_.TabWnioskiInfo);
        auto* bl = new QHBoxLayout(box);
        *memo = new ui::DBRichEdit(box);
        (*memo)->setUserReadOnly(true);
        (*memo)->bind(&dm_.qryWnioski, QLatin1String(field));
        bl->addWidget(*memo, 1);
        *button = Button(QStringLiteral("Edytuj"), name, box, bl);
        l->addWidget(box);
        // The click comes long after the loop has ended, so the lambda captures its own copy of
        // the column name. A structured binding could not be captured directly before C++20
        // either.
        const QString column = QLatin1String(field);
        ui::connectGuarded(*button, &QPushButton::clicked, &w_, [this, column] { RequestTextEditClick(column); });
    }
}

// Second build step. It asks both pages for their layouts, and before buildMemoEditors() has run
// those are null, so the insertions would go through a null pointer.
void TBudzetJInfoPage::buildInfoHeaders()
{
    // The request: number, date, kind of act and decision maker above its texts.
    auto* requestPage = static_cast<QVBoxLayout*>(w_.TabWnioskiInfo->layout());
    auto* header = new QGroupBox(QStringLiteral("Wniosek"), w_.TabWnioskiInfo);
    header->setObjectName(QStringLiteral("pnlWniosekNag"));
    w_.pnlWniosekNag = header;
    auto* g = new QGridLayout(header);
    w_.DBEdNrW = new ui::DBLineEdit(header);
    w_.DBEdNrW->setObjectName(QStringLiteral("DBEdNrW"));
    w_.DBEdNrW->bind(&dm_.qryWnioski, QStringLiteral("NR_W"));
    w_.DBEdDataW = new ui::DBDateEdit(header);
    w_.DBEdDataW->setObjectName(QStringLiteral("DBEdDataW"));
    w_.DBEdDataW->bind(&dm_.qryWnioski, QStringLiteral("DATA_W"));
    // A small list in memory that feeds the kind picker. The picker is given a bare pointer to it,
    // so the window owns the table and must keep it while the picker is in use.
    w_.memPodtyp_ = std::make_unique<data::MemTable>();
    w_.memPodtyp_->AddField(data::FieldDef::data(QStringLiteral("PODTYP"), data::FieldType::Integer));
    // The longest kind text, "zarządzenie" with 11 characters, fits into the 15.
    w_.memPodtyp_->AddField(data::FieldDef::data(QStringLiteral("NAZWA"), data::FieldType::String, 15));
    w_.memPodtyp_->Open();
    // Gives two rows: 2 "uchwała" and 3 "zarządzenie". A kind added to RequestKinds() without a
    // text in PodtypText() would show as a blank line.
    for (int kind : RequestKinds()) {
        w_.memPodtyp_->Append();
        w_.memPodtyp_->FieldByName("PODTYP").SetAsInteger(kind);
        w_.memPodtyp_->FieldByName("NAZWA").SetAsString(PodtypText(kind));
        w_.memPodtyp_->Post();
    }
    w_.lcPodtyp = new ui::DBLookupCombo(header);
    w_.lcPodtyp->setObjectName(QStringLiteral("lcPodtyp"));
    w_.lcPodtyp->setList(w_.memPodtyp_.get(), QStringLiteral("PODTYP"), QStringLiteral("NAZWA"));
    w_.lcPodtyp->bind(&dm_.qryWnioski, QStringLiteral("PODTYP"));
    w_.lcDecydent = new ui::DBLookupCombo(header);
    w_.lcDecydent->setObjectName(QStringLiteral("lcDecydent"));
    // The decision makers come from the main data module's table. The request stores ID_DECYD,
    // while the user sees SKROT.
    w_.lcDecydent->setList(&dm_.Main().tblDecyd, QStringLiteral("ID_DECYD"), QStringLiteral("SKROT"));
    w_.lcDecydent->setListColumns({QStringLiteral("SKROT"), QStringLiteral("KOD")}, 300);
    w_.lcDecydent->bind(&dm_.qryWnioski, QStringLiteral("ID_DECYD"));
    int r = 0;
    // Naming the type of the first pair fixes it for the whole list; the other pairs convert to
    // it, so editors of different classes all become QWidget pointers.
    for (auto [caption, editor] : {std::pair<const char*, QWidget*>{"Numer wniosku:", w_.DBEdNrW},
                                   {"Data wniosku:", w_.DBEdDataW},
                                   {"Rodzaj:", w_.lcPodtyp},
                                   {"Decydent:", w_.lcDecydent}}) {
        g->addWidget(new QLabel(QString::fromUtf8(caption), header), r, 0);
        g->addWidget(editor, r, 1);
        ++r;
    }
    g->setColumnStretch(1, 1);
    // The request's header and its persons side by side above its texts: one above the other
    // they made the window taller than a 800 pixels' screen.
    auto* heads = new QHBoxLayout;
    // Index 0 puts the row above the three text boxes, which are in the layout already.
    requestPage->insertLayout(0, heads);
    heads->addWidget(header, 1);
    w_.pnlOsobyWniosku = PersonBox(dm_.qryWnioski, dm_.qryUsers,
                                {{"Wprowadził:", "STARTOPER", "DATAROZP"},
                                 {"Ostatnio zmienił:", "LASTOPERMOD", "LASTMODIFY"},
                                 {"Zatwierdził:", "ZATWOPER", "DATAZATW"},
                                 {"Zweryfikował:", "WERYFOPER", "DATAWERYF"},
                                 {"Decyzja JST:", "DECYZJAJST_OPER", "DECYZJAJST"}},
                                w_.TabWnioskiInfo, w_.RequestPersons);
    w_.pnlOsobyWniosku->setObjectName(QStringLiteral("pnlOsobyWniosku"));
    heads->addWidget(w_.pnlOsobyWniosku, 1);
    // The version: its persons above its remarks.
    w_.pnlOsobyWersji = PersonBox(dm_.qryBudzetJ, dm_.qryUsers,
                               {{"Wprowadził:", "STARTOPER", "DATAROZP"},
                                {"Ostatnio zmienił:", "LASTOPERMOD", "LASTMODIFY"},
                                {"Zatwierdził:", "ZATWOPER", "DATAZATW"}},
                               w_.tabWersionInfo, w_.VersionPersons);
    w_.pnlOsobyWersji->setObjectName(QStringLiteral("pnlOsobyWersji"));
    static_cast<QVBoxLayout*>(w_.tabWersionInfo->layout())->insertWidget(0, w_.pnlOsobyWersji);
}

// Opens one text for editing and tells whether it was stored. The handlers depend on that result
// to decide whether the dataset needs a refresh, so a cancelled edit, a read-only text and a
// refused save must all give false.
bool TBudzetJInfoPage::editMemo(const QString& caption, const QVariant& shown, bool writable, const TMemoSave& save,
                                const std::function<QVariant()>& reread, int width, int height)
{
    if (g_memoEditor) {
        // The replacement editor gets a single try: when its save is refused, `reread` is not
        // called and the result is false.
        const std::optional<QString> text = g_memoEditor(caption, shown.toString(), writable, width, height);
        // The order matters: without a text there is nothing to save, and a read-only text is not
        // saved even if the editor returned one. The text shown at the start serves as the base.
        return text && writable && save(shown, *text);
    }
    core::TMemoText memo;
    memo.caption = caption;
    memo.shown = shown;
    // Without the unit's write level the text is only read.
    memo.writable = writable;
    // Only the width is tested. With the default 0 the size set in TMemoText stays, and a height
    // given without a width has no effect.
    if (width > 0) memo.size = QSize(width, height);
    memo.save = save;
    memo.reread = reread;
    return core::EditMemoText(memo);
}

// Edits the justification of the current flow. It needs a current version and a mode or resolution
// in which the unit has versions of its own. The save callback ignores its base argument, since
// the editor object keeps the text it read last.
void TBudzetJInfoPage::spbUwagiPrzepClick()
{
    if (!dm_.CurrentVersion() || !w_.editor_->Facts.hasOwnVersions) return;
    // Both ids are noted before the editor opens, so that the two datasets can be put back on
    // these rows afterwards. The request id is zero when there is no current request.
    const int request = dm_.CurrentWniosek();
    const int version = dm_.CurrentVersion();
    // The save writes over the justification as Justification() last read it.
    editMemo(JustificationCaption(w_.editor_->CurrentFlow), w_.editor_->Justification(), w_.states_.memosWritable,
             [this](const QVariant&, const QString& text) { return w_.editor_->SaveJustification(text); },
             [this] {
                 // Reading through Justification() also renews the text that the next save writes
                 // over. The buttons follow at once, because the text may have been added or
                 // emptied at another desk.
                 const QString stored = w_.editor_->Justification();
                 UpdateJustificationButtons();
                 return QVariant(stored);
             },
             660, 300);
    // Runs whether or not the text was stored, as the result of editMemo() is not used here. With
    // a zero request id only the version is looked up.
    if (request) dm_.qryWnioski.Locate(QStringLiteral("ID_WNIOSKU"), request);
    dm_.qryBudzetJ.Locate(QStringLiteral("IDSPRAW"), version);
    UpdateJustificationButtons();
}

// Shows at most one of four buttons. The first digit tells the page (2 for TabPrzyRoz, 1 for the
// others), the second whether a justification exists (1) or not (2). With TabPrzyRoz in front and
// a text stored, only spbUwagiPrzep21 is visible.
void TBudzetJInfoPage::UpdateJustificationButtons()
{
    const bool shown = w_.editor_->Facts.hasOwnVersions;
    // HasJustification() is not asked when the unit has no versions of its own.
    const bool has = shown && w_.editor_->HasJustification();
    const bool pr = w_.pgBudzetJ->currentWidget() == w_.TabPrzyRoz;
    w_.spbUwagiPrzep11->setVisible(shown && !pr && has);
    w_.spbUwagiPrzep12->setVisible(shown && !pr && !has);
    w_.spbUwagiPrzep21->setVisible(shown && pr && has);
    w_.spbUwagiPrzep22->setVisible(shown && pr && !has);
}

// Serves both "Edytuj" buttons of the version's remarks, on the plans page and on the version's
// page.
void TBudzetJInfoPage::btnEdPodstPClick()
{
    const int version = dm_.CurrentVersion();
    if (!version) return;
    // SaveVersionRemarks() takes no id, so the version is noted in the editor's facts before the
    // save can run.
    w_.editor_->Facts.versionId = version;
    // Reads the field at the moment of the call. The same lambda therefore gives the starting text
    // now and the newly stored one after a refresh.
    const auto stored = [this] { return dm_.qryBudzetJ.FieldByName("UWAGI").Value(); };
    const bool saved = editMemo(
        QStringLiteral("Edycja uwag do wersji projektu"), stored(), w_.states_.memosWritable,
        [this](const QVariant& base, const QString& text) { return w_.editor_->SaveVersionRemarks(base, text); },
        [this, stored] {
            // "Uwagi:" and the version's page show what another desk stored.
            data::RefreshDataSet(dm_.qryBudzetJ, QStringLiteral("IDSPRAW"));
            return stored();
        });
    if (saved) data::RefreshDataSet(dm_.qryBudzetJ, QStringLiteral("IDSPRAW"));
}

// The column decides three things together: the caption, the field that is read and the field that
// is saved. TRESC_W and UWAGI have captions of their own; any other column gets the caption of the
// JST remarks.
void TBudzetJInfoPage::RequestTextEditClick(const QString& column)
{
    const int request = dm_.CurrentWniosek();
    if (!request) return;
    // As with the version's remarks, the save takes the column and the texts but no id, so the
    // request is noted beforehand.
    w_.editor_->Facts.requestId = request;
    const QString caption = column == QLatin1String("TRESC_W") ? QStringLiteral("Edycja treści (uzasadnienia) wniosku")
                            : column == QLatin1String("UWAGI") ? QStringLiteral("Edycja uwag do wniosku")
                                                                : QStringLiteral("Edycja uwag JST do wniosku");
    const auto stored = [this, column] { return dm_.qryWnioski.FieldByName(column).Value(); };
    const bool saved = editMemo(
        caption, stored(), w_.states_.memosWritable,
        [this, column](const QVariant& base, const QString& text) { return w_.editor_->SaveRequestText(column, base, text); },
        [this, stored] {
            data::RefreshDataSet(dm_.qryWnioski, QStringLiteral("ID_WNIOSKU"));
            return stored();
        });
    // Only a stored text is fetched again here; after a refused save the reread callback does it
    // while the editor is still open.
    if (saved) data::RefreshDataSet(dm_.qryWnioski, QStringLiteral("ID_WNIOSKU"));
}

}  // namespace tarvo::unit_budget
