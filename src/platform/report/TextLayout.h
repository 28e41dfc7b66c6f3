#pragma once
// How a text of a report is set into its box: the one measure the preparation, the painter and
// the checks of the prints share. Texts are measured at one resolution whatever the device (ten
// pixels to the point) and painted by scaling those pixels onto the device, so the preview, the
// printer and every export break a text into the same lines at the same places.
#include <QFont>
#include <QHash>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <array>
#include <memory>
#include <vector>

class QFontMetricsF;

namespace tarvo::report {

// Pixels of the layout to the point, and so to the millimetre.
inline constexpr double kLayoutPxPerPt = 10.0;
inline constexpr double kLayoutPxPerMm = kLayoutPxPerPt * 72.0 / 25.4;
// The inner space a text keeps from the left and the right edge of its box.
inline constexpr double kTextPadMm = 0.5;
// A text that does not fit its box's width prints smaller, down to this share of its size; a
// text that would need less wraps instead (and its band grows).
inline constexpr double kMinShrink = 0.8;
// A figure wider than its box at kMinShrink prints smaller still, down to this, rather than break.
inline constexpr double kFigureMinShrink = 0.5;

// The font a designed font (point size) is measured and painted in: the same face at a whole
// number of layout pixels, so that no device rounds its size differently.
QFont layoutFont(const QFont& designed);

// A text set into a box: its lines, each line's width, and the height of a line (millimetres).
struct TextLines {
    QStringList lines;
    std::vector<double> widths;
    double lineHeight = 0;
    double ascent = 0;
    double height() const { return lines.size() * lineHeight; }
    double widest() const;
};

class TextSetter {
public:
    TextSetter();
    ~TextSetter();
    TextSetter(const TextSetter&) = delete;
    TextSetter& operator=(const TextSetter&) = delete;

    // The width (millimetres) of one line of text.
    double width(const QFont& designed, const QString& line);
    // The same in layout pixels (kLayoutPxPerMm to the millimetre), as set() compares a line with its box.
    double pixels(const QFont& designed, const QString& line);
    // The same for a font the caller numbers (the fonts of a report being prepared: a number
    // always stands for the same font): its face is found by its number after the first time.
    double pixels(int number, const QFont& designed, const QString& line);
    // The widest word of a text (millimetres).
    double widestWord(const QFont& designed, const QString& text);
    // The lines of a text in a box `boxWidth` wide (its inner width less kTextPadMm each side):
    // a text that wraps breaks at spaces, a word wider than the line anywhere; one that does not
    // wrap keeps its own lines.
    TextLines set(const QFont& designed, double boxWidth, bool wrap, const QString& text);
    double lineHeight(const QFont& designed);

private:
    struct Face;
    Face& face(const QFont& designed);
    QHash<QString, std::shared_ptr<Face>> faces_;
    // The faces found last, with the fonts they were found for.
    std::array<std::pair<QFont, Face*>, 8> recent_{};
    size_t nextRecent_ = 0;
    std::vector<Face*> numbered_;
};

// The inner width of a box for its text.
inline double innerWidth(double boxWidth) { return std::max(0.0, boxWidth - 2 * kTextPadMm); }

}  // namespace tarvo::report
