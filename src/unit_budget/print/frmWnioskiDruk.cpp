/*
 * Builds the print window in code, fills it from a logic object that is already open, and sends
 * the user's choices back to that object. Clicks on a print kind or a form row go to the logic at
 * once. The tick boxes, page options and header memos stay in the widgets until ReadControls
 * copies them, so every command that depends on them calls it first. The header texts travel both
 * ways between the three memos and the logic's header row, and showHeaderRow overwrites whatever
 * the memos hold.
 */
#include "unit_budget/print/frmWnioskiDruk.h"
#include "unit_budget/print/PrintBands.h"

#include "platform/report/Report.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/Guarded.h"
#include "platform/ui/WaitCursor.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace tarvo::unit_budget {

TfrmWnioskiDruk::TfrmWnioskiDruk(TWnioskiDrukLogic& logic, QWidget* parent) : ui::GuardedDialog(parent), logic_(logic)
{
    setWindowTitle(QStringLiteral("Wydruki"));
    auto* top = new QVBoxLayout(this);
    lblTop = new QLabel(this);
    top->addWidget(lblTop);
    auto* body = new QHBoxLayout;
    top->addLayout(body);

    auto* left = new QVBoxLayout;
    auto* gbDruk = MakeKindGroup(this, logic_.Kinds(), rgDruk);
    left->addWidget(gbDruk);
    imgDesigner = new QLabel(this);
    // A label has no double-click signal, so the window watches the label's events through
    // eventFilter.
    imgDesigner->setPixmap(style()->standardIcon(QStyle::SP_FileDialogDetailedView).pixmap(32, 32));
    imgDesigner->installEventFilter(this);
    left->addWidget(imgDesigner);
    btnDruk = new QPushButton(QStringLiteral("Drukuj"), this);
    left->addWidget(btnDruk);
    left->addStretch();
    body->addLayout(left);

    auto* right = new QVBoxLayout;
    body->addLayout(right, 1);
    auto* gbHead = MakeHeaderBand(this, memNag0, memNag1, memNag2);
    // The loop pointer is captured by value, so each memo's handler opens the menu for its own
    // memo after the loop has ended.
    for (auto* m : {memNag0, memNag1, memNag2}) {
        m->setContextMenuPolicy(Qt::CustomContextMenu);
        ui::connectGuarded(m, &QPlainTextEdit::customContextMenuRequested, this, [this, m](const QPoint& p) { memoMenu(m, p); });
    }
    right->addWidget(gbHead);

    auto* row = new QHBoxLayout;
    auto* gbFmt = new QGroupBox(QStringLiteral("Formatka wydruku (opis)"), this);
    auto* lFmt = new QVBoxLayout(gbFmt);
    lstFmt = new QListWidget(gbFmt);
    lFmt->addWidget(lstFmt);
    chGrosze = new QCheckBox(QStringLiteral("w groszach"), gbFmt);
    chKodyZ = new QCheckBox(QStringLiteral("drukuj kody zadań"), gbFmt);
    lFmt->addWidget(chGrosze);
    lFmt->addWidget(chKodyZ);
    gbCzesci = new QGroupBox(QStringLiteral("Części budżetu"), gbFmt);
    auto* lCz = new QHBoxLayout(gbCzesci);
    chGminna = new QCheckBox(QStringLiteral("Część gminna"), gbCzesci);
    chPowiatowa = new QCheckBox(QStringLiteral("Część powiatowa"), gbCzesci);
    chGminna->setChecked(true);
    chPowiatowa->setChecked(true);
    lCz->addWidget(chGminna);
    lCz->addWidget(chPowiatowa);
    lFmt->addWidget(gbCzesci);
    row->addWidget(gbFmt, 1);

    const TFooterBand foot = MakeFooterBand(this);
    cbFootVer = foot.cbFootVer;
    chSep = foot.chSep;
    cbPostac = foot.cbPostac;
    cbTekst = foot.cbTekst;
    cbAlign = foot.cbAlign;
    row->addWidget(foot.box);
    right->addLayout(row);

    gbSql = new QGroupBox(QStringLiteral("SQL"), this);
    auto* lSql = new QVBoxLayout(gbSql);
    auto* lSqlTop = new QHBoxLayout;
    cbSqlName = new QComboBox(gbSql);
    cbSqlName->setEditable(true);
    cbSqlName->addItems(TWnioskiDrukLogic::SqlBandNames());
    auto* btnSql = new QPushButton(QStringLiteral("Pokaż"), gbSql);
    lSqlTop->addWidget(cbSqlName, 1);
    lSqlTop->addWidget(btnSql);
    lSql->addLayout(lSqlTop);
    memSql = new QPlainTextEdit(gbSql);
    memSql->setReadOnly(true);
    lSql->addWidget(memSql);
    right->addWidget(gbSql);
    // The statement viewer is built in every mode but shown only in service mode, so its pointers
    // are valid either way.
    gbSql->setVisible(logic_.Env().serviceMode);

    auto* close = new QPushButton(QStringLiteral("Zamknij"), this);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(close);
    top->addLayout(bottom);

    // State from the opened logic.
    const auto& m = logic_.Module();
    // All four values go into one arg() call. A unit name that itself contains "%3" is then left
    // as it is, which chained calls would not guarantee.
    lblTop->setText(QStringLiteral("%1 %2   Wniosek nr %3   Wersja %4")
                        .arg(m.qryMain.FieldByName("KOD_JB").AsString(), m.qryMain.FieldByName("NAZWA").AsString(),
                             m.NrW(), m.qryMain.FieldByName("WERSJA").AsString()));
    cbFootVer->addItems(logic_.ReportList.footVariants);
    cbFootVer->setCurrentIndex(logic_.controls.footVer);
    showHeaderRow();
    gbCzesci->setVisible(logic_.Env().typJst.trimmed() == QLatin1String("M"));
    // Checking the button in code does not emit idClicked, so applyKind is called by hand. The
    // signals are connected further down, so filling the list here does not call ChooseRow.
    rgDruk->button(0)->setChecked(true);
    applyKind();

    ui::connectGuarded(rgDruk, &QButtonGroup::idClicked, this, &TfrmWnioskiDruk::kindChosen);
    ui::connectGuarded(btnDruk, &QPushButton::clicked, this, [this] { btnDrukClick(); });
    ui::connectGuarded(close, &QPushButton::clicked, this, [this] { reject(); });
    ui::connectGuarded(btnSql, &QPushButton::clicked, this, [this] { ShowSql(cbSqlName->currentText()); });
    ui::connectGuarded(lstFmt, &QListWidget::currentRowChanged, this, [this](int r) {
        logic_.ChooseRow(r);
        chGrosze->setVisible(logic_.GroszeShown());
    });
    // The activated signal comes only from a user's choice, so setting the index in code does not
    // call SetFootVer.
    ui::connectGuarded(cbFootVer, &QComboBox::activated, this, [this](int i) { logic_.SetFootVer(i); });
    KeepOnePartTicked(chGminna, chPowiatowa, this);
}

