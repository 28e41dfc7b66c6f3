/*
 * Builds a rich text editor with a toolbar, a context menu and a ruler around one data-bound text
 * widget. User actions go through small helpers that change the text's format and then call
 * UpdateFeedback(), which reads the format at the caret back into the buttons, boxes and ruler
 * markers. The text widget's own signals lead to the same refresh, and the updating_ flag keeps
 * that refresh from being taken for a user's choice. Dragging a ruler marker moves only the
 * marker; the paragraph changes on release, when positions are converted back to indents. Files
 * are read completely and checked before they replace the text.
 */
#include "core/editor/RichEdytor.h"

#include "platform/ui/Guarded.h"

#include "platform/text/Win1250.h"
#include "platform/ui/DialogService.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QFileInfo>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QSaveFile>
#include <QTextBlock>
#include <QTextList>
#include <QVBoxLayout>
#include <cmath>

namespace tarvo::core {
namespace {

// Pairs of label and pattern separated by bars. Qt does not understand this form, so it has to
// pass through qtFileFilter() first.
const QString kFileFilter = QStringLiteral("Rich Text Files (*.RTF)|*.RTF|Text Files (*.TXT)|*.TXT");
constexpr int kRowHeight = 24;
constexpr int kRulerHeight = 24;
// The first-line and left markers are 8 pixels wide, the right one 4: with half a marker as the
// grab offset, dropping a marker where it stands gives back the indent it showed.
constexpr int kMarkerWidth[3] = {8, 8, 4};

struct NamedColor {
    const char* name;
    QColor color;
};

// The list is built once and lives until the program ends, so the returned reference stays valid.
// Its order is the order of the colour box.
const std::vector<NamedColor>& standardColors()
{
    static const std::vector<NamedColor> colors = {
        {"Czarny", QColor(0, 0, 0)},         {"Bordowy", QColor(128, 0, 0)},
        {"Zielony", QColor(0, 128, 0)},      {"Oliwkowy", QColor(128, 128, 0)},
        {"Granatowy", QColor(0, 0, 128)},    {"Purpurowy", QColor(128, 0, 128)},
        {"Morski", QColor(0, 128, 128)},     {"Szary", QColor(128, 128, 128)},
        {"Srebrny", QColor(192, 192, 192)},  {"Czerwony", QColor(255, 0, 0)},
        {"Limonkowy", QColor(0, 255, 0)},    {"Żółty", QColor(255, 255, 0)},
        {"Niebieski", QColor(0, 0, 255)},    {"Fuksja", QColor(255, 0, 255)},
        {"Turkusowy", QColor(0, 255, 255)},  {"Biały", QColor(255, 255, 255)},
    };
    return colors;
}

QToolButton* toolButton(QWidget* parent, QLayout* row, const QString& text, const QString& hint, bool checkable = false)
{
    auto* b = new QToolButton(parent);
    b->setText(text);
    b->setToolTip(hint);
    b->setCheckable(checkable);
    b->setAutoRaise(true);
    // Clicking a button leaves the keyboard focus where it was, so the user can go on typing in
    // the text.
    b->setFocusPolicy(Qt::NoFocus);
    row->addWidget(b);
    return b;
}

// A draggable triangle on the ruler. It slides along x only and tells the ruler about its position
// once, when the left button is released, so a drag causes a single change to the paragraph.
class MarkerWidget : public QWidget {
public:
    MarkerWidget(RulerPanel* ruler, RulerMarker which, const QString& hint)
        : QWidget(ruler), ruler_(ruler), which_(which)
    {
        setFixedSize(kMarkerWidth[int(which)], kRulerHeight / 2);
        setToolTip(hint);
        setCursor(Qt::SizeHorCursor);
        // The first-line marker takes the upper half and the other two the lower half, so
        // first-line and left markers with the same x do not cover each other.
        move(0, which == RulerMarker::First ? 0 : kRulerHeight / 2);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(palette().color(QPalette::Mid));
        const qreal w = width(), h = height();
        // Both shapes have their tip at half the width, the point that the grab offset refers to.
        const QPolygonF down{{0, 0}, {w, 0}, {w / 2, h}};
        const QPolygonF up{{w / 2, 0}, {w, h}, {0, h}};
        p.drawPolygon(which_ == RulerMarker::First ? down : up);
    }

