#pragma once

#include <QString>
#include <QWidget>

#include <vector>

class QSizeGrip;

// A bar of clickable text panels laid side by side from the left edge, each
// with its own tooltip and a raised or sunken border; serves as status bar and
// as tool bar. Panels are addressed by the index AddPanel returns or by name.
// Every panel is wide enough for its whole text and the bar high enough for
// the font: a panel of given width grows beyond it when its text needs more.
// Threading: user-interface thread only.
class PanelBar : public QWidget {
    Q_OBJECT
public:
    enum BorderStyle { Raised, Sunken };

    // Height of the bar at the design size; more for a larger font.
    static constexpr int BarHeight = 20;
    // Free pixels between a panel's text and its edge, on each side.
    static constexpr int TextMargin = 4;

    explicit PanelBar(QWidget* parent = nullptr);

    // Appends a panel and returns its index. width 0 makes the panel fit its
    // text, following every later text change; another width is the least
    // the panel takes.
    int AddPanel(const QString& name, const QString& text, const QString& toolTip, int width = 0,
                 Qt::Alignment alignment = Qt::AlignHCenter, BorderStyle border = Sunken);

    int Count() const;
    // The index of the panel called name, or -1.
    int PanelIndex(const QString& name) const;
    QString Name(int panel) const;

    void SetText(int panel, const QString& text);
    QString Text(int panel) const;
    void SetToolTip(int panel, const QString& toolTip);
    QString ToolTip(int panel) const;
    void SetBorder(int panel, BorderStyle border);
    BorderStyle Border(int panel) const;

    // Where the panel lies in the bar's coordinates; empty for a bad index.
    QRect PanelRect(int panel) const;
    // Where its text is drawn: the panel less its border and margins.
    QRect TextRect(int panel) const;
    // The panel under point, or -1 for the blank rest of the bar.
    int PanelAt(const QPoint& point) const;
    // What the tooltip shows at point: the panel's own tooltip if it has one,
    // else the bar's tooltip.
    QString ToolTipAt(const QPoint& point) const;

    // A size grip at the right end, for the bar along the window's bottom edge.
    void SetSizeGrip(bool shown);
    bool SizeGrip() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // A mouse button went down over a panel; clicks is 1, or 2 for the second
    // press of a double click. Right clicks still open the context menu.
    void PanelClicked(int panel, Qt::MouseButton button, int clicks);
    // Panels moved or changed width.
    void PanelsMoved();

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    struct Panel {
        QString Name;
        QString Text;
        QString ToolTip;
        int FixedWidth = 0;  // 0: fits its text; else the least width
        int Width = 0;  // in force
        Qt::Alignment Alignment = Qt::AlignHCenter;
        BorderStyle Border = Sunken;
    };

    bool Valid(int panel) const;
    int FittingWidth(const QString& text) const;
    int FittingHeight() const;
    void UpdateWidths();
    void PlaceGrip();

    std::vector<Panel> Panels;
    QSizeGrip* Grip = nullptr;
};