bool TfrmWnioskiDruk::eventFilter(QObject* watched, QEvent* event)
{
    // The event is passed on to the base class afterwards, so the label still handles its own
    // events as usual.
    if (watched == imgDesigner && event->type() == QEvent::MouseButtonDblClick)
        ui::RunGuarded(this, [this] { logic_.PictureDoubleClicked(); });
    return QDialog::eventFilter(watched, event);
}

QString TfrmWnioskiDruk::memoField(int index) { return QStringLiteral("Nag%1").arg(index); }

void TfrmWnioskiDruk::showHeaderRow()
{
    // Replaces the text of all three memos. Typing that ReadControls has not yet copied into the
    // header row is lost here.
    const data::MemTable& nag = logic_.memNag;
    memNag0->setPlainText(nag.FieldByName("Nag0").AsString());
    memNag1->setPlainText(nag.FieldByName("Nag1").AsString());
    memNag2->setPlainText(nag.FieldByName("Nag2").AsString());
}

void TfrmWnioskiDruk::kindChosen(int kind)
{
    // The logic must switch kind first, because applyKind reads the rows and the visibility flag
    // of the kind now chosen.
    logic_.ChooseKind(kind);
    applyKind();
}

void TfrmWnioskiDruk::applyKind()
{
    // Once the window is connected, selecting row 0 runs the currentRowChanged handler and so
    // ChooseRow(0). An empty list selects nothing, and the visibility of chGrosze is therefore set
    // here as well.
    lstFmt->clear();
    for (const auto& r : logic_.KindRows) lstFmt->addItem(QStringLiteral("%1  %2").arg(r.lp).arg(r.opis));
    if (lstFmt->count()) lstFmt->setCurrentRow(0);
    chGrosze->setVisible(logic_.GroszeShown());
    chKodyZ->setVisible(true);
}

void TfrmWnioskiDruk::ReadControls()
{
    TRequestPrintOptions& c = logic_.controls;
    // A hidden box keeps its tick, so the tick counts only while the option is shown for the
    // chosen form.
    c.grosze = logic_.GroszeShown() && chGrosze->isChecked();
    c.drukujKodZ = chKodyZ->isChecked();
    // A combo box without a selection reports -1, which is stored as variant 0.
    c.footVer = cbFootVer->currentIndex() < 0 ? 0 : cbFootVer->currentIndex();
    // The values are matched by position, so their order must follow the members of the pages
    // structure.
    c.pages = {chSep->isChecked(), cbPostac->currentIndex(), cbTekst->currentIndex(), cbAlign->currentIndex()};
    // The two parts are read even when their group is hidden. Both boxes start ticked, so a hidden
    // group passes both parts on.
    c.czescGminna = chGminna->isChecked();
    c.czescPowiatowa = chPowiatowa->isChecked();
    WriteHeaderMemos(logic_.memNag, memNag0, memNag1, memNag2);
}