    void mousePressEvent(QMouseEvent* e) override
    {
        if (e->button() != Qt::LeftButton) return;
        // The offset is half the marker's width, not the spot that was clicked: 4 for the 8 pixel
        // markers and 2 for the 4 pixel one. The marker therefore centres itself under the mouse
        // at the first move.
        grab_ = width() / 2;
        dragging_ = true;
    }

    void mouseMoveEvent(QMouseEvent* e) override
    {
        if (!dragging_) return;
        // Mouse positions are relative to the marker, which itself moves during the drag, so they
        // are converted to ruler coordinates first.
        const int x = mapToParent(e->position().toPoint()).x() - grab_;
        // The inner max keeps the upper bound from going below 0 on a ruler narrower than the
        // marker; std::clamp needs its bounds in order.
        move(std::clamp(x, 0, std::max(0, parentWidget()->width() - width())), y());
    }

    void mouseReleaseEvent(QMouseEvent* e) override
    {
        if (!dragging_ || e->button() != Qt::LeftButton) return;
        // Cleared before the ruler is told, so the drag is over whatever happens while the indents
        // are applied.
        dragging_ = false;
        ui::RunGuarded(this, [this] { ruler_->released(which_, grab_); });
    }

private:
    RulerPanel* ruler_;
    RulerMarker which_;
    int grab_ = 0;
    bool dragging_ = false;
};

// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
int roundHalfUp(double v)
{
    return int(std::lround(v));
}

}  // namespace

// Converts points to pixels at 4/3 pixel per point, with the text edge 8 pixels in. The left
// indent counts from the first-line indent, so its marker stands at their sum. With first 18, left
// 36, right 18 and a ruler 600 wide, the markers go to 18*4/3+8 = 32, 54*4/3+8 = 80 and 600-24*4/3
// = 568.
RulerMarkers rulerMarkers(const ui::ParagraphIndents& i, int rulerWidth)
{
    return {roundHalfUp(i.first * 4 / 3 + 8), roundHalfUp((i.left + i.first) * 4 / 3 + 8),
            roundHalfUp(rulerWidth - (i.right + 6) * 4 / 3)};
}

// The inverse of rulerMarkers(), for the marker just released; indents that the drag does not
// affect keep their old values. With markers at 32, 80 and 568 on a ruler 600 wide, it gives back
// first (32+4-12)*3/4 = 18, left (80+4-12)*3/4-18 = 36 and right (600+2-568-2)*3/4-6 = 18.
ui::ParagraphIndents indentsAfterDrag(const ui::ParagraphIndents& before, const RulerMarkers& m,
                                      RulerMarker released, int grabOffset, int rulerWidth)
{
    ui::ParagraphIndents after = before;
    switch (released) {
    case RulerMarker::First:
        after.first = roundHalfUp((m.first + grabOffset - 12) * 3.0 / 4);
        // Left is relative to first, so it must be worked out again for its marker to stay put.
        // Dragging first from 32 to 56 makes it 36, and with the left marker still at 80 left
        // becomes 54-36 = 18. The same grab offset serves both, as the two markers are equally
        // wide.
        [[fallthrough]];
    case RulerMarker::Left:
        after.left = roundHalfUp((m.left + grabOffset - 12) * 3.0 / 4 - after.first);
        break;
    case RulerMarker::Right:
        after.right = roundHalfUp((rulerWidth + grabOffset - m.right - 2) * 3.0 / 4 - 6);
        break;
    }
    return after;
}

// Turns "Text Files (*.TXT)|*.TXT" into "Text Files (*.TXT *.txt)" and joins several filters with
// double semicolons, the form Qt's file dialogs take.
QString qtFileFilter(const QString& pipeFilter)
{
    const QStringList parts = pipeFilter.split(u'|');
    QStringList filters;
    // Steps through whole pairs, so a last label without a pattern is dropped and an empty input
    // gives an empty filter.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString name = parts[i];
        const qsizetype open = name.indexOf(u'(');
        // Qt takes the patterns from the parentheses, so the label's own ones are cut off before
        // the full list is appended.
        if (open >= 0) name.truncate(open);
        // Linux file names differ by case; both spellings of the extension are offered.
        const QStringList patterns = parts[i + 1].split(u';', Qt::SkipEmptyParts);
        // A separate copy, because the loop appends to it while walking the original. The
        // comparison is case-sensitive, so a pattern already in lower case is not added twice.
        QStringList all = patterns;
        for (const QString& p : patterns)
            if (!all.contains(p.toLower())) all << p.toLower();
        filters << name.trimmed() + QStringLiteral(" (") + all.join(u' ') + u')';
    }
    return filters.join(QStringLiteral(";;"));
}

