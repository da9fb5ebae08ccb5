// "RF Spectrum Analyzer": asks the receiver for a snapshot of its IF
// (0x3F 01 1D), plots the power spectrum of the lower half (0 to 1024 kHz,
// 1 kHz per bin) on a dotted grid with the peak frequency and a peak marker,
// and in "Continuous" mode asks for the next snapshot after every plot.
#pragma once
#include <deque>
#include <QImage>
#include <QWidget>
#include <memory>
#include <vector>

#include "rf/Spectrum.h"
#include "ui/SetupDialog.h"

class QCheckBox;
class QLineEdit;
class Prompter;
class TPanel;
class TUpDown;
class ZelkLink;

// The plot (Image_Spectrum): white, a dotted grid of six divisions high and
// one line every 100 bins, the trace and the lime peak marker, drawn into an
// image of the plot's own size so that it scales with the window. Hovered,
// a cursor line and a label read out the bin under the mouse (the strongest
// of those in its pixel column): its frequency and level. The wheel zooms
// the frequency axis around the cursor, with Shift or Ctrl it steps the dB
// per division; a double-click shows every bin again.
class SpectrumPlot : public QWidget {
    Q_OBJECT
public:
    explicit SpectrumPlot(QWidget* parent = nullptr);
    // Draws these levels (null: the grid alone) at the plot's size; the
    // levels must live as long as the plot shows them.
    void draw(const SpectrumLevels* levels, const SpectrumStats& stats, int dbPerDivision);
    const QImage& image() const { return m_image; }
    QSize sizeHint() const override { return {512, 300}; }
    // The grid, trace and marker on any painter, `width` x `height` (the
    // image, an exported picture).
    void paintPlot(QPainter& p, int width, int height);

    // The bins shown, binLo() to binHi() of 0 ... 1024: the wheel narrows
    // them around the cursor (at most 16 bins), a double-click shows all.
    double binLo() const { return m_binLo; }
    double binHi() const { return m_binHi; }
    void zoomAround(double bin, double factor);
    void resetZoom();
    // The bin at x (plot pixels), and back.
    double binAt(double x) const;
    double xOfBin(double bin, int width) const;
    // The bins of the vertical grid lines shown (and labelled): every 100,
    // finer when zoomed in so that at least four show.
    std::vector<int> gridBins() const;

    // Reads out the bin under x (plot pixels), as hovering there does;
    // false without a spectrum or outside the plot.
    bool readoutAt(QPointF pos);
    void clearReadout();
    int readoutBin() const { return m_readoutBin; }
    QString readoutText() const;

signals:
    // The wheel with Shift or Ctrl: the dB per division stepped (negative: finer).
    void scaleStepRequested(int steps);
    // The bins shown changed (the frequency labels follow).
    void rangeChanged();

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void leaveEvent(QEvent*) override;
    void wheelEvent(QWheelEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;

private:
    void render();
    int m_readoutBin = -1;
    QPointF m_cursor;
    double m_binLo = 0;
    double m_binHi = kSpectrumShownBins;

    QImage m_image;
    const SpectrumLevels* m_levels = nullptr;
    SpectrumStats m_stats;
    int m_dbPerDivision = 10;
    SpectrumTrace m_trace;
};

class TForm_Spectrum : public SetupDialog {
    Q_OBJECT
public:
    explicit TForm_Spectrum(ZelkLink& link, QWidget* parent = nullptr);
    ~TForm_Spectrum() override;

    // A decoded spectrum report (0x5F 01 1D): block 1 waits for block 0,
    // which completes the snapshot; it is then plotted, and in "Continuous"
    // mode the next snapshot is asked for while the window is shown.
    void ShowSpectrumBlock(const SpectrumBlock& block);
    int dbPerDivision() const;

    const SpectrumSnapshot& snapshot() const { return *m_snapshot; }
    SpectrumPlot* plot() const { return m_plot; }
    // Where "Export..." asks for its file and says what failed.
    void setPrompter(Prompter& prompter) { m_prompter = &prompter; }
    // The size of an exported picture: the plot with its frequency labels.
    QSize pictureSize() const;

public slots:
    void Button_CaptureClick();
    // The plot and its frequency labels as a PNG image or an SVG drawing
    // (the plot's context menu).
    void exportPlot();
    void UpDown_ScaleClick();

private:
    void redraw();
    void request();

    ZelkLink& m_link;
    std::unique_ptr<Prompter> m_ownPrompter;
    Prompter* m_prompter;
    QWidget* m_axis;
    // The send times (ms, the tick's clock) of this window's requests not yet
    // answered; one unanswered for kSpectrumAnswerMs counts as lost.
    std::deque<int64_t> m_unanswered;
    // Built once with the window: the twiddle table lives here.
    std::unique_ptr<SpectrumSnapshot> m_snapshot;
    SpectrumPlot* m_plot;
    QCheckBox* m_continuous;
    QLineEdit* m_scale;
    TUpDown* m_scaleUpDown;
    TPanel* m_peak;
};
