#pragma once
// Horizontal audio level bar: a row of segments in three colour bands (green/lime for normal
// level, olive/yellow near the top, maroon/red at the top), each segment lit up to the position.
// A peak mark holds the highest recent position and falls back by the decay factor.

#include <QColor>
#include <QWidget>

namespace shell {

class LevelBar : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int minimum READ minimum WRITE setMinimum)
    Q_PROPERTY(int maximum READ maximum WRITE setMaximum)
    Q_PROPERTY(int position READ position WRITE setPosition NOTIFY positionChanged)
    Q_PROPERTY(double decayFactor READ decayFactor WRITE setDecayFactor)

public:
    // Band edges as fractions of the range: on a -60..0 dB scale they fall at -18 dB and -6 dB,
    // the usual limits of normal programme level and of the warning zone.
    static constexpr double kMiddleBandStart = 0.7;
    static constexpr double kTopBandStart = 0.9;

    explicit LevelBar(QWidget* parent = nullptr);

    int minimum() const { return minimum_; }
    int maximum() const { return maximum_; }
    void setMinimum(int minimum);
    void setMaximum(int maximum);

    int position() const { return position_; }
    // Positions outside the range are held at its ends.
    void setPosition(int position);

    // Fraction (0..1) of the distance to the current position that the peak mark gives up at
    // each new position: 0 keeps the peak forever, 1 makes it follow the position at once.
    double decayFactor() const { return decay_; }
    void setDecayFactor(double factor);
    int peak() const;

    // Colour of a segment whose start lies at `level` (in range units), lit or dark.
    QColor segmentColor(int level, bool lit) const;

    QSize sizeHint() const override;

signals:
    void positionChanged(int position);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int minimum_ = 0;
    int maximum_ = 255;
    int position_ = 0;
    double peak_ = 0.0;
    double decay_ = 0.2;
};

}  // namespace shell