// ---- TRichEdytor ---------------------------------------------------------------------------

TRichEdytor::TRichEdytor(QWidget* owner) : QWidget(owner)
{
    setObjectName(QStringLiteral("TRichEdytor"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // Made before the toolbar and the menu, because both connect their actions straight to it. The
    // place on screen comes from the order of the addWidget calls below.
    Tresc = new ui::DBRichEdit(this);
    Tresc->setObjectName(QStringLiteral("Tresc"));
    buildToolbar();
    pnlRuler = new RulerPanel(this);
    pnlRuler->setVisible(false);
    layout->addWidget(pnlToolbar);
    layout->addWidget(pnlRuler);
    layout->addWidget(Tresc, 1);
    buildMenu();

    // The dialogs are replaceable functions that report a cancel through their result: an empty
    // path, false or no font. The methods that call them test only that.
    dialogs.openFile = [](QWidget* parent) {
        // Qt's own dialog, so that it can carry the read-only tick.
        QFileDialog d(parent, QStringLiteral("Otwórz"), {}, qtFileFilter(kFileFilter));
        d.setOption(QFileDialog::DontUseNativeDialog);
        d.setFileMode(QFileDialog::ExistingFile);
        d.setAcceptMode(QFileDialog::AcceptOpen);
        auto* readOnly = new QCheckBox(QStringLiteral("Otwórz tylko do odczytu"), &d);
        // rowCount() is the first free row under the dialog's own controls, and a column span of
        // -1 stretches the tick to the right edge.
        if (auto* grid = qobject_cast<QGridLayout*>(d.layout())) grid->addWidget(readOnly, grid->rowCount(), 0, 1, -1);
        if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty()) return RichEditorFileChoice{};
        // The tick belongs to the dialog, which is destroyed on return, so its state is copied out
        // here.
        return RichEditorFileChoice{d.selectedFiles().constFirst(), readOnly->isChecked()};
    };
    dialogs.saveFile = [](QWidget* parent) {
        // The editor asks its own overwrite question.
        return QFileDialog::getSaveFileName(parent, QStringLiteral("Zapisz"), {}, qtFileFilter(kFileFilter),
                                            nullptr, QFileDialog::DontConfirmOverwrite);
    };
    dialogs.choosePrinter = [](QWidget* parent, QPrinter& printer) {
        QPrintDialog d(&printer, parent);
        return d.exec() == QDialog::Accepted;
    };
    dialogs.chooseFont = [](QWidget* parent, const QFont& initial) -> std::optional<QFont> {
        bool ok = false;
        // On cancel getFont() returns the initial font, so only the flag tells a cancel from
        // choosing the same font again.
        const QFont f = QFontDialog::getFont(&ok, initial, parent, QStringLiteral("Czcionka"));
        return ok ? std::optional<QFont>(f) : std::nullopt;
    };

    // One keystroke may raise more than one of these signals. That is harmless, since the refresh
    // only reads the text and sets controls.
    ui::connectGuarded(Tresc, &QTextEdit::cursorPositionChanged, this, [this] { UpdateFeedback(); });
    ui::connectGuarded(Tresc, &QTextEdit::selectionChanged, this, [this] { UpdateFeedback(); });
    ui::connectGuarded(Tresc, &QTextEdit::textChanged, this, [this] { UpdateFeedback(); });
    UpdateFeedback();
}

void TRichEdytor::buildToolbar()
{
    pnlToolbar = new QWidget(this);
    auto* rows = new QVBoxLayout(pnlToolbar);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    auto* first = new QWidget(pnlToolbar);
    auto* second = new QWidget(pnlToolbar);
    auto* r1 = new QHBoxLayout(first);
    auto* r2 = new QHBoxLayout(second);
    for (QHBoxLayout* r : {r1, r2}) {
        r->setContentsMargins(2, 0, 2, 0);
        r->setSpacing(1);
    }
    rows->addWidget(first);
    rows->addWidget(second);

    btnBold = toolButton(first, r1, QStringLiteral("B"), QStringLiteral("Pogrubienie"), true);
    btnItalic = toolButton(first, r1, QStringLiteral("I"), QStringLiteral("Kursywa"), true);
    btnUnderline = toolButton(first, r1, QStringLiteral("U"), QStringLiteral("Podkreślenie"), true);
    btnLeft = toolButton(first, r1, QStringLiteral("L"), QStringLiteral("Do lewej"), true);
    btnCenter = toolButton(first, r1, QStringLiteral("Ś"), QStringLiteral("Wyśrodkuj"), true);
    btnRight = toolButton(first, r1, QStringLiteral("P"), QStringLiteral("Do prawej"), true);
    btnJustify = toolButton(first, r1, QStringLiteral("J"), QStringLiteral("Wyjustuj"), true);
    btnBullets = toolButton(first, r1, QStringLiteral("•"), QStringLiteral("Wypunktowanie"), true);
    btnNumbering = toolButton(first, r1, QStringLiteral("1."), QStringLiteral("Numerowanie"), true);
    btnRuler = toolButton(first, r1, QStringLiteral("R"), QStringLiteral("Linijka"), true);
    // These two exist for compatibility of the layout but are not offered.
    btnJustify->setVisible(false);
    btnNumbering->setVisible(false);
    QFont f = btnBold->font();
    f.setBold(true);
    btnBold->setFont(f);
    f = btnItalic->font();
    f.setItalic(true);
    btnItalic->setFont(f);
    f = btnUnderline->font();
    f.setUnderline(true);
    btnUnderline->setFont(f);

    cbFont = new QFontComboBox(first);
    cbFont->setFocusPolicy(Qt::ClickFocus);
    r1->addWidget(cbFont);
    spSize = new QSpinBox(first);
    // The box clamps what UpdateFeedback() puts in, so a size outside this range shows as the
    // nearest bound.
    spSize->setRange(1, 1638);
    r1->addWidget(spSize);
    cbColor = new QComboBox(first);
    for (const NamedColor& c : standardColors()) {
        QPixmap swatch(12, 12);
        swatch.fill(c.color);
        // The colour itself is the item's data: choosing an entry applies that data, and
        // UpdateFeedback() finds the entry by it. The Polish name is for display only.
        cbColor->addItem(QIcon(swatch), QString::fromUtf8(c.name), c.color);
    }
    r1->addWidget(cbColor);
    r1->addStretch(1);
    btnMore = toolButton(first, r1, QStringLiteral("+"), QStringLiteral("Więcej przycisków"));

    btnOpen = toolButton(second, r2, QStringLiteral("Otwórz"), QStringLiteral("Otwórz plik"));
    btnSave = toolButton(second, r2, QStringLiteral("Zapisz"), QStringLiteral("Zapisz do pliku"));
    btnCut = toolButton(second, r2, QStringLiteral("Wytnij"), QStringLiteral("Wytnij"));
    btnCopy = toolButton(second, r2, QStringLiteral("Kopiuj"), QStringLiteral("Kopiuj"));
    btnPaste = toolButton(second, r2, QStringLiteral("Wklej"), QStringLiteral("Wklej"));
    btnUndo = toolButton(second, r2, QStringLiteral("Cofnij"), QStringLiteral("Cofnij"));
    btnPrint = toolButton(second, r2, QStringLiteral("Drukuj"), QStringLiteral("Wydruk zawartości edytora"));
    r2->addStretch(1);
    // Starts with one row. Both rows must already be in the layout, as showRows() looks up the
    // second by position.
    showRows(false);

    // Each button fills an empty format with just its own property, so merging it leaves the other
    // properties of the text alone. The function is captured by copy because the handler outlives
    // this method. clicked, unlike toggled, is not raised by setChecked(), so a refresh does not
    // reformat the text.
    auto style = [this](QToolButton* b, auto apply) {
        ui::connectGuarded(b, &QToolButton::clicked, this, [this, apply](bool on) {
            QTextCharFormat f;
            apply(f, on);
            mergeFormat(f);
        });
    };
    style(btnBold, [](QTextCharFormat& f, bool on) { f.setFontWeight(on ? QFont::Bold : QFont::Normal); });
    style(btnItalic, [](QTextCharFormat& f, bool on) { f.setFontItalic(on); });
    style(btnUnderline, [](QTextCharFormat& f, bool on) { f.setFontUnderline(on); });
    ui::connectGuarded(btnLeft, &QToolButton::clicked, this, [this] { setAlignment(Qt::AlignLeft); });
    ui::connectGuarded(btnCenter, &QToolButton::clicked, this, [this] { setAlignment(Qt::AlignHCenter); });
    ui::connectGuarded(btnRight, &QToolButton::clicked, this, [this] { setAlignment(Qt::AlignRight); });
    ui::connectGuarded(btnJustify, &QToolButton::clicked, this, [this] { setAlignment(Qt::AlignJustify); });
    ui::connectGuarded(btnBullets, &QToolButton::clicked, this, [this](bool on) { SetBullets(on); });
    // toggled also fires when the button is checked from code, so the ruler's visibility follows
    // the button in both cases.
    ui::connectGuarded(btnRuler, &QToolButton::toggled, this, [this](bool on) {
        pnlRuler->setVisible(on);
        UpdateFeedback();
    });
    // The present height serves as the state: 24 is below 48, so the second row opens; 48 is not,
    // so it closes.
    ui::connectGuarded(btnMore, &QToolButton::clicked, this, [this] { showRows(pnlToolbar->height() < 2 * kRowHeight); });
    ui::connectGuarded(btnOpen, &QToolButton::clicked, this, [this] { OpenFile(); });
    ui::connectGuarded(btnSave, &QToolButton::clicked, this, [this] { SaveFile(); });
    ui::connectGuarded(btnCut, &QToolButton::clicked, Tresc, &QTextEdit::cut);
    ui::connectGuarded(btnCopy, &QToolButton::clicked, Tresc, &QTextEdit::copy);
    ui::connectGuarded(btnPaste, &QToolButton::clicked, Tresc, &QTextEdit::paste);
    ui::connectGuarded(btnUndo, &QToolButton::clicked, Tresc, &QTextEdit::undo);
    ui::connectGuarded(btnPrint, &QToolButton::clicked, this, [this] { Print(); });
    // It prints the text as it stands in the editor, not the data: the row being edited stays so.
    btnPrint->setProperty("tarvoOutput", false);

    // activated comes only from a user's choice, so the setCurrentFont() call in UpdateFeedback()
    // does not come back here. The same holds for the colour box below.
    ui::connectGuarded(cbFont, &QComboBox::activated, this, [this] {
        QTextCharFormat f;
        f.setFontFamilies(QStringList{cbFont->currentFont().family()});
        mergeFormat(f);
    });
    ui::connectGuarded(spSize, &QSpinBox::valueChanged, this, [this](int size) {
        // valueChanged also fires when UpdateFeedback() sets the box. Without this test, moving
        // the caret would write the shown size, rounded to whole points, into the text.
        if (updating_) return;
        QTextCharFormat f;
        f.setFontPointSize(size);
        mergeFormat(f);
    });
    ui::connectGuarded(cbColor, &QComboBox::activated, this, [this](int index) {
        QTextCharFormat f;
        f.setForeground(cbColor->itemData(index).value<QColor>());
        mergeFormat(f);
    });
}

void TRichEdytor::buildMenu()
{
    popupMenu = new QMenu(this);
    actUndo = popupMenu->addAction(QStringLiteral("Cofnij"), Tresc, &QTextEdit::undo);
    actUndo->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Backspace));
    // Limits the key to focus inside this editor, so that two editors in one window do not compete
    // for it. The action must also be added to the widget itself, as the next line does, for that
    // scope to apply.
    actUndo->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(actUndo);
    actCut = popupMenu->addAction(QStringLiteral("Wytnij"), Tresc, &QTextEdit::cut);
    actCut->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_X));
    actCopy = popupMenu->addAction(QStringLiteral("Kopiuj"), Tresc, &QTextEdit::copy);
    actCopy->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    actPaste = popupMenu->addAction(QStringLiteral("Wklej"), Tresc, &QTextEdit::paste);
    actPaste->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_V));
    actFont = popupMenu->addAction(QStringLiteral("Czcionka"), this, [this] { ChooseFont(); });
    popupMenu->addSeparator();
    QMenu* file = popupMenu->addMenu(QStringLiteral("Plik"));
    actOpen = file->addAction(QStringLiteral("Otwórz"), this, [this] { OpenFile(); });
    actSave = file->addAction(QStringLiteral("Zapisz"), this, [this] { SaveFile(); });
    actFilePrint = file->addAction(QStringLiteral("Drukuj"), this, [this] { Print(); });
    actPrint = popupMenu->addAction(QStringLiteral("Drukuj"), this, [this] { Print(); });
    // Marked like btnPrint, for the same reason.
    for (QAction* a : {actFilePrint, actPrint}) a->setProperty("tarvoOutput", false);

    // With the default policy the text widget would open its own standard menu and the signal
    // below would not be raised.
    Tresc->setContextMenuPolicy(Qt::CustomContextMenu);
    ui::connectGuarded(Tresc, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { popupMenu->popup(Tresc->mapToGlobal(pos)); });
}