void TfrmWnioskiDruk::btnDrukClick()
{
    ReadControls();
    // The report lives on this stack frame, so the callback must not be kept beyond this call.
    report::Report r;
    logic_.Print(r, [this](report::Report& rep, bool designer) {
        if (designer)
            rep.DesignReport(this);
        else
            rep.ShowReport(this);
    });
    // The memos are filled again from the header row, so they show what that row holds after the
    // print.
    showHeaderRow();
}

void TfrmWnioskiDruk::InsertPlaceholder(QPlainTextEdit* memo, const QString& placeholder)
{
    // The text goes in at the cursor and replaces any selection. ReadControls then brings the
    // header row into line with the memo.
    memo->insertPlainText(placeholder);
    ReadControls();
}

void TfrmWnioskiDruk::SaveStdText(QPlainTextEdit* memo, int version)
{
    // The save call receives only a field name and a version number, not the text, so the memo is
    // copied into the header row beforehand.
    ReadControls();
    // Any memo other than the first two counts as index 2, so callers must pass one of the three
    // header memos. For example, memNag1 gives index 1 and the field "Nag1".
    const int index = memo == memNag0 ? 0 : memo == memNag1 ? 1 : 2;
    logic_.SaveStdText(memoField(index), version);
}

void TfrmWnioskiDruk::LoadStdText(QPlainTextEdit* memo, int version)
{
    // Typing in all three memos is stored first, and then one field is loaded. When the load
    // returns false, the memo keeps its text.
    ReadControls();
    const int index = memo == memNag0 ? 0 : memo == memNag1 ? 1 : 2;
    if (logic_.LoadStdText(memoField(index), version)) memo->setPlainText(logic_.memNag.FieldByName(memoField(index)).AsString());
}

void TfrmWnioskiDruk::ShowSql(const QString& name) { memSql->setPlainText(logic_.SqlBandText(name)); }

void TfrmWnioskiDruk::memoMenu(QPlainTextEdit* memo, const QPoint& pos)
{
    QMenu menu(this);
    // The outer lambdas copy the memo and the version, because they run from the menu. The inner
    // ones may use references, since they are passed straight to RunGuarded within that call.
    menu.addAction(QStringLiteral("wstaw: &numer wniosku"), this, [this, memo] {
        ui::RunGuarded(this, [&] { InsertPlaceholder(memo, QStringLiteral("<NR_W>")); });
    });
    menu.addAction(QStringLiteral("wstaw: &data wniosku"), this, [this, memo] {
        ui::RunGuarded(this, [&] { InsertPlaceholder(memo, QStringLiteral("<DATA_W>")); });
    });
    // The stored texts are shared: offered for writing only to who writes the requests.
    QMenu* save = logic_.StdTextsWritable() ? menu.addMenu(QStringLiteral("&Zapisz tekst standardowy")) : nullptr;
    QMenu* load = menu.addMenu(QStringLiteral("&Wczytaj tekst standardowy"));
    for (int v = 1; v <= 3; ++v) {
        if (save)
            save->addAction(QStringLiteral("wersja %1").arg(v), this, [this, memo, v] { ui::RunGuarded(this, [&] { SaveStdText(memo, v); }); });
        load->addAction(QStringLiteral("wersja %1").arg(v), this, [this, memo, v] { ui::RunGuarded(this, [&] { LoadStdText(memo, v); }); });
    }
    // The position arrives in the memo's coordinates, while a menu needs screen coordinates.
    menu.exec(memo->mapToGlobal(pos));
}

void ShowWnioskiDruk(const TBudzetJdrukEnv& env, int idSpraw, int idJb, QWidget* parent)
{
    ui::WaitCursor cursor;
    // One identifier is enough to go on; only two zeros stop here. The wait cursor is restored
    // before the warning, which waits for the user.
    if (idSpraw == 0 && idJb == 0) {
        cursor.restore();
        ui::dialogs().warning(QStringLiteral(" Nie ma nic do drukowania !!! "));
        return;
    }
    // The window keeps a reference to the logic, so the logic is declared first and destroyed
    // last. A failed Open ends the call without creating a window.
    TWnioskiDrukLogic logic(env, idSpraw, idJb);
    if (!logic.Open()) return;
    cursor.restore();
    TfrmWnioskiDruk w(logic, parent);
    w.exec();
}

}  // namespace tarvo::unit_budget
