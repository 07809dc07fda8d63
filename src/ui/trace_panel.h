// The trace panel of the main window: the trace of the dialogue with the
// modem, its erase button, and the "Trace" check box with its label, which
// widens the window to bring the panel into view.
#pragma once

#include <QObject>
#include <QRect>
#include <QStringList>
#include <QTimer>

#include <array>
#include <functional>
#include <utility>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QWidget;

namespace vandrel::ui {

// The panel's controls are the window's own children, at their design places
// in the window, under the names of their components. The panel is never
// hidden: the narrow window merely ends before it, and the check box widens
// the window to show it. Controls beyond the window's edge leave the tab order
// until they are in view again.
class TracePanel : public QObject {
    Q_OBJECT
public:
    // What the panel needs of the window it lies on.
    struct Window {
        QWidget& widget;
        // A rectangle of 96-dpi design units in the window's pixels.
        std::function<QRect(int left, int top, int width, int height)> designRect;
        // Makes the whole window, frame included, `designWidth` design units
        // wide, its client area no wider than `clientLimit` of the window's
        // pixels (0: no limit); height and place stay.
        std::function<void(int designWidth, int clientLimit)> setWholeWidth;
    };

    explicit TracePanel(Window window);

    // The window's widths in design units, frame included: the wide one shows
    // the whole design (its client width 578 and 16 units of frame); the
    // narrow one ends the client area between Channels (x 324) and TraceMemo
    // (x 363).
    static constexpr int NarrowWidth = 370;
    static constexpr int WideWidth = 594;
    // The trace keeps its last lines; older ones are dropped.
    static constexpr int TraceLinesKept = 10000;
    // The view follows new lines within this time, once for a burst of them.
    static constexpr int TraceFollowMs = 100;

    // Whether the panel is meant to be in view.
    bool showTrace() const { return ShowTrace; }

    // The start-up step: ShowTrace off and the narrow width, the check box
    // untouched.
    void startNarrow();

    // Puts the panel's controls into the window's tab order after `previous`.
    void followInTabOrder(QWidget* previous);

    // Names the trace for assistive technology (`traceName`, in the active
    // language) and the check box after the label beside it.
    void nameControls(const QString& traceName);

    // Adds `line`, as link::visibleText() shows it, as the last line of the trace, as a
    // Windows memo's Lines.Add does: into the empty last line when the text
    // ends in a line break, else after a new line break. A CR LF inside it
    // breaks the line.
    void appendTrace(const QString& line);
    // The lines of the trace, those of a batch not yet written included.
    QStringList lines();

    // While one lives, appended lines wait and go into the trace in one edit
    // when the last one ends, or before then when an event loop is about to
    // wait (a message box amid the batch); a stream of lines costs one edit
    // per delivery, not one per line.
    class Batch {
    public:
        explicit Batch(TracePanel& panel) : panel_(panel) { ++panel_.batches_; }
        ~Batch()
        {
            if (--panel_.batches_ == 0)
                panel_.writePending();
        }
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

    private:
        TracePanel& panel_;
    };

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Sets the window's width from ShowTrace.
    void CheckFormSize();
    void TraceCheckboxClick();
    void ClearButtonClick();

    void writePending();
    void followTrace();
    void keepFocusInView();

    Window window_;
    bool ShowTrace = false;

    QPlainTextEdit* TraceMemo;
    QCheckBox* TraceCheckbox;
    QPushButton* ClearButton;
    QLabel* TraceLabel;
    // The controls that lie beyond the narrow window's edge, with their focus
    // policy for when they are in view.
    std::array<std::pair<QWidget*, Qt::FocusPolicy>, 2> beyondNarrowEdge_{};

    QTimer follow_;
    QStringList pending_;
    int batches_ = 0;
};

} // namespace vandrel::ui