void TRichEdytor::showRows(bool two)
{
    // Item 1 is the second row only because buildToolbar() adds the rows in that order.
    pnlToolbar->layout()->itemAt(1)->widget()->setVisible(two);
    pnlToolbar->setFixedHeight(two ? 2 * kRowHeight : kRowHeight);
}

// The field name is kept here and the dataset in the link, so each of the two setters binds again
// with its new value and the other's stored one.
void TRichEdytor::SetDataSource(data::DataSet* dataSource)
{
    Tresc->bind(dataSource, dataField_);
}

void TRichEdytor::SetDataField(const QString& fieldName)
{
    // The link forgets a dataset that is destroyed, so it is asked rather than remembered here.
    dataField_ = fieldName;
    Tresc->bind(Tresc->link().dataSet(), dataField_);
}

void TRichEdytor::SetEditorFont(const QFont& font)
{
    Tresc->setFont(font);
    // selectionFont() fills gaps from the document's default font, so it has to change together
    // with the widget's font for the toolbar to show the right one.
    Tresc->document()->setDefaultFont(font);
    UpdateFeedback();
}

// Changes only the properties set in the given format, on the selection or, without one, on the
// text typed next. Focus goes back to the text because the font, size and colour boxes may have
// taken it.
void TRichEdytor::mergeFormat(const QTextCharFormat& format)
{
    Tresc->setFocus();
    Tresc->mergeCurrentCharFormat(format);
    // Called directly, since a change that only concerns the next typed text leaves the document
    // as it is and need not raise textChanged.
    UpdateFeedback();
}

