#pragma once
// The rich-text editor panel: a formatting toolbar, an optional ruler with indent markers and a
// data-aware rich-text area bound to a memo field. Edits go to the field at once; the caller
// posts or cancels its record.

#include "platform/data/DataSet.h"
#include "platform/ui/RichText.h"
#include "platform/ui/RichTextEdit.h"

#include <QAction>
#include <QComboBox>
#include <QFontComboBox>
#include <QMenu>
#include <QSpinBox>
#include <QToolButton>
#include <QWidget>
#include <functional>
#include <optional>

class QPrinter;

namespace tarvo::core {

// Marker positions on the ruler, in pixels from its left edge (left edges of the markers).
struct RulerMarkers {
    int first = 0, left = 0, right = 0;
    bool operator==(const RulerMarkers&) const = default;
};
RulerMarkers rulerMarkers(const ui::ParagraphIndents& indents, int rulerWidth);

enum class RulerMarker { First, Left, Right };
// Indents after `released` was dropped; the first-line marker also moves the left indent.
ui::ParagraphIndents indentsAfterDrag(const ui::ParagraphIndents& before, const RulerMarkers& markers,
                                      RulerMarker released, int grabOffset, int rulerWidth);

// "Rich Text Files (*.RTF)|*.RTF|..." as a Qt file dialog filter.
QString qtFileFilter(const QString& pipeFilter);

struct RichEditorFileChoice {
    QString path;           // empty: cancelled
    bool readOnly = false;  // open read-only
};

// The dialogs the editor opens, replaceable in tests.
struct RichEditorDialogs {
    std::function<RichEditorFileChoice(QWidget*)> openFile;
    std::function<QString(QWidget*)> saveFile;
    std::function<bool(QWidget*, QPrinter&)> choosePrinter;
    std::function<std::optional<QFont>(QWidget*, const QFont&)> chooseFont;
};

class RulerPanel;

class TRichEdytor : public QWidget {
public:
    // The owner becomes the parent: the editor lives on a window or panel.
    explicit TRichEdytor(QWidget* owner);

    void SetDataSource(data::DataSet* dataSource);
    void SetDataField(const QString& fieldName);
    data::DataSet* DataSource() const { return Tresc->link().dataSet(); }
    QString DataField() const { return dataField_; }
    QFont EditorFont() const { return Tresc->font(); }
    void SetEditorFont(const QFont& font);

    // Commands of the toolbar and the pop-up menu.
    bool OpenFile();
    bool SaveFile();
    void Print();
    void ChooseFont();
    void SetBullets(bool on);

    // Toolbar and ruler follow the selection.
    void UpdateFeedback();
    // Indents of the current paragraph in points.
    ui::ParagraphIndents CurrentIndents() const;
    void SetCurrentIndents(const ui::ParagraphIndents& indents);
    int RulerWidth() const;

    ui::DBRichEdit* Tresc = nullptr;
    RichEditorDialogs dialogs;

    QWidget* pnlToolbar = nullptr;
    QToolButton *btnBold = nullptr, *btnItalic = nullptr, *btnUnderline = nullptr;
    QToolButton *btnLeft = nullptr, *btnCenter = nullptr, *btnRight = nullptr, *btnJustify = nullptr;
    QToolButton *btnBullets = nullptr, *btnNumbering = nullptr, *btnRuler = nullptr;
    QToolButton *btnOpen = nullptr, *btnSave = nullptr, *btnCut = nullptr, *btnCopy = nullptr;
    QToolButton *btnPaste = nullptr, *btnUndo = nullptr, *btnPrint = nullptr, *btnMore = nullptr;
    QFontComboBox* cbFont = nullptr;
    QSpinBox* spSize = nullptr;
    QComboBox* cbColor = nullptr;

    RulerPanel* pnlRuler = nullptr;

    QMenu* popupMenu = nullptr;
    QAction *actUndo = nullptr, *actCut = nullptr, *actCopy = nullptr, *actPaste = nullptr;
    QAction *actFont = nullptr, *actOpen = nullptr, *actSave = nullptr, *actFilePrint = nullptr;
    QAction* actPrint = nullptr;

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void buildToolbar();
    void buildMenu();
    void mergeFormat(const QTextCharFormat& format);
    void setAlignment(Qt::Alignment alignment);
    void showRows(bool two);
    QFont selectionFont() const;

    QString dataField_;
    bool updating_ = false;
};

// The ruler: a scale and three markers for the first-line, left and right indents.
class RulerPanel : public QWidget {
public:
    explicit RulerPanel(TRichEdytor* editor);
    void placeMarkers(const RulerMarkers& m);
    RulerMarkers markers() const;
    QWidget* marker(RulerMarker which) const { return markers_[int(which)]; }
    // Called by a marker when it is dropped.
    void released(RulerMarker which, int grabOffset);

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    TRichEdytor* editor_;
    QWidget* markers_[3] = {};
};

}  // namespace tarvo::core