void TRichEdytor::setAlignment(Qt::Alignment alignment)
{
    Tresc->setFocus();
    Tresc->setAlignment(alignment);
    // The alignment buttons are checkable but not grouped, so a click flips just the one clicked.
    // The refresh switches the others off, and checks the button again if its alignment was
    // already set.
    UpdateFeedback();
}

void TRichEdytor::SetBullets(bool on)
{
    QTextCursor c = Tresc->textCursor();
    if (on) {
        // A paragraph already in a list stays in it, whatever that list's style; otherwise the
        // selected paragraphs become one new list.
        if (!c.currentList()) c.createList(QTextListFormat::ListDisc);
    } else {
        const QTextBlock last = Tresc->document()->findBlock(c.selectionEnd());
        // Without a selection, start and end lie in the same block and the loop handles that one.
        // The test for the last block comes after the work, so the last block is included.
        for (QTextBlock b = Tresc->document()->findBlock(c.selectionStart()); b.isValid(); b = b.next()) {
            if (QTextList* list = b.textList()) {
                list->remove(b);
                QTextCursor bc(b);
                QTextBlockFormat bf = bc.blockFormat();
                // When a block leaves a list, Qt carries the list's indent over to it, and the
                // text would stay shifted without this reset.
                bf.setIndent(0);
                bc.setBlockFormat(bf);
            }
            if (b == last) break;
        }
    }
    Tresc->setFocus();
    UpdateFeedback();
}

QFont TRichEdytor::selectionFont() const
{
    // The character format holds only what was set explicitly; resolving against the default font
    // supplies the remaining family, size and style.
    return Tresc->currentCharFormat().font().resolve(Tresc->document()->defaultFont());
}

ui::ParagraphIndents TRichEdytor::CurrentIndents() const
{
    return ui::indentsOf(Tresc->textCursor().blockFormat());
}

void TRichEdytor::SetCurrentIndents(const ui::ParagraphIndents& indents)
{
    QTextCursor c = Tresc->textCursor();
    // Starts from the paragraph's present format, because setBlockFormat() replaces the whole
    // format and would otherwise drop its alignment and list membership.
    QTextBlockFormat bf = c.blockFormat();
    ui::setIndents(bf, indents);
    c.setBlockFormat(bf);
}

int TRichEdytor::RulerWidth() const
{
    // The layout has no margins, so this is also the width of the visible ruler. It stays right
    // while the ruler is hidden and not laid out.
    return width();
}

void TRichEdytor::UpdateFeedback()
{
    // The flag stops nested refreshes and tells the size box's handler that the new value does not
    // come from the user. It must stay set until all the controls are filled.
    if (updating_) return;
    updating_ = true;
    const QTextCharFormat cf = Tresc->currentCharFormat();
    const QFont f = selectionFont();
    cbFont->setCurrentFont(f);
    // A font sized in pixels reports a point size of -1; at 0.75 point per pixel, 16 pixels show
    // as 12.
    const double points = f.pointSizeF() > 0 ? f.pointSizeF() : f.pixelSize() * 0.75;
    spSize->setValue(int(std::lround(points)));
    // Text without a foreground brush has no colour of its own and is shown as black.
    const QColor color = cf.foreground().style() != Qt::NoBrush ? cf.foreground().color() : QColor(Qt::black);
    // A colour outside the standard list gives index -1, which leaves the box without a selected
    // entry.
    cbColor->setCurrentIndex(cbColor->findData(color));
    btnBold->setChecked(f.weight() >= QFont::DemiBold);
    btnItalic->setChecked(f.italic());
    btnUnderline->setChecked(f.underline());
    const Qt::Alignment a = Tresc->alignment() & Qt::AlignHorizontal_Mask;
    btnCenter->setChecked(a & Qt::AlignHCenter);
    btnRight->setChecked(a & (Qt::AlignRight | Qt::AlignTrailing));
    btnJustify->setChecked(a & Qt::AlignJustify);
    // Left is what remains when no other alignment is found, so text with no explicit alignment
    // lights this button too.
    btnLeft->setChecked(!btnCenter->isChecked() && !btnRight->isChecked() && !btnJustify->isChecked());
    const QTextList* list = Tresc->textCursor().currentList();
    // Other list styles, such as numbering, do not light the bullets button.
    btnBullets->setChecked(list && list->format().style() == QTextListFormat::ListDisc);
    pnlRuler->placeMarkers(rulerMarkers(CurrentIndents(), RulerWidth()));
    updating_ = false;
}

void TRichEdytor::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // The right marker is measured from the right edge, so a new width moves it. Qt calls this
    // method directly, not through a guarded connection, hence the guard here.
    ui::RunGuarded(this, [this] { UpdateFeedback(); });
}

// Each failure returns before setContent(), so a file that cannot be opened or parsed leaves the
// present text as it was. Cancelling the dialog returns false without a message.
bool TRichEdytor::OpenFile()
{
    const RichEditorFileChoice choice = dialogs.openFile(this);
    if (choice.path.isEmpty()) return false;
    const text::RtfLimits limits;
    QFile file(choice.path);
    if (!file.open(QIODevice::ReadOnly)) {
        ui::dialogs().error(QStringLiteral("Nie można otworzyć pliku %1.").arg(choice.path));
        return false;
    }
    // Checked on the file's size, before readAll() would bring all of it into memory.
    if (file.size() > limits.maxInputSize) {
        ui::dialogs().error(QStringLiteral("Nie można wczytać pliku %1: %2.")
                                .arg(choice.path, text::rtfStatusText(text::RtfStatus::TooLarge)));
        return false;
    }
    QByteArray bytes = file.readAll();
    // The UTF-8 byte order mark goes before the tests below, so isRtf() sees the real start of the
    // content.
    if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
    text::RtfDocument content;
    if (text::isRtf(bytes)) {
        text::RtfReadResult r = text::readRtf(bytes, limits);
        if (!r.ok()) {
            ui::dialogs().error(
                QStringLiteral("Nie można wczytać pliku %1: %2.").arg(choice.path, text::rtfStatusText(r.status)));
            return false;
        }
        content = std::move(r.document);
    } else {
        // UTF-8 is tried first because Windows-1250 text with Polish letters seldom passes as
        // UTF-8: "ż" is the byte BF there, which cannot start a UTF-8 character. Plain ASCII reads
        // the same either way.
        content = text::plainTextDocument(text::isValidUtf8(bytes) ? QString::fromUtf8(bytes)
                                                                   : text::decodeWin1250(bytes));
    }
    Tresc->setContent(content);
    // Set on each successful load, ticked or not, so the choice made for an earlier file does not
    // carry over.
    Tresc->setUserReadOnly(choice.readOnly);
    Tresc->setFocus();
    return true;
}

bool TRichEdytor::SaveFile()
{
    const QString path = dialogs.saveFile(this);
    if (path.isEmpty()) return false;
    if (QFileInfo::exists(path)) {
        const ui::Button answer = ui::dialogs().ask(ui::DialogKind::Confirmation,
                                                    QStringLiteral("Czy nadpisać plik %1").arg(path),
                                                    {ui::Button::Yes, ui::Button::No, ui::Button::Cancel});
        // No and Cancel both give up the save; the user is not sent back to the file dialog.
        if (answer != ui::Button::Yes) return false;
    }
    // QSaveFile writes to a temporary file and replaces the target only in commit(), so a failure
    // at any step below leaves an existing file unchanged.
    QSaveFile out(path);
    // toLatin1() cannot keep characters above U+00FF, so writeRtf() has to deliver them already
    // escaped.
    const QByteArray bytes = text::writeRtf(ui::rtfDocumentOf(*Tresc->document())).toLatin1();
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit()) {
        ui::dialogs().error(QStringLiteral("Nie można zapisać pliku %1.").arg(path));
        return false;
    }
    return true;
}

void TRichEdytor::Print()
{
    QPrinter printer;
    printer.setDocName(QStringLiteral("Notatka"));
    // The dialog gets the printer by reference, so the settings chosen there are the ones used for
    // printing.
    if (dialogs.choosePrinter(this, printer)) Tresc->document()->print(&printer);
}

void TRichEdytor::ChooseFont()
{
    const std::optional<QFont> chosen = dialogs.chooseFont(this, selectionFont());
    if (!chosen) return;
    QTextCharFormat f;
    // Properties are copied one by one rather than as a whole font, so the merge touches only
    // these. The size is left out when the chosen font has none in points.
    f.setFontFamilies(QStringList{chosen->family()});
    if (chosen->pointSizeF() > 0) f.setFontPointSize(chosen->pointSizeF());
    f.setFontWeight(chosen->weight());
    f.setFontItalic(chosen->italic());
    f.setFontUnderline(chosen->underline());
    mergeFormat(f);
}

// ---- RulerPanel ----------------------------------------------------------------------------

RulerPanel::RulerPanel(TRichEdytor* editor) : QWidget(editor), editor_(editor)
{
    setFixedHeight(kRulerHeight);
    // The enum value is the array index, and placeMarkers() and markers() use 0, 1 and 2 for
    // first, left and right. Changing the enum's order would mix them up. The ruler owns the
    // markers as their parent.
    markers_[int(RulerMarker::First)] = new MarkerWidget(this, RulerMarker::First, QStringLiteral("Wcięcie pierwszego wiersza"));
    markers_[int(RulerMarker::Left)] = new MarkerWidget(this, RulerMarker::Left, QStringLiteral("Wcięcie z lewej"));
    markers_[int(RulerMarker::Right)] = new MarkerWidget(this, RulerMarker::Right, QStringLiteral("Wcięcie z prawej"));
}

void RulerPanel::placeMarkers(const RulerMarkers& m)
{
    // Only x changes; y keeps each marker in the half of the ruler that its constructor chose.
    markers_[0]->move(m.first, markers_[0]->y());
    markers_[1]->move(m.left, markers_[1]->y());
    markers_[2]->move(m.right, markers_[2]->y());
}

RulerMarkers RulerPanel::markers() const
{
    // Reads where the widgets stand now, so after a drag it gives the dropped position and not the
    // one the paragraph's indents would give.
    return {markers_[0]->x(), markers_[1]->x(), markers_[2]->x()};
}

void RulerPanel::released(RulerMarker which, int grabOffset)
{
    // The marker positions are read before SetCurrentIndents() runs. This matters because changing
    // the paragraph can raise textChanged, whose refresh moves the markers.
    editor_->SetCurrentIndents(
        indentsAfterDrag(editor_->CurrentIndents(), markers(), which, grabOffset, editor_->RulerWidth()));
    // Puts the markers where the stored indents belong, since those are rounded to whole points
    // and may differ slightly from the drop position.
    editor_->UpdateFeedback();
}

void RulerPanel::paintEvent(QPaintEvent*)
{
    // A scale mark every quarter inch (18 points), a longer one every inch.
    QPainter p(this);
    p.setPen(palette().color(QPalette::Mid));
    const int mid = height() / 2;
    p.drawLine(0, mid, width(), mid);
    for (int i = 0;; ++i) {
        // Uses the same 8 pixel origin and 4/3 scale as rulerMarkers(), so marks and markers
        // agree: mark 1 is at 32, mark 4 at 104. The two places must change together.
        const int x = 8 + int(std::lround(i * 18 * 4.0 / 3));
        if (x > width()) break;
        // Half the mark's length, as the line runs this far above and below the middle.
        const int h = i % 4 == 0 ? 4 : 2;
        p.drawLine(x, mid - h, x, mid + h);
    }
}

}  // namespace tarvo::core
